/*
 * An on-screen keyboard window that types into the focused field of its owner window by posting
 * key press and release events. One instance is tracked in a global guarded pointer:
 * ShowTouchKeyboard creates it when absent and shows it, and HideTouchKeyboard permits and
 * performs the close, after which the window deletes itself. BuildLayout lays out a top bar with a
 * close button and a grid of keys; character keys are recorded with their normal and shifted
 * characters, and Relabel rewrites their captions from the Shift and Caps latches. Every key ends
 * in SendKey, which turns a character or a braced name into a Qt key event.
 */
#include "ui/TouchKeybdFmx.h"

#include "core/General.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/ScreenParts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Cleared by the destructor and by an accepted close; as a QPointer it also becomes null once the
// widget is deleted.
QPointer<TTouchKeybdFmxForm> TouchKeybdFmxForm;

namespace {

constexpr int TopBarHeight = 35;
constexpr int CloseMarkSize = 24;

// The grid columns: the named keys at the left, ten character keys, the named keys at the right.
constexpr int LeftColumn = 0;
constexpr int FirstCentreColumn = 1;
constexpr int RightColumn = 11;
constexpr int BottomRow = 4;

// Rows of the centre grid: each key's normal character, and below it the shifted one where it
// differs from the upper-case letter.
const char *const CentreNormal[4] = {"1234567890", "qwertyuiop", "asdfghjkl;", "zxcvbnm,./"};
const char *const CentreShifted[4] = {"!@#$%^&*()", "QWERTYUIOP", "ASDFGHJKL:", "ZXCVBNM<>?"};

struct TNamedKey
{
    const char *Name;
    Qt::Key Key;
    const char *Text;
};

// The braced names SendKey accepts, with the Qt key and the text sent along; the arrow keys send
// no text.
const TNamedKey NamedKeys[] = {
    {"{BACKSPACE}", Qt::Key_Backspace, "\b"},
    {"{ENTER}", Qt::Key_Return, "\r"},
    {"{ESC}", Qt::Key_Escape, "\x1b"},
    {"{TAB}", Qt::Key_Tab, "\t"},
    {"{UP}", Qt::Key_Up, ""},
    {"{DOWN}", Qt::Key_Down, ""},
    {"{LEFT}", Qt::Key_Left, ""},
    {"{RIGHT}", Qt::Key_Right, ""},
};

// Characters a US keyboard types with Shift held.
const QString ShiftedSymbols = QStringLiteral("!@#$%^&*():<>?_");

QString ObjectNameOf(QChar AChar)
{
    // Letters and digits give "key" plus the upper-case character, e.g. "q" gives "keyQ";
    // characters not listed below fall back to "keyU" plus four zero-padded hexadecimal digits of
    // their code.
    if (AChar.isLetterOrNumber())
        return QStringLiteral("key") + AChar.toUpper();
    switch (AChar.unicode()) {
    case u';':
        return QStringLiteral("keySemicolon");
    case u',':
        return QStringLiteral("keyComma");
    case u'.':
        return QStringLiteral("keyPeriod");
    case u'/':
        return QStringLiteral("keySlash");
    case u'-':
        return QStringLiteral("keyMinus");
    default:
        return QStringLiteral("keyU%1").arg(AChar.unicode(), 4, 16, QLatin1Char('0'));
    }
}

// A button shows "&" only when it is doubled; a single one marks a shortcut.
QString ButtonText(const QString &ACaption)
{
    QString text = ACaption;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Parented to the owner's top-level window as a frameless tool window that takes no focus, so it
// stays above that window while the field there keeps the input.
TTouchKeybdFmxForm::TTouchKeybdFmxForm(QWidget *AOwner)
    : QWidget(AOwner ? AOwner->window() : nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TouchKeybdFmxForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(KeybdWidth, KeybdHeight);
    BuildLayout();
    Relabel();
    PlaceOnScreen();
}

TTouchKeybdFmxForm::~TTouchKeybdFmxForm()
{
    if (TouchKeybdFmxForm == this)
        TouchKeybdFmxForm = nullptr;
}

void TTouchKeybdFmxForm::BuildLayout()
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    // Keys are matched through the "keyboardKey" property NewKey sets; a checked Caps or Shift
    // latch turns steel blue.
    setStyleSheet(QStringLiteral(
        "#TopRectangle { background-color: steelblue; }"
        "#btnClose { background-color: transparent; border: none; }"
        "#btnClose:hover { background-color: crimson; }"
        "QPushButton[keyboardKey=\"true\"] { background-color: #3C3C3C; color: white;"
        " border: 1px solid #5A5A5A; border-radius: 4px; }"
        "QPushButton[keyboardKey=\"true\"]:pressed { background-color: #6A6A6A; }"
        "QPushButton[keyboardKey=\"true\"]:checked { background-color: steelblue; }"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    TopRectangle = new QWidget(this);
    TopRectangle->setObjectName(QStringLiteral("TopRectangle"));
    TopRectangle->setAttribute(Qt::WA_StyledBackground);
    TopRectangle->setFixedHeight(TopBarHeight);
    auto *top = new QHBoxLayout(TopRectangle);
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch(1);
    btnClose = new QPushButton(TopRectangle);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedSize(TopBarHeight, TopBarHeight);
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setAutoDefault(false);
    btnClose->setAccessibleName(Texts::BtnClose);
    // Without the shared image list the close button shows a text cross instead of an icon.
    if (Data) {
        btnClose->setIcon(Data->Icon(TData::imgClose));
        btnClose->setIconSize(QSize(CloseMarkSize, CloseMarkSize));
    } else {
        btnClose->setText(QStringLiteral("\u2715"));
    }
    connect(btnClose, &QPushButton::clicked, this, &TTouchKeybdFmxForm::btnCloseClick);
    top->addWidget(btnClose);
    root->addWidget(TopRectangle);

    auto *keys = new QGridLayout();
    keys->setContentsMargins(5, 5, 5, 5);
    keys->setSpacing(4);
    root->addLayout(keys, 1);

    // Registers the key under AId in FKeys, so Key() finds it, and places it in the grid with
    // optional row and column spans.
    const auto named = [this, keys](const QString &AId, const QString &AName,
                                    const QString &ACaption, int ARow, int AColumn,
                                    int ARowSpan = 1, int AColumnSpan = 1) {
        QPushButton *key = NewKey(AName, ACaption);
        FKeys.insert(AId, key);
        keys->addWidget(key, ARow, AColumn, ARowSpan, AColumnSpan);
        return key;
    };
    const auto sendNamed = [this](QPushButton *AKey, const QString &AId) {
        connect(AKey, &QPushButton::clicked, this, [AId] { SendKey(AId); });
    };

    sendNamed(named(QStringLiteral("{ESC}"), QStringLiteral("keyEsc"), QStringLiteral("Esc"), 0,
                    LeftColumn),
              QStringLiteral("{ESC}"));
    sendNamed(named(QStringLiteral("{TAB}"), QStringLiteral("keyTab"), QStringLiteral("Tab"), 1,
                    LeftColumn),
              QStringLiteral("{TAB}"));
    // Caps and Shift send nothing themselves; they are checkable latches whose state KeyChar
    // reads, and clicking one only relabels the character keys.
    FCapsKey = named(QStringLiteral("Caps"), QStringLiteral("keyCaps"), QStringLiteral("Caps"), 2,
                     LeftColumn);
    FShiftKey = named(QStringLiteral("Shift"), QStringLiteral("keyShift"), QStringLiteral("Shift"),
                      3, LeftColumn);
    for (QPushButton *latch : {FCapsKey, FShiftKey}) {
        latch->setCheckable(true);
        connect(latch, &QPushButton::clicked, this, &TTouchKeybdFmxForm::LatchClick);
    }

    // Four rows of ten character keys fill grid columns 1 to 10; each key shifts to the character
    // at the same position in CentreShifted, e.g. ";" shifts to ":".
    for (int row = 0; row < 4; ++row) {
        const QString normal = QString::fromLatin1(CentreNormal[row]);
        const QString shifted = QString::fromLatin1(CentreShifted[row]);
        for (int column = 0; column < normal.size(); ++column) {
            QPushButton *key = NewKey(ObjectNameOf(normal.at(column)), QString());
            keys->addWidget(key, row, FirstCentreColumn + column);
            AddCharKey(key, normal.at(column), shifted.at(column));
        }
    }

    sendNamed(named(QStringLiteral("{BACKSPACE}"), QStringLiteral("keyBackspace"),
                    QStringLiteral("\u2190"), 0, RightColumn),
              QStringLiteral("{BACKSPACE}"));
    // Enter spans rows 1 and 2 of the right column, leaving row 3 for the up arrow.
    sendNamed(named(QStringLiteral("{ENTER}"), QStringLiteral("keyEnter"), QStringLiteral("Enter"),
                    1, RightColumn, 2),
              QStringLiteral("{ENTER}"));
    sendNamed(named(QStringLiteral("{UP}"), QStringLiteral("keyUp"), QStringLiteral("\u25B2"), 3,
                    RightColumn),
              QStringLiteral("{UP}"));

    // Host names and device paths need "-" and "_".
    QPushButton *minus = NewKey(ObjectNameOf(QLatin1Char('-')), QString());
    keys->addWidget(minus, BottomRow, FirstCentreColumn);
    AddCharKey(minus, QLatin1Char('-'), QLatin1Char('_'));

    // Space spans columns 2 to 8 of the bottom row, between the minus key in column 1 and the
    // arrows in columns 9 to 11; its click goes through SpaceKeyClick so a latched Shift is
    // released as after a character.
    QPushButton *space = named(QStringLiteral(" "), QStringLiteral("keySpace"), QString(),
                               BottomRow, FirstCentreColumn + 1, 1, 7);
    space->setAccessibleName(Texts::KeybdSpace);
    connect(space, &QPushButton::clicked, this, &TTouchKeybdFmxForm::SpaceKeyClick);

    sendNamed(named(QStringLiteral("{LEFT}"), QStringLiteral("keyLeft"), QStringLiteral("\u25C0"),
                    BottomRow, RightColumn - 2),
              QStringLiteral("{LEFT}"));
    sendNamed(named(QStringLiteral("{DOWN}"), QStringLiteral("keyDown"), QStringLiteral("\u25BC"),
                    BottomRow, RightColumn - 1),
              QStringLiteral("{DOWN}"));
    sendNamed(named(QStringLiteral("{RIGHT}"), QStringLiteral("keyRight"), QStringLiteral("\u25B6"),
                    BottomRow, RightColumn),
              QStringLiteral("{RIGHT}"));

    // Stretch 3 for the left column, 2 for each of the ten centre columns and 4 for the right one:
    // of 27 shares the centre takes 20.
    keys->setColumnStretch(LeftColumn, 3);
    for (int column = FirstCentreColumn; column < RightColumn; ++column)
        keys->setColumnStretch(column, 2);
    keys->setColumnStretch(RightColumn, 4);
}

QPushButton *TTouchKeybdFmxForm::NewKey(const QString &AName, const QString &ACaption)
{
    QPushButton *key = ScreenParts::NewButton(this, AName, ButtonText(ACaption));
    key->setFont(ScreenParts::PixelFont(18));
    key->setAutoDefault(false);
    key->setProperty("keyboardKey", true);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return key;
}

void TTouchKeybdFmxForm::AddCharKey(QPushButton *AButton, QChar ANormal, QChar AShifted)
{
    // The click looks the key up by its position in FCharKeys; FKeys also finds it by its normal
    // character.
    const int index = FCharKeys.size();
    FCharKeys.append({AButton, ANormal, AShifted});
    FKeys.insert(QString(ANormal), AButton);
    connect(AButton, &QPushButton::clicked, this, [this, index] { CharKeyClick(index); });
}

void TTouchKeybdFmxForm::PlaceOnScreen()
{
    const QWidget *owner = parentWidget();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Centred horizontally on the owner's screen, or on the primary screen without an owner, with
    // its bottom edge 50 px above the screen's bottom.
    move(area.x() + (area.width() - KeybdWidth) / 2, area.y() + area.height() - KeybdHeight - 50);
}

bool TTouchKeybdFmxForm::ShiftLatched() const
{
    return FShiftKey->isChecked();
}

bool TTouchKeybdFmxForm::CapsLatched() const
{
    return FCapsKey->isChecked();
}

QPushButton *TTouchKeybdFmxForm::Key(const QString &AId) const
{
    return FKeys.value(AId, nullptr);
}

QChar TTouchKeybdFmxForm::KeyChar(const TCharKey &AKey) const
{
    if (AKey.Normal.isLetter())
        return ShiftLatched() != CapsLatched() ? AKey.Normal.toUpper() : AKey.Normal.toLower();
    return ShiftLatched() ? AKey.Shifted : AKey.Normal;
}

void TTouchKeybdFmxForm::Relabel()
{
    for (const TCharKey &key : std::as_const(FCharKeys))
        key.Button->setText(ButtonText(KeyChar(key)));
}

void TTouchKeybdFmxForm::CharKeyClick(int AIndex)
{
    // The character is taken before Shift is released, so the shifted one is sent.
    SendKey(QString(KeyChar(FCharKeys.at(AIndex))));
    // Shift holds for one key; Caps stays until touched again.
    if (ShiftLatched()) {
        FShiftKey->setChecked(false);
        Relabel();
    }
}

void TTouchKeybdFmxForm::SpaceKeyClick()
{
    SendKey(QStringLiteral(" "));
    if (ShiftLatched()) {
        FShiftKey->setChecked(false);
        Relabel();
    }
}

void TTouchKeybdFmxForm::LatchClick()
{
    Relabel();
}

void TTouchKeybdFmxForm::btnCloseClick()
{
    FCanCloseForm = true;
    close();
}

void TTouchKeybdFmxForm::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // Platforms that ignore the no-focus hint activate the keyboard on showing or on a touch;
    // the field being edited must keep the focus.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow() && parentWidget())
        parentWidget()->window()->activateWindow();
}

void TTouchKeybdFmxForm::closeEvent(QCloseEvent *AEvent)
{
    // Any close request without the flag is ignored, so the keyboard goes away only through
    // btnClose or HideTouchKeyboard.
    if (!FCanCloseForm) {
        AEvent->ignore();
        return;
    }
    if (TouchKeybdFmxForm == this)
        TouchKeybdFmxForm = nullptr;
    AEvent->accept();
}

void TTouchKeybdFmxForm::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    // The operator drags the keyboard off the field being edited.
    FDragging = true;
    // The grab offset keeps the touched point under the finger: window at (100, 500), press at
    // (160, 520) gives offset (60, 20), and a move to (300, 400) puts the window at (240, 380).
    // Presses on keys are taken by the buttons and start no drag.
    FDragOffset = AEvent->globalPosition().toPoint() - pos();
    AEvent->accept();
}

void TTouchKeybdFmxForm::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (!FDragging || !(AEvent->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(AEvent);
        return;
    }
    move(AEvent->globalPosition().toPoint() - FDragOffset);
    AEvent->accept();
}

void TTouchKeybdFmxForm::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        FDragging = false;
    QWidget::mouseReleaseEvent(AEvent);
}

void TTouchKeybdFmxForm::SendKey(const QString &ACharOrName)
{
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    for (const TNamedKey &named : NamedKeys) {
        if (ACharOrName == QLatin1String(named.Name)) {
            key = named.Key;
            text = QString::fromLatin1(named.Text);
            break;
        }
    }
    // Only printable ASCII from space to tilde is accepted as a single character; anything else
    // not in NamedKeys is logged and dropped.
    if (key == 0 && ACharOrName.size() == 1 && ACharOrName.at(0).unicode() >= 0x20 &&
        ACharOrName.at(0).unicode() < 0x7F) {
        const QChar c = ACharOrName.at(0);
        text = ACharOrName;
        // Qt's key codes of printable ASCII are the characters themselves, letters in upper case.
        key = c.toUpper().unicode();
        // Shift is reported for upper-case letters and the symbols in ShiftedSymbols: "a" is sent
        // as key A with text "a", "A" as key A with Shift, ":" as key ":" with Shift.
        if (c.isUpper() || ShiftedSymbols.contains(c))
            modifiers = Qt::ShiftModifier;
    }
    if (key == 0) {
        LogDebug(QStringLiteral("!!TouchKeybd.SendKey (unknown key '%1')").arg(ACharOrName));
        return;
    }

    QWidget *target = QApplication::focusWidget();
    // Should the platform have made the keyboard active after all, type into its owner's field.
    if ((!target || qobject_cast<TTouchKeybdFmxForm *>(target->window())) && TouchKeybdFmxForm &&
        TouchKeybdFmxForm->parentWidget())
        target = TouchKeybdFmxForm->parentWidget()->window()->focusWidget();
    // Gives up when even the owner's window has no focused field, so keys never go to the
    // keyboard's own buttons.
    if (!target || qobject_cast<TTouchKeybdFmxForm *>(target->window())) {
        LogDebug(QStringLiteral("!!TouchKeybd.SendKey (no focused field)"));
        return;
    }
    // Both events are posted, not sent, so they reach the field later from the event loop, press
    // before release.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

TTouchKeybdFmxForm *ShowTouchKeyboard(QWidget *AOwner)
{
    // An existing keyboard is reused as it is; AOwner matters only on creation, for its parent and
    // its placement.
    if (!TouchKeybdFmxForm) {
        LogDebug(QStringLiteral("TouchKeybd.Show (created)"));
        TouchKeybdFmxForm = new TTouchKeybdFmxForm(AOwner);
    }
    TouchKeybdFmxForm->show();
    TouchKeybdFmxForm->raise();
    return TouchKeybdFmxForm;
}

void HideTouchKeyboard()
{
    if (!TouchKeybdFmxForm)
        return;
    LogDebug(QStringLiteral("TouchKeybd.Hide"));
    TTouchKeybdFmxForm *keyboard = TouchKeybdFmxForm;
    // Setting the flag first lets closeEvent accept; the close then clears the global pointer and,
    // with delete-on-close, deletes the form.
    keyboard->FCanCloseForm = true;
    keyboard->close();
}
