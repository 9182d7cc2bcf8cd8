#pragma once

#include "ui/KioskDialog.h"
#include "ui/MsgDlgForm.h"

#include <QHostAddress>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

// The operator's screen: after the administrator password it shows the terminal's identity,
// edits the configuration and writes it to the INI file, changes the administrator password
// and ends the program. Create it with new over the main window, install the auto-cancel
// callbacks and call exec(), which returns one of TAdminResult and frees the screen before it
// returns (shown otherwise, it frees itself on closing). While it exists it is the current
// instance in frmAdmin.
class TfrmAdmin : public TKioskDialog
{
    Q_OBJECT

public:
    // Modal results.
    enum TAdminResult : int {
        arCloseApp = 8,      // end the program
        arConfigChanged = 6, // the configuration was saved during this visit
        arClosed = 2,        // closed without a saved configuration
    };

    // Without a touch for this long after login the screen closes by itself.
    static constexpr int DefaultInactivityTimeoutMs = 120000;

    // AMainWindow (may be null: the window named frmMain, else the primary screen) gives the
    // screen's geometry.
    explicit TfrmAdmin(QWidget *AMainWindow = nullptr);

    // The main screen's inactivity countdown ran out (it runs on the login page only): closes
    // the screen like the close button, with arConfigChanged when a configuration was saved
    // during this visit and arClosed otherwise. The limit of DefaultInactivityTimeoutMs after
    // login closes it the same way.
    void AutoCancelTimeout() override;
    // Shortens or lengthens the inactivity limit after login (tests).
    void SetInactivityTimeout(int AMilliseconds);

    bool ConfigChanged() const { return FConfigChanged; }
    bool LoggedIn() const { return FLoggedIn; }
    bool Editing() const { return FEditing; }

    // The first IPv4 address in AAddresses that is not a loopback address, in dotted form;
    // empty when there is none.
    static QString FirstIPv4Address(const QList<QHostAddress> &AAddresses);
    // The computer's name, at most 15 characters.
    static QString ComputerName();

    // Components: top bar.
    QWidget *TopLayout = nullptr;
    QLabel *lblCaption = nullptr;
    QPushButton *btnKeyboard = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    // The login page or the functions page.
    QStackedWidget *Pages = nullptr;
    // Login page.
    QWidget *LoginLayout = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnLogin = nullptr;
    QWidget *InfoLayout = nullptr;
    QLabel *lblPCName = nullptr;
    QLabel *lblIPAddress = nullptr;
    QLabel *lblTerminalCode = nullptr;
    QLabel *lblCanteen = nullptr;
    QLabel *lblAppVersion = nullptr;
    QLabel *lblApiVersion = nullptr;
    // Functions page: the function buttons and the right area (empty, configuration, password).
    QWidget *FunctionsLayout = nullptr;
    QPushButton *btnConfig = nullptr;
    QPushButton *btnChangePsw = nullptr;
    QPushButton *btnCloseApp = nullptr;
    QStackedWidget *RightArea = nullptr;
    QWidget *EmptyLayout = nullptr;
    // Configuration page.
    QWidget *ConfigLayout = nullptr;
    QLineEdit *edtServerIP = nullptr;
    QLineEdit *edtServerPort = nullptr;
    QCheckBox *chbServerHTTPS = nullptr;
    QButtonGroup *CardReaderTypeGroup = nullptr;
    QRadioButton *rbtVXEM = nullptr;
    QRadioButton *rbtVXEM4 = nullptr;
    QRadioButton *rbtVXEM3 = nullptr;
    QRadioButton *rbtARVO = nullptr;
    QRadioButton *rbtXEP = nullptr;
    QRadioButton *rbtOther = nullptr;
    QLineEdit *edtCardReaderPort = nullptr;
    QLineEdit *edtTerminalCode = nullptr;
    QLineEdit *edtTerminalPsw = nullptr;
    QLineEdit *edtCanteen = nullptr;
    QLineEdit *edtAutoCancelTimeout = nullptr;
    QLineEdit *edtScreenSaverTime = nullptr;
    QLineEdit *edtAdvertTime = nullptr;
    QCheckBox *chbFoodPictures = nullptr;
    // Password page.
    QWidget *PasswordLayout = nullptr;
    QLineEdit *edtNewPsw = nullptr;
    QLineEdit *edtNewPswRepeat = nullptr;
    // Closes the screen after a while without a touch once the operator is logged in.
    QTimer *InactivityTimer = nullptr;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildLayout();
    QWidget *BuildLoginPage();
    QWidget *BuildFunctionsPage();
    QWidget *BuildConfigPage();
    QWidget *BuildPasswordPage();
    QLineEdit *NewField(QWidget *AParent, const QString &AName);
    void FillInfo();
    void SetBrowseMode();
    void SetEditMode();

    void btnLoginClick();
    void btnConfigClick();
    void btnChangePswClick();
    void btnCloseAppClick();
    void btnSaveClick();
    void btnCloseClick();
    void btnKeyboardClick();
    void InactivityTimerTimer();

    void SaveConfig();
    void SavePassword();
    // Checks every field of the configuration page; on the first bad one warns naming it,
    // focuses it and returns false.
    bool ConfigFieldsValid();
    // What the port field stands for: the stored value while the field shows it unchanged, else
    // "COM" + the number or a device path as typed.
    QString CardReaderPortValue() const;
    // A message dialog that pauses the inactivity limit while it is up.
    void ShowMessage(const QString &AText, TMsgDlgKind AKind);
    // The result of a close: whether a configuration was saved during this visit.
    int CloseResult() const;
    void RestartInactivity();
    // AObject is a widget of this screen or of its keyboard.
    bool OnThisScreen(QObject *AObject) const;
    // AEvent starts a touch or a key press not seen before on its way up the widgets.
    bool IsNewTouch(QObject *AWatched, QEvent *AEvent);

    bool FConfigChanged = false;
    bool FLoggedIn = false;
    bool FEditing = false;
    bool FShownOnce = false;
    quint64 FLastTouchTime = 0;
    QPoint FLastTouchPlace;
    // The port field's text as filled from the configuration, and the stored value it stands for.
    QString FShownCardReaderPort;
    QString FStoredCardReaderPort;
};

// The open administration screen, null while none exists.
extern QPointer<TfrmAdmin> frmAdmin;
