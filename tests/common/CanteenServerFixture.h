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

#include "DemoCards.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    bool restart(int ATimeoutMs = 30000)
    {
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
                        FTerminalPassword} +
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
