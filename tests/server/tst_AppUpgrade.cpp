/*
 * Qt Test cases for the program's self-upgrade. They cover choosing a package from a server
 * listing, checking and installing a zip into the program folder with backups, the update shell
 * script that swaps builds or rolls back, reading the script's result, downloading from the
 * canteen server fixture, and the single-instance lock. init gives each test a new temporary
 * folder with "app/" and "tmp/" inside, a configuration for the fixture server, and new global
 * UpgradeFiles and RESTAppUpgrade objects. cleanup frees these in reverse order.
 */
#include "CanteenServerFixture.h"
#include "LogCapture.h"
#include "ServerConfig.h"
#include "ZipFixture.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

using Entry = PlateWiseTest::ZipEntry;
using Entries = PlateWiseTest::ZipEntries;
using PlateWiseTest::MakeZip;

// Parent folders are created first. A short write returns false, and AExecutable adds only the
// owner's execute bit.
bool WriteFile(const QString &APath, const QByteArray &ABytes, bool AExecutable = false)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(ABytes) != ABytes.size())
        return false;
    file.close();
    return !AExecutable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A missing or unreadable file reads as the text "<missing>". Comparisons then fail visibly, and
// the pid check in updateScript tests for this text.
QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below ADir (hidden ones too) with its bytes, by relative path.
QMap<QString, QByteArray> Snapshot(const QString &ADir)
{
    // Folders are recorded as "<dir>", so an extra empty folder also changes the snapshot. Keys
    // are relative, so two snapshots of one folder compare equal.
    QMap<QString, QByteArray> files;
    QDirIterator it(ADir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(ADir).relativeFilePath(path),
                     QFileInfo(path).isDir() ? QByteArray("<dir>") : ReadFile(path));
    }
    return files;
}

// The pid of a process that has run and ended.
qint64 EndedPid()
{
    // The process is waited for until it ends, so the returned pid belongs to a process that is
    // over. 0 means it did not start or finish within 10 seconds, and callers reject that.
    QProcess process;
    process.start(QStringLiteral("sleep"), {QStringLiteral("0.2")});
    if (!process.waitForStarted(10000))
        return 0;
    const qint64 pid = process.processId();
    return process.waitForFinished(10000) ? pid : 0;
}

const QByteArray OldExe = "#!/bin/sh\necho old >>\"$(dirname \"$0\")/old-started\"\n";

} // namespace

class tst_AppUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void choosePackage_data();
    void choosePackage();
    void refusedPackage_data();
    void refusedPackage();
    void installKeepsFolderWorking();
    void updateScript_data();
    void updateScript();
    void upgradeResult_data();
    void upgradeResult();
    void downloadFromServer();
    void instanceLock();

private:
    // The program folder of the current test with an old build, a library file and the INI.
    void PrepareAppDir();
    // Listing, choice and download as the main screen runs them; the chosen name or empty.
    QString RunCheck();

    // Started once in initTestCase and shared by every test.
    CanteenServerFixture FServer;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TConfig> FConfig;
    // Both folder strings end in "/" so file names can be appended directly.
    QString FApp;  // with trailing "/"
    QString FTemp; // with trailing "/"
    // Taken from AppVer: the high 16 bits give the major version and the low 16 the minor. For
    // example, 0x00010005 gives 1 and 5.
    int FMajor = 0;
    int FMinor = 0;
};

void tst_AppUpgrade::initTestCase()
{
    // If the fixture server cannot start, the whole test case stops with its error text.
    QVERIFY2(FServer.start(), qPrintable(FServer.errorString()));
}

void tst_AppUpgrade::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FApp = FDir->filePath(QStringLiteral("app")) + QLatin1Char('/');
    FTemp = FDir->filePath(QStringLiteral("tmp")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(FApp) && QDir().mkpath(FTemp));
    // The configuration takes its temporary folder from here.
    qputenv("TMPDIR", QFile::encodeName(FDir->filePath(QStringLiteral("tmp"))));
    FConfig = PlateWiseTest::NewServerConfig(FServer, FApp + QStringLiteral("PlateWise"));
    // The global Config points at the per-test configuration until cleanup clears it.
    Config = FConfig.get();
    QCOMPARE(FConfig->TempDir(), FTemp);
    FMajor = static_cast<int>(FConfig->AppVer() >> 16);
    FMinor = static_cast<int>(FConfig->AppVer() & 0xFFFF);
    UpgradeFiles = new TFolderFiles;
    RESTAppUpgrade = new TRESTAppUpgrade;
}

void tst_AppUpgrade::cleanup()
{
    // The request module is freed before the file list that its listing fills.
    delete std::exchange(RESTAppUpgrade, nullptr);
    delete std::exchange(UpgradeFiles, nullptr);
    // Objects queued for deferred deletion by the freed module are destroyed now, while the
    // configuration and the folder still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Config is cleared before the configuration it points at is freed.
    Config = nullptr;
    FConfig.reset();
    // Logging is detached from the temporary folder before the folder is deleted.
    LogReset();
    LogSetExePath(QString());
    FDir.reset();
}

void tst_AppUpgrade::cleanupTestCase()
{
    qunsetenv("TMPDIR");
}

void tst_AppUpgrade::PrepareAppDir()
{
    QVERIFY(WriteFile(FApp + QStringLiteral("PlateWise"), OldExe, true));
    QVERIFY(WriteFile(FApp + QStringLiteral("lib.txt"), "old lib"));
    // An INI with CRLF line ends. The install test expects these exact bytes to survive.
    QVERIFY(WriteFile(FApp + QStringLiteral("PlateWise.ini"), "[config]\r\nTerminalCode=T1\r\n"));
}

void tst_AppUpgrade::choosePackage_data()
{
    QTest::addColumn<int>("ownMajor");
    QTest::addColumn<int>("ownMinor");
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("chosen"); // empty: none

    // Package names must match plate_wise_NN_NN.zip, with two digits in each part and any letter
    // case. A package equal to or older than the running version is never chosen.
    QTest::newRow("newer after same")
        << 1 << 5 << QStringList{"plate_wise_01_05.zip", "plate_wise_01_07.zip"} << QStringList()
        << "plate_wise_01_07.zip";
    QTest::newRow("first newer, not newest")
        << 1 << 8 << QStringList{"plate_wise_02_00.zip", "plate_wise_01_09.zip"} << QStringList()
        << "plate_wise_02_00.zip";
    QTest::newRow("letters skipped")
        << 1 << 5 << QStringList{"plate_wise_xx_01.zip", "plate_wise_01_06.zip"} << QStringList()
        << "plate_wise_01_06.zip";
    QTest::newRow("letter case ignored")
        << 1 << 5 << QStringList{"Plate_Wise_01_06.ZIP"} << QStringList() << "Plate_Wise_01_06.ZIP";
    QTest::newRow("older and equal only")
        << 1 << 5 << QStringList{"plate_wise_01_04.zip", "plate_wise_01_05.zip"} << QStringList()
        << QString();
    // Rejected names: an extra prefix, a suffix after ".zip", single-digit parts and another
    // extension.
    QTest::newRow("not the package pattern")
        << 1 << 5
        << QStringList{"xplate_wise_01_09.zip", "plate_wise_01_09.zip.bak", "plate_wise_1_9.zip",
                       "plate_wise_01_09.tar"}
        << QStringList() << QString();
    // The refused list is compared without regard to letter case, so "PLATE_WISE_01_07.zip" rules
    // out "plate_wise_01_07.zip".
    QTest::newRow("refused skipped")
        << 1 << 5 << QStringList{"plate_wise_01_07.zip", "plate_wise_01_06.zip"}
        << QStringList{"PLATE_WISE_01_07.zip"} << "plate_wise_01_06.zip";
}

void tst_AppUpgrade::choosePackage()
{
    QFETCH(int, ownMajor);
    QFETCH(int, ownMinor);
    QFETCH(QStringList, listing);
    QFETCH(QStringList, refused);
    QFETCH(QString, chosen);
    TFolderFiles files;
    for (const QString &name : listing)
        files.AddItem(name, QStringLiteral("10"), QStringLiteral("2024-01-01 10:00:00"));
    const int index = TAppUpgrade::ChooseFile(files, ownMajor, ownMinor, refused);
    QCOMPARE(index < 0 ? QString() : files.GetItem(index)->FileName, chosen);
    if (!chosen.isEmpty()) {
        TAppUpgrade upgrade;
        int major = 0;
        int minor = 0;
        QVERIFY(TAppUpgrade::ParsePackageName(chosen, major, minor));
        upgrade.SetValues(major, minor, 10, 0);
        // ZipFileName rebuilds the name in upper case with a lower-case extension. For example,
        // "plate_wise_01_07.zip" gives "PLATE_WISE_01_07.zip".
        QCOMPARE(upgrade.ZipFileName(), chosen.toUpper().replace(".ZIP", ".zip"));
    }
}

void tst_AppUpgrade::refusedPackage_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<int>("sizeDelta");  // listed size minus real size
    QTest::addColumn<bool>("spoilData"); // one byte of "HELLOHELLO" changed after zipping
    QTest::addColumn<bool>("emptyFile"); // the package file is empty (a stale leftover)
    QTest::addColumn<QString>("reason");

    // The modes are Unix st_mode values: 0100755 is a regular rwxr-xr-x file, 040755 a folder and
    // 0120777 a symbolic link, whose data is the link target.
    const Entry exe{"PlateWise", "#!/bin/sh\nexit 0\n", 0100755};
    const Entry data{"data.txt", "HELLOHELLO"};
    // The listed size is one byte more than the real file.
    QTest::newRow("wrong size") << Entries{exe, data} << 1 << false << false << "size";
    // The file is emptied but keeps the listed size of the real zip, so it is refused for its
    // size.
    QTest::newRow("empty file") << Entries{exe, data} << 0 << false << true << "size";
    QTest::newRow("bad crc") << Entries{exe, data} << 0 << true << false << "CRC";
    QTest::newRow("no executable") << Entries{data} << 0 << false << false << "no executable";
    QTest::newRow("executable in a folder")
        << Entries{{"bin/PlateWise", "x", 0100755}, data} << 0 << false << false << "no executable";
    QTest::newRow("executable as a folder")
        << Entries{{"PlateWise/", "", 040755}, data} << 0 << false << false << "no executable";
    QTest::newRow("absolute") << Entries{exe, {"/tmp/evil.txt", "x"}} << 0 << false << false
                              << "absolute";
    QTest::newRow("climbs out") << Entries{exe, {"sub/../../evil.txt", "x"}} << 0 << false << false
                                << "climbs out";
    QTest::newRow("link") << Entries{exe, {"lib.txt", "/etc/passwd", 0120777}} << 0 << false
                          << false << "link";
    QTest::newRow("executable is a link")
        << Entries{{"PlateWise", "/bin/sh", 0120777}} << 0 << false << false << "link";
}

void tst_AppUpgrade::refusedPackage()
{
    QFETCH(Entries, entries);
    QFETCH(int, sizeDelta);
    QFETCH(bool, spoilData);
    QFETCH(bool, emptyFile);
    QFETCH(QString, reason);
    PrepareAppDir();
    const QString zip = FTemp + QStringLiteral("PLATE_WISE_09_00.zip");
    QVERIFY(MakeZip(zip, entries));
    // The listed size is taken before the data byte is spoiled, so only the CRC check can catch
    // the change.
    qint64 listed = QFileInfo(zip).size() + sizeDelta;
    if (spoilData) {
        QByteArray bytes = ReadFile(zip);
        const int at = bytes.indexOf("HELLOHELLO");
        QVERIFY(at > 0);
        // The search finds "HELLOHELLO" as plain bytes after the archive's local header. at + 9 is
        // its last byte, which is turned from 'O' into 'X'.
        bytes[at + 9] = 'X';
        QVERIFY(WriteFile(zip, bytes));
    }
    if (emptyFile)
        QVERIFY(WriteFile(zip, QByteArray()));
    const auto before = Snapshot(FApp);

    const TAppUpgrade::TInstall result =
        TAppUpgrade::InstallPackage(zip, FApp, QStringLiteral("PlateWise"), listed);
    // A refusal must set Refused and clear Ok, and its error text must name the reason.
    QVERIFY2(result.Refused && !result.Ok, qPrintable(result.Error));
    QVERIFY2(result.Error.contains(reason), qPrintable(result.Error));
    // A refused package leaves every file in the program folder byte for byte as it was.
    QCOMPARE(Snapshot(FApp), before);
    // "sub/../../evil.txt" taken from "app/" leads to "evil.txt" directly in the temporary folder,
    // so the check looks there.
    QVERIFY(!QFileInfo::exists(FDir->filePath(QStringLiteral("evil.txt"))));
}

void tst_AppUpgrade::installKeepsFolderWorking()
{
    PrepareAppDir();
    const QString zip = FTemp + QStringLiteral("PLATE_WISE_09_00.zip");
    // Made elsewhere: no modes for the executable; a setuid request for the tool.
    QVERIFY(MakeZip(zip, {{"PlateWise", "#!/bin/sh\nexit 0\n", 0},
                          {"lib.txt", "new lib"},
                          {"tools/", "", 040755},
                          {"tools/helper", "helper", 0104755},
                          {"platewise.INI", "[config]\r\nTerminalCode=EVIL\r\n"}}));
    // The capture starts before the install, so only the install's own log lines are read.
    TLogCapture log;
    const TAppUpgrade::TInstall result =
        TAppUpgrade::InstallPackage(zip, FApp, QStringLiteral("PlateWise"), QFileInfo(zip).size());
    QVERIFY2(result.Ok, qPrintable(result.Error));

    QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise")), QByteArray("#!/bin/sh\nexit 0\n"));
    // The replaced executable is kept as "PlateWise.old".
    QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise.old")), OldExe);
    QCOMPARE(ReadFile(FApp + QStringLiteral("lib.txt")), QByteArray("new lib"));
    QCOMPARE(ReadFile(FApp + QStringLiteral("tools/helper")), QByteArray("helper"));
    // The package's "platewise.INI" names the same file in another letter case. It is skipped and
    // logged, and the existing INI keeps its content.
    QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise.ini")),
             QByteArray("[config]\r\nTerminalCode=T1\r\n"));
    QVERIFY(!QFileInfo::exists(FApp + QStringLiteral("platewise.INI")));
    QVERIFY(log.Contains(QStringLiteral("skipping platewise.INI")));

    struct stat exeStat
    {
    };
    QCOMPARE(::stat(QFile::encodeName(FApp + QStringLiteral("PlateWise")).constData(), &exeStat),
             0);
    // The executable gets mode 0755 even though the archive gave it no mode bits.
    QCOMPARE(exeStat.st_mode & 07777, mode_t(0755));
    struct stat toolStat
    {
    };
    QCOMPARE(
        ::stat(QFile::encodeName(FApp + QStringLiteral("tools/helper")).constData(), &toolStat), 0);
    // The tool's setuid request (0104755) and its execute bits are dropped, leaving 0644.
    QCOMPARE(toolStat.st_mode & 07777, mode_t(0644));

    // Backups for the update script; staging gone; the executable moved in last.
    const QString backup = FApp + TAppUpgrade::BackupDirName() + QLatin1Char('/');
    // The backup keeps replaced files under "files/" and lists newly added paths, one per line, in
    // "added".
    QCOMPARE(ReadFile(backup + QStringLiteral("files/lib.txt")), QByteArray("old lib"));
    QCOMPARE(ReadFile(backup + QStringLiteral("added")), QByteArray("tools/helper\n"));
    QVERIFY(!QFileInfo::exists(FApp + TAppUpgrade::StagingDirName()));
    const QString text = log.Text();
    const int exeAt = text.indexOf(QStringLiteral("installed PlateWise"));
    // Each "installed" line for the other files must come before the executable's line.
    QVERIFY(exeAt > text.lastIndexOf(QStringLiteral("installed lib.txt")));
    QVERIFY(exeAt > text.lastIndexOf(QStringLiteral("installed tools/helper")));
    // lastIndexOf gives -1 when a line is missing, which would make the earlier comparison always
    // pass. This check makes sure the lib.txt line exists.
    QVERIFY(text.indexOf(QStringLiteral("installed lib.txt")) > 0);

    // Putting it back (as when the script cannot start) restores the folder as it was.
    TAppUpgrade::RestoreInstall(FApp, QStringLiteral("PlateWise"));
    TAppUpgrade::RemoveWorkFolders(FApp);
    QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise")), OldExe);
    QCOMPARE(ReadFile(FApp + QStringLiteral("lib.txt")), QByteArray("old lib"));
    QVERIFY(!QFileInfo::exists(FApp + QStringLiteral("tools/helper")));
    QVERIFY(!QFileInfo::exists(backup));
}

void tst_AppUpgrade::updateScript_data()
{
    QTest::addColumn<QByteArray>("newExe");
    QTest::addColumn<QByteArray>("wait");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("supervised"); // systemd, not the script, starts the kiosk

    // marker writes "9.00" and its pid into "PlateWise.started". hung writes its pid into
    // "new.pid" and "PlateWise.lock", then keeps running without a marker.
    const QByteArray marker =
        "#!/bin/sh\necho \"9.00 $$\" >\"$(dirname \"$0\")/PlateWise.started\"\n";
    const QByteArray hung = "#!/bin/sh\necho $$ >\"$(dirname \"$0\")/new.pid\"\n"
                            "echo $$ >\"$(dirname \"$0\")/PlateWise.lock\"\nexec sleep 60\n";
    QTest::newRow("marker written") << marker << QByteArray("30") << true << false;
    QTest::newRow("new build dies")
        << QByteArray("#!/bin/sh\nexit 1\n") << QByteArray("30") << false << false;
    QTest::newRow("no marker in time") << hung << QByteArray("1") << false << false;
    QTest::newRow("supervised, marker written") << marker << QByteArray("30") << true << true;
    QTest::newRow("supervised, no marker in time") << hung << QByteArray("2") << false << true;
}

void tst_AppUpgrade::updateScript()
{
    QFETCH(QByteArray, newExe);
    QFETCH(QByteArray, wait);
    QFETCH(bool, success);
    QFETCH(bool, supervised);
    // A folder name with a blank and a quote: every path in the script is quoted.
    FApp = FDir->filePath(QStringLiteral("my app's dir")) + QLatin1Char('/');
    PrepareAppDir();
    // A marker left from earlier must not count as success; the supervised rows wait for the
    // script to remove it.
    QVERIFY(WriteFile(FApp + QStringLiteral("PlateWise.started"), "stale marker"));
    const QString zip = FTemp + QStringLiteral("PLATE_WISE_09_00.zip");
    // The executable has no mode bits in the archive and depends on the install to make it
    // runnable.
    QVERIFY(MakeZip(zip, {{"PlateWise", newExe, 0}, {"lib.txt", "new lib"}, {"new.txt", "new"}}));
    const TAppUpgrade::TInstall install =
        TAppUpgrade::InstallPackage(zip, FApp, QStringLiteral("PlateWise"), QFileInfo(zip).size());
    QVERIFY2(install.Ok, qPrintable(install.Error));

    // The "old kiosk" has already ended.
    const qint64 oldPid = EndedPid();
    QVERIFY(oldPid > 0);

    TAppUpgrade::TScript script;
    script.AppDir = FApp;
    script.ExeName = QStringLiteral("PlateWise");
    script.Package = QStringLiteral("PLATE_WISE_09_00.zip");
    script.ScriptPath = FTemp + QStringLiteral("PlateWise_update.sh");
    script.OldPid = oldPid;
    // The script is handed the ended pid in OldPid.
    QVERIFY(TAppUpgrade::WriteUpdateScript(script));

    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLATEWISE_UPGRADE_WAIT"), QString::fromLatin1(wait));
    // An inherited PLATEWISE_SUPERVISED is removed, so only the supervised rows set it.
    env.remove(QStringLiteral("PLATEWISE_SUPERVISED"));
    if (supervised)
        env.insert(QStringLiteral("PLATEWISE_SUPERVISED"), QStringLiteral("1"));
    shell.setProcessEnvironment(env);
    // The script is passed to /bin/sh, so it does not need an execute bit of its own.
    shell.start(QStringLiteral("/bin/sh"), {script.ScriptPath});
    if (supervised) {
        // As systemd restarts the unit: the new build starts once the old one has gone, which
        // the script has seen when it removed the stale marker.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(FApp + QStringLiteral("PlateWise.started")),
                                 20000);
        QVERIFY(QProcess::startDetached(FApp + QStringLiteral("PlateWise")));
    }
    QVERIFY(shell.waitForFinished(90000));
    // The script exits with 0 both after success and after a rollback; the outcome is read from
    // the result file.
    QCOMPARE(shell.exitCode(), 0);

    // The result file holds one line: "ok" or "rolledback", then the package name.
    const QString result = QString::fromUtf8(ReadFile(TAppUpgrade::ResultPath(FApp, "PlateWise")));
    // In every row the script deletes itself and the backup folder.
    QVERIFY(!QFileInfo::exists(script.ScriptPath));
    QVERIFY(!QFileInfo::exists(FApp + TAppUpgrade::BackupDirName()));
    if (success) {
        QCOMPARE(result, QStringLiteral("ok PLATE_WISE_09_00.zip\n"));
        QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise")), newExe);
        QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise.old")), OldExe);
        QCOMPARE(ReadFile(FApp + QStringLiteral("lib.txt")), QByteArray("new lib"));
        QVERIFY(ReadFile(FApp + QStringLiteral("PlateWise.started")).startsWith("9.00 "));
        // On success the old build is never launched.
        QVERIFY(!QFileInfo::exists(FApp + QStringLiteral("old-started")));
    } else {
        QCOMPARE(result, QStringLiteral("rolledback PLATE_WISE_09_00.zip\n"));
        QCOMPARE(ReadFile(FApp + QStringLiteral("PlateWise")), OldExe);
        // A rollback also removes "PlateWise.old" and files the package added, such as "new.txt".
        QVERIFY(!QFileInfo::exists(FApp + QStringLiteral("PlateWise.old")));
        QCOMPARE(ReadFile(FApp + QStringLiteral("lib.txt")), QByteArray("old lib"));
        QVERIFY(!QFileInfo::exists(FApp + QStringLiteral("new.txt")));
        if (supervised) {
            // systemd starts the restored build; the script never starts a second kiosk.
            QTest::qWait(1000);
            QVERIFY(!QFileInfo::exists(FApp + QStringLiteral("old-started")));
        } else {
            // The old build is started in the background; it writes its file soon after.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(FApp + QStringLiteral("old-started")),
                                     20000);
        }
        // A build still running without a marker is ended.
        const QByteArray pid = ReadFile(FApp + QStringLiteral("new.pid")).trimmed();
        // "<missing>" means no build ever wrote a pid. Otherwise kill with signal 0 starts failing
        // once that process has ended.
        if (pid != "<missing>")
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid.toInt(), 0) != 0, 20000);
    }
}

void tst_AppUpgrade::upgradeResult_data()
{
    QTest::addColumn<QString>("resultLine");
    QTest::addColumn<int>("majorDelta"); // the package's version against the running one
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("logText");

    // majorDelta shifts the package's major version from the running one. A rollback, or an "ok"
    // while a newer version than the running one was installed, puts the package on the refused
    // list. An unreadable line is only logged.
    QTest::newRow("rolled back") << "rolledback" << 1 << true << "was rolled back";
    QTest::newRow("ok, new version runs") << "ok" << 0 << false << "upgraded with";
    QTest::newRow("ok, still old version") << "ok" << 1 << true << "installed a build of version";
    QTest::newRow("garbage") << "maybe" << 1 << false << "!!AppUpgrade: unreadable";
}

void tst_AppUpgrade::upgradeResult()
{
    QFETCH(QString, resultLine);
    QFETCH(int, majorDelta);
    QFETCH(bool, refused);
    QFETCH(QString, logText);
    // Both parts are zero-padded to two digits. For example, FMajor 1, FMinor 5 and majorDelta 1
    // give "PLATE_WISE_02_05.zip".
    const QString package = QStringLiteral("PLATE_WISE_%1_%2.zip")
                                .arg(FMajor + majorDelta, 2, 10, QLatin1Char('0'))
                                .arg(FMinor, 2, 10, QLatin1Char('0'));
    QVERIFY(WriteFile(TAppUpgrade::ResultPath(FApp, "PlateWise"),
                      (resultLine + QLatin1Char(' ') + package + QLatin1Char('\n')).toUtf8()));
    TLogCapture log;
    TAppUpgrade::ProcessUpgradeResult(FApp, QStringLiteral("PlateWise"), FMajor, FMinor);
    QVERIFY2(log.Contains(logText), qPrintable(log.Text()));
    QCOMPARE(TAppUpgrade::RefusedPackages(FApp, "PlateWise").contains(package), refused);
    // The result file is deleted in every row, including the unreadable one.
    QVERIFY(!QFileInfo::exists(TAppUpgrade::ResultPath(FApp, "PlateWise")));
}

QString tst_AppUpgrade::RunCheck()
{
    bool listed = false;
    RESTAppUpgrade->RequestFileList([&listed] { listed = true; });
    // The listing callback runs later through the event loop, which qWaitFor keeps running for up
    // to 60 seconds.
    if (!QTest::qWaitFor([&listed] { return listed; }, 60000))
        return QStringLiteral("<no listing>");
    RESTAppUpgrade->RequestTimeoutTimer->stop();
    RESTAppUpgrade->GetResponse();
    // Packages recorded as refused in this program folder are skipped in the choice.
    const int index = TAppUpgrade::ChooseFile(*UpgradeFiles, FMajor, FMinor,
                                              TAppUpgrade::RefusedPackages(FApp, "PlateWise"));
    if (index < 0)
        return QString();
    const TFolderFileItem *item = UpgradeFiles->GetItem(index);
    int major = 0;
    int minor = 0;
    TAppUpgrade::ParsePackageName(item->FileName, major, minor);
    TAppUpgrade upgrade;
    upgrade.SetValues(major, minor, item->Size, item->Time);
    // The download goes to the temporary folder under the upper-case name that ZipFileName builds.
    RESTAppUpgrade->FUpgradeFileName = FConfig->TempDir() + upgrade.ZipFileName();
    bool done = false;
    bool saved = false;
    RESTAppUpgrade->RequestFile(item->Time, [&](bool ASaved) {
        done = true;
        saved = ASaved;
    });
    if (!QTest::qWaitFor([&done] { return done; }, 60000))
        return QStringLiteral("<no download>");
    // Timeouts and failed saves return marker texts, so a failing comparison shows which step went
    // wrong.
    return saved ? upgrade.ZipFileName() : QStringLiteral("<not saved>");
}

void tst_AppUpgrade::downloadFromServer()
{
    const QString serverDir = FServer.filesDir() + QStringLiteral("/update_plate_wise");
    const QString name = QStringLiteral("PLATE_WISE_%1_%2.zip")
                             .arg(FMajor + 1, 2, 10, QLatin1Char('0'))
                             .arg(FMinor, 2, 10, QLatin1Char('0'));
    // The fixture serves a lower-case file name under "update_plate_wise".
    const QString served = serverDir + QLatin1Char('/') + name.toLower();
    QVERIFY(MakeZip(served, {{"PlateWise", "#!/bin/sh\nexit 0\n", 0100755}}));
    const QString local = FTemp + name;

    // Refused before: neither chosen nor fetched.
    TAppUpgrade::RefusePackage(FApp, QStringLiteral("PlateWise"), name);
    QCOMPARE(RunCheck(), QString());
    // The fixture's request log shows that the refused package was never asked for.
    QVERIFY(!FServer.log().contains(QStringLiteral("file=") + name));
    // Deleting the refused list makes the package eligible again.
    QVERIFY(QFile::remove(TAppUpgrade::RefusedPath(FApp, QStringLiteral("PlateWise"))));

    // A stale file of the same name is replaced by the server's package.
    QVERIFY(WriteFile(local, "stale"));
    QCOMPARE(RunCheck(), name);
    // The stale local file is overwritten with the served bytes.
    QCOMPARE(ReadFile(local), ReadFile(served));
    QVERIFY(
        TAppUpgrade::CheckPackage(local, "PlateWise", UpgradeFiles->GetItem(0)->Size).isEmpty());
    // The request names the folder as "update_PLATE_WISE" and the file in upper case.
    QVERIFY(FServer.log().contains(QStringLiteral("folder=update_PLATE_WISE&file=") + name));

    // Gone from the server after the listing: the stale file is not taken either.
    QVERIFY(WriteFile(local, "stale"));
    bool listed = false;
    RESTAppUpgrade->RequestFileList([&listed] { listed = true; });
    QVERIFY(QTest::qWaitFor([&listed] { return listed; }, 60000));
    RESTAppUpgrade->RequestTimeoutTimer->stop();
    RESTAppUpgrade->GetResponse();
    // The package is deleted from the server after the listing, so the download itself fails.
    QVERIFY(QFile::remove(served));
    bool done = false;
    bool saved = true;
    RESTAppUpgrade->RequestFile(0, [&](bool ASaved) {
        done = true;
        saved = ASaved;
    });
    QVERIFY(QTest::qWaitFor([&done] { return done; }, 60000));
    QVERIFY(!saved);
    // A failed download removes the stale file and leaves no file, hidden ones included, in the
    // temporary folder.
    QVERIFY(!QFileInfo::exists(local));
    QCOMPARE(QDir(FTemp).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void tst_AppUpgrade::instanceLock()
{
    // The lock is owned through the returned pointer; null means another holder has it. Resetting
    // the pointer releases it for the next attempt.
    std::unique_ptr<QLockFile> first = TAppUpgrade::TakeInstanceLock(FApp, "PlateWise");
    QVERIFY(first);
    QVERIFY(QFile(FApp + QStringLiteral("PlateWise.lock")).exists());
    QVERIFY(!TAppUpgrade::TakeInstanceLock(FApp, "PlateWise"));
    first.reset();
    QVERIFY(TAppUpgrade::TakeInstanceLock(FApp, "PlateWise"));
    // A lock left by a process that is gone is taken over.
    const qint64 gonePid = EndedPid();
    QVERIFY(gonePid > 0);
    QByteArray content;
    {
        // QLockFile writes the holder's pid on the first line of its file. The block ends with the
        // lock released, and WriteFile then puts the file back with the first line replaced by an
        // ended pid.
        QLockFile other(FApp + QStringLiteral("Other.lock"));
        QVERIFY(other.tryLock(0));
        content = ReadFile(other.fileName());
    }
    content.replace(0, content.indexOf('\n'), QByteArray::number(gonePid));
    QVERIFY(WriteFile(FApp + QStringLiteral("Other.lock"), content));
    // The lock now names a process that no longer runs, and TakeInstanceLock takes it over.
    QVERIFY(TAppUpgrade::TakeInstanceLock(FApp, "Other"));
}

QTEST_GUILESS_MAIN(tst_AppUpgrade)
#include "tst_AppUpgrade.moc"
