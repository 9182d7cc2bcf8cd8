/*
 * Provides the kiosk's administrator screen: a password login page, then a functions page whose
 * right side switches between an empty page, the configuration editor and the password change. The
 * function buttons switch between browse mode and edit mode. Save writes the edited values to the
 * shared Config and its file and restores the previous values when the file is not written. Close
 * either cancels an edit or ends the dialog with a result that tells whether the configuration
 * changed. Before login the auto-cancel countdown closes the screen, afterwards a single-shot
 * inactivity timer does, and an application-wide event filter restarts whichever applies on each
 * new touch or key on this screen.
 */
#include "screens/AdminForm.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/InfoClass.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/ScreenParts.h"
#include "ui/TouchKeybdFmx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <exception>
#include <limits>

// The QPointer turns null when the dialog, deleted on close, is gone.
QPointer<TfrmAdmin> frmAdmin;

namespace {

constexpr int FieldFontSize = 16;
constexpr int FieldWidth = 300;
constexpr int RowHeight = 40;
constexpr int LabelWidth = 250;
constexpr int MaxComputerNameLength = 15;
// 65535 is the highest TCP port number.
constexpr qint64 MaxPort = 65535;
constexpr qint64 MaxComPort = 999;
// The advert time becomes QTimer milliseconds; the configuration refuses more on loading.
constexpr qint64 MaxAdvertTime = 2147483;
// SaveConfig reads these seconds with toInt, so larger values are refused.
constexpr qint64 MaxSeconds = std::numeric_limits<int>::max();

// Stored ports such as COM3 or com3 are shown by their number alone, 3.
const QRegularExpression ComPortName(QStringLiteral("^COM([0-9]+)$"),
                                     QRegularExpression::CaseInsensitiveOption);

// Turns what is typed or pasted into capitals at once.
class TUpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &AInput, int &) const override
    {
        // The text is changed in place and always accepted, so any characters may be typed; only
        // their case changes.
        AInput = AInput.toUpper();
        return Acceptable;
    }
};

} // namespace

TfrmAdmin::TfrmAdmin(QWidget *AMainWindow)
    : TKioskDialog(AMainWindow, QStringLiteral("frmAdmin"))
{
    // Freed once closed; exec() frees it on returning.
    setAttribute(Qt::WA_DeleteOnClose);
    InactivityTimer = new QTimer(this);
    InactivityTimer->setObjectName(QStringLiteral("InactivityTimer"));
    // The timer fires once per start; RestartInactivity starts it again after each touch.
    InactivityTimer->setSingleShot(true);
    InactivityTimer->setInterval(DefaultInactivityTimeoutMs);
    connect(InactivityTimer, &QTimer::timeout, this, &TfrmAdmin::InactivityTimerTimer);
    BuildLayout();
    RegisterCurrent(frmAdmin);
}

void TfrmAdmin::BuildLayout()
{
    setStyleSheet(
        QStringLiteral("#frmAdmin { background-color: #2E3440; }"
                       "#TopLayout { background-color: #3B4252; }"
                       "#lblCaption { color: white; }"
                       // The application's style gives labels dark ink.
                       "#frmAdmin QLabel, #frmAdmin QRadioButton,"
                       " #frmAdmin QCheckBox { color: #ECEFF4; }"
                       // Light ink would also draw the marks: the boxes get their own.
                       "#frmAdmin QRadioButton::indicator, #frmAdmin QCheckBox::indicator"
                       " { width: 18px; height: 18px; background-color: white;"
                       " border: 1px solid #81A1C1; }"
                       "#frmAdmin QRadioButton::indicator { border-radius: 10px; }"
                       "#frmAdmin QRadioButton::indicator:checked { background-color:"
                       " qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,"
                       " stop:0 #2E3440, stop:0.5 #2E3440, stop:0.6 white, stop:1 white); }"
                       "#frmAdmin QCheckBox::indicator:checked"
                       " { image: url(:/icons/ok.svg); }"
                       "#frmAdmin QLineEdit { color: white; background-color: #4C566A;"
                       " border: 1px solid #81A1C1; padding: 0 6px; }"));
    // Captions in white on the dark page; the check marks keep their dark ink on white boxes.
    QPalette captions = palette();
    captions.setColor(QPalette::WindowText, Qt::white);
    setPalette(captions);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *buttons = new QWidget(this);
    auto *buttonRow = ScreenParts::NewRow(buttons);
    buttonRow->setSpacing(5);
    buttonRow->addStretch(1);
    btnKeyboard = ScreenParts::NewButton(buttons, QStringLiteral("btnKeyboard"));
    btnKeyboard->setFixedSize(130, 60);
    btnKeyboard->setAccessibleName(Texts::AdminBtnKeyboard);
    ScreenParts::SetButtonImage(btnKeyboard, TData::imgKeyboard);
    buttonRow->addWidget(btnKeyboard);
    btnSave = ScreenParts::NewButton(buttons, QStringLiteral("btnSave"), Texts::AdminBtnSave);
    btnSave->setFixedSize(130, 60);
    ScreenParts::SetButtonImage(btnSave, TData::imgOk);
    buttonRow->addWidget(btnSave);

    TopLayout = NewTopBar(lblCaption, btnClose, buttons);
    lblCaption->setFixedWidth(400);
    // The save and keyboard buttons take the close button's font, so the three top buttons match.
    btnSave->setFont(btnClose->font());
    btnKeyboard->setFont(btnClose->font());
    root->addWidget(TopLayout);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    LoginLayout = BuildLoginPage();
    FunctionsLayout = BuildFunctionsPage();
    Pages->addWidget(LoginLayout);
    Pages->addWidget(FunctionsLayout);
    root->addWidget(Pages, 1);

    // Enter in a field must never press a button of the screen.
    const QList<QPushButton *> all = findChildren<QPushButton *>();
    for (QPushButton *button : all) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(btnKeyboard, &QPushButton::clicked, this, &TfrmAdmin::btnKeyboardClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmAdmin::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmAdmin::btnCloseClick);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmAdmin::btnLoginClick);
    // Enter in the password field logs in, just like the button beside it.
    connect(edtPassword, &QLineEdit::returnPressed, this, &TfrmAdmin::btnLoginClick);
    connect(btnConfig, &QPushButton::clicked, this, &TfrmAdmin::btnConfigClick);
    connect(btnChangePsw, &QPushButton::clicked, this, &TfrmAdmin::btnChangePswClick);
    connect(btnCloseApp, &QPushButton::clicked, this, &TfrmAdmin::btnCloseAppClick);
}

QLineEdit *TfrmAdmin::NewField(QWidget *AParent, const QString &AName)
{
    auto *field = new QLineEdit(AParent);
    field->setObjectName(AName);
    field->setFont(ScreenParts::PixelFont(FieldFontSize, false));
    field->setFixedSize(FieldWidth, RowHeight);
    return field;
}

QWidget *TfrmAdmin::BuildLoginPage()
{
    auto *page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("LoginLayout"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(30, 30, 30, 30);
    row->setSpacing(30);

    auto *left = new QWidget(page);
    auto *leftColumn = ScreenParts::NewColumn(left);
    auto *passwordRow = new QHBoxLayout();
    passwordRow->setSpacing(5);
    edtPassword = NewField(left, QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setPlaceholderText(Texts::AdminPasswordPrompt);
    passwordRow->addWidget(edtPassword);
    btnLogin = ScreenParts::NewButton(left, QStringLiteral("btnLogin"));
    btnLogin->setFixedSize(RowHeight, RowHeight);
    btnLogin->setAccessibleName(Texts::AdminBtnLogin);
    ScreenParts::SetButtonImage(btnLogin, TData::imgOk);
    passwordRow->addWidget(btnLogin);
    leftColumn->addLayout(passwordRow);
    leftColumn->addStretch(1);
    row->addWidget(left, 0, Qt::AlignTop);

    InfoLayout = new QWidget(page);
    InfoLayout->setObjectName(QStringLiteral("InfoLayout"));
    auto *grid = new QGridLayout(InfoLayout);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const auto addRow = [this, grid](int ARow, const QString &ACaption, const QString &AName,
                                     bool ABold = false) {
        QLabel *caption = ScreenParts::NewLabel(InfoLayout, QString(), FieldFontSize,
                                                Qt::AlignLeft | Qt::AlignVCenter, ABold);
        caption->setText(ACaption);
        caption->setFixedHeight(RowHeight);
        grid->addWidget(caption, ARow, 0);
        if (AName.isEmpty())
            return static_cast<QLabel *>(nullptr);
        QLabel *value = ScreenParts::NewLabel(InfoLayout, AName, FieldFontSize,
                                              Qt::AlignLeft | Qt::AlignVCenter, false);
        value->setFixedHeight(RowHeight);
        grid->addWidget(value, ARow, 1);
        return value;
    };
    addRow(0, Texts::AdminInfoCaption, QString(), true);
    lblPCName = addRow(1, Texts::AdminInfoPCName, QStringLiteral("lblPCName"));
    lblIPAddress = addRow(2, Texts::AdminInfoIPAddress, QStringLiteral("lblIPAddress"));
    lblTerminalCode = addRow(3, Texts::AdminInfoTerminalCode, QStringLiteral("lblTerminalCode"));
    lblCanteen = addRow(4, Texts::AdminInfoCanteen, QStringLiteral("lblCanteen"));
    lblAppVersion = addRow(5, Texts::AdminInfoAppVersion, QStringLiteral("lblAppVersion"));
    lblApiVersion = addRow(6, Texts::AdminInfoApiVersion, QStringLiteral("lblApiVersion"));
    // The stretching row below the last one keeps the info rows at the top of the page.
    grid->setRowStretch(7, 1);
    row->addWidget(InfoLayout, 1);
    return page;
}

QWidget *TfrmAdmin::BuildFunctionsPage()
{
    auto *page = new QWidget(Pages);
    page->setObjectName(QStringLiteral("FunctionsLayout"));
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(20);

    auto *functions = new QVBoxLayout();
    functions->setSpacing(10);
    const auto addFunction = [page, functions](const QString &AName, const QString &AText) {
        QPushButton *button = ScreenParts::NewButton(page, AName, AText);
        button->setFixedSize(261, RowHeight);
        functions->addWidget(button);
        return button;
    };
    btnConfig = addFunction(QStringLiteral("btnConfig"), Texts::AdminBtnConfig);
    btnChangePsw = addFunction(QStringLiteral("btnChangePsw"), Texts::AdminBtnChangePsw);
    btnCloseApp = addFunction(QStringLiteral("btnCloseApp"), Texts::AdminBtnCloseApp);
    functions->addStretch(1);
    row->addLayout(functions);

    RightArea = new QStackedWidget(page);
    RightArea->setObjectName(QStringLiteral("RightArea"));
    // EmptyLayout is the first page of RightArea, so no edit page shows at first; btnCloseClick
    // takes it as the sign that no edit is open.
    EmptyLayout = new QWidget(RightArea);
    EmptyLayout->setObjectName(QStringLiteral("EmptyLayout"));
    RightArea->addWidget(EmptyLayout);
    ConfigLayout = BuildConfigPage();
    RightArea->addWidget(ConfigLayout);
    PasswordLayout = BuildPasswordPage();
    RightArea->addWidget(PasswordLayout);
    row->addWidget(RightArea, 1);
    return page;
}

QWidget *TfrmAdmin::BuildConfigPage()
{
    auto *page = new QWidget(RightArea);
    page->setObjectName(QStringLiteral("ConfigLayout"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    int row = 0;
    const auto addLabel = [page, grid](int ARow, const QString &AText) {
        QLabel *label = ScreenParts::NewLabel(page, QString(), FieldFontSize,
                                              Qt::AlignLeft | Qt::AlignVCenter, false);
        label->setText(AText);
        // The longest captions take two lines, so the page fits beside the function buttons.
        label->setWordWrap(true);
        label->setFixedWidth(LabelWidth);
        grid->addWidget(label, ARow, 0);
        return label;
    };
    // addField captures row by reference and advances it, so each field takes the next grid row;
    // plain addLabel calls advance row themselves.
    const auto addField = [this, page, grid, &row, &addLabel](const QString &ACaption,
                                                              const QString &AName) {
        QLabel *label = addLabel(row, ACaption);
        QLineEdit *field = NewField(page, AName);
        label->setBuddy(field);
        grid->addWidget(field, row, 1);
        ++row;
        return field;
    };
    const auto newCheck = [page](const QString &AName, const QString &AText) {
        auto *check = new QCheckBox(AText, page);
        check->setObjectName(AName);
        check->setFont(ScreenParts::PixelFont(FieldFontSize, false));
        // The focus stays in the field the keyboard types into.
        check->setFocusPolicy(Qt::NoFocus);
        return check;
    };
    const QRegularExpression digits(QStringLiteral("[0-9]*"));

    edtServerIP = addField(Texts::AdminServerIP, QStringLiteral("edtServerIP"));
    edtServerPort = addField(Texts::AdminServerPort, QStringLiteral("edtServerPort"));
    edtServerPort->setValidator(new QRegularExpressionValidator(digits, edtServerPort));
    chbServerHTTPS = newCheck(QStringLiteral("chbServerHTTPS"), Texts::AdminServerHTTPS);
    // addField has already advanced row, so row - 1 puts the box in the third column of the server
    // port's row.
    grid->addWidget(chbServerHTTPS, row - 1, 2, Qt::AlignLeft);

    addLabel(row, Texts::AdminCardReaderType);
    ++row;
    // Three choices do not fit beside the captions: the two rows take the page's width.
    auto *readers = new QWidget(page);
    readers->setObjectName(QStringLiteral("CardReaderTypeLayout"));
    auto *readerGrid = new QGridLayout(readers);
    readerGrid->setContentsMargins(0, 0, 0, 0);
    // The group makes the reader choices exclusive: checking one unchecks the others.
    CardReaderTypeGroup = new QButtonGroup(this);
    const auto addReader = [this, readers, readerGrid](const QString &AName, const QString &AText,
                                                       const QString &ACode, int ARow,
                                                       int AColumn) {
        auto *radio = new QRadioButton(AText, readers);
        radio->setObjectName(AName);
        radio->setFont(ScreenParts::PixelFont(FieldFontSize, false));
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setMinimumHeight(RowHeight);
        // btnConfigClick compares this code with the stored reader type, and SaveConfig writes it
        // back; the Other choice carries an empty code, so choosing it saves an empty type.
        radio->setProperty("readerType", ACode);
        CardReaderTypeGroup->addButton(radio);
        readerGrid->addWidget(radio, ARow, AColumn, Qt::AlignLeft);
        return radio;
    };
    rbtVXEM =
        addReader(QStringLiteral("rbtVXEM"), Texts::AdminReaderVXEM, QStringLiteral("VX-EM"), 0, 0);
    rbtVXEM4 = addReader(QStringLiteral("rbtVXEM4"), Texts::AdminReaderVXEM4,
                         QStringLiteral("VX-EM4"), 0, 1);
    rbtVXEM3 = addReader(QStringLiteral("rbtVXEM3"), Texts::AdminReaderVXEM3,
                         QStringLiteral("VX-EM3"), 0, 2);
    rbtARVO =
        addReader(QStringLiteral("rbtARVO"), Texts::AdminReaderARVO, QStringLiteral("ARVO"), 1, 0);
    rbtXEP =
        addReader(QStringLiteral("rbtXEP"), Texts::AdminReaderXEP, QStringLiteral("XEP"), 1, 1);
    rbtOther = addReader(QStringLiteral("rbtOther"), Texts::AdminReaderOther, QString(), 1, 2);
    grid->addWidget(readers, row, 0, 1, 3);
    ++row;

    edtCardReaderPort = addField(Texts::AdminCardReaderPort, QStringLiteral("edtCardReaderPort"));
    // A port number, or a device path such as /dev/ttyUSB0.
    edtCardReaderPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*|/\\S*")), edtCardReaderPort));
    edtTerminalCode = addField(Texts::AdminTerminalCode, QStringLiteral("edtTerminalCode"));
    edtTerminalCode->setValidator(new TUpperCaseValidator(edtTerminalCode));
    edtTerminalPsw = addField(Texts::AdminTerminalPsw, QStringLiteral("edtTerminalPsw"));
    edtCanteen = addField(Texts::AdminCanteen, QStringLiteral("edtCanteen"));
    edtCanteen->setValidator(new TUpperCaseValidator(edtCanteen));
    edtAutoCancelTimeout =
        addField(Texts::AdminAutoCancelTimeout, QStringLiteral("edtAutoCancelTimeout"));
    edtScreenSaverTime =
        addField(Texts::AdminScreenSaverTime, QStringLiteral("edtScreenSaverTime"));
    edtAdvertTime = addField(Texts::AdminAdvertTime, QStringLiteral("edtAdvertTime"));
    // The digits-only validators reject signs and spaces, so these fields hold only digits.
    for (QLineEdit *number : {edtAutoCancelTimeout, edtScreenSaverTime, edtAdvertTime})
        number->setValidator(new QRegularExpressionValidator(digits, number));

    chbFoodPictures = newCheck(QStringLiteral("chbFoodPictures"), Texts::AdminFoodPictures);
    chbFoodPictures->setMinimumHeight(RowHeight);
    grid->addWidget(chbFoodPictures, row, 0, 1, 3, Qt::AlignLeft);
    grid->setRowStretch(row + 1, 1);
    // The spare width goes to an empty fourth column, so the fields stay at their fixed width on
    // the left.
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget *TfrmAdmin::BuildPasswordPage()
{
    auto *page = new QWidget(RightArea);
    page->setObjectName(QStringLiteral("PasswordLayout"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    edtNewPsw = NewField(page, QStringLiteral("edtNewPsw"));
    edtNewPsw->setEchoMode(QLineEdit::Password);
    edtNewPsw->setPlaceholderText(Texts::AdminNewPswPrompt);
    column->addWidget(edtNewPsw);
    edtNewPswRepeat = NewField(page, QStringLiteral("edtNewPswRepeat"));
    edtNewPswRepeat->setEchoMode(QLineEdit::Password);
    edtNewPswRepeat->setPlaceholderText(Texts::AdminNewPswRepeatPrompt);
    column->addWidget(edtNewPswRepeat);
    column->addStretch(1);
    return page;
}

QString TfrmAdmin::FirstIPv4Address(const QList<QHostAddress> &AAddresses)
{
    for (const QHostAddress &address : AAddresses) {
        // Loopback addresses are skipped; the first other IPv4 address in the list is shown, or
        // nothing when there is none.
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QString();
}

QString TfrmAdmin::ComputerName()
{
    // Host names longer than 15 characters are cut to their first 15.
    return QSysInfo::machineHostName().left(MaxComputerNameLength);
}

void TfrmAdmin::FillInfo()
{
    lblPCName->setText(ComputerName());
    // The interfaces' own addresses: a name lookup could hang on a kiosk without its network.
    lblIPAddress->setText(FirstIPv4Address(QNetworkInterface::allAddresses()));
    lblTerminalCode->setText(Config ? Config->TerminalCode() : QString());
    lblCanteen->setText(Config ? Config->Canteen() : QString());
    QString version;
    if (Config) {
        version = Config->AppVerStr();
        // When the executable's file date can be read, it follows the version in parentheses.
        const QDateTime modified = QFileInfo(Config->ExePath()).lastModified();
        if (modified.isValid())
            version += QStringLiteral(" (") +
                       FormatDisplayDate(false, DateUtil::FromQDate(modified.date())) +
                       QStringLiteral(")");
    }
    lblAppVersion->setText(version);
    lblApiVersion->setText(Info ? Info->ApiVersion() : QString());
}

void TfrmAdmin::FormShow()
{
    AlignWithMainWindow();
    // The window is aligned on every show, but the pages, the info and the countdown are set up
    // only on the first.
    if (FShownOnce)
        return;
    FShownOnce = true;
    LogDebug(QStringLiteral("frmAdmin.FormShow"));
    FConfigChanged = false;
    SetBrowseMode();
    lblCaption->clear();
    Pages->setCurrentWidget(LoginLayout);
    RightArea->setCurrentWidget(EmptyLayout);
    edtPassword->setFocus();
    FillInfo();
    // Touches anywhere on this screen or its keyboard restart whichever countdown runs.
    qApp->installEventFilter(this);
    // Until login, the auto-cancel countdown closes the screen through AutoCancelTimeout.
    AutoCancelStart();
}

void TfrmAdmin::FormClose()
{
    // Both timers stop and the filter goes, so a closed screen is not restarted or reopened by
    // later events.
    InactivityTimer->stop();
    qApp->removeEventFilter(this);
    AutoCancelStop();
    HideTouchKeyboard();
    edtPassword->clear();
}

void TfrmAdmin::SetBrowseMode()
{
    FEditing = false;
    btnSave->hide();
    btnClose->setText(Texts::BtnClose);
    for (QPushButton *button : {btnConfig, btnChangePsw, btnCloseApp})
        button->setEnabled(true);
}

void TfrmAdmin::SetEditMode()
{
    FEditing = true;
    btnSave->show();
    btnClose->setText(Texts::AdminBtnCancel);
    for (QPushButton *button : {btnConfig, btnChangePsw, btnCloseApp})
        button->setEnabled(false);
}

void TfrmAdmin::btnLoginClick()
{
    // A second login, for example Enter followed by a click, does nothing once logged in.
    if (FLoggedIn || Closed())
        return;
    const QString entered = edtPassword->text();
    // An empty entry never logs in, even when the stored password deciphers to nothing.
    if (entered.isEmpty() || !Config || entered != Config->AdminPsw()) {
        LogDebug(QStringLiteral("!!frmAdmin.Login (wrong password)"));
        return;
    }
    LogDebug(QStringLiteral("Admin login"));
    FLoggedIn = true;
    edtPassword->clear();
    AutoCancelStop();
    lblCaption->setText(Texts::AdminCaption);
    Pages->setCurrentWidget(FunctionsLayout);
    // The main screen's countdown is off from here on; this screen keeps its own limit.
    RestartInactivity();
}

void TfrmAdmin::btnConfigClick()
{
    if (!Config)
        return;
    LogDebug(QStringLiteral("frmAdmin.btnConfigClick"));
    SetEditMode();
    edtServerIP->setText(Config->ServerIP());
    edtServerPort->setText(Config->ServerPort());
    chbServerHTTPS->setChecked(Config->ServerHTTPS());
    // A stored type that matches no choice, an empty one included, is shown as Other.
    QAbstractButton *reader = rbtOther;
    const QList<QAbstractButton *> readers = CardReaderTypeGroup->buttons();
    for (QAbstractButton *button : readers) {
        const QString code = button->property("readerType").toString();
        if (!code.isEmpty() && code == Config->CardReaderType())
            reader = button;
    }
    reader->setChecked(true);
    FStoredCardReaderPort = Config->CardReaderPort();
    const QRegularExpressionMatch com = ComPortName.match(FStoredCardReaderPort);
    // Stored COM3 shows as 3, and /dev/ttyUSB0 shows as it is; the stored text is kept, so a field
    // left as shown saves exactly what was stored.
    FShownCardReaderPort = com.hasMatch() ? com.captured(1) : FStoredCardReaderPort;
    edtCardReaderPort->setText(FShownCardReaderPort);
    edtTerminalCode->setText(Config->TerminalCode());
    edtTerminalPsw->setText(Config->TerminalPsw());
    edtCanteen->setText(Config->Canteen());
    edtAutoCancelTimeout->setText(QString::number(Config->AutoCancelTimeout()));
    edtScreenSaverTime->setText(QString::number(Config->ScreenSaverTime()));
    edtAdvertTime->setText(QString::number(Config->AdvertTime()));
    // The setting is stored as disabled, so the check box shows its opposite.
    chbFoodPictures->setChecked(!Config->FoodPictureDisabled());
    RightArea->setCurrentWidget(ConfigLayout);
    edtServerIP->setFocus();
}

void TfrmAdmin::btnChangePswClick()
{
    LogDebug(QStringLiteral("frmAdmin.btnChangePswClick"));
    SetEditMode();
    edtNewPsw->clear();
    edtNewPswRepeat->clear();
    RightArea->setCurrentWidget(PasswordLayout);
    edtNewPsw->setFocus();
}

void TfrmAdmin::btnCloseAppClick()
{
    LogDebug(QStringLiteral("frmAdmin.btnCloseAppClick"));
    done(arCloseApp);
}

void TfrmAdmin::btnSaveClick()
{
    // With the empty page showing, Save does nothing; the button shows only in edit mode anyway.
    if (RightArea->currentWidget() == ConfigLayout)
        SaveConfig();
    else if (RightArea->currentWidget() == PasswordLayout)
        SavePassword();
}

void TfrmAdmin::btnCloseClick()
{
    if (Closed())
        return;
    if (RightArea->currentWidget() == EmptyLayout) {
        LogDebug(QStringLiteral("frmAdmin.btnCloseClick"));
        // The result reports whether a configuration save succeeded during this visit.
        done(CloseResult());
        return;
    }
    // Cancels the edit without saving.
    SetBrowseMode();
    RightArea->setCurrentWidget(EmptyLayout);
}

void TfrmAdmin::btnKeyboardClick()
{
    ShowTouchKeyboard(this);
}

void TfrmAdmin::reject()
{
    // Escape is the close button.
    btnCloseClick();
}

int TfrmAdmin::CloseResult() const
{
    return FConfigChanged ? arConfigChanged : arClosed;
}

void TfrmAdmin::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmAdmin.AutoCancelTimeout"));
    done(CloseResult());
}

void TfrmAdmin::SetInactivityTimeout(int AMilliseconds)
{
    // The interval is at least 1 ms; a running timer restarts so that the new interval counts from
    // now, and a stopped one stays stopped.
    InactivityTimer->setInterval(qMax(1, AMilliseconds));
    if (InactivityTimer->isActive())
        InactivityTimer->start();
}

void TfrmAdmin::RestartInactivity()
{
    // Before login this does nothing, so the inactivity timer never runs alongside the auto-cancel
    // countdown.
    if (FLoggedIn && !Closed())
        InactivityTimer->start();
}

void TfrmAdmin::InactivityTimerTimer()
{
    LogDebug(QStringLiteral("frmAdmin.InactivityTimeout"));
    done(CloseResult());
}

bool TfrmAdmin::OnThisScreen(QObject *AObject) const
{
    // The keyboard is a window of its own, a child of this screen.
    for (auto *w = qobject_cast<QWidget *>(AObject); w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

bool TfrmAdmin::IsNewTouch(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        // Qt hands a press the widget ignores on to its parent as a copy with the same time
        // and place: one touch, one restart.
        const auto *press = static_cast<const QPointerEvent *>(AEvent);
        // A press without points is placed at the null point.
        const QPoint place = press->points().isEmpty()
                                 ? QPoint()
                                 : press->points().first().globalPosition().toPoint();
        // A press at (100, 200) with timestamp 5000 that a button ignores reaches its parent with
        // the same values and is not counted again.
        if (press->timestamp() == FLastTouchTime && place == FLastTouchPlace)
            return false;
        FLastTouchTime = press->timestamp();
        FLastTouchPlace = place;
        return true;
    }
    case QEvent::KeyPress:
        // A key goes to the focused field first and then up its parents.
        return AWatched == QApplication::focusWidget();
    default:
        return false;
    }
}

bool TfrmAdmin::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The filter sees every object's events, so only new touches on this screen or its keyboard
    // count.
    if (!Closed() && OnThisScreen(AWatched) && IsNewTouch(AWatched, AEvent)) {
        if (FLoggedIn)
            RestartInactivity();
        else
            AutoCancelStart();
    }
    // The event is never consumed here; it goes on as usual.
    return TKioskDialog::eventFilter(AWatched, AEvent);
}

void TfrmAdmin::ShowMessage(const QString &AText, TMsgDlgKind AKind)
{
    // The operator reads the message; the screen must not close under it.
    InactivityTimer->stop();
    // The timer is stopped for the message and restarted after ShowMsgDlg returns.
    ShowMsgDlg(AText, AKind, {mbOK}, mbNoDefault);
    RestartInactivity();
}

QString TfrmAdmin::CardReaderPortValue() const
{
    const QString text = edtCardReaderPort->text().trimmed();
    // A field left as shown gives back the stored text unchanged, for example com3.
    if (text == FShownCardReaderPort)
        return FStoredCardReaderPort;
    if (text.startsWith(QLatin1Char('/')))
        return text;
    // ConfigFieldsValid has already checked the number, so 07 becomes COM7 and 12 becomes COM12.
    return QStringLiteral("COM") + QString::number(text.toLongLong());
}

bool TfrmAdmin::ConfigFieldsValid()
{
    // warn returns false, so each check can return its result directly.
    const auto warn = [this](QLineEdit *AField, const QString &AText) {
        LogDebug(QStringLiteral("!!frmAdmin.SaveConfig (%1: '%2' refused)")
                     .arg(AField->objectName(), AField->text()));
        ShowMessage(AText, mdkWarning);
        AField->setFocus();
        return false;
    };
    const auto labelOf = [](const QString &ACaption) {
        // Runs of whitespace, line breaks included, become single spaces in the message.
        return ACaption.simplified();
    };
    const auto number = [&](QLineEdit *AField, const QString &ACaption, qint64 AMin, qint64 AMax) {
        const QString text = AField->text().trimmed();
        if (text.isEmpty())
            return warn(AField, Texts::AdminFieldEmpty.arg(labelOf(ACaption)));
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // toLongLong fails past the range of qint64, and then the range message is shown; a port
        // of 70000 is refused against 1..65535.
        if (!ok || value < AMin || value > AMax)
            return warn(AField, Texts::AdminFieldRange.arg(labelOf(ACaption)).arg(AMin).arg(AMax));
        return true;
    };

    if (edtServerIP->text().trimmed().isEmpty())
        return warn(edtServerIP, Texts::AdminFieldEmpty.arg(Texts::AdminServerIP));
    if (!number(edtServerPort, Texts::AdminServerPort, 1, MaxPort))
        return false;
    // A port left as shown keeps what is stored, whatever that is.
    const QString port = edtCardReaderPort->text().trimmed();
    // A port left as shown, or a device path, skips the number check.
    if (port != FShownCardReaderPort && !port.startsWith(QLatin1Char('/')) &&
        !number(edtCardReaderPort, Texts::AdminCardReaderPort, 1, MaxComPort))
        return false;
    // The checks stop at the first refused field, so only one message shows, and that field gets
    // the focus.
    return number(edtAutoCancelTimeout, Texts::AdminAutoCancelTimeout, 0, MaxSeconds) &&
           number(edtScreenSaverTime, Texts::AdminScreenSaverTime, 0, MaxSeconds) &&
           number(edtAdvertTime, Texts::AdminAdvertTime, 1, MaxAdvertTime);
}

void TfrmAdmin::SaveConfig()
{
    LogDebug(QStringLiteral("frmAdmin.SaveConfig"));
    if (!Config)
        return;
    // Nothing is applied until every field reads; the operator stays on the page to correct it.
    if (!ConfigFieldsValid())
        return;

    QString reader;
    // With no choice checked, the reader type is saved empty.
    if (const QAbstractButton *checked = CardReaderTypeGroup->checkedButton())
        reader = checked->property("readerType").toString();

    // The whole configuration is copied before any setter runs, so a failure can restore every
    // value at once.
    const TConfig before = *Config;
    bool saved = false;
    try {
        Config->SetServerIP(edtServerIP->text().trimmed());
        // Leading zeros go: 0080 is saved as 80.
        Config->SetServerPort(QString::number(edtServerPort->text().trimmed().toLongLong()));
        Config->SetServerHTTPS(chbServerHTTPS->isChecked());
        Config->SetCardReaderType(reader);
        Config->SetCardReaderPort(CardReaderPortValue());
        Config->SetTerminalCode(edtTerminalCode->text().trimmed());
        Config->SetTerminalPsw(edtTerminalPsw->text());
        Config->SetCanteen(edtCanteen->text().trimmed());
        Config->SetAutoCancelTimeout(edtAutoCancelTimeout->text().trimmed().toInt());
        Config->SetScreenSaverTime(edtScreenSaverTime->text().trimmed().toInt());
        Config->SetAdvertTime(edtAdvertTime->text().trimmed().toInt());
        Config->SetFoodPictureDisabled(!chbFoodPictures->isChecked());
        // A false result is logged and leads to the same restore as an exception.
        saved = Config->SaveToFile();
        if (!saved)
            LogDebug(QStringLiteral("!!frmAdmin.SaveConfig (no configuration file beside %1)")
                         .arg(Config->ExePath()));
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("!!frmAdmin.SaveConfig (%1)").arg(QString::fromUtf8(e.what())));
    }

    if (saved) {
        // From now on CloseResult reports a changed configuration.
        FConfigChanged = true;
        ShowMessage(Texts::AdminConfigSaved, mdkInformation);
    } else {
        // All or nothing: the program goes on with what the file still holds.
        *Config = before;
        ShowMessage(Texts::AdminConfigNotSaved, mdkError);
    }
    // Saved or not, the screen goes back to the empty page in browse mode.
    SetBrowseMode();
    RightArea->setCurrentWidget(EmptyLayout);
}

void TfrmAdmin::SavePassword()
{
    LogDebug(QStringLiteral("frmAdmin.SavePassword"));
    if (!Config)
        return;
    const QString password = edtNewPsw->text();
    // Either field left empty gives the required message before the fields are compared.
    if (password.isEmpty() || edtNewPswRepeat->text().isEmpty()) {
        ShowMessage(Texts::AdminPswRequired, mdkWarning);
        return;
    }
    if (password != edtNewPswRepeat->text()) {
        ShowMessage(Texts::AdminPswMismatch, mdkWarning);
        return;
    }

    const TConfig before = *Config;
    bool saved = false;
    try {
        Config->SetAdminPsw(password);
        saved = Config->SaveToFile();
        if (!saved)
            LogDebug(QStringLiteral("!!frmAdmin.SavePassword (no configuration file beside %1)")
                         .arg(Config->ExePath()));
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("!!frmAdmin.SavePassword (%1)").arg(QString::fromUtf8(e.what())));
    }
    // The new password is cleared from both fields whether or not it was saved.
    edtNewPsw->clear();
    edtNewPswRepeat->clear();

    if (saved) {
        LogDebug(QStringLiteral("Admin password changed"));
        ShowMessage(Texts::AdminPswChanged, mdkInformation);
    } else {
        // The old password stays in force, in memory as in the file.
        *Config = before;
        ShowMessage(Texts::AdminPswNotChanged, mdkError);
    }
    SetBrowseMode();
    RightArea->setCurrentWidget(EmptyLayout);
}
