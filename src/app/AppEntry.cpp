#include "app/AppEntry.h"

#include "app/MainForm.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTPictureSyncingModule.h"
#include "server/RESTPingModule.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/WidgetMap.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <exception>
#include <memory>

TPlateWiseApplication::TPlateWiseApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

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
    Config = config.get();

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
        TfrmCardRead cardRead(main.get());
        frmCardRead = &cardRead;
        TRESTPing ping;
        RESTPing = &ping;

        if (QScreen *screen = QGuiApplication::primaryScreen())
            main->setGeometry(screen->geometry());
        main->show();
        StartWidgetMap();
        result = AApp.exec();

        main.reset();
        RESTPing = nullptr;
        RESTPictureSyncing = nullptr;
        RESTAdvertSyncing = nullptr;
        RESTSynchro = nullptr;
        Data = nullptr;
    }
    Config = nullptr;
    return result;
}
