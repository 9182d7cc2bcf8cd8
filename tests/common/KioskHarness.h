#pragma once

// The whole kiosk in one process, for the end-to-end tests and the session benchmarks: the
// main screen with its order tab, the data module, the card prompt, a pseudo-terminal as the
// card reader and the reference canteen server on loopback. Link with platewise_ui and
// Qt6::Sql and call canteen_server_fixture(<target>).

#include "../cardreader/PtyPair.h"
#include "CanteenServerFixture.h"
#include "ServerSql.h"
#include "app/MainForm.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "model/FoodClasses.h"
#include "screens/OrderForm.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/RESTPictureSyncingModule.h"
#include "server/RESTPingModule.h"
#include "server/RESTSynchroModule.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"
#include "ui/TapGuard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace PlateWiseTest {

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
        // As QTest::qWait: widgets given up meanwhile (the tiles of a category left) go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The first dish of ACategory that can be picked (portions left, a known price).
inline TFoodMenuItem *FirstPickable(QChar ACategory)
{
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        TFoodMenuItem *item = FoodMenu->Items(i);
        if (item->FoodCategory() == ACategory && item->Remains() != 0 &&
            item->Price() >= Currency())
            return item;
    }
    return nullptr;
}

} // namespace PlateWiseTest

class TKioskHarness
{
public:
    struct Options
    {
        QString Canteen;             // empty: the server's first canteen
        int AutoCloseSeconds = 3600; // long enough that no step is cut off by inactivity
        int TapHoldMs = 0;           // taps at once, as a test does; a person needs longer
        int ScreenSaverSeconds = 3600;
        int AdvertSeconds = 5;
        int PingSeconds = 0; // no pings unless a test asks: they would count as requests
    };

    // Called on the user-interface thread at every diagnostic log line, before the line is
    // written: a synchronous probe into the blocking request chains.
    std::function<void()> LogProbe;
    // Texts of the message dialogs answered so far.
    QStringList DialogTexts;
    // How a message dialog is answered (OK unless a test says otherwise).
    std::function<int(TfrmMsgDlg *)> DialogAnswer;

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
        // The dish pictures the picture sync would mirror from the server.
        const QDir pictures(FServer.filesDir() + QStringLiteral("/items/pictures"));
        QDir().mkpath(FDir.filePath(QStringLiteral("pictures")));
        const QStringList files = pictures.entryList(QDir::Files);
        for (const QString &file : files)
            QFile::copy(pictures.filePath(file), FDir.filePath(QStringLiteral("pictures/") + file));
        // Message dialogs are answered with OK and recorded, so no step blocks on one.
        FAnswerer.setInterval(30);
        QObject::connect(&FAnswerer, &QTimer::timeout, [this] {
            if (auto *dlg = qobject_cast<TfrmMsgDlg *>(QApplication::activeModalWidget())) {
                QStringList parts{dlg->lblMsgText->text()};
                if (dlg->lblMsgInfo && dlg->lblMsgInfo->isVisible())
                    parts << dlg->lblMsgInfo->text();
                DialogTexts << parts.join(QLatin1Char('|'));
                dlg->SetModalResult(DialogAnswer ? DialogAnswer(dlg) : mrOk);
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
                                      "AutoCloseTimeout=%4\r\nScreenSaverTime=%5\r\n"
                                      "AdvertTime=%6\r\nRestCheckTime=%7\r\nDebugLog=1\r\n")
                           .arg(FServer.port())
                           .arg(FPty.SlavePath, FServer.terminalCode())
                           .arg(AOptions.AutoCloseSeconds)
                           .arg(AOptions.ScreenSaverSeconds)
                           .arg(AOptions.AdvertSeconds)
                           .arg(AOptions.PingSeconds);
        if (!AOptions.Canteen.isEmpty())
            text += QStringLiteral("Canteen=%1\r\n").arg(AOptions.Canteen);
        ini.write(text.toUtf8());
        ini.close();

        TTapGuard::SetHoldMs(AOptions.TapHoldMs);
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
        // The program's order: the main screen, the request modules, the card prompt, the ping.
        FMain = std::make_unique<TfrmMain>();
        FSynchro = std::make_unique<TRESTSynchro>();
        RESTSynchro = FSynchro.get();
        FAdvertSyncing = std::make_unique<TRESTAdvertSyncing>();
        RESTAdvertSyncing = FAdvertSyncing.get();
        FPictureSyncing = std::make_unique<TRESTPictureSyncing>();
        RESTPictureSyncing = FPictureSyncing.get();
        FAppUpgrade = std::make_unique<TRESTAppUpgrade>();
        RESTAppUpgrade = FAppUpgrade.get();
        FCardRead = std::make_unique<TfrmCardRead>(FMain.get());
        frmCardRead = FCardRead.get();
        FPing = std::make_unique<TRESTPing>();
        RESTPing = FPing.get();
        FMain->setGeometry(0, 0, 1024, 768);
        FMain->show();
        if (!PlateWiseTest::WaitUntil([] { return FoodMenu && FoodMenu->Count() > 0; }, 20000))
            return fail(QStringLiteral("no menu after start"));
        if (!PlateWiseTest::WaitUntil([this] { return FMain->lblNotice->text().isEmpty(); }))
            return fail(QStringLiteral("a notice stays on the screen"));
        return true;
    }

    void Stop()
    {
        LogProbe = nullptr;
        FCardRead.reset();
        frmCardRead = nullptr;
        FMain.reset();
        FPing.reset();
        RESTPing = nullptr;
        FAppUpgrade.reset();
        RESTAppUpgrade = nullptr;
        FPictureSyncing.reset();
        RESTPictureSyncing = nullptr;
        FAdvertSyncing.reset();
        RESTAdvertSyncing = nullptr;
        FSynchro.reset();
        RESTSynchro = nullptr;
        FData.reset();
        Config = nullptr;
        FConfig.reset();
        LogReset();
        LogSetClock({});
        LogSetExePath(QString());
    }

    ~TKioskHarness()
    {
        Stop();
        FAnswerer.stop();
        QSqlDatabase::removeDatabase(QStringLiteral("kiosk-harness"));
    }

    bool PresentCard(const QString &ACard) { return FPty.Write(ACard.toLatin1() + "\r\n"); }

    // First column of the first row, "!error" when the query fails.
    QString Sql(const QString &AQuery)
    {
        return PlateWiseTest::ServerSql(QStringLiteral("kiosk-harness"), FServer.dbPath(), AQuery);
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
    TfrmCardRead *CardRead() const { return FCardRead.get(); }
    TRESTSynchro *Synchro() const { return FSynchro.get(); }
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
    std::unique_ptr<TRESTAdvertSyncing> FAdvertSyncing;
    std::unique_ptr<TRESTPictureSyncing> FPictureSyncing;
    std::unique_ptr<TRESTAppUpgrade> FAppUpgrade;
    std::unique_ptr<TRESTPing> FPing;
    std::unique_ptr<TfrmCardRead> FCardRead;
    QTimer FAnswerer;
    QString FError;
};
