/*
 * Holds the kiosk's application class and startup routine. The application class catches
 * exceptions that escape event delivery and reports them to the main form, or logs a warning while
 * no main form exists. RunPlateWise loads the configuration, takes a single-instance lock and
 * processes any upgrade result. It then builds the data module, the main form, the request modules
 * and the card reader in a fixed order, publishing each through a global pointer. After the event
 * loop ends it clears most of those globals before the objects behind them are destroyed.
 */
#include "app/AppEntry.h"

#include "app/MainForm.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/RESTPictureSyncingModule.h"
#include "server/RESTPingModule.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/WidgetMap.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <exception>
#include <memory>

TPlateWiseApplication::TPlateWiseApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

// Catching here keeps an exception from unwinding out of exec(), so the kiosk keeps running after
// a faulty handler.
bool TPlateWiseApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception &E) {
        const QString sender = AReceiver ? QString::fromLatin1(AReceiver->metaObject()->className())
                                         : QStringLiteral("?");
        if (frmMain)
            frmMain->AppException(sender, QString::fromUtf8(E.what()));
        else
            qWarning("!!AppException (%s): %s", qPrintable(sender), E.what());
    } catch (...) {
        if (frmMain)
            frmMain->AppException(QStringLiteral("?"), QStringLiteral("unknown exception"));
    }
    // Reached only after a caught exception; false tells Qt the event was not handled.
    return false;
}

void DisableVirtualKeyboard()
{
    // An unknown module name gives no input context, so no on-screen keyboard can appear.
    qputenv("QT_IM_MODULE", QByteArrayLiteral("none"));
}

int RunPlateWise(QApplication &AApp)
{
    AApp.setApplicationName(QStringLiteral("PlateWise"));
    AApp.setApplicationDisplayName(QStringLiteral("PlateWise Terminal"));

    auto config = std::make_unique<TConfig>();
    try {
        // Exit codes: 1 when no configuration loads (after a modal error box), 2 when loading
        // throws, 3 when another instance holds the lock.
        if (!config->LoadFromFile()) {
            config.reset();
            QMessageBox box(QMessageBox::Critical, QStringLiteral("PlateWise Terminal"),
                            Texts::ConfigNotFound, QMessageBox::Ok);
            box.exec();
            return 1;
        }
    } catch (const std::exception &E) {
        qCritical("%s", E.what());
        LogToFile(QStringLiteral("!!") + QString::fromUtf8(E.what()), false);
        return 2;
    }
    // The global points into the object owned by config, so every return after this line must
    // reset it first.
    Config = config.get();

    // One kiosk at a time: the update script and the service may both start one.
    const QString exeName = QFileInfo(config->ExePath()).fileName();
    // The lock lives until this function returns, so it covers the whole event loop.
    const std::unique_ptr<QLockFile> lock =
        TAppUpgrade::TakeInstanceLock(config->AppDir(), exeName);
    if (!lock) {
        LogDebug(QStringLiteral("!!AppEntry: another kiosk holds ") + config->AppDir() + exeName +
                 QStringLiteral(".lock, ending"));
        qWarning("PlateWise: another instance is running");
        Config = nullptr;
        return 3;
    }
    TAppUpgrade::ProcessUpgradeResult(config->AppDir(), exeName, config->AppVerMajor(),
                                      config->AppVerMinor());

    int result = 0;
    {
        TData data;
        Data = &data;
        // In this order: the main screen's creation runs before the request modules exist, its
        // show handler (which wires them) after all of them.
        auto main = std::make_unique<TfrmMain>();
        TRESTSynchro synchro;
        RESTSynchro = &synchro;
        TRESTAdvertSyncing advertSyncing;
        RESTAdvertSyncing = &advertSyncing;
        TRESTPictureSyncing pictureSyncing;
        RESTPictureSyncing = &pictureSyncing;
        TRESTAppUpgrade appUpgrade;
        RESTAppUpgrade = &appUpgrade;
        TfrmCardRead cardRead(main.get());
        frmCardRead = &cardRead;
        TRESTPing ping;
        RESTPing = &ping;

        if (QScreen *screen = QGuiApplication::primaryScreen())
            main->setGeometry(screen->geometry());
        main->show();
        // The update script waits for this: the window is up and the event loop runs.
        QTimer::singleShot(0, main.get(), [exeName] {
            if (Config &&
                !TAppUpgrade::WriteStartedMarker(Config->AppDir(), exeName, Config->AppVerStr()))
                LogDebug(QStringLiteral("!!AppEntry: cannot write the started marker"));
        });
        StartWidgetMap();
        result = AApp.exec();

        // The main form goes first, while the request modules and Data still exist and their
        // globals still point at them.
        main.reset();
        RESTPing = nullptr;
        RESTAppUpgrade = nullptr;
        RESTPictureSyncing = nullptr;
        RESTAdvertSyncing = nullptr;
        RESTSynchro = nullptr;
        // These stack objects are destroyed in reverse order at the closing brace, so their
        // globals are cleared just before that.
        Data = nullptr;
    }
    Config = nullptr;
    return result;
}
