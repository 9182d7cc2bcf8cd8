#pragma once

// The whole kiosk in one process for the session benchmarks: the main screen with its order
// tab, the data module, the card prompt, a pseudo-terminal as the card reader and the
// reference canteen server on loopback. Mirrors the assembly of the end-to-end session test.

#include "../tests/cardreader/PtyPair.h"
#include "CanteenServerFixture.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "screens/OrderForm.h"
#include "server/RESTSynchroModule.h"
#include "ui/DataModule.h"
#include "ui/MainForm.h"
#include "ui/MsgDlgForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace BenchSession {

inline double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return -1;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// Nearest-rank percentile.
inline double Percentile(std::vector<double> AValues, double APercent)
{
    if (AValues.empty())
        return -1;
    std::sort(AValues.begin(), AValues.end());
    const size_t rank = static_cast<size_t>(std::ceil(APercent / 100.0 * AValues.size()));
    return AValues[std::clamp<size_t>(rank, 1, AValues.size()) - 1];
}

inline double Min(const std::vector<double> &AValues)
{
    return AValues.empty() ? -1 : *std::min_element(AValues.begin(), AValues.end());
}

inline double Max(const std::vector<double> &AValues)
{
    return AValues.empty() ? -1 : *std::max_element(AValues.begin(), AValues.end());
}

inline double Ms(const QElapsedTimer &AClock)
{
    return AClock.nsecsElapsed() / 1e6;
}

// Runs the event loop until APredicate holds; a 1 ms precise timer keeps waking the loop so
// the check follows the change closely without spinning a core.
inline bool WaitUntil(const std::function<bool()> &APredicate, int ATimeoutMs = 15000)
{
    if (APredicate())
        return true;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QElapsedTimer clock;
    clock.start();
    while (!APredicate()) {
        if (clock.elapsed() > ATimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void WaitFor(int AMs)
{
    QElapsedTimer clock;
    clock.start();
    WaitUntil([&] { return clock.elapsed() >= AMs; }, AMs + 1000);
}

class TKiosk
{
public:
    struct Options
    {
        QString Canteen;             // empty: the server's first canteen
        int AutoCloseSeconds = 3600; // long enough that no benchmark step is cut off
    };

    // Called on the user-interface thread at every diagnostic log line, before the line is
    // written: a synchronous probe into the blocking request chains.
    std::function<void()> LogProbe;
    // Texts of the message dialogs answered so far.
    QStringList DialogTexts;

    bool StartServer()
    {
        if (!FServer.start()) {
            FError = FServer.errorString();
            return false;
        }
        if (!FDir.isValid() || !FPty.Open()) {
            FError = QStringLiteral("no temporary folder or pseudo-terminal");
            return false;
        }
        // Message dialogs are answered with OK and recorded, so no step blocks on one.
        FAnswerer.setInterval(30);
        QObject::connect(&FAnswerer, &QTimer::timeout, [this] {
            if (auto *dlg = qobject_cast<TfrmMsgDlg *>(QApplication::activeModalWidget())) {
                DialogTexts << dlg->lblMsgText->text();
                dlg->SetModalResult(mrOk);
            }
        });
        FAnswerer.start();
        return true;
    }

    bool Start(const Options &AOptions)
    {
        const QString exe = FDir.filePath(QStringLiteral("PlateWise"));
        QFile ini(FDir.filePath(QStringLiteral("PlateWise.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write PlateWise.ini"));
        QString text = QStringLiteral("[config]\r\nServerIP=127.0.0.1\r\nServerPort=%1\r\n"
                                      "CardReaderPort=%2\r\nTerminalCode=%3\r\n"
                                      "AutoCloseTimeout=%4\r\nScreenSaverTime=3600\r\n"
                                      "DebugLog=1\r\n")
                           .arg(FServer.port())
                           .arg(FPty.SlavePath, FServer.terminalCode())
                           .arg(AOptions.AutoCloseSeconds);
        if (!AOptions.Canteen.isEmpty())
            text += QStringLiteral("Canteen=%1\r\n").arg(AOptions.Canteen);
        ini.write(text.toUtf8());
        ini.close();

        // The log goes beside the kiosk's INI, and every line passes the probe.
        LogSetExePath(exe);
        LogSetClock([this] {
            if (LogProbe && QThread::currentThread() == qApp->thread())
                LogProbe();
            return QDateTime::currentDateTime();
        });

        FConfig = std::make_unique<TConfig>(exe);
        if (!FConfig->LoadFromFile())
            return fail(QStringLiteral("PlateWise.ini not loaded"));
        FConfig->SetTerminalPsw(FServer.terminalPassword());
        Config = FConfig.get();
        FData = std::make_unique<TData>();
        FMain = std::make_unique<TfrmMain>();
        FSynchro = std::make_unique<TRESTSynchro>();
        RESTSynchro = FSynchro.get();
        FCardRead = std::make_unique<TfrmCardRead>(FMain.get());
        frmCardRead = FCardRead.get();
        FMain->setGeometry(0, 0, 1024, 768);
        FMain->show();
        if (!WaitUntil([] { return FoodMenu && FoodMenu->Count() > 0; }, 20000))
            return fail(QStringLiteral("no menu after start"));
        if (!WaitUntil([this] { return FMain->lblNotice->text().isEmpty(); }))
            return fail(QStringLiteral("a notice stays on the screen"));
        return true;
    }

    void Stop()
    {
        LogProbe = nullptr;
        FCardRead.reset();
        frmCardRead = nullptr;
        FMain.reset();
        FSynchro.reset();
        RESTSynchro = nullptr;
        FData.reset();
        Config = nullptr;
        FConfig.reset();
        LogReset();
        LogSetClock({});
        LogSetExePath(QString());
    }

    ~TKiosk()
    {
        Stop();
        FAnswerer.stop();
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }

    bool PresentCard(const QString &ACard) { return FPty.Write(ACard.toLatin1() + "\r\n"); }

    // First column of the first row, "!error" when the query fails.
    QString Sql(const QString &AQuery)
    {
        {
            QSqlDatabase db =
                QSqlDatabase::contains(QStringLiteral("bench"))
                    ? QSqlDatabase::database(QStringLiteral("bench"))
                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            db.setDatabaseName(FServer.dbPath());
            if (!db.isOpen() && !db.open())
                return QStringLiteral("!error");
            QSqlQuery query(db);
            if (!query.exec(AQuery))
                return QStringLiteral("!error");
            return query.next() ? query.value(0).toString() : QString();
        }
    }

    // Data requests ("food/...") the server answered so far; it logs one line per request.
    int ServerRequestCount() const
    {
        int count = 0;
        const QStringList lines = FServer.log().split(QLatin1Char('\n'));
        for (const QString &line : lines)
            if (line.contains(QLatin1String(" -> ")) && line.contains(QLatin1String("/food/")))
                ++count;
        return count;
    }

    TfrmMain *Main() const { return FMain.get(); }
    TfrmOrder *Order() const { return FMain ? FMain->frmOrder() : nullptr; }
    TConfig *Cfg() const { return FConfig.get(); }
    CanteenServerFixture &Server() { return FServer; }
    QString Folder() const { return FDir.path(); }
    QString Error() const { return FError; }

private:
    bool fail(const QString &AError)
    {
        FError = AError;
        return false;
    }

    CanteenServerFixture FServer;
    QTemporaryDir FDir;
    PtyPair FPty;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TData> FData;
    std::unique_ptr<TfrmMain> FMain;
    std::unique_ptr<TRESTSynchro> FSynchro;
    std::unique_ptr<TfrmCardRead> FCardRead;
    QTimer FAnswerer;
    QString FError;
};

// Drops the offscreen platform's notes on window features it lacks, which would bury the
// figures; everything else still reaches stderr.
inline void QuietPlatformWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType AType, const QMessageLogContext &AContext, const QString &AText) {
            if (AText.startsWith(QLatin1String("This plugin does not support")))
                return;
            if (previous)
                previous(AType, AContext, AText);
            else
                QTextStream(stderr) << AText << "\n";
        });
}

// VmRSS of this process in KiB, -1 when unreadable.
inline long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace BenchSession
