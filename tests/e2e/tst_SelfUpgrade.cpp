#include "KioskSteps.h"
#include "ZipFixture.h"
#include "screens/AdvertForm.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTAppUpgradeModule.h"

#include <QtTest>

using namespace PlateWiseTest;

// The self-upgrade through the main screen against the reference server: a newer package in
// the server's folder is fetched, waits while somebody uses the kiosk, and is installed (the
// update script handed over, the main window closed) once the kiosk is idle.
class tst_SelfUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void waitsForTheCustomerThenInstalls();
    void slideshowMakesWayForTheInstall();

private:
    QString App(const QString &AName) const { return FKiosk.Folder() + '/' + AName; }
    static QByteArray Read(const QString &APath)
    {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool Write(const QString &APath, const QByteArray &ABytes)
    {
        QFile file(APath);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(ABytes) == ABytes.size();
    }
    // Fetches the listing and the package, and waits until the package is held for installing.
    bool FetchPackage();
    // The install happened: new files in place, the old build kept, the script handed over.
    void VerifyInstalled();

    QTemporaryDir FTemp; // the kiosk's temporary folder
    TKioskHarness FKiosk;
    QString FPackage;
    QString FLaunched; // the update script handed to the launcher
};

namespace {

const QByteArray OldExe = "#!/bin/sh\n# old build\nexit 0\n";
const QByteArray NewExe = "#!/bin/sh\n# new build\nexit 0\n";

} // namespace

void tst_SelfUpgrade::initTestCase()
{
    QVERIFY(FTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
    // The script would end this process; it is recorded instead.
    TAppUpgrade::LaunchProc = [this](const TAppUpgrade::TScript &AScript) {
        FLaunched = AScript.ScriptPath;
        return true;
    };
}

void tst_SelfUpgrade::init()
{
    QVERIFY2(FKiosk.Server().start(), qPrintable(FKiosk.Server().errorString()));
    FLaunched.clear();
    for (const QString &left :
         QDir(FKiosk.Folder())
             .entryList({QStringLiteral("PlateWise.*"), QStringLiteral("help.html")}, QDir::Files))
        if (left != QLatin1String("PlateWise.ini"))
            QFile::remove(App(left));
    QVERIFY(Write(App("PlateWise"), OldExe));
    QVERIFY(Write(App("help.html"), "old help"));
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));

    // One minor version above the running build, packed elsewhere (no modes).
    const quint32 version = FKiosk.Cfg()->AppVer();
    FPackage = QStringLiteral("PLATE_WISE_%1_%2.zip")
                   .arg(version >> 16, 2, 10, QLatin1Char('0'))
                   .arg((version & 0xFFFF) + 1, 2, 10, QLatin1Char('0'));
    QVERIFY(MakeZip(FKiosk.Server().filesDir() + QStringLiteral("/update_plate_wise/") + FPackage,
                    {{"PlateWise", NewExe, 0},
                     {"help.html", "new help", 0},
                     {"PlateWise.ini", "[config]\r\nServerIP=10.9.9.9\r\n", 0}}));
}

void tst_SelfUpgrade::cleanup()
{
    FKiosk.Stop();
}

void tst_SelfUpgrade::cleanupTestCase()
{
    TAppUpgrade::LaunchProc = nullptr;
    qunsetenv("TMPDIR");
}

bool tst_SelfUpgrade::FetchPackage()
{
    FKiosk.Main()->AppUpgradeCheck();
    return WaitUntil([] { return AppUpgrade && AppUpgrade->Available; }, 20000);
}

void tst_SelfUpgrade::VerifyInstalled()
{
    QVERIFY(WaitUntil([this] { return !FLaunched.isEmpty(); }, 10000));
    QVERIFY(WaitUntil([this] { return FKiosk.Main()->IsClosing(); }));
    QCOMPARE(Read(App("PlateWise")), NewExe);
    QVERIFY(QFileInfo(App("PlateWise")).isExecutable());
    QCOMPARE(Read(App("PlateWise.old")), OldExe);
    QCOMPARE(Read(App("help.html")), QByteArray("new help"));
    // The terminal's configuration is never replaced by a package's.
    QVERIFY(!Read(App("PlateWise.ini")).contains("10.9.9.9"));
    QCOMPARE(QFileInfo(FLaunched).path(), QDir(FTemp.path()).absolutePath());
    const QByteArray script = Read(FLaunched);
    QVERIFY(script.contains(QFile::encodeName(FKiosk.Folder())));
}

void tst_SelfUpgrade::waitsForTheCustomerThenInstalls()
{
    const QByteArray ini = Read(App("PlateWise.ini"));
    QVERIFY(LoginWith(FKiosk, CanteenServerFixture::cardOfType(QStringLiteral("D"))));
    QVERIFY(FetchPackage());
    QVERIFY(QFileInfo::exists(FTemp.filePath(FPackage)));
    // While the customer is there nothing is touched, also when the install is asked for.
    FKiosk.Main()->PerformAppUpgrade();
    QTest::qWait(500);
    QVERIFY(FLaunched.isEmpty());
    QCOMPARE(Read(App("PlateWise")), OldExe);
    QVERIFY(!QFileInfo::exists(App("PlateWise.old")));
    QVERIFY(FKiosk.Main()->isVisible());

    // The customer leaves: the kiosk is idle and installs.
    FKiosk.Main()->CustomerLogout();
    VerifyInstalled();
    QCOMPARE(Read(App("PlateWise.ini")), ini);
}

void tst_SelfUpgrade::slideshowMakesWayForTheInstall()
{
    TfrmMain *main = FKiosk.Main();
    bool shown = false;
    // The slideshow is modal: the package is fetched from inside its loop.
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        if (shown || !frmAdvert || !frmAdvert->isVisible())
            return;
        shown = true;
        main->AppUpgradeCheck();
    });
    probe.start(20);
    // The server's adverts are mirrored at start-up.
    QVERIFY(WaitUntil([this] {
        return !QDir(FKiosk.Cfg()->AdvertDir()).entryList(QDir::Files).isEmpty() && AdvertFiles &&
               AdvertFiles->Count() > 0 && !RESTAdvertSyncing->ListInFlight();
    }));
    main->ScreenSaverTimer->setInterval(200);
    main->StartScreenSaverTimer();
    VerifyInstalled();
    QVERIFY(shown);
    QVERIFY(!frmAdvert);
}

QTEST_MAIN(tst_SelfUpgrade)
#include "tst_SelfUpgrade.moc"
