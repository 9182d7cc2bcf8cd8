/*
 * Drives the administration screen through simulated touches and key presses, then checks what it
 * shows, the value its exec returns, what it writes to the INI file and what it logs. Each row
 * writes a fresh INI file into a temporary directory, loads the global Config from it and shows a
 * main window. RunAdmin then opens the screen modally, counts how often it starts and stops the
 * main screen's countdown, and runs the test's actions once the screen is active. Checks made
 * inside that modal loop are stored in local variables and compared after exec returns. Spoil and
 * TFileSizeLimit make saving fail, and AnswerMessage dismisses the message dialog that each save
 * shows.
 */
#include "../common/TapAt.h"
#include "../server/LogCapture.h"
#include "DialogTestSupport.h"
#include "core/ConfigClass.h"
#include "core/IniFile.h"
#include "core/LogUtils.h"
#include "core/PasswordCipher.h"
#include "model/InfoClass.h"
#include "screens/AdminForm.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"
#include "ui/TouchKeybdFmx.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

using PlateWiseTest::CheckRendered;
using PlateWiseTest::TapAt;

namespace {

// The administration password accepted when the INI file holds no AdminPsw entry. A successful
// configuration save also writes it to the file, enciphered, as AdminPsw.
const QString AdminDefault = QStringLiteral("plovers");
// Prepare writes this enciphered as TerminalPsw. It holds a non-ASCII letter, so it is only
// compared with a field and never typed with QTest::keyClicks.
const QString TerminalPassword = QStringLiteral("tajné");

// A stored password text that deciphers to the empty password: a Base64 group cut short.
const QString CorruptPassword = QStringLiteral("AB");

// How Spoil prepares the INI file just before a save: left alone, removed, capped so the rewritten
// file cannot be written, or grown past the size limit so it cannot be read.
enum TIniSetup { isNormal, isMissing, isUnwritable, isUnreadable };

// While it lives, no file of the process can grow beyond ABytes: a write that would fails, as on
// a full disk, and that holds for root as well.
class TFileSizeLimit
{
public:
    // Keeps the current limits so Release can restore them. It ignores SIGXFSZ, whose default
    // action would end the process, so an oversized write just fails instead. Only the soft limit
    // is lowered. If setrlimit refuses, Active stays false and Spoil reports that it could not
    // spoil the file.
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = ABytes;
        FActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the limit unless Release has already done so.
    ~TFileSizeLimit() { Release(); }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    bool Active() const { return FActive; }
    // Can be called more than once: after the first call FActive is false, so later calls and the
    // destructor do nothing.
    void Release()
    {
        if (!FActive)
            return;
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
        FActive = false;
    }

private:
    // Limits in force before construction, zero-filled until getrlimit fills them.
    rlimit FOld{};
    // The SIGXFSZ disposition replaced in the constructor, which Release puts back.
    void (*FOldHandler)(int) = SIG_DFL;
    bool FActive = false;
};

// What a message dialog showed.
struct TMessage
{
    QString Text;
    // Stays -1 until a dialog is recorded, so a dialog that never appeared fails any comparison
    // with an mdk value.
    int Kind = -1;
    // Starts true, so the check in savedOnceStaysSaved fails when no dialog was shown at all.
    bool InactivityRunning = true;
};

// Answers the next message dialog with its only button, recording what it showed.
void AnswerMessage(TMessage &AMessage, TfrmAdmin *AAdmin, const std::function<void()> &AOnShow = {})
{
    // Guarded, so the handler reads the inactivity timer only while the screen still exists; a
    // null guard records the limit as not running.
    const QPointer<TfrmAdmin> admin(AAdmin);
    // Every caller registers this before the tap that makes the dialog appear. AMessage is
    // captured by reference, so it must outlive the dialog.
    WhenShown<TfrmMsgDlg>([&AMessage, admin, AOnShow](TfrmMsgDlg *ADlg) {
        // Runs before anything is read from the dialog. configRejected and passwordPage use it to
        // lift the file size limit as soon as the failed save has reported.
        if (AOnShow)
            AOnShow();
        AMessage.Text = ADlg->lblMsgText->text();
        AMessage.Kind = ADlg->Kind();
        // Read while the dialog is up, to tell whether showing a message paused the screen's
        // inactivity limit.
        AMessage.InactivityRunning = admin && admin->InactivityTimer->isActive();
        // A dialog with more than one button fails the test; the single button is tapped to
        // dismiss it.
        QCOMPARE(ADlg->Buttons().size(), 1);
        QVERIFY(TapAt(ADlg->Buttons().first()));
    });
}

// Everything the configuration page and the password page can change, passwords deciphered.
QStringList Snapshot(const TConfig &AConfig)
{
    // Thirteen entries in a fixed order with AdminPsw last, so passwordPage can take mid(0, 12) to
    // cover every setting except the administration password. Booleans become words so that a
    // mismatch reads clearly in the test output.
    return {AConfig.ServerIP(),
            AConfig.ServerPort(),
            AConfig.ServerHTTPS() ? QStringLiteral("https") : QStringLiteral("http"),
            AConfig.CardReaderType(),
            AConfig.CardReaderPort(),
            AConfig.TerminalCode(),
            AConfig.TerminalPsw(),
            AConfig.Canteen(),
            QString::number(AConfig.AutoCancelTimeout()),
            QString::number(AConfig.ScreenSaverTime()),
            QString::number(AConfig.AdvertTime()),
            AConfig.FoodPictureDisabled() ? QStringLiteral("no pictures")
                                          : QStringLiteral("pictures"),
            AConfig.AdminPsw()};
}

// Types AText into AField as keys (ASCII only), after emptying it.
void Retype(QLineEdit *AField, const QString &AText)
{
    // Clearing comes first because keyClicks inserts at the cursor. Each key still passes the
    // field's own filtering, so "94x43" ends up as "9443" in configRoundTrip.
    AField->clear();
    QTest::keyClicks(AField, AText);
}

} // namespace

// Each private slot is a test that QTest runs, and each _data slot supplies that test's rows. init
// and cleanup run around every row; initTestCase and cleanupTestCase run once.
class tst_AdminForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstIPv4Address_data();
    void firstIPv4Address();
    void infoPanel_data();
    void infoPanel();
    void login_data();
    void login();
    void closing_data();
    void closing();
    void touchesKeepItOpen();
    void modesEnterAndEsc();
    void configRoundTrip_data();
    void configRoundTrip();
    void configRejected_data();
    void configRejected();
    void savedOnceStaysSaved();
    void passwordPage_data();
    void passwordPage();
    void keyboardTypesIntoFields();

private:
    // Writes the INI file beside the test executable's stand-in and loads a fresh Config from it.
    void Prepare(const QString &APort = QStringLiteral("COM12"),
                 const QString &AType = QStringLiteral("ARVO"),
                 const QString &AAdminPsw = QString());
    // The INI file sits in the temporary directory next to FExe, where Prepare writes it and
    // TConfig(FExe) loads it from.
    QString IniFileName() const { return FDir.filePath(QStringLiteral("PlateWise.ini")); }
    // Returns "<missing>" when the file cannot be opened, so a removed file never compares equal
    // to an empty one.
    QByteArray ReadIni() const;
    // Makes the INI file missing, unwritable or unreadable; false when that cannot be done.
    bool Spoil(TIniSetup ASetup, std::unique_ptr<TFileSizeLimit> &ALimit);
    // Runs a new administration screen modally, AAction once it is up, and returns its result.
    int RunAdmin(const std::function<void(TfrmAdmin *)> &AAction);
    // True only when the tap reached the login button and the screen then reports that it is
    // logged in.
    bool LogIn(TfrmAdmin *AAdmin, const QString &APassword = AdminDefault);

    // QTemporaryDir removes the directory and all its files when the test object is destroyed.
    QTemporaryDir FDir;
    // Path given to the logger and to TConfig. infoPanel creates or removes a file at this path to
    // test the version label.
    QString FExe;
    // Owns the configuration the global Config points to. Config is cleared before this is reset
    // or replaced, so the global never dangles.
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TData> FData;
    std::unique_ptr<TInfo> FInfo;
    // Main window shown for each row. The screen is created as its child and must cover its area.
    std::unique_ptr<QWidget> FMain;
    // Calls made to the screen's hooks for starting and stopping the main screen's countdown; each
    // RunAdmin resets them.
    int FStarts = 0;
    int FStops = 0;
    // Set by RunAdmin when the screen has deleted itself by the time exec returned and deferred
    // deletions were run.
    bool FFreed = false;
};

// Runs once for all rows: the logger is pointed into the temporary directory, TData is created and
// kept for the whole run, and the global Info supplies the API version shown on the info panel.
void tst_AdminForm::initTestCase()
{
    QVERIFY(FDir.isValid());
    FExe = FDir.filePath(QStringLiteral("PlateWise"));
    LogSetExePath(FExe);
    FData = std::make_unique<TData>();
    FInfo = std::make_unique<TInfo>();
    FInfo->SetApiVersion(QStringLiteral("3.1"));
    Info = FInfo.get();
}

// Gives every row the same INI text and a freshly shown main window; rows that need other values
// call Prepare again.
void tst_AdminForm::init()
{
    Prepare();
    FMain = ShowMainWindow();
    // Its activation must not arrive once the screen over it is up.
    QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
}

void tst_AdminForm::cleanup()
{
    // deleteLater takes effect only when deferred deletions are processed. They are flushed here
    // so the guarded globals frmAdmin and TouchKeybdFmxForm have become null before they are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!frmAdmin, "no administration screen stays registered");
    QVERIFY2(!TouchKeybdFmxForm, "the keyboard closes with the screen");
    // The main window goes first, then Config is cleared before the configuration it points to is
    // freed.
    FMain.reset();
    Config = nullptr;
    FConfig.reset();
}

void tst_AdminForm::cleanupTestCase()
{
    // The logger is reset and detached from the temporary directory before that directory is
    // removed. Info is cleared before the object it points to is freed.
    LogReset();
    LogSetExePath(QString());
    Info = nullptr;
    FInfo.reset();
    FData.reset();
}

void tst_AdminForm::Prepare(const QString &APort, const QString &AType, const QString &AAdminPsw)
{
    // %4 expands to nothing unless AAdminPsw is given; then it becomes a whole AdminPsw line at
    // the end of [config]. The CRLF endings, the leading comment, the unknown keys and the [other]
    // section let configRoundTrip check that a save keeps them. AutoCloseTimeout is the value the
    // screen shows in edtAutoCancelTimeout.
    const QString text = QStringLiteral("; kiosk configuration\r\n"
                                        "[config]\r\n"
                                        "ServerIP=10.0.0.5\r\n"
                                        "ServerPort=8080\r\n"
                                        "ServerHTTPS=0\r\n"
                                        "CardReaderPort=%1\r\n"
                                        "CardReaderType=%2\r\n"
                                        "TerminalCode=KIOSK-1\r\n"
                                        "TerminalPsw=%3\r\n"
                                        "AutoCloseTimeout=20\r\n"
                                        "ScreenSaverTime=180\r\n"
                                        "AdvertTime=5\r\n"
                                        "FoodPictureDisabled=0\r\n"
                                        "Canteen=J1\r\n"
                                        "DebugLog=1\r\n"
                                        "RestCheckTime=10\r\n"
                                        "HelpFile=help.html\r\n"
                                        "Custom=keep me\r\n"
                                        "%4"
                                        "\r\n"
                                        "[other]\r\n"
                                        "Key=value\r\n")
                             .arg(APort, AType, TPasswordCipher::Encipher(TerminalPassword),
                                  AAdminPsw.isEmpty() ? QString()
                                                      : QStringLiteral("AdminPsw=") + AAdminPsw +
                                                            QStringLiteral("\r\n"));
    // Truncate matters because an earlier row may have left a longer file, such as one grown by
    // Spoil, and nothing of it may remain.
    QFile file(IniFileName());
    // A failed QVERIFY here returns only from Prepare, but the failure is still recorded against
    // the current row.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(text.toUtf8()) > 0);
    file.close();
    // Cleared before the old configuration is freed, so Config never points at a destroyed object;
    // it is set again only after a successful load.
    Config = nullptr;
    FConfig = std::make_unique<TConfig>(FExe);
    QVERIFY(FConfig->LoadFromFile());
    Config = FConfig.get();
}

QByteArray tst_AdminForm::ReadIni() const
{
    QFile file(IniFileName());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool tst_AdminForm::Spoil(TIniSetup ASetup, std::unique_ptr<TFileSizeLimit> &ALimit)
{
    switch (ASetup) {
    case isNormal:
        return true;
    case isMissing:
        // False when there was no file to remove.
        return QFile::remove(IniFileName());
    case isUnwritable:
        // The file as it is fits; its next version, a few bytes longer, does not.
        ALimit = std::make_unique<TFileSizeLimit>(ReadIni().size());
        // False when setrlimit refused, so the row fails instead of silently saving normally.
        return ALimit->Active();
    case isUnreadable: {
        // Larger than any configuration file may be, so reading it for the update fails.
        QFile file(IniFileName());
        // Append keeps the original content ahead of the padding, and the whole padding must be
        // written for the file to count as spoiled.
        return file.open(QIODevice::Append) &&
               file.write(QByteArray(TIniFile::MaxFileSize, ';')) == TIniFile::MaxFileSize;
    }
    }
    // Reached only for a value outside the enum, which the int data columns could hold.
    return false;
}

int tst_AdminForm::RunAdmin(const std::function<void(TfrmAdmin *)> &AAction)
{
    // Reset for each run, so a test sees only the calls made by this screen; infoPanel expects
    // FStarts to be 1 once the screen is up.
    FStarts = 0;
    FStops = 0;
    // Nothing here deletes the screen; it is expected to free itself on closing, which FFreed
    // records.
    auto *admin = new TfrmAdmin(FMain.get());
    const QPointer<TfrmAdmin> guard(admin);
    // The hooks are replaced before exec, so every start and stop of the main screen's countdown
    // is counted.
    admin->FAutoCancelStartProc = CountCalls(FStarts);
    admin->FAutoCancelStopProc = CountCalls(FStops);
    // The action runs inside exec's event loop once the screen is shown and active. Whatever it
    // does must lead to the screen closing, or exec never returns.
    WhenShown<TfrmAdmin>([AAction](TfrmAdmin *AAdmin) {
        // Keys go to the focused field of the active window.
        QVERIFY(QTest::qWaitForWindowActive(AAdmin));
        AAction(AAdmin);
    });
    const int result = admin->exec();
    // Runs the deletions queued while closing, so the guard shows whether the screen freed itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FFreed = guard.isNull();
    return result;
}

bool tst_AdminForm::LogIn(TfrmAdmin *AAdmin, const QString &APassword)
{
    // The keys are added to whatever text the field already holds.
    QTest::keyClicks(AAdmin->edtPassword, APassword);
    return TapAt(AAdmin->btnLogin) && AAdmin->LoggedIn();
}

void tst_AdminForm::firstIPv4Address_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");
    QTest::newRow("loopback of the host name first")
        << QStringList{"127.0.1.1", "192.168.10.20", "10.0.0.1"} << "192.168.10.20";
    QTest::newRow("IPv6 skipped") << QStringList{"::1", "fe80::1", "10.1.2.3"} << "10.1.2.3";
    QTest::newRow("loopback only") << QStringList{"127.0.0.1", "::1"} << "";
    QTest::newRow("none") << QStringList() << "";
}

void tst_AdminForm::firstIPv4Address()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, expected);
    QList<QHostAddress> list;
    // The strings are turned into QHostAddress values in their given order, since the order
    // decides which address comes first.
    for (const QString &address : std::as_const(addresses))
        list << QHostAddress(address);
    QCOMPARE(TfrmAdmin::FirstIPv4Address(list), expected);
}

void tst_AdminForm::infoPanel_data()
{
    QTest::addColumn<bool>("exeExists");
    QTest::newRow("executable dated") << true;
    QTest::newRow("executable unreadable") << false;
}

void tst_AdminForm::infoPanel()
{
    QFETCH(bool, exeExists);
    // Removed first so the row without the file really has none, even after the previous row
    // created it.
    QFile::remove(FExe);
    if (exeExists) {
        // An empty file is enough; only its modification time is used.
        QFile exe(FExe);
        QVERIFY(exe.open(QIODevice::WriteOnly));
        QVERIFY(exe.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(12, 0)),
                                QFileDevice::FileModificationTime));
    }
    // The file's date in brackets, day.month.year separated by dots, is added only when the file
    // exists; otherwise the label shows the bare version.
    const QString version =
        Config->AppVerStr() + (exeExists ? QStringLiteral(" (05.03.2024)") : QString());
    // Read before the screen opens: the screen must cover the main window's area minus the bottom
    // 20 pixels.
    const QRect mainArea = FMain->geometry();
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        // The main screen's countdown has been started exactly once by the time the screen is up,
        // and nothing has stopped it yet on the login page.
        QCOMPARE(FStarts, 1);
        QCOMPARE(AAdmin->geometry(), mainArea.adjusted(0, 0, 0, -20));
        // The caption stays blank until login; login sets it to "ADMIN".
        QCOMPARE(AAdmin->lblCaption->text(), QString());
        QCOMPARE(AAdmin->Pages->currentWidget(), AAdmin->LoginLayout);
        QCOMPARE(AAdmin->focusWidget(), AAdmin->edtPassword);
        QCOMPARE(AAdmin->edtPassword->placeholderText(), QStringLiteral("Zadajte heslo"));
        QCOMPARE(AAdmin->edtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(AAdmin->edtPassword->size(), QSize(300, 40));
        QCOMPARE(AAdmin->btnLogin->size(), QSize(40, 40));
        QVERIFY(!AAdmin->btnSave->isVisible());
        QCOMPARE(AAdmin->btnClose->text(), QStringLiteral("Zatvoriť"));
        QVERIFY(AAdmin->btnKeyboard->text().isEmpty() && !AAdmin->btnKeyboard->icon().isNull());

        // The host name is cut to its first 15 characters.
        QCOMPARE(AAdmin->lblPCName->text(), QSysInfo::machineHostName().left(15));
        // Computed from the machine's own addresses with the same function, so the check holds on
        // any host.
        QCOMPARE(AAdmin->lblIPAddress->text(),
                 TfrmAdmin::FirstIPv4Address(QNetworkInterface::allAddresses()));
        QCOMPARE(AAdmin->lblTerminalCode->text(), QStringLiteral("KIOSK-1"));
        QCOMPARE(AAdmin->lblCanteen->text(), QStringLiteral("J1"));
        QCOMPARE(AAdmin->lblAppVersion->text(), version);
        QCOMPARE(AAdmin->lblApiVersion->text(), QStringLiteral("3.1"));
        // Caption labels are the ones without an object name, collected in findChildren order; the
        // labels with names carry the values.
        QStringList captions;
        const QList<QLabel *> labels = AAdmin->InfoLayout->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            if (label->objectName().isEmpty())
                captions << label->text();
        }
        QCOMPARE(captions,
                 (QStringList{"Informácie o terminále", "Názov PC:", "IP adresa:", "Kód terminálu:",
                              "Predvolená jedáleň:", "Verzia programu:", "Verzia API:"}));
        QVERIFY(CheckRendered(AAdmin, QStringLiteral("admin-login")));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QCOMPARE(result, int(TfrmAdmin::arClosed));
}

void tst_AdminForm::login_data()
{
    // An empty stored column means no AdminPsw line, so AdminDefault applies. CorruptPassword
    // makes the stored password decipher to empty, and an empty entry must still be refused.
    // Matching is case-sensitive, and a password one letter short or one letter longer is refused.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("right password") << "" << AdminDefault << false << true;
    QTest::newRow("right password, Enter") << "" << AdminDefault << true << true;
    QTest::newRow("other letter case") << ""
                                       << "PLOVERS" << false << false;
    QTest::newRow("wrong password") << ""
                                    << "plover" << false << false;
    QTest::newRow("wrong password, Enter") << ""
                                           << "ploverz" << true << false;
    QTest::newRow("empty, stored password corrupt") << CorruptPassword << "" << false << false;
    QTest::newRow("empty, stored password corrupt, Enter")
        << CorruptPassword << "" << true << false;
}

void tst_AdminForm::login()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(bool, loggedIn);
    // Rewrites the INI file with the corrupt AdminPsw line before the screen opens.
    if (!stored.isEmpty()) {
        Prepare(QStringLiteral("COM12"), QStringLiteral("ARVO"), stored);
        QVERIFY2(Config->AdminPsw().isEmpty(), "the stored password deciphers to nothing");
    }
    // Declared before the screen opens, so everything logged during the row can be searched.
    const TLogCapture log;
    bool checked = false;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        QTest::keyClicks(AAdmin->edtPassword, typed);
        // Return in the password field must do what the login button does.
        if (enter)
            QTest::keyClick(AAdmin->edtPassword, Qt::Key_Return);
        else
            QVERIFY(TapAt(AAdmin->btnLogin));
        QCOMPARE(AAdmin->LoggedIn(), loggedIn);
        // After a successful login: the ADMIN caption, the functions page with an empty right
        // area, a cleared password field, the main screen's countdown stopped once, and the
        // screen's own inactivity timer started at 120000 ms.
        if (loggedIn) {
            QCOMPARE(AAdmin->lblCaption->text(), QStringLiteral("ADMIN"));
            QCOMPARE(AAdmin->Pages->currentWidget(), AAdmin->FunctionsLayout);
            QCOMPARE(AAdmin->RightArea->currentWidget(), AAdmin->EmptyLayout);
            QCOMPARE(AAdmin->edtPassword->text(), QString());
            QCOMPARE(FStops, 1);
            QVERIFY(AAdmin->InactivityTimer->isActive());
            QCOMPARE(AAdmin->InactivityTimer->interval(), 120000);
        } else {
            QCOMPARE(AAdmin->lblCaption->text(), QString());
            QCOMPARE(AAdmin->Pages->currentWidget(), AAdmin->LoginLayout);
            QCOMPARE(AAdmin->edtPassword->text(), typed);
            QCOMPARE(FStops, 0);
            QVERIFY(!AAdmin->InactivityTimer->isActive());
        }
        checked = true;
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QVERIFY(checked);
    QCOMPARE(result, int(TfrmAdmin::arClosed));
    QCOMPARE(log.Contains(QStringLiteral("Admin login")), loggedIn);
    // Skipped for the empty password, which any log trivially contains.
    if (!typed.isEmpty())
        QVERIFY2(!log.Contains(typed), "the password never reaches the log");
}

void tst_AdminForm::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("logIn");
    // The raw value exec returns: every way of closing gives 2 except ending the program, which
    // gives 8.
    QTest::addColumn<int>("result");
    QTest::newRow("close button on the login page") << "close" << false << 2;
    QTest::newRow("Esc on the login page") << "esc" << false << 2;
    QTest::newRow("main screen's countdown on the login page") << "countdown" << false << 2;
    QTest::newRow("close button after login") << "close" << true << 2;
    QTest::newRow("Esc after login") << "esc" << true << 2;
    QTest::newRow("no touch after login") << "inactivity" << true << 2;
    QTest::newRow("end the program") << "closeApp" << true << 8;
}

void tst_AdminForm::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, logIn);
    QFETCH(int, result);
    QPointer<TTouchKeybdFmxForm> keyboard;
    // Both start true, so they fail unless the finished handler ran and recorded false.
    bool keyboardAtClose = true;
    bool registeredAtClose = true;
    const int actual = RunAdmin([&](TfrmAdmin *AAdmin) {
        QCOMPARE(frmAdmin.data(), AAdmin);
        // Runs when the dialog finishes, before exec returns and before any deferred deletion. By
        // then the keyboard must be hidden and frmAdmin cleared.
        connect(AAdmin, &QDialog::finished, this, [&] {
            keyboardAtClose = TouchKeybdFmxForm && TouchKeybdFmxForm->isVisible();
            registeredAtClose = !frmAdmin.isNull();
        });
        // The keyboard is opened in every row, so each way of closing must also take it down.
        QVERIFY(TapAt(AAdmin->btnKeyboard));
        keyboard = TouchKeybdFmxForm;
        QVERIFY(keyboard);
        // No touch after this login: the keyboard was opened before.
        if (logIn)
            QVERIFY(LogIn(AAdmin));
        if (how == QLatin1String("close")) {
            QVERIFY(TapAt(AAdmin->btnClose));
        } else if (how == QLatin1String("esc")) {
            // Esc goes to the focused widget, or to the screen when nothing has focus.
            QWidget *focused = AAdmin->focusWidget();
            QTest::keyClick(focused ? focused : AAdmin, Qt::Key_Escape);
        } else if (how == QLatin1String("countdown")) {
            // Called through the global frmAdmin, the same registration confirmed at the start of
            // the action.
            frmAdmin->AutoCancelTimeout();
        } else if (how == QLatin1String("inactivity")) {
            // Left alone from here on, the screen closes by itself.
            AAdmin->SetInactivityTimeout(50);
        } else {
            QVERIFY(TapAt(AAdmin->btnCloseApp));
        }
    });
    QCOMPARE(actual, result);
    // At least one stop: on the login page the countdown was never stopped before closing, so the
    // closing itself must stop it.
    QVERIFY2(FStops >= 1, "the main screen's countdown is stopped on closing");
    QVERIFY2(!keyboardAtClose, "the keyboard closes with the screen");
    QVERIFY2(!registeredAtClose, "the screen is no longer registered once closed");
    QVERIFY2(keyboard.isNull(), "the keyboard is freed with the screen");
    QVERIFY2(FFreed, "the screen frees itself");
}

void tst_AdminForm::touchesKeepItOpen()
{
    // On the login page every touch restarts the main screen's countdown, once.
    QList<int> starts;
    // After login the main screen's countdown stays off and a touch restarts this screen's limit.
    QStringList restarted;
    // Stays -1 if the action never got that far, which fails the final comparison.
    int startsAfterLogin = -1;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        // Expected trace: 1 from opening, 2 after the caption tap, 3 after a key in the password
        // field, 4 after tapping the keyboard button, then 6 after one keyboard key, which counts
        // once for the touch and once for the Backspace it sends.
        starts << FStarts;
        QVERIFY(TapAt(AAdmin->lblCaption));
        starts << FStarts;
        QTest::keyClick(AAdmin->edtPassword, Qt::Key_A);
        starts << FStarts;
        QVERIFY(TapAt(AAdmin->btnKeyboard));
        starts << FStarts;
        // The touch on the keyboard, and the key it sends to the field.
        QVERIFY(TapAt(TouchKeybdFmxForm->Key(QStringLiteral("{BACKSPACE}"))));
        // The keyboard key's effect is delivered through posted events; flushing them lets the
        // Backspace reach the field before the count and the text are checked.
        QCoreApplication::sendPostedEvents();
        starts << FStarts;
        QCOMPARE(AAdmin->edtPassword->text(), QString());
        // Before login the screen's own inactivity limit is not running.
        QVERIFY(!AAdmin->InactivityTimer->isActive());

        QVERIFY(LogIn(AAdmin));
        // Taken right after login, so startsAfterLogin counts only the starts caused by touches
        // after it.
        const int loggedIn = FStarts;
        // Stopped by hand, so that only a restart can make it run again.
        const auto after = [&](const QString &AWhat, const std::function<bool()> &ATouch) {
            AAdmin->InactivityTimer->stop();
            if (ATouch())
                restarted << AWhat + (AAdmin->InactivityTimer->isActive() ? "" : " (not)");
        };
        after(QStringLiteral("caption"), [&] { return TapAt(AAdmin->lblCaption); });
        after(QStringLiteral("function"), [&] { return TapAt(AAdmin->btnConfig); });
        after(QStringLiteral("field"), [&] { return TapAt(AAdmin->edtServerIP); });
        after(QStringLiteral("keyboard"),
              [&] { return TapAt(TouchKeybdFmxForm->Key(QStringLiteral("a"))); });
        after(QStringLiteral("key"), [&] {
            QTest::keyClick(AAdmin->edtServerIP, Qt::Key_B);
            return true;
        });
        // Must be zero: after login no touch restarts the main screen's countdown.
        startsAfterLogin = FStarts - loggedIn;
        // btnConfig left the configuration page open, so the first Close cancels that edit and the
        // second closes the screen.
        QVERIFY(TapAt(AAdmin->btnClose));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QCOMPARE(result, int(TfrmAdmin::arClosed));
    QCOMPARE(starts, (QList<int>{1, 2, 3, 4, 6}));
    QCOMPARE(restarted, (QStringList{"caption", "function", "field", "keyboard", "key"}));
    QCOMPARE(startsAfterLogin, 0);
}

void tst_AdminForm::modesEnterAndEsc()
{
    // The file bytes and settings are taken first; nothing in this test may change either.
    const QByteArray before = ReadIni();
    const QStringList config = Snapshot(*Config);
    QStringList steps;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        const auto mode = [AAdmin](const QString &AStep) {
            // Browse mode means Save is hidden, Close reads "Zatvoriť" and the three function
            // buttons are enabled. Edit mode is the exact opposite, with Close reading "Zrušiť".
            // Anything in between is reported as mixed, so the list comparison shows it.
            const bool browse = !AAdmin->btnSave->isVisible() &&
                                AAdmin->btnClose->text() == QStringLiteral("Zatvoriť") &&
                                AAdmin->btnConfig->isEnabled() &&
                                AAdmin->btnChangePsw->isEnabled() &&
                                AAdmin->btnCloseApp->isEnabled();
            const bool edit = AAdmin->btnSave->isVisible() &&
                              AAdmin->btnClose->text() == QStringLiteral("Zrušiť") &&
                              !AAdmin->btnConfig->isEnabled() &&
                              !AAdmin->btnChangePsw->isEnabled() &&
                              !AAdmin->btnCloseApp->isEnabled();
            const QWidget *area = AAdmin->RightArea->currentWidget();
            // Each step is recorded as step:mode:page, for example "config:edit:ConfigLayout".
            return AStep + QLatin1Char(':') +
                   (browse ? "browse"
                    : edit ? "edit"
                           : "mixed") +
                   QLatin1Char(':') + area->objectName();
        };
        QVERIFY(LogIn(AAdmin));
        steps << mode(QStringLiteral("login"));
        // Enter with nothing to type into presses no button either.
        QWidget *focused = AAdmin->focusWidget();
        QTest::keyClick(focused ? focused : AAdmin, Qt::Key_Return);
        steps << mode(QStringLiteral("enter"));
        QVERIFY(TapAt(AAdmin->btnConfig));
        steps << mode(QStringLiteral("config"));
        QCOMPARE(AAdmin->focusWidget(), AAdmin->edtServerIP);
        // Enter in any field presses no button.
        for (QLineEdit *field :
             {AAdmin->edtServerIP, AAdmin->edtTerminalCode, AAdmin->edtAdvertTime}) {
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        }
        steps << mode(QStringLiteral("enter"));
        // A change that Close must discard; the Snapshot comparison after exec confirms it was
        // discarded.
        Retype(AAdmin->edtServerIP, QStringLiteral("elsewhere"));
        QVERIFY(TapAt(AAdmin->btnClose));
        steps << mode(QStringLiteral("cancel"));
        QVERIFY(TapAt(AAdmin->btnChangePsw));
        steps << mode(QStringLiteral("password"));
        QCOMPARE(AAdmin->focusWidget(), AAdmin->edtNewPsw);
        QTest::keyClicks(AAdmin->edtNewPsw, QStringLiteral("abc"));
        // Return on the password page neither saves nor leaves the page. Esc then cancels the edit
        // without closing the screen, as the isVisible check confirms.
        QTest::keyClick(AAdmin->edtNewPsw, Qt::Key_Return);
        steps << mode(QStringLiteral("enter"));
        QTest::keyClick(AAdmin->edtNewPsw, Qt::Key_Escape);
        steps << mode(QStringLiteral("esc"));
        QVERIFY(AAdmin->isVisible());
        QVERIFY(TapAt(AAdmin->btnChangePsw));
        // Reopening the password page starts with an empty field, not the earlier "abc".
        QCOMPARE(AAdmin->edtNewPsw->text(), QString());
        QVERIFY(CheckRendered(AAdmin, QStringLiteral("admin-password")));
        // The first Close cancels the password edit and the second closes the screen.
        QVERIFY(TapAt(AAdmin->btnClose));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QCOMPARE(steps, (QStringList{"login:browse:EmptyLayout", "enter:browse:EmptyLayout",
                                 "config:edit:ConfigLayout", "enter:edit:ConfigLayout",
                                 "cancel:browse:EmptyLayout", "password:edit:PasswordLayout",
                                 "enter:edit:PasswordLayout", "esc:browse:EmptyLayout"}));
    QCOMPARE(result, int(TfrmAdmin::arClosed));
    QCOMPARE(Snapshot(*Config), config);
    QCOMPARE(ReadIni(), before);
}

void tst_AdminForm::configRoundTrip_data()
{
    // A stored port "COMn", in either letter case, is shown as the bare number n. A typed number
    // is saved as "COM" plus that number, so COM12 retyped as 3 is saved as COM3. A field left as
    // shown keeps the stored text (com4 stays com4), and any other text is shown and saved as it
    // is.
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("shownPort");
    QTest::addColumn<QString>("typedPort"); // "-" leaves the field as shown
    QTest::addColumn<QString>("savedPort");
    // A stored reader type selects its radio button, and an empty or unknown type selects
    // rbtOther. Choosing rbtOther saves an empty type.
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QString>("shownReader");
    QTest::addColumn<QString>("chosenReader"); // empty leaves the choice as shown
    QTest::addColumn<QString>("savedType");

    QTest::newRow("COM12 kept") << "COM12"
                                << "12"
                                << "-"
                                << "COM12"
                                << "ARVO"
                                << "rbtARVO"
                                << ""
                                << "ARVO";
    QTest::newRow("COM12 changed to 3") << "COM12"
                                        << "12"
                                        << "3"
                                        << "COM3"
                                        << "VX-EM4"
                                        << "rbtVXEM4"
                                        << "rbtXEP"
                                        << "XEP";
    QTest::newRow("device path kept") << "/dev/ttyUSB0"
                                      << "/dev/ttyUSB0"
                                      << "-"
                                      << "/dev/ttyUSB0"
                                      << "XEP"
                                      << "rbtXEP"
                                      << "rbtOther"
                                      << "";
    QTest::newRow("udev link typed") << "COM1"
                                     << "1"
                                     << "/dev/serial/by-id/usb-FTDI_A5-if00"
                                     << "/dev/serial/by-id/usb-FTDI_A5-if00"
                                     << ""
                                     << "rbtOther"
                                     << "rbtVXEM"
                                     << "VX-EM";
    QTest::newRow("lower-case com kept, unknown reader") << "com4"
                                                         << "4"
                                                         << "-"
                                                         << "com4"
                                                         << "QQ"
                                                         << "rbtOther"
                                                         << ""
                                                         << "";
    QTest::newRow("empty port kept") << ""
                                     << ""
                                     << "-"
                                     << ""
                                     << "VX-EM3"
                                     << "rbtVXEM3"
                                     << ""
                                     << "VX-EM3";
}

void tst_AdminForm::configRoundTrip()
{
    QFETCH(QString, storedPort);
    QFETCH(QString, shownPort);
    QFETCH(QString, typedPort);
    QFETCH(QString, savedPort);
    QFETCH(QString, storedType);
    QFETCH(QString, shownReader);
    QFETCH(QString, chosenReader);
    QFETCH(QString, savedType);
    // Rewrites the INI file with this row's port and reader type before the screen opens.
    Prepare(storedPort, storedType);
    // Has an accented letter, so it is set with insert below rather than typed.
    const QString newTerminalPsw = QStringLiteral("nové heslo 2");
    TMessage message;
    bool checked = false;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        QVERIFY(LogIn(AAdmin));
        QVERIFY(TapAt(AAdmin->btnConfig));
        // The fields show the values Prepare wrote, with the terminal password deciphered and
        // shown in plain text.
        QCOMPARE(AAdmin->edtServerIP->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(AAdmin->edtServerPort->text(), QStringLiteral("8080"));
        QVERIFY(!AAdmin->chbServerHTTPS->isChecked());
        QCOMPARE(AAdmin->CardReaderTypeGroup->checkedButton()->objectName(), shownReader);
        QCOMPARE(AAdmin->edtCardReaderPort->text(), shownPort);
        QCOMPARE(AAdmin->edtTerminalCode->text(), QStringLiteral("KIOSK-1"));
        QCOMPARE(AAdmin->edtTerminalPsw->text(), TerminalPassword);
        QCOMPARE(AAdmin->edtTerminalPsw->echoMode(), QLineEdit::Normal);
        QCOMPARE(AAdmin->edtCanteen->text(), QStringLiteral("J1"));
        QCOMPARE(AAdmin->edtAutoCancelTimeout->text(), QStringLiteral("20"));
        QCOMPARE(AAdmin->edtScreenSaverTime->text(), QStringLiteral("180"));
        QCOMPARE(AAdmin->edtAdvertTime->text(), QStringLiteral("5"));
        QVERIFY(AAdmin->chbFoodPictures->isChecked());
        QVERIFY(CheckRendered(AAdmin, QStringLiteral("admin-config")));

        Retype(AAdmin->edtServerIP, QStringLiteral("kiosk-srv.local"));
        // The port field keeps digits only, and the terminal code and canteen fields turn letters
        // into capitals, as the following checks show.
        Retype(AAdmin->edtServerPort, QStringLiteral("94x43"));
        QCOMPARE(AAdmin->edtServerPort->text(), QStringLiteral("9443"));
        QVERIFY(TapAt(AAdmin->chbServerHTTPS));
        if (!chosenReader.isEmpty())
            QVERIFY(TapAt(AAdmin->findChild<QRadioButton *>(chosenReader)));
        if (typedPort != QLatin1String("-")) {
            Retype(AAdmin->edtCardReaderPort, typedPort);
            QCOMPARE(AAdmin->edtCardReaderPort->text(), typedPort);
        }
        Retype(AAdmin->edtTerminalCode, QStringLiteral("kiosk-2"));
        QCOMPARE(AAdmin->edtTerminalCode->text(), QStringLiteral("KIOSK-2"));
        // insert rather than Retype, because keyClicks types ASCII only.
        AAdmin->edtTerminalPsw->clear();
        AAdmin->edtTerminalPsw->insert(newTerminalPsw);
        Retype(AAdmin->edtCanteen, QStringLiteral("j2"));
        QCOMPARE(AAdmin->edtCanteen->text(), QStringLiteral("J2"));
        Retype(AAdmin->edtAutoCancelTimeout, QStringLiteral("45"));
        // 0 is accepted for the screen saver delay, whose range starts at 0 in configRejected.
        Retype(AAdmin->edtScreenSaverTime, QStringLiteral("0"));
        Retype(AAdmin->edtAdvertTime, QStringLiteral("a7"));
        QCOMPARE(AAdmin->edtAdvertTime->text(), QStringLiteral("7"));
        QVERIFY(TapAt(AAdmin->chbFoodPictures));

        // Registered before Save, which shows the confirmation dialog.
        AnswerMessage(message, AAdmin);
        QVERIFY(TapAt(AAdmin->btnSave));
        // A successful save sets the changed flag, returns to the empty right area and leaves edit
        // mode.
        QVERIFY(AAdmin->ConfigChanged());
        QCOMPARE(AAdmin->RightArea->currentWidget(), AAdmin->EmptyLayout);
        QVERIFY(!AAdmin->Editing());
        checked = true;
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QVERIFY(checked);
    QCOMPARE(message.Text, QStringLiteral("Konfigurácia bola uložená."));
    QCOMPARE(message.Kind, int(mdkInformation));
    // The screen reports the change even though it was closed with Close.
    QCOMPARE(result, int(TfrmAdmin::arConfigChanged));

    const QStringList expected{QStringLiteral("kiosk-srv.local"),
                               QStringLiteral("9443"),
                               QStringLiteral("https"),
                               savedType,
                               savedPort,
                               QStringLiteral("KIOSK-2"),
                               newTerminalPsw,
                               QStringLiteral("J2"),
                               QStringLiteral("45"),
                               QStringLiteral("0"),
                               QStringLiteral("7"),
                               QStringLiteral("no pictures"),
                               AdminDefault};
    // Checked both in memory and in a configuration loaded again from the saved file.
    QCOMPARE(Snapshot(*Config), expected);
    TConfig reread(FExe);
    QVERIFY(reread.LoadFromFile());
    QCOMPARE(Snapshot(reread), expected);

    const QString ini = QString::fromUtf8(ReadIni());
    // Line by line, the saved file keeps the comment, the key order, the unknown keys and the
    // [other] section, and adds AdminPsw at the end of [config] although it was absent before. The
    // final empty entry comes from splitting after the last CRLF.
    const QStringList lines{QStringLiteral("; kiosk configuration"),
                            QStringLiteral("[config]"),
                            QStringLiteral("ServerIP=kiosk-srv.local"),
                            QStringLiteral("ServerPort=9443"),
                            QStringLiteral("ServerHTTPS=1"),
                            QStringLiteral("CardReaderPort=") + savedPort,
                            QStringLiteral("CardReaderType=") + savedType,
                            QStringLiteral("TerminalCode=KIOSK-2"),
                            QStringLiteral("TerminalPsw=") +
                                TPasswordCipher::Encipher(newTerminalPsw),
                            QStringLiteral("AutoCloseTimeout=45"),
                            QStringLiteral("ScreenSaverTime=0"),
                            QStringLiteral("AdvertTime=7"),
                            QStringLiteral("FoodPictureDisabled=1"),
                            QStringLiteral("Canteen=J2"),
                            QStringLiteral("DebugLog=1"),
                            QStringLiteral("RestCheckTime=10"),
                            QStringLiteral("HelpFile=help.html"),
                            QStringLiteral("Custom=keep me"),
                            QStringLiteral("AdminPsw=") + TPasswordCipher::Encipher(AdminDefault),
                            QStringLiteral(""),
                            QStringLiteral("[other]"),
                            QStringLiteral("Key=value"),
                            QStringLiteral("")};
    QCOMPARE(ini.split(QStringLiteral("\r\n")), lines);
}

void tst_AdminForm::configRejected_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");

    // Builds the range message expected for a field label and its bounds; for example, "server
    // port 65536" is one above the upper bound 65535.
    const auto range = [](const char *ALabel, qint64 AMin, qint64 AMax) {
        return QStringLiteral("Hodnota v poli „%1“ musí byť od %2 do %3.")
            .arg(QString::fromUtf8(ALabel))
            .arg(AMin)
            .arg(AMax);
    };
    const auto empty = [](const char *ALabel) {
        return QStringLiteral("Pole „%1“ musí byť vyplnené.").arg(QString::fromUtf8(ALabel));
    };
    const QString notSaved = QStringLiteral("Konfiguráciu sa nepodarilo uložiť.");
    // Rows naming a field put bad text in it and expect a warning. Rows without a field type
    // nothing bad and spoil the INI file instead, expecting an error.
    QTest::newRow("empty server address")
        << "edtServerIP"
        << "" << int(isNormal) << empty("Adresa servera") << int(mdkWarning);
    QTest::newRow("empty server port") << "edtServerPort"
                                       << "" << int(isNormal) << empty("Port") << int(mdkWarning);
    QTest::newRow("server port 0")
        << "edtServerPort"
        << "0" << int(isNormal) << range("Port", 1, 65535) << int(mdkWarning);
    QTest::newRow("server port 65536")
        << "edtServerPort"
        << "65536" << int(isNormal) << range("Port", 1, 65535) << int(mdkWarning);
    QTest::newRow("COM port 0") << "edtCardReaderPort"
                                << "0" << int(isNormal) << range("COM port", 1, 999)
                                << int(mdkWarning);
    QTest::newRow("COM port emptied")
        << "edtCardReaderPort"
        << "" << int(isNormal) << empty("COM port") << int(mdkWarning);
    QTest::newRow("empty inactivity timeout")
        << "edtAutoCancelTimeout"
        << "" << int(isNormal) << empty("Automatické zatvorenie (sek.)") << int(mdkWarning);
    QTest::newRow("huge screen saver delay")
        << "edtScreenSaverTime"
        << "99999999999" << int(isNormal)
        << range("Doba nečinnosti pre spustenie šetriča (sek.)", 0, 2147483647) << int(mdkWarning);
    QTest::newRow("advert time 0")
        << "edtAdvertTime"
        << "0" << int(isNormal) << range("Doba zobrazenia rekl. obrázka (sek.)", 1, 2147483)
        << int(mdkWarning);
    QTest::newRow("INI file missing") << ""
                                      << "" << int(isMissing) << notSaved << int(mdkError);
    QTest::newRow("INI file cannot be written")
        << ""
        << "" << int(isUnwritable) << notSaved << int(mdkError);
    QTest::newRow("INI file cannot be read")
        << ""
        << "" << int(isUnreadable) << notSaved << int(mdkError);
}

void tst_AdminForm::configRejected()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, setup);
    QFETCH(QString, message);
    QFETCH(int, kind);
    const QStringList config = Snapshot(*Config);
    QByteArray before;
    TMessage shown;
    QString focused;
    bool stayed = false;
    // Starts true, so a row where the action never reached Save fails the !changed check.
    bool changed = true;
    std::unique_ptr<TFileSizeLimit> limit;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        QVERIFY(LogIn(AAdmin));
        QVERIFY(TapAt(AAdmin->btnConfig));
        // Changes in front of and behind the bad field, none of which may take effect.
        if (field != QLatin1String("edtServerIP"))
            Retype(AAdmin->edtServerIP, QStringLiteral("changed.example"));
        Retype(AAdmin->edtTerminalCode, QStringLiteral("CHANGED"));
        QVERIFY(TapAt(AAdmin->rbtOther));
        // Skipped for the bad field itself, whose text is set just below.
        if (field != QLatin1String("edtAdvertTime"))
            Retype(AAdmin->edtAdvertTime, QStringLiteral("9"));
        if (!field.isEmpty())
            Retype(AAdmin->findChild<QLineEdit *>(field), text);
        // The file is spoiled only after typing, right before Save.
        QVERIFY(Spoil(TIniSetup(setup), limit));
        // Read after spoiling, so the comparison is against the spoiled file, which a failed save
        // must leave byte for byte as it is; a removed file reads as "<missing>".
        before = ReadIni();
        // The size limit is lifted as soon as the message shows, so later writes by the screen or
        // the test are not cut short.
        AnswerMessage(shown, AAdmin, [&limit] {
            if (limit)
                limit->Release();
        });
        QVERIFY(TapAt(AAdmin->btnSave));
        changed = AAdmin->ConfigChanged();
        focused = AAdmin->focusWidget() ? AAdmin->focusWidget()->objectName() : QString();
        // A refused field keeps the page open in edit mode, so an extra Close cancels the edit
        // before the last Close shuts the screen.
        stayed = AAdmin->Editing() && AAdmin->RightArea->currentWidget() == AAdmin->ConfigLayout;
        if (stayed)
            QVERIFY(TapAt(AAdmin->btnClose));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    // Restores the file size limit in case no message appeared to lift it.
    limit.reset();
    QCOMPARE(shown.Text, message);
    QCOMPARE(shown.Kind, kind);
    QVERIFY(!changed);
    QCOMPARE(result, int(TfrmAdmin::arClosed));
    QCOMPARE(Snapshot(*Config), config);
    QCOMPARE(ReadIni(), before);
    // A bad field is to be corrected: the page stays with that field focused.
    QCOMPARE(stayed, !field.isEmpty());
    if (!field.isEmpty())
        QCOMPARE(focused, field);
}

void tst_AdminForm::savedOnceStaysSaved()
{
    // One dialog each for the good save, the refused save and the save that cannot be written.
    std::vector<TMessage> messages(3);
    QStringList saved;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        QVERIFY(LogIn(AAdmin));
        QVERIFY(TapAt(AAdmin->btnConfig));
        Retype(AAdmin->edtCanteen, QStringLiteral("J7"));
        AnswerMessage(messages[0], AAdmin);
        QVERIFY(TapAt(AAdmin->btnSave));
        // Settings after the one good save; everything that follows must leave them as they are.
        saved = Snapshot(*Config);

        // An edit cancelled, one refused and one that cannot be written change nothing more.
        QVERIFY(TapAt(AAdmin->btnConfig));
        Retype(AAdmin->edtCanteen, QStringLiteral("J8"));
        QVERIFY(TapAt(AAdmin->btnClose));
        QVERIFY(TapAt(AAdmin->btnConfig));
        Retype(AAdmin->edtCanteen, QStringLiteral("J9"));
        // Port 0 is below its range starting at 1, so the save is refused and J9 is not taken
        // either.
        Retype(AAdmin->edtServerPort, QStringLiteral("0"));
        AnswerMessage(messages[1], AAdmin);
        QVERIFY(TapAt(AAdmin->btnSave));
        // The refused save keeps the page open, so Close cancels the edit.
        QVERIFY(TapAt(AAdmin->btnClose));
        // With the file gone, the next save cannot be written.
        QVERIFY(QFile::remove(IniFileName()));
        QVERIFY(TapAt(AAdmin->btnConfig));
        Retype(AAdmin->edtCanteen, QStringLiteral("J10"));
        AnswerMessage(messages[2], AAdmin);
        QVERIFY(TapAt(AAdmin->btnSave));
        // A save that fails to write leaves the page, as configRejected shows, so this Close shuts
        // the screen.
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QCOMPARE(messages[0].Text, QStringLiteral("Konfigurácia bola uložená."));
    QCOMPARE(messages[1].Kind, int(mdkWarning));
    QCOMPARE(messages[2].Text, QStringLiteral("Konfiguráciu sa nepodarilo uložiť."));
    QVERIFY2(!messages[2].InactivityRunning, "a message pauses the inactivity limit");
    // The single good save is enough for the changed result, whatever failed after it.
    QCOMPARE(result, int(TfrmAdmin::arConfigChanged));
    QCOMPARE(Config->Canteen(), QStringLiteral("J7"));
    QCOMPARE(Snapshot(*Config), saved);
}

void tst_AdminForm::passwordPage_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("password"); // in force afterwards

    // An empty repeat gives this message even when the first entry is filled in, not the mismatch
    // message.
    const QString required = QStringLiteral("Heslo musí byť zadané!");
    const QString notChanged = QStringLiteral("Heslo sa nepodarilo zmeniť.");
    QTest::newRow("both empty") << ""
                                << "" << int(isNormal) << required << int(mdkWarning)
                                << AdminDefault;
    QTest::newRow("repeat empty") << "Nove1"
                                  << "" << int(isNormal) << required << int(mdkWarning)
                                  << AdminDefault;
    QTest::newRow("different") << "Nove1"
                               << "Nove2" << int(isNormal) << "Heslá nie sú totožné!"
                               << int(mdkWarning) << AdminDefault;
    QTest::newRow("changed") << "Nove1"
                             << "Nove1" << int(isNormal) << "Heslo bolo zmenené."
                             << int(mdkInformation) << "Nove1";
    QTest::newRow("INI file missing")
        << "Nove1"
        << "Nove1" << int(isMissing) << notChanged << int(mdkError) << AdminDefault;
    QTest::newRow("INI file cannot be written")
        << "Nove1"
        << "Nove1" << int(isUnwritable) << notChanged << int(mdkError) << AdminDefault;
    QTest::newRow("INI file cannot be read")
        << "Nove1"
        << "Nove1" << int(isUnreadable) << notChanged << int(mdkError) << AdminDefault;
}

void tst_AdminForm::passwordPage()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, setup);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, password);
    // Only warnings keep the page open; file errors leave it.
    const bool refused = kind == mdkWarning;
    // Rows whose password in force afterwards differs from AdminDefault are the ones where the
    // change succeeded.
    const bool changed = password != AdminDefault;
    // The first 12 entries are every setting except AdminPsw, which is last in Snapshot.
    const QStringList others = Snapshot(*Config).mid(0, 12);
    const TLogCapture log;
    QByteArray before;
    TMessage shown;
    bool stayed = false;
    std::unique_ptr<TFileSizeLimit> limit;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        QVERIFY(LogIn(AAdmin));
        QVERIFY(TapAt(AAdmin->btnChangePsw));
        QCOMPARE(AAdmin->edtNewPsw->placeholderText(), QStringLiteral("Zadajte nové heslo"));
        QCOMPARE(AAdmin->edtNewPswRepeat->placeholderText(),
                 QStringLiteral("Zopakujte nové heslo"));
        QCOMPARE(AAdmin->edtNewPsw->echoMode(), QLineEdit::Password);
        QCOMPARE(AAdmin->edtNewPswRepeat->echoMode(), QLineEdit::Password);
        QTest::keyClicks(AAdmin->edtNewPsw, first);
        QTest::keyClicks(AAdmin->edtNewPswRepeat, second);
        // The file is spoiled after both entries are typed, right before Save.
        QVERIFY(Spoil(TIniSetup(setup), limit));
        before = ReadIni();
        AnswerMessage(shown, AAdmin, [&limit] {
            if (limit)
                limit->Release();
        });
        QVERIFY(TapAt(AAdmin->btnSave));
        // A warning keeps the page open, so an extra Close cancels the edit before the last Close
        // shuts the screen.
        stayed = AAdmin->Editing() && AAdmin->RightArea->currentWidget() == AAdmin->PasswordLayout;
        if (stayed)
            QVERIFY(TapAt(AAdmin->btnClose));
        // Changing the password never counts as a configuration change, so exec returns arClosed
        // even after a successful change.
        QVERIFY(!AAdmin->ConfigChanged());
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    limit.reset();
    QCOMPARE(shown.Text, message);
    QCOMPARE(shown.Kind, kind);
    QCOMPARE(stayed, refused);
    QCOMPARE(result, int(TfrmAdmin::arClosed));
    QCOMPARE(Config->AdminPsw(), password);
    QCOMPARE(Snapshot(*Config).mid(0, 12), others);
    // A successful change must reach the file as an enciphered AdminPsw line between CRLFs; any
    // other outcome leaves the file byte for byte as it was before Save.
    if (changed) {
        TConfig reread(FExe);
        QVERIFY(reread.LoadFromFile());
        QCOMPARE(reread.AdminPsw(), password);
        QVERIFY(ReadIni().contains("\r\nAdminPsw=" + TPasswordCipher::Encipher(password).toUtf8() +
                                   "\r\n"));
    } else {
        QCOMPARE(ReadIni(), before);
    }
    QCOMPARE(log.Contains(QStringLiteral("Admin password changed")), changed);
    // Skipped for an empty entry, which any log trivially contains.
    if (!first.isEmpty())
        QVERIFY2(!log.Contains(first), "the password never reaches the log");
}

void tst_AdminForm::keyboardTypesIntoFields()
{
    QString terminalCode;
    QString advertTime;
    const int result = RunAdmin([&](TfrmAdmin *AAdmin) {
        QVERIFY(TapAt(AAdmin->btnKeyboard));
        QPointer<TTouchKeybdFmxForm> keyboard = TouchKeybdFmxForm;
        QVERIFY(keyboard);
        // Parented to the screen, so it goes away together with the screen.
        QCOMPARE(keyboard->parentWidget(), AAdmin);
        QVERIFY(QTest::qWaitForWindowExposed(keyboard));
        // Taps keys by their ids and flushes posted events after each one, so every key reaches
        // the focused field before the next tap; returns false at the first key that cannot be
        // tapped.
        const auto type = [&keyboard](const QStringList &AKeys) {
            for (const QString &id : AKeys) {
                if (!TapAt(keyboard->Key(id)))
                    return false;
                QCoreApplication::sendPostedEvents();
            }
            return true;
        };
        // The password field has focus on the login page, so the keys go there. Enter on the
        // keyboard then logs in.
        QVERIFY(type({"p", "l", "o", "v", "e", "r", "s", "{ENTER}"}));
        QVERIFY2(AAdmin->LoggedIn(), "Enter on the keyboard logs in");
        QCOMPARE(AAdmin->edtPassword->text(), QString());

        QVERIFY(TapAt(AAdmin->btnConfig));
        // Tapping the field gives it focus, so the keyboard's keys go into it.
        QVERIFY(TapAt(AAdmin->edtTerminalCode));
        AAdmin->edtTerminalCode->clear();
        // Letters become capitals and Shift applies to one key only: k gives K, the shifted -
        // gives _, then 1 and a plain -, hence "K_1-".
        QVERIFY(type({"k", "Shift", "-", "1", "-"}));
        terminalCode = AAdmin->edtTerminalCode->text();
        QVERIFY(TapAt(AAdmin->edtAdvertTime));
        AAdmin->edtAdvertTime->clear();
        // Digits only: x is dropped, 1 is kept, the shifted 2 yields no digit and is dropped, and
        // 5 is kept, hence "15".
        QVERIFY(type({"x", "1", "Shift", "2", "5"}));
        advertTime = AAdmin->edtAdvertTime->text();

        // Asking for the keyboard again returns the instance already open, and tapping the button
        // does not replace it.
        QCOMPARE(ShowTouchKeyboard(AAdmin), keyboard.data());
        QVERIFY(TapAt(AAdmin->btnKeyboard));
        QCOMPARE(TouchKeybdFmxForm.data(), keyboard.data());
        // The first Close cancels the configuration edit and the second closes the screen.
        QVERIFY(TapAt(AAdmin->btnClose));
        QVERIFY(TapAt(AAdmin->btnClose));
    });
    QCOMPARE(result, int(TfrmAdmin::arClosed));
    QCOMPARE(terminalCode, QStringLiteral("K_1-"));
    QCOMPARE(advertTime, QStringLiteral("15"));
}

// QTEST_MAIN creates the application, runs every test slot with its data rows and turns the
// outcome into the process exit code.
QTEST_MAIN(tst_AdminForm)
#include "tst_AdminForm.moc"
