/*
 * Holds the terminal's settings. The constructor fills usable defaults based on the executable's
 * folder and the build's version numbers. LoadFromFile reads a fixed-name ini file in that folder
 * over them, and SaveToFile writes a subset back to an ini file named after the executable, which
 * must already exist. Both passwords are kept enciphered in the fields and are deciphered only by
 * their getters. Read failures become EPlateWiseError before any field is touched.
 */
#include "core/ConfigClass.h"

#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/LogUtils.h"
#include "core/PasswordCipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtDebug>

#include <exception>
#include <memory>

#ifndef PLATEWISE_VERSION_MAJOR
// A build that does not define the version numbers reports 0.00.
#define PLATEWISE_VERSION_MAJOR 0
#endif
#ifndef PLATEWISE_VERSION_MINOR
#define PLATEWISE_VERSION_MINOR 0
#endif

// Null until the program creates the configuration.
TConfig *Config = nullptr;

namespace {

const QString Section = QStringLiteral("config");
const QString DefaultAdminPsw = QStringLiteral("plovers");

// The seconds each advert stays up become QTimer milliseconds: zero or negative would flip the
// pictures in a busy loop, and more than this many seconds would overflow the int count.
// The session timers need no such check: the main screen turns a value outside 1..2^31-2
// into a timer that never fires, which is how an operator switches one off.
constexpr int MaxTimerSeconds = 2147483;

// "/opt/app" becomes "/opt/app/"; a path already ending in "/" is kept.
QString WithTrailingSlash(const QString &APath)
{
    return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
}

// Any slash or backslash keeps the value as given. "docs/help.html" is therefore not joined to the
// application folder, while "help.html" is.
bool HasFolderPart(const QString &APath)
{
    return APath.contains(QLatin1Char('/')) || APath.contains(QLatin1Char('\\'));
}

} // namespace

TConfig::TConfig(const QString &AExePath)
    : FExePath(AExePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                  : QDir::fromNativeSeparators(AExePath))
    , FRESTDateFormat(QStringLiteral("yyyy/mm/dd"))
    , FRESTDateDelimiter(QLatin1Char('-'))
    , FRESTTimeFormat(QStringLiteral("HH:MM:SS"))
    , FRESTTimeDelimiter(QLatin1Char(':'))
{
    FAppDir = WithTrailingSlash(QFileInfo(FExePath).absolutePath());
    FTempDir = WithTrailingSlash(QDir::tempPath());

    const quint32 major = PLATEWISE_VERSION_MAJOR;
    const quint32 minor = PLATEWISE_VERSION_MINOR;
    // Major goes in the high 16 bits and minor in the low 16: 1 and 5 give 0x00010005.
    FAppVer = ((major & 0xFFFF) << 16) | (minor & 0xFFFF);
    FAppVerStr = FormatVersion(major, minor);

    // The values of a file without keys, so an unloaded configuration is still usable.
    FServerIP = QStringLiteral("127.0.0.1");
    FServerPort = QStringLiteral("8080");
    FAutoCancelTimeout = 20;
    FScreenSaverTime = 180;
    FAdvertTime = 5;
    FRestPingTime = 10;
    FHelpFile = FAppDir + QStringLiteral("help.html");
    FAllergensFile = FAppDir + QStringLiteral("allergens.html");

    FDebugLog = false;
    SetPictureDir(FAppDir + QStringLiteral("pictures"));
    SetAdvertDir(FAppDir + QStringLiteral("advert"));
}

QString TConfig::FormatVersion(quint32 AMajor, quint32 AMinor)
{
    // The minor part is padded to two digits: 1 and 5 give "1.05", 1 and 123 give "1.123".
    return QStringLiteral("%1.%2").arg(AMajor).arg(AMinor, 2, 10, QLatin1Char('0'));
}

bool TConfig::LoadFromFile()
{
    const QString path = FAppDir + QStringLiteral("PlateWise.ini");
    // A missing file leaves every field, FLoaded included, as it was.
    if (!QFileInfo::exists(path))
        return false;

    // Only reading the file can throw; the values below are applied from memory afterwards,
    // so a failed load leaves the object unchanged.
    std::unique_ptr<TIniFile> ini;
    try {
        ini = std::make_unique<TIniFile>(path);
    } catch (const std::exception &e) {
        // Any std::exception from reading is rethrown as EPlateWiseError carrying its message.
        throw EPlateWiseError(
            QStringLiteral("Invalid configuration: '%1'").arg(QString::fromUtf8(e.what())));
    }

    QStringList warnings;
    // AdvertTime=0 or AdvertTime=3000000 queues a warning and gives 5.
    auto readTimer = [&](const QString &AKey, int ADefault) {
        const int value = ini->ReadInteger(Section, AKey, ADefault);
        if (value >= 1 && value <= MaxTimerSeconds)
            return value;
        warnings.append(QStringLiteral("!!TConfig.LoadFromFile (%1=%2 out of range 1..%3, "
                                       "using %4)")
                            .arg(AKey)
                            .arg(value)
                            .arg(MaxTimerSeconds)
                            .arg(ADefault));
        return ADefault;
    };
    auto readFile = [&](const QString &AKey, const QString &ADefault) {
        const QString value = ini->ReadString(Section, AKey, ADefault);
        // "help.html" becomes the application folder plus "help.html"; "/srv/help.html" is kept as
        // is.
        return HasFolderPart(value) ? value : FAppDir + value;
    };

    FServerIP = ini->ReadString(Section, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    FServerPort = ini->ReadString(Section, QStringLiteral("ServerPort"), QStringLiteral("8080"));
    FServerHTTPS = ini->ReadBool(Section, QStringLiteral("ServerHTTPS"), false);
    FCardReaderPort = ini->ReadString(Section, QStringLiteral("CardReaderPort"), QString());
    // Upper-casing lets "xep" pass the exact "XEP" test in DecodeCardNumber.
    FCardReaderType =
        ini->ReadString(Section, QStringLiteral("CardReaderType"), QString()).toUpper();
    FTerminalCode = ini->ReadString(Section, QStringLiteral("TerminalCode"), QString()).trimmed();
    FTerminalPsw = ini->ReadString(Section, QStringLiteral("TerminalPsw"), QString()).trimmed();
    // The key AutoCloseTimeout fills FAutoCancelTimeout. This value and ScreenSaverTime are not
    // range-checked here.
    FAutoCancelTimeout = ini->ReadInteger(Section, QStringLiteral("AutoCloseTimeout"), 20);
    FScreenSaverTime = ini->ReadInteger(Section, QStringLiteral("ScreenSaverTime"), 180);
    FAdvertTime = readTimer(QStringLiteral("AdvertTime"), 5);
    FFoodPictureDisabled = ini->ReadBool(Section, QStringLiteral("FoodPictureDisabled"), false);
    FShowCustomerName = ini->ReadBool(Section, QStringLiteral("ShowCustomerName"), true);
    const QString fontSize =
        ini->ReadString(Section, QStringLiteral("FontSizeFoodName"), QStringLiteral("M")).toUpper();
    // "L" gives 2 and "XL" gives 3; "M", an empty text or any other text gives 1.
    if (fontSize == QLatin1String("L"))
        FFontSizeFoodName = 2;
    else if (fontSize == QLatin1String("XL"))
        FFontSizeFoodName = 3;
    else
        FFontSizeFoodName = 1;
    FCanteen = ini->ReadString(Section, QStringLiteral("Canteen"), QString());
    FHelpFile = readFile(QStringLiteral("HelpFile"), QStringLiteral("help.html"));
    FAllergensFile = readFile(QStringLiteral("AllergensFile"), QStringLiteral("allergens.html"));
    FAdminPsw = ini->ReadString(Section, QStringLiteral("AdminPsw"), QString()).trimmed();
    // An empty or missing key stores the enciphered default, so AdminPsw() still returns a plain
    // password.
    if (FAdminPsw.isEmpty())
        FAdminPsw = TPasswordCipher::Encipher(DefaultAdminPsw);
    // Only exactly 1 turns logging on; 2 or -1 turn it off.
    FDebugLog = ini->ReadInteger(Section, QStringLiteral("DebugLog"), 0) == 1;
    // The key RestCheckTime fills FRestPingTime and is not range-checked.
    FRestPingTime = ini->ReadInteger(Section, QStringLiteral("RestCheckTime"), 10);

    // DebugLog is only known now, so the range warnings are written at the end.
    for (const QString &warning : std::as_const(warnings)) {
        qWarning().noquote() << warning;
        if (FDebugLog)
            LogToFile(warning, true);
    }

    // Set only once every value has been read.
    FLoaded = true;
    return true;
}

bool TConfig::SaveToFile()
{
    const QFileInfo exe(FExePath);
    // The executable "/opt/k/kiosk" gives "/opt/k/kiosk.ini".
    const QString path = FAppDir + exe.completeBaseName() + QStringLiteral(".ini");
    // Returns false without creating a file when none exists.
    if (!QFileInfo(path).isFile())
        return false;
    try {
        // ShowCustomerName, FontSizeFoodName, HelpFile, AllergensFile, DebugLog and RestCheckTime
        // are not written, so the values already in the file stay as they are.
        TIniFile ini(path);
        ini.WriteString(Section, QStringLiteral("ServerIP"), FServerIP);
        ini.WriteString(Section, QStringLiteral("ServerPort"), FServerPort);
        ini.WriteBool(Section, QStringLiteral("ServerHTTPS"), FServerHTTPS);
        ini.WriteString(Section, QStringLiteral("CardReaderType"), FCardReaderType);
        ini.WriteString(Section, QStringLiteral("CardReaderPort"), FCardReaderPort);
        ini.WriteString(Section, QStringLiteral("TerminalCode"), FTerminalCode);
        ini.WriteString(Section, QStringLiteral("TerminalPsw"), FTerminalPsw);
        ini.WriteInteger(Section, QStringLiteral("AutoCloseTimeout"), FAutoCancelTimeout);
        ini.WriteInteger(Section, QStringLiteral("ScreenSaverTime"), FScreenSaverTime);
        ini.WriteInteger(Section, QStringLiteral("AdvertTime"), FAdvertTime);
        ini.WriteBool(Section, QStringLiteral("FoodPictureDisabled"), FFoodPictureDisabled);
        ini.WriteString(Section, QStringLiteral("Canteen"), FCanteen);
        ini.WriteString(Section, QStringLiteral("AdminPsw"), FAdminPsw);
        ini.UpdateFile();
    } catch (const std::exception &e) {
        // As in loading, the error is rethrown as EPlateWiseError with its message.
        throw EPlateWiseError(
            QStringLiteral("Error saving configuration: '%1'").arg(QString::fromUtf8(e.what())));
    }
    return true;
}

QString TConfig::TerminalPsw() const
{
    // The field holds the enciphered text as read from or written to the file; callers get plain
    // text.
    return TPasswordCipher::Decipher(FTerminalPsw);
}

void TConfig::SetTerminalPsw(const QString &APlain)
{
    FTerminalPsw = TPasswordCipher::Encipher(APlain);
}

QString TConfig::AdminPsw() const
{
    return TPasswordCipher::Decipher(FAdminPsw);
}

void TConfig::SetAdminPsw(const QString &APlain)
{
    FAdminPsw = TPasswordCipher::Encipher(APlain);
}

// An empty folder would become "/" and make the folder sync work on the root folder.
void TConfig::SetPictureDir(const QString &A)
{
    if (A.isEmpty()) {
        qWarning("!!TConfig.SetPictureDir (empty folder ignored)");
        return;
    }
    FPictureDir = WithTrailingSlash(A);
}

void TConfig::SetAdvertDir(const QString &A)
{
    // An empty folder is ignored, so the advert folder keeps its previous value, which is the
    // constructor's default at first.
    if (A.isEmpty()) {
        qWarning("!!TConfig.SetAdvertDir (empty folder ignored)");
        return;
    }
    FAdvertDir = WithTrailingSlash(A);
}
