#pragma once

// Starts the built canteen-server executable with demo data on an ephemeral loopback port, for
// tests that need a real canteen server. Link the test with canteen_server_fixture(<target>).
//
//     CanteenServerFixture server;
//     QVERIFY2(server.start(), qPrintable(server.errorString()));
//     QUrl url(server.baseUrl() + "/food/info?client=" + server.terminalCode() + ...);
//
// The server's stdout and stderr go to files in the fixture's temporary folder (never to a
// pipe, so a test that blocks its event loop cannot stall the server). Set the environment
// variable CANTEEN_SERVER_KEEP=1 to keep that folder for a look after the test.
//
// The server always runs with --test-control, so a test can make it misbehave for a request
// name a number of times and see what reached it:
//
//     QVERIFY(server.setFault("order.new", "close-after")); // stored, no answer sent
//     QVERIFY(server.setFault("menu", "delay", 2, 3000));   // next two menus 3 s late
//     ... drive the kiosk ...
//     QCOMPARE(server.requestCount("order.new"), 2);        // faults included
//     server.faultStats();   // "order.new close-after fired=1 left=0"
//     QVERIFY(server.resetFaults());
//
// Kinds: close-before, close-after, reset-before, reset-after, delay, delay-before, none
// (disarms). These calls block on a plain socket without running the event loop. After
// restart() only the faults given as --fault arguments to start() are armed again.

#include "DemoCards.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#ifndef CANTEEN_SERVER_EXE
#error "CANTEEN_SERVER_EXE is not defined: call canteen_server_fixture(<test-target>) in CMake"
#endif

class CanteenServerFixture
{
public:
    struct Card
    {
        QString card;
        QString pid; // empty for the card the server does not know
        QString name;
        QString accountType;
        QString canteen;
    };

    explicit CanteenServerFixture(
        const QString &ATerminalCode = QString::fromUtf8(DemoTerminalCode),
        const QString &ATerminalPassword = QString::fromUtf8(DemoTerminalPassword))
        : FTerminalCode(ATerminalCode)
        , FTerminalPassword(ATerminalPassword)
    {}

    ~CanteenServerFixture() { stop(); }

    CanteenServerFixture(const CanteenServerFixture &) = delete;
    CanteenServerFixture &operator=(const CanteenServerFixture &) = delete;

    // Starts the server and waits for its "listening" line. False with errorString() on failure.
    bool start(const QStringList &AExtraArguments = {}, int ATimeoutMs = 30000)
    {
        stop();
        FError.clear();
        FPort = 0;
        FDir = std::make_unique<QTemporaryDir>();
        if (!FDir->isValid())
            return fail(
                QStringLiteral("cannot create a temporary folder: %1").arg(FDir->errorString()));
        if (qEnvironmentVariableIntValue("CANTEEN_SERVER_KEEP") != 0)
            FDir->setAutoRemove(false);
        FExtraArguments = AExtraArguments;
        return launch(0, ATimeoutMs);
    }

    // Stops the server and starts it again on the same port with the same database and
    // files, as after a server restart the kiosk did not see coming.
    bool restart(int ATimeoutMs = 30000) { return restart(FExtraArguments, ATimeoutMs); }

    // The same with other extra arguments, e.g. faults armed from the first request on
    // ("--fault", "info:close-before:3").
    bool restart(const QStringList &AExtraArguments, int ATimeoutMs = 30000)
    {
        FExtraArguments = AExtraArguments;
        const quint16 port = FLastPort;
        stop();
        FError.clear();
        if (!FDir || port == 0)
            return fail(QStringLiteral("restart() needs a server started before"));
        return launch(port, ATimeoutMs);
    }

private:
    bool launch(quint16 APort, int ATimeoutMs)
    {
        FProcess = std::make_unique<QProcess>();
        FProcess->setProgram(QStringLiteral(CANTEEN_SERVER_EXE));
        FProcess->setArguments(
            QStringList{QStringLiteral("--db"), dbPath(), QStringLiteral("--files"), filesDir(),
                        QStringLiteral("--port"), QString::number(APort), QStringLiteral("--demo"),
                        QStringLiteral("--terminal"), FTerminalCode, QStringLiteral("--password"),
                        FTerminalPassword, QStringLiteral("--test-control"),
                        // The same meal periods open, closed and finished at any hour a test
                        // runs: the server's day starts at ten.
                        QStringLiteral("--time"), QStringLiteral("10:00")} +
            FExtraArguments);
        FProcess->setStandardOutputFile(stdoutPath());
        // A restart keeps the earlier log lines.
        FProcess->setStandardErrorFile(logPath(),
                                       APort == 0 ? QIODevice::Truncate : QIODevice::Append);
        FProcess->start();
        if (!FProcess->waitForStarted(10000))
            return fail(QStringLiteral("cannot start %1: %2")
                            .arg(QStringLiteral(CANTEEN_SERVER_EXE), FProcess->errorString()));
        QElapsedTimer timer;
        timer.start();
        const QString prefix = QStringLiteral("canteen-server listening on ");
        while (timer.elapsed() < ATimeoutMs) {
            QFile out(stdoutPath());
            if (out.open(QIODevice::ReadOnly)) {
                const QString first = QString::fromUtf8(out.readLine()).trimmed();
                if (first.startsWith(prefix)) {
                    const QString address = first.mid(prefix.size());
                    const uint port =
                        address.mid(address.lastIndexOf(QLatin1Char(':')) + 1).toUInt();
                    if (port == 0 || port > 65535)
                        return fail(QStringLiteral("unreadable listening line: %1").arg(first));
                    FPort = static_cast<quint16>(port);
                    FLastPort = FPort;
                    return true;
                }
            }
            if (FProcess->state() == QProcess::NotRunning)
                return fail(QStringLiteral("canteen-server ended before listening (exit code %1)")
                                .arg(FProcess->exitCode()));
            FProcess->waitForFinished(20);
        }
        return fail(
            QStringLiteral("canteen-server did not report listening within %1 ms").arg(ATimeoutMs));
    }

public:
    // Asks the server to end (SIGTERM) and kills it when it does not within ATimeoutMs.
    // Returns the exit code, or -1 when it had to be killed or was not running.
    int stop(int ATimeoutMs = 5000)
    {
        if (!FProcess)
            return -1;
        int code = -1;
        if (FProcess->state() != QProcess::NotRunning) {
            FProcess->terminate();
            if (FProcess->waitForFinished(ATimeoutMs)) {
                code = FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
            } else {
                FProcess->kill();
                FProcess->waitForFinished(ATimeoutMs);
            }
        }
        FProcess.reset();
        FPort = 0;
        return code;
    }

    bool isRunning() const { return FProcess && FProcess->state() == QProcess::Running; }
    quint16 port() const { return FPort; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // "http://127.0.0.1:<port>/velmora", the base of every request.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/velmora").arg(FPort); }
    QString terminalCode() const { return FTerminalCode; }
    QString terminalPassword() const { return FTerminalPassword; }

    // The SQLite file, for checking stored orders with QtSql (open it with a connection name
    // of your own and remove the connection before the fixture ends).
    QString dbPath() const { return path(QStringLiteral("canteen.db")); }
    // Root of the served folders: items/pictures, advert, update_plate_wise.
    QString filesDir() const { return path(QStringLiteral("files")); }
    QString logPath() const { return path(QStringLiteral("server.log")); }
    QString stdoutPath() const { return path(QStringLiteral("stdout.txt")); }

    // Everything the server logged so far (one line per request, plus notes).
    QString log() const { return readText(logPath()); }
    QString stdoutText() const { return readText(stdoutPath()); }
    QString errorString() const { return FError; }

    // Arms (or replaces) a fault for the request name ARequest ("order.new", "menu", ...) for
    // the next ACount matching requests; ADelayMs only with "delay" and "delay-before". False
    // when the server refuses it (see the log) or does not answer within 5 s.
    bool setFault(const QString &ARequest, const QString &AKind, int ACount = 1, int ADelayMs = 0)
    {
        const QByteArray target =
            "/velmora/test/fault?request=" + QUrl::toPercentEncoding(ARequest) +
            "&kind=" + QUrl::toPercentEncoding(AKind) + "&count=" + QByteArray::number(ACount) +
            "&delay=" + QByteArray::number(ADelayMs);
        QByteArray body;
        return control(target, body) && body == "ok";
    }
    // Disarms every fault.
    bool resetFaults()
    {
        QByteArray body;
        return control("/velmora/test/reset", body) && body == "ok";
    }
    // One line "NAME KIND fired=K left=L" per fault armed since start; empty on failure.
    QString faultStats()
    {
        QByteArray body;
        return control("/velmora/test/stats", body) ? QString::fromUtf8(body) : QString();
    }
    // How many "/velmora/food/<ARequestName>" requests the server logged so far: answered
    // ones and those a fault met. Other notes in the log are not counted.
    int requestCount(const QString &ARequestName) const
    {
        const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S+ \\S+ "
                           "/velmora/food/%1(\\?\\S*)? -> ")
                .arg(QRegularExpression::escape(ARequestName)),
            QRegularExpression::MultilineOption);
        int count = 0;
        for (auto it = line.globalMatch(log()); it.hasNext(); it.next())
            ++count;
        return count;
    }

    // The demo cards the server knows, with their holders.
    static QList<Card> cards()
    {
        QList<Card> result;
        for (const DemoCard &card : DemoCards) {
            if (qstrlen(card.pid) > 0)
                result.append(toCard(card));
        }
        return result;
    }
    // The first demo card whose holder has AAccountType ("D", "K", "H"); empty card when none.
    static Card cardOfType(const QString &AAccountType)
    {
        for (const Card &card : cards()) {
            if (card.accountType == AAccountType)
                return card;
        }
        return {};
    }
    static Card cardOfPid(const QString &APid)
    {
        for (const Card &card : cards()) {
            if (card.pid == APid)
                return card;
        }
        return {};
    }
    // A card number the server answers with pid "UNATTACHED".
    static QString unknownCard()
    {
        for (const DemoCard &card : DemoCards) {
            if (qstrlen(card.pid) == 0)
                return QString::fromUtf8(card.card);
        }
        return QStringLiteral("0000000000");
    }

private:
    static Card toCard(const DemoCard &ACard)
    {
        return {QString::fromUtf8(ACard.card), QString::fromUtf8(ACard.pid),
                QString::fromUtf8(ACard.name), QString::fromUtf8(ACard.accountType),
                QString::fromUtf8(ACard.canteen)};
    }

    QString path(const QString &AName) const
    {
        return FDir ? QDir(FDir->path()).filePath(AName) : QString();
    }

    static QString readText(const QString &APath)
    {
        QFile file(APath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    // GET ATarget over a blocking socket (HTTP/1.0, the server closes after answering); true
    // with the body on status 200. No event loop runs, so a UI test's state stays put.
    bool control(const QByteArray &ATarget, QByteArray &ABody) const
    {
        const int timeoutMs = 5000;
        if (FPort == 0)
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), FPort);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        socket.write("GET " + ATarget +
                     " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
        QElapsedTimer timer;
        timer.start();
        QByteArray data;
        while (socket.state() == QAbstractSocket::ConnectedState) {
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0)
                return false;
            if (!socket.waitForReadyRead(static_cast<int>(left)) &&
                socket.error() == QAbstractSocket::SocketTimeoutError)
                return false;
            data += socket.readAll();
        }
        data += socket.readAll();
        const qsizetype headerEnd = data.indexOf("\r\n\r\n");
        if (!data.startsWith("HTTP/1.1 200 ") || headerEnd < 0)
            return false;
        ABody = data.mid(headerEnd + 4);
        return true;
    }

    bool fail(const QString &AError)
    {
        FError = AError;
        const QString log = readText(logPath());
        if (!log.isEmpty())
            FError += QStringLiteral("\n--- server log ---\n") + log.right(4000);
        if (FProcess && FProcess->state() != QProcess::NotRunning) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
        FProcess.reset();
        return false;
    }

    QString FTerminalCode;
    QString FTerminalPassword;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FProcess;
    quint16 FPort = 0;
    quint16 FLastPort = 0;
    QStringList FExtraArguments;
    QString FError;
};
