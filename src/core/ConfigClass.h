#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

// Terminal configuration, read from "PlateWise.ini" beside the executable.
// The two passwords stay enciphered in memory and in the file.
class TConfig
{
public:
    // AExePath stands for the executable's full path (tests point it into a temporary
    // folder); empty means the running executable.
    explicit TConfig(const QString &AExePath = QString());

    bool LoadFromFile();
    bool SaveToFile();

    bool Loaded() const { return FLoaded; }

    QString ServerIP() const { return FServerIP; }
    void SetServerIP(const QString &A) { FServerIP = A; }
    QString ServerPort() const { return FServerPort; }
    void SetServerPort(const QString &A) { FServerPort = A; }
    bool ServerHTTPS() const { return FServerHTTPS; }
    void SetServerHTTPS(bool A) { FServerHTTPS = A; }
    QString Canteen() const { return FCanteen; }
    void SetCanteen(const QString &A) { FCanteen = A; }
    QString CardReaderPort() const { return FCardReaderPort; }
    void SetCardReaderPort(const QString &A) { FCardReaderPort = A; }
    QString CardReaderType() const { return FCardReaderType; }
    void SetCardReaderType(const QString &A) { FCardReaderType = A; }
    QString TerminalCode() const { return FTerminalCode; }
    void SetTerminalCode(const QString &A) { FTerminalCode = A; }

    // Deciphered on read, enciphered on write.
    QString TerminalPsw() const;
    void SetTerminalPsw(const QString &APlain);
    QString AdminPsw() const;
    void SetAdminPsw(const QString &APlain);

    int AutoCancelTimeout() const { return FAutoCancelTimeout; }
    void SetAutoCancelTimeout(int A) { FAutoCancelTimeout = A; }
    int ScreenSaverTime() const { return FScreenSaverTime; }
    void SetScreenSaverTime(int A) { FScreenSaverTime = A; }
    int AdvertTime() const { return FAdvertTime; }
    void SetAdvertTime(int A) { FAdvertTime = A; }
    bool FoodPictureDisabled() const { return FFoodPictureDisabled; }
    void SetFoodPictureDisabled(bool A) { FFoodPictureDisabled = A; }
    int FontSizeFoodName() const { return FFontSizeFoodName; }
    void SetFontSizeFoodName(int A) { FFontSizeFoodName = A; }

    // Folder of the executable, with a trailing "/".
    QString AppDir() const { return FAppDir; }
    // The system's temporary folder, with a trailing "/".
    QString TempDir() const { return FTempDir; }
    // Major version in the high 16 bits, minor in the low 16 bits.
    quint32 AppVer() const { return FAppVer; }
    int AppVerMajor() const { return static_cast<int>(FAppVer >> 16); }
    int AppVerMinor() const { return static_cast<int>(FAppVer & 0xFFFF); }
    // "1.05" style text.
    QString AppVerStr() const { return FAppVerStr; }
    // Major as is, a point, minor with at least two digits: 1 and 5 give "1.05".
    static QString FormatVersion(quint32 AMajor, quint32 AMinor);

    bool DebugLog() const { return FDebugLog; }
    void SetDebugLog(bool A) { FDebugLog = A; }
    int RestPingTime() const { return FRestPingTime; }
    void SetRestPingTime(int A) { FRestPingTime = A; }

    // Setters add a trailing "/" when missing.
    QString PictureDir() const { return FPictureDir; }
    void SetPictureDir(const QString &A);
    QString AdvertDir() const { return FAdvertDir; }
    void SetAdvertDir(const QString &A);

    QString RESTDateFormat() const { return FRESTDateFormat; }
    QChar RESTDateDelimiter() const { return FRESTDateDelimiter; }
    QString RESTTimeFormat() const { return FRESTTimeFormat; }
    QChar RESTTimeDelimiter() const { return FRESTTimeDelimiter; }

    bool ExchangeEnabled() const { return FExchangeEnabled; }
    void SetExchangeEnabled(bool A) { FExchangeEnabled = A; }
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &A) { FHelpFile = A; }
    QString AllergensFile() const { return FAllergensFile; }
    void SetAllergensFile(const QString &A) { FAllergensFile = A; }

    // Card number decoding by reader type (card reader module).
    int CardNumberLength() const;
    // How many leading characters CardNumberNullBits(ACardNumber) replaces by "0".
    int CardNumberNullBits() const;
    // ACardNumber with its high bytes zeroed for the "4B"/"3B" reader types.
    QString CardNumberNullBits(const QString &ACardNumber) const;

    // Full path of the executable this configuration belongs to.
    QString ExePath() const { return FExePath; }

private:
    QString FExePath;
    bool FLoaded = false;
    QString FServerIP;
    QString FServerPort;
    bool FServerHTTPS = false;
    QString FCanteen;
    QString FCardReaderPort;
    QString FCardReaderType;
    QString FTerminalCode;
    QString FTerminalPsw; // enciphered
    int FAutoCancelTimeout = 0;
    int FScreenSaverTime = 0;
    int FAdvertTime = 0;
    bool FFoodPictureDisabled = false;
    int FFontSizeFoodName = 1;
    QString FAppDir;
    QString FTempDir;
    quint32 FAppVer = 0xFFFFFFFF;
    QString FAppVerStr;
    bool FDebugLog = false;
    int FRestPingTime = 0;
    QString FPictureDir;
    QString FAdvertDir;
    QString FRESTDateFormat;
    QChar FRESTDateDelimiter;
    QString FRESTTimeFormat;
    QChar FRESTTimeDelimiter;
    QString FAdminPsw; // enciphered
    bool FExchangeEnabled = false;
    QString FHelpFile;
    QString FAllergensFile;
    bool FShowCustomerName = true;
};

// The process-wide configuration; null before start-up creates it.
extern TConfig *Config;
