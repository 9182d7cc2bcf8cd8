/*
 * Tests TConfig: the defaults it starts with, how LoadFromFile parses each key of the [config]
 * section, what the setters keep, and how SaveToFile merges values back into an existing file.
 * init gives every test a fresh temporary folder and a fake executable path inside it, so the
 * configuration file is PlateWise.ini in that folder and no test sees another's files. Most load
 * tests go through LoadWith, which writes the section header itself and loads; save tests first
 * write a file with WriteIni, because saving only updates a file that already exists, then inspect
 * the raw bytes with ReadIni. cleanup undoes any diagnostic log a test switched on.
 */
#include "core/ConfigClass.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/LogUtils.h"
#include "core/PasswordCipher.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// QtTest runs the private slots in declaration order and calls init before and cleanup after each
// one; a slot whose name ends in _data feeds rows to the slot of the same name.
class tst_ConfigClass : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructorDefaults();
    void formatVersion_data();
    void formatVersion();
    void globalStartsNull();

    void loadMissingFileReturnsFalse();
    void loadSectionOnlyGivesDefaults();
    void loadReadsEveryKey();
    void debugLog_data();
    void debugLog();
    void fontSizeFoodName_data();
    void fontSizeFoodName();
    void documentPaths_data();
    void documentPaths();
    void booleans_data();
    void booleans();
    void timerValues_data();
    void timerValues();
    void timerWarningGoesToDebugLog();
    void emptyAdminPswGetsDefault();
    void loadErrorIsWrapped();

    void passwordAccessors();
    void folderSetters_data();
    void folderSetters();
    void emptyFolderIsIgnored();

    void saveMissingTargetReturnsFalse();
    void savePreservesOtherLines();
    void saveWritesKeysInOrder();
    void saveTargetFollowsExecutableName_data();
    void saveTargetFollowsExecutableName();
    void saveRoundTrip();
    void saveErrorIsWrapped();

private:
    void WriteIni(const QByteArray &AContent,
                  const QString &AName = QStringLiteral("PlateWise.ini"));
    QByteArray ReadIni(const QString &AName = QStringLiteral("PlateWise.ini")) const;
    std::unique_ptr<TConfig> LoadWith(const QByteArray &AKeys);

    // Held by pointer so init can create a new folder per test and cleanup can delete it, removing
    // every file the test wrote.
    std::unique_ptr<QTemporaryDir> FDir;
    // Has no extension, so the file SaveToFile writes (the executable name with .ini) and the file
    // LoadFromFile reads are both PlateWise.ini.
    QString FExe;
};

void tst_ConfigClass::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FExe = FDir->filePath(QStringLiteral("PlateWise"));
}

void tst_ConfigClass::cleanup()
{
    // The log must be closed and its path cleared before the folder goes, since
    // timerWarningGoesToDebugLog writes its log into a log/ subfolder of that folder.
    LogReset();
    LogSetExePath(QString());
    FDir.reset();
}

// A QVERIFY or QCOMPARE here returns only from this helper, not from the calling test, which keeps
// running after the failure is recorded.
void tst_ConfigClass::WriteIni(const QByteArray &AContent, const QString &AName)
{
    QFile file(FDir->filePath(AName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(AContent), AContent.size());
}

// Returns "<missing>" rather than an empty array, so a comparison against expected content fails
// visibly instead of matching an empty file.
QByteArray tst_ConfigClass::ReadIni(const QString &AName) const
{
    QFile file(FDir->filePath(AName));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// AKeys must end each of its lines with CRLF itself; an empty AKeys gives a file holding only the
// header. qFatal stops the whole run, because a helper returning a pointer cannot use QVERIFY.
std::unique_ptr<TConfig> tst_ConfigClass::LoadWith(const QByteArray &AKeys)
{
    WriteIni("[config]\r\n" + AKeys);
    auto config = std::make_unique<TConfig>(FExe);
    if (!config->LoadFromFile())
        qFatal("the configuration file was not found");
    return config;
}

// AppDir is the executable's folder with a trailing slash, and the picture and advert folders hang
// below it.
void tst_ConfigClass::constructorDefaults()
{
    const TConfig config(FExe);
    const QString appDir = FDir->path() + QLatin1Char('/');
    QCOMPARE(config.ExePath(), FExe);
    QCOMPARE(config.AppDir(), appDir);
    QCOMPARE(config.TempDir(), QDir::tempPath() + QLatin1Char('/'));
    QCOMPARE(config.PictureDir(), appDir + QStringLiteral("pictures/"));
    QCOMPARE(config.AdvertDir(), appDir + QStringLiteral("advert/"));
    QVERIFY(!config.Loaded());
    QVERIFY(!config.DebugLog());
    QVERIFY(!config.ExchangeEnabled());
    QCOMPARE(config.RESTDateFormat(), QStringLiteral("yyyy/mm/dd"));
    QCOMPARE(config.RESTDateDelimiter(), QLatin1Char('-'));
    QCOMPARE(config.RESTTimeFormat(), QStringLiteral("HH:MM:SS"));
    QCOMPARE(config.RESTTimeDelimiter(), QLatin1Char(':'));
    // AppVer packs the major number in the high 16 bits and the minor in the low 16, so version
    // 1.5 would be 0x00010005.
    QCOMPARE(config.AppVer() >> 16, quint32(PLATEWISE_VERSION_MAJOR));
    QCOMPARE(config.AppVer() & 0xFFFF, quint32(PLATEWISE_VERSION_MINOR));
    QCOMPARE(config.AppVerStr(),
             TConfig::FormatVersion(PLATEWISE_VERSION_MAJOR, PLATEWISE_VERSION_MINOR));
    // Usable timers even before loading.
    QVERIFY(config.AutoCancelTimeout() > 0);
    QVERIFY(config.ScreenSaverTime() > 0);
    QVERIFY(config.AdvertTime() > 0);
    QVERIFY(config.RestPingTime() > 0);
}

// The minor number is padded to two digits but never cut: 1 and 5 give "1.05", while 2 and 123
// give "2.123".
void tst_ConfigClass::formatVersion_data()
{
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1.5") << 1u << 5u << "1.05";
    QTest::newRow("1.12") << 1u << 12u << "1.12";
    QTest::newRow("0.0") << 0u << 0u << "0.00";
    QTest::newRow("10.3") << 10u << 3u << "10.03";
    QTest::newRow("2.123") << 2u << 123u << "2.123";
}

void tst_ConfigClass::formatVersion()
{
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(QString, expected);
    QCOMPARE(TConfig::FormatVersion(major, minor), expected);
}

// Constructing a TConfig, as the earlier slots do, leaves the global pointer untouched.
void tst_ConfigClass::globalStartsNull()
{
    QCOMPARE(Config, nullptr);
}

// A missing file leaves whatever was set before loading in place and Loaded stays false.
void tst_ConfigClass::loadMissingFileReturnsFalse()
{
    TConfig config(FExe);
    config.SetServerIP(QStringLiteral("kept"));
    QVERIFY(!config.LoadFromFile());
    QVERIFY(!config.Loaded());
    QCOMPARE(config.ServerIP(), QStringLiteral("kept"));
}

// Every key absent from the section takes its default; the document paths default to files in
// AppDir.
void tst_ConfigClass::loadSectionOnlyGivesDefaults()
{
    const auto config = LoadWith(QByteArray());
    const QString appDir = config->AppDir();
    QVERIFY(config->Loaded());
    QCOMPARE(config->ServerIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(config->ServerPort(), QStringLiteral("8080"));
    QVERIFY(!config->ServerHTTPS());
    QCOMPARE(config->CardReaderPort(), QString());
    QCOMPARE(config->CardReaderType(), QString());
    QCOMPARE(config->TerminalCode(), QString());
    QCOMPARE(config->TerminalPsw(), QString());
    QCOMPARE(config->AutoCancelTimeout(), 20);
    QCOMPARE(config->ScreenSaverTime(), 180);
    QCOMPARE(config->AdvertTime(), 5);
    QVERIFY(!config->FoodPictureDisabled());
    QCOMPARE(config->FontSizeFoodName(), 1);
    QCOMPARE(config->Canteen(), QString());
    QCOMPARE(config->HelpFile(), appDir + QStringLiteral("help.html"));
    QCOMPARE(config->AllergensFile(), appDir + QStringLiteral("allergens.html"));
    QCOMPARE(config->AdminPsw(), QStringLiteral("plovers"));
    QVERIFY(!config->DebugLog());
    QCOMPARE(config->RestPingTime(), 10);
}

// Key names match regardless of case (serverip), and spaces around a value are trimmed
// (TerminalCode "  T01  " becomes "T01"). AutoCancelTimeout is read from the key AutoCloseTimeout
// and RestPingTime from RestCheckTime. The password keys hold enciphered text, which LoadFromFile
// deciphers; these are the same enciphered strings passwordAccessors expects SaveToFile to write,
// so the two tests check the cipher in both directions.
void tst_ConfigClass::loadReadsEveryKey()
{
    const auto config = LoadWith("serverip = canteen.local\r\n"
                                 "ServerPort=8443\r\n"
                                 "ServerHTTPS=1\r\n"
                                 "CardReaderPort=/dev/ttyUSB0\r\n"
                                 "CardReaderType=vx-em4\r\n"
                                 "TerminalCode=  T01  \r\n"
                                 "TerminalPsw=  ZFJN7kX6  \r\n"
                                 "AutoCloseTimeout=30\r\n"
                                 "ScreenSaverTime=0x3C\r\n"
                                 "AdvertTime=7\r\n"
                                 "FoodPictureDisabled=1\r\n"
                                 "FontSizeFoodName=L\r\n"
                                 "Canteen=J2\r\n"
                                 "AdminPsw=bXV+RzLv7pEB2fDJwrmVoA==\r\n"
                                 "RestCheckTime=25\r\n");
    QCOMPARE(config->ServerIP(), QStringLiteral("canteen.local"));
    QCOMPARE(config->ServerPort(), QStringLiteral("8443"));
    QVERIFY(config->ServerHTTPS());
    QCOMPARE(config->CardReaderPort(), QStringLiteral("/dev/ttyUSB0"));
    // The card reader type is upper-cased on load: "vx-em4" becomes "VX-EM4".
    QCOMPARE(config->CardReaderType(), QStringLiteral("VX-EM4"));
    QCOMPARE(config->TerminalCode(), QStringLiteral("T01"));
    QCOMPARE(config->TerminalPsw(), QStringLiteral("abc"));
    QCOMPARE(config->AutoCancelTimeout(), 30);
    // Numbers may be hexadecimal: 0x3C is 60.
    QCOMPARE(config->ScreenSaverTime(), 60);
    QCOMPARE(config->AdvertTime(), 7);
    QVERIFY(config->FoodPictureDisabled());
    QCOMPARE(config->FontSizeFoodName(), 2);
    QCOMPARE(config->Canteen(), QStringLiteral("J2"));
    QCOMPARE(config->AdminPsw(), QStringLiteral("heslo123"));
    QCOMPARE(config->RestPingTime(), 25);
}

// Only the integer 1, decimal or hex, switches the log on; 2 and -1 leave it off, unlike the
// boolean keys in booleans_data where any nonzero number counts as true.
void tst_ConfigClass::debugLog_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("-1") << QByteArray("-1") << false;
    QTest::newRow("hex 1") << QByteArray("0x1") << true;
    QTest::newRow("word") << QByteArray("yes") << false;
}

void tst_ConfigClass::debugLog()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    QCOMPARE(LoadWith("DebugLog=" + value + "\r\n")->DebugLog(), expected);
}

// Case is ignored: XL gives 3, L gives 2, and every other value, including XXL and empty, gives 1.
void tst_ConfigClass::fontSizeFoodName_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("xl") << QByteArray("xl") << 3;
    QTest::newRow("XL") << QByteArray("XL") << 3;
    QTest::newRow("l") << QByteArray("l") << 2;
    QTest::newRow("M") << QByteArray("M") << 1;
    QTest::newRow("S") << QByteArray("S") << 1;
    QTest::newRow("XXL") << QByteArray("XXL") << 1;
    QTest::newRow("empty") << QByteArray("") << 1;
}

void tst_ConfigClass::fontSizeFoodName()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    QCOMPARE(LoadWith("FontSizeFoodName=" + value + "\r\n")->FontSizeFoodName(), expected);
}

// Only a bare file name is placed in AppDir; a value holding a folder, whether absolute, relative
// or with a drive and backslashes, is kept exactly as written.
void tst_ConfigClass::documentPaths_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("prefixed");
    QTest::newRow("bare name") << QByteArray("manual.html") << true;
    QTest::newRow("absolute path") << QByteArray("/opt/docs/help.html") << false;
    QTest::newRow("relative folder") << QByteArray("docs/help.html") << false;
    QTest::newRow("drive and folder") << QByteArray("C:\\docs\\help.html") << false;
}

void tst_ConfigClass::documentPaths()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, prefixed);
    const auto config = LoadWith("HelpFile=" + value + "\r\nAllergensFile=" + value + "\r\n");
    const QString expected = (prefixed ? config->AppDir() : QString()) + QString::fromUtf8(value);
    QCOMPARE(config->HelpFile(), expected);
    QCOMPARE(config->AllergensFile(), expected);
}

// Any nonzero integer counts as true; text that is not a number, even "true", counts as false.
void tst_ConfigClass::booleans_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("5") << QByteArray("5") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("not a number") << QByteArray("true") << false;
}

void tst_ConfigClass::booleans()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    const auto config =
        LoadWith("ServerHTTPS=" + value + "\r\nFoodPictureDisabled=" + value + "\r\n");
    QCOMPARE(config->ServerHTTPS(), expected);
    QCOMPARE(config->FoodPictureDisabled(), expected);
}

void tst_ConfigClass::timerValues_data()
{
    // The session timers keep what the file says (0 or less switches a timer off); the advert
    // time falls back to its default outside 1..2147483 s. -1 stands for each key's default.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("advert");
    QTest::newRow("positive") << QByteArray("45") << 45 << 45;
    QTest::newRow("one") << QByteArray("1") << 1 << 1;
    QTest::newRow("hex") << QByteArray("0x2A") << 42 << 42;
    QTest::newRow("largest") << QByteArray("2147483") << 2147483 << 2147483;
    QTest::newRow("not a number") << QByteArray("soon") << -1 << -1;
    QTest::newRow("zero") << QByteArray("0") << 0 << -1;
    QTest::newRow("negative") << QByteArray("-5") << -5 << -1;
    // 2147483 × 1000 = 2147483000 stays below the int limit 2147483647, while 2147484 × 1000 does
    // not, which is why the advert time rejects this row and accepts the one above.
    QTest::newRow("overflowing milliseconds") << QByteArray("2147484") << 2147484 << -1;
}

// The same value goes into all four timer keys, so one row checks the session timers and the
// advert time against each other.
void tst_ConfigClass::timerValues()
{
    QFETCH(QByteArray, value);
    QFETCH(int, session);
    QFETCH(int, advert);

    // A numeric advert time out of range is reported by a warning that the test must absorb;
    // "soon" falls back to the default without one.
    if (advert == -1 && value != "soon")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^!!TConfig.LoadFromFile \\(AdvertTime=")));
    const auto config = LoadWith("AutoCloseTimeout=" + value + "\r\nScreenSaverTime=" + value +
                                 "\r\nAdvertTime=" + value + "\r\nRestCheckTime=" + value + "\r\n");
    // The defaults for the session timers are 20, 180 and 10 seconds, and 5 for the advert time.
    QCOMPARE(config->AutoCancelTimeout(), session == -1 ? 20 : session);
    QCOMPARE(config->ScreenSaverTime(), session == -1 ? 180 : session);
    QCOMPARE(config->RestPingTime(), session == -1 ? 10 : session);
    QCOMPARE(config->AdvertTime(), advert == -1 ? 5 : advert);
}

// LogSetExePath points the diagnostic log at the test folder; the warning reaches the log file
// even though DebugLog=1 follows AdvertTime in the file.
void tst_ConfigClass::timerWarningGoesToDebugLog()
{
    LogReset();
    LogSetExePath(FExe);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("AdvertTime=0"));
    const auto config = LoadWith("AdvertTime=0\r\nDebugLog=1\r\n");
    QCOMPARE(config->AdvertTime(), 5);
    // Closing the log flushes it, so its whole contents can be read back below.
    LogClose();
    QFile log(LogFileName());
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(LogFileName()));
    QVERIFY(log.fileName().startsWith(config->AppDir() + QStringLiteral("log/")));
    QVERIFY(log.readAll().contains("!!TConfig.LoadFromFile (AdvertTime=0"));
}

// An empty admin password falls back to the default, and SaveToFile then writes that default in
// enciphered form.
void tst_ConfigClass::emptyAdminPswGetsDefault()
{
    auto config = LoadWith("AdminPsw=\r\n");
    QCOMPARE(config->AdminPsw(), QStringLiteral("plovers"));
    QVERIFY(config->SaveToFile());
    QVERIFY(ReadIni().contains("AdminPsw=dSZc7iywGiBC7J71o3c=\r\n"));
}

// Loading must throw an EPlateWiseError whose message quotes the underlying error in single
// quotes, and the configuration must keep its defaults and stay unloaded.
void tst_ConfigClass::loadErrorIsWrapped()
{
    // A folder in place of the file exists but cannot be read as one.
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("PlateWise.ini")));
    TConfig config(FExe);
    try {
        config.LoadFromFile();
        QFAIL("no exception");
    } catch (const EPlateWiseError &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Invalid configuration: '")),
                 qPrintable(e.Message()));
        QVERIFY(e.Message().endsWith(QLatin1Char('\'')));
    }
    QVERIFY(!config.Loaded());
    QCOMPARE(config.ServerIP(), QStringLiteral("127.0.0.1"));
}

// The setters and getters deal in plain text; only the file holds the enciphered form, and an
// empty password is kept as empty.
void tst_ConfigClass::passwordAccessors()
{
    TConfig config(FExe);
    config.SetTerminalPsw(QStringLiteral("heslo123"));
    QCOMPARE(config.TerminalPsw(), QStringLiteral("heslo123"));
    config.SetAdminPsw(QStringLiteral("abc"));
    QCOMPARE(config.AdminPsw(), QStringLiteral("abc"));
    config.SetTerminalPsw(QString());
    QCOMPARE(config.TerminalPsw(), QString());

    // Stored enciphered.
    WriteIni("[config]\r\n");
    config.SetTerminalPsw(QStringLiteral("heslo123"));
    QVERIFY(config.SaveToFile());
    const QByteArray saved = ReadIni();
    QVERIFY2(saved.contains("TerminalPsw=bXV+RzLv7pEB2fDJwrmVoA==\r\n"), saved.constData());
    QVERIFY(saved.contains("AdminPsw=ZFJN7kX6\r\n"));
    QVERIFY(!saved.contains("heslo123"));
}

// A trailing slash is added when missing and never doubled.
void tst_ConfigClass::folderSetters_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("without slash") << "/srv/pics"
                                   << "/srv/pics/";
    QTest::newRow("with slash") << "/srv/pics/"
                                << "/srv/pics/";
    QTest::newRow("relative") << "pics"
                              << "pics/";
}

void tst_ConfigClass::folderSetters()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TConfig config(FExe);
    config.SetPictureDir(value);
    config.SetAdvertDir(value);
    QCOMPARE(config.PictureDir(), expected);
    QCOMPARE(config.AdvertDir(), expected);
}

// An empty folder is refused with a warning naming the setter, and the previous folder stays.
void tst_ConfigClass::emptyFolderIsIgnored()
{
    TConfig config(FExe);
    const QString pictures = config.PictureDir();
    const QString adverts = config.AdvertDir();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SetPictureDir"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SetAdvertDir"));
    config.SetPictureDir(QString());
    config.SetAdvertDir(QString());
    QCOMPARE(config.PictureDir(), pictures);
    QCOMPARE(config.AdvertDir(), adverts);
}

// Saving without an existing file fails and creates nothing.
void tst_ConfigClass::saveMissingTargetReturnsFalse()
{
    TConfig config(FExe);
    QVERIFY(!config.SaveToFile());
    QVERIFY(!QFile::exists(FDir->filePath(QStringLiteral("PlateWise.ini"))));
}

// Saving rewrites only the keys it owns: ServerIP changes in place, while DebugLog, RestCheckTime,
// the document paths and FontSizeFoodName, which it never writes, keep their text exactly (0x1E,
// xl) even though loading read them. Comments, blank lines, unknown keys, the other section and
// CRLF endings survive. Owned keys missing from the file are appended after the section's last
// key, before the blank line that precedes [other].
void tst_ConfigClass::savePreservesOtherLines()
{
    WriteIni("; PlateWise kiosk\r\n"
             "[config]\r\n"
             "ServerIP=10.0.0.1\r\n"
             "DebugLog=2\r\n"
             "RestCheckTime=0x1E\r\n"
             "\r\n"
             "; documents\r\n"
             "HelpFile=C:\\docs\\help.html\r\n"
             "AllergensFile=alergeny.html\r\n"
             "ShowCustomerName=0\r\n"
             "FontSizeFoodName=xl\r\n"
             "Vendor=kept\r\n"
             "ServerPort=8080\r\n"
             "\r\n"
             "[other]\r\n"
             "ServerIP=foreign\r\n");
    TConfig config(FExe);
    QVERIFY(config.LoadFromFile());
    config.SetServerIP(QStringLiteral("192.168.1.9"));
    config.SetTerminalCode(QStringLiteral("T7"));
    QVERIFY(config.SaveToFile());
    QCOMPARE(ReadIni(), QByteArray("; PlateWise kiosk\r\n"
                                   "[config]\r\n"
                                   "ServerIP=192.168.1.9\r\n"
                                   "DebugLog=2\r\n"
                                   "RestCheckTime=0x1E\r\n"
                                   "\r\n"
                                   "; documents\r\n"
                                   "HelpFile=C:\\docs\\help.html\r\n"
                                   "AllergensFile=alergeny.html\r\n"
                                   "ShowCustomerName=0\r\n"
                                   "FontSizeFoodName=xl\r\n"
                                   "Vendor=kept\r\n"
                                   "ServerPort=8080\r\n"
                                   "ServerHTTPS=0\r\n"
                                   "CardReaderType=\r\n"
                                   "CardReaderPort=\r\n"
                                   "TerminalCode=T7\r\n"
                                   "TerminalPsw=\r\n"
                                   "AutoCloseTimeout=20\r\n"
                                   "ScreenSaverTime=180\r\n"
                                   "AdvertTime=5\r\n"
                                   "FoodPictureDisabled=0\r\n"
                                   "Canteen=\r\n"
                                   "AdminPsw=dSZc7iywGiBC7J71o3c=\r\n"
                                   "\r\n"
                                   "[other]\r\n"
                                   "ServerIP=foreign\r\n"));
}

// Thirteen keys, always in this order; the file uses LF line endings to show that saving does not
// depend on CRLF.
void tst_ConfigClass::saveWritesKeysInOrder()
{
    WriteIni("[config]\n");
    TConfig config(FExe);
    QVERIFY(config.SaveToFile());
    const TIniFile ini(FDir->filePath(QStringLiteral("PlateWise.ini")));
    QCOMPARE(
        ini.ReadSection(QStringLiteral("config")),
        QStringList({"ServerIP", "ServerPort", "ServerHTTPS", "CardReaderType", "CardReaderPort",
                     "TerminalCode", "TerminalPsw", "AutoCloseTimeout", "ScreenSaverTime",
                     "AdvertTime", "FoodPictureDisabled", "Canteen", "AdminPsw"}));
}

void tst_ConfigClass::saveTargetFollowsExecutableName_data()
{
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("target");
    QTest::newRow("no extension") << "Kiosk"
                                  << "Kiosk.ini";
    QTest::newRow("extension replaced") << "Kiosk.bin"
                                        << "Kiosk.ini";
    QTest::newRow("last extension only") << "Kiosk.v2.exe"
                                         << "Kiosk.v2.ini";
}

// Loading reads PlateWise.ini whatever the executable is called, while saving writes the file
// named after the executable, so the two differ here.
void tst_ConfigClass::saveTargetFollowsExecutableName()
{
    QFETCH(QString, exeName);
    QFETCH(QString, target);

    const QByteArray loadFile = "[config]\nServerIP=1.1.1.1\n";
    WriteIni(loadFile);
    TConfig config(FDir->filePath(exeName));
    QVERIFY(config.LoadFromFile());
    QCOMPARE(config.ServerIP(), QStringLiteral("1.1.1.1"));
    config.SetServerIP(QStringLiteral("2.2.2.2"));

    // Only an existing file is written.
    QVERIFY(!config.SaveToFile());
    QVERIFY(!QFile::exists(FDir->filePath(target)));

    WriteIni("[config]\n", target);
    QVERIFY(config.SaveToFile());
    QVERIFY(ReadIni(target).contains("ServerIP=2.2.2.2\n"));
    // The file that was loaded is left byte for byte as it was.
    QCOMPARE(ReadIni(), loadFile);
}

// Every key SaveToFile writes is set to a value other than its default, including a password with
// non-ASCII letters, and a fresh TConfig must read back the same values.
void tst_ConfigClass::saveRoundTrip()
{
    WriteIni("[config]\r\n");
    TConfig config(FExe);
    QVERIFY(config.LoadFromFile());
    config.SetServerIP(QStringLiteral("srv"));
    config.SetServerPort(QStringLiteral("9000"));
    config.SetServerHTTPS(true);
    config.SetCardReaderType(QStringLiteral("ARVO"));
    config.SetCardReaderPort(QStringLiteral("/dev/ttyS1"));
    config.SetTerminalCode(QStringLiteral("KIOSK-2"));
    config.SetTerminalPsw(QStringLiteral("tajné heslo"));
    config.SetAutoCancelTimeout(33);
    config.SetScreenSaverTime(300);
    config.SetAdvertTime(9);
    config.SetFoodPictureDisabled(true);
    config.SetCanteen(QStringLiteral("J1"));
    config.SetAdminPsw(QStringLiteral("admin"));
    QVERIFY(config.SaveToFile());

    TConfig reread(FExe);
    QVERIFY(reread.LoadFromFile());
    QCOMPARE(reread.ServerIP(), config.ServerIP());
    QCOMPARE(reread.ServerPort(), config.ServerPort());
    QCOMPARE(reread.ServerHTTPS(), true);
    QCOMPARE(reread.CardReaderType(), config.CardReaderType());
    QCOMPARE(reread.CardReaderPort(), config.CardReaderPort());
    QCOMPARE(reread.TerminalCode(), config.TerminalCode());
    QCOMPARE(reread.TerminalPsw(), QStringLiteral("tajné heslo"));
    QCOMPARE(reread.AutoCancelTimeout(), 33);
    QCOMPARE(reread.ScreenSaverTime(), 300);
    QCOMPARE(reread.AdvertTime(), 9);
    QCOMPARE(reread.FoodPictureDisabled(), true);
    QCOMPARE(reread.Canteen(), config.Canteen());
    QCOMPARE(reread.AdminPsw(), QStringLiteral("admin"));
}

// A header plus TIniFile::MaxFileSize filler bytes exceeds the largest file TIniFile accepts, so
// saving must throw an EPlateWiseError with the save prefix.
void tst_ConfigClass::saveErrorIsWrapped()
{
    QByteArray content("[config]\n");
    content.append(QByteArray(TIniFile::MaxFileSize, ';'));
    WriteIni(content);
    TConfig config(FExe);
    try {
        config.SaveToFile();
        QFAIL("no exception");
    } catch (const EPlateWiseError &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Error saving configuration: '")),
                 qPrintable(e.Message()));
    }
    // The failed save must leave the file at its original size.
    QCOMPARE(ReadIni().size(), content.size());
}

QTEST_GUILESS_MAIN(tst_ConfigClass)
#include "tst_ConfigClass.moc"
