/*
 * Builds and runs the kiosk's modal message dialog. CreateMsgDlg constructs a TfrmMsgDlg (layout,
 * timer, defaults), applies the kind (caption, icon, info line), works out the default result,
 * sets the text and adds the buttons in Yes, No, OK, Cancel order; the Show functions add a time
 * or column texts and run it through Execute. Every way of answering, whether a button, an Enter
 * or Escape released after its own press, reject, or the timer, ends in SetModalResult, which
 * stops the timer and calls done. The countdown starts on each show with the effective interval.
 */
#include "ui/MsgDlgForm.h"

#include "core/General.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

constexpr int DialogWidth = 500;
constexpr int DialogHeight = 200;
// Seconds the dialog waits before answering itself when no usable interval was given.
constexpr int DefaultAutoCancelSeconds = 5;

// Indexed by the icon index ApplyKind picks for kinds 0 to 3; its size is tied to DialogImageCount
// so that it agrees with the bounds checks in DialogImage and DialogImageName.
const char *const DialogImageNames[TfrmMsgDlg::DialogImageCount] = {"info-64", "question-64",
                                                                    "warning-64", "error-64"};

// Links a button's bit to its object name, its caption and the modal result it returns.
struct TButtonDef
{
    TMsgDlgBtn Button;
    const char *Name;
    // A pointer into Texts, read only when CreateButtons runs.
    const QString *Caption;
    int ModalResult;
};

// Reading order of the button row.
const TButtonDef ButtonDefs[] = {
    {mbYes, "btnYes", &Texts::MsgDlgButtonYes, mrYes},
    {mbNo, "btnNo", &Texts::MsgDlgButtonNo, mrNo},
    {mbOK, "btnOK", &Texts::MsgDlgButtonOK, mrOk},
    {mbCancel, "btnCancel", &Texts::MsgDlgButtonCancel, mrCancel},
};

// Starts from the application font so only the size and the weight change.
QFont DialogFont(int APixelSize, bool ABold)
{
    QFont font = QApplication::font();
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}

QLabel *NewLabel(QWidget *AParent, const char *AName, int APixelSize, bool ABold)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(QLatin1String(AName));
    label->setFont(DialogFont(APixelSize, ABold));
    // Messages may carry server text; never let it be read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The object names set in BuildLayout select the frames; set on the dialog, the sheet applies to
// all of its children.
const QString StyleSheet = QStringLiteral(
    "QFrame#MsgDlgRectangle { background-color: #0076A8; border: none; }"
    "QFrame#CaptionRectangle { background-color: #1E2336; border: none; }"
    "QLabel { color: #FFFFFF; background: transparent; }"
    "QPushButton { background-color: #FFFFFF; color: #1E2336; border: 2px solid #1E2336;"
    " border-radius: 6px; padding: 0px; }"
    "QPushButton:pressed { background-color: #D6EAF4; }");

} // namespace

// Counts the set bits, for example {mbYes, mbNo} = 0b0011 gives 2; the loop ends as soon as the
// shifted bits reach zero.
int TMsgDlgButtons::Count() const
{
    int count = 0;
    for (quint8 bits = FBits; bits != 0; bits >>= 1)
        count += bits & 1;
    return count;
}

TfrmMsgDlg::TfrmMsgDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMsgDlg"));
    // Because of WA_DeleteOnClose, done() closes the dialog and deletes it, so nothing may use the
    // object once it has answered.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(DialogWidth, DialogHeight);
    setStyleSheet(StyleSheet);
    // BuildLayout creates AutoCancelTimer, which the interval setters use once CreateMsgDlg
    // returns.
    BuildLayout();
    FormCreate();
}

TfrmMsgDlg::~TfrmMsgDlg() = default;

void TfrmMsgDlg::FormCreate()
{
    FDefaultModulResult = mrCancel;
    FAutoCancelTimerInterval = DefaultAutoCancelSeconds;
}

void TfrmMsgDlg::BuildLayout()
{
    // No margins, so the blue frame fills the whole 500 x 200 dialog.
    auto *rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    MsgDlgRectangle = new QFrame(this);
    MsgDlgRectangle->setObjectName(QStringLiteral("MsgDlgRectangle"));
    rootLayout->addWidget(MsgDlgRectangle);
    auto *mainLayout = new QVBoxLayout(MsgDlgRectangle);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // Caption strip.
    auto *captionHolder = new QHBoxLayout;
    // The 1 px margins leave a thin blue edge around the dark caption strip.
    captionHolder->setContentsMargins(1, 1, 1, 0);
    CaptionRectangle = new QFrame(MsgDlgRectangle);
    CaptionRectangle->setObjectName(QStringLiteral("CaptionRectangle"));
    CaptionRectangle->setFixedHeight(25);
    captionHolder->addWidget(CaptionRectangle);
    mainLayout->addLayout(captionHolder);
    auto *captionLayout = new QHBoxLayout(CaptionRectangle);
    captionLayout->setContentsMargins(5, 2, 5, 2);
    lblCaption = NewLabel(CaptionRectangle, "lblCaption", 14, true);
    lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    captionLayout->addWidget(lblCaption);

    // Centre: icon and text area.
    auto *centreLayout = new QHBoxLayout;
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    // Stretch 1: the centre takes the height left over by the 25 px caption strip and the 60 px
    // bottom strip.
    mainLayout->addLayout(centreLayout, 1);

    auto *iconHolder = new QVBoxLayout;
    iconHolder->setContentsMargins(20, 10, 0, 10);
    imgIcon = new QLabel(MsgDlgRectangle);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedWidth(65);
    imgIcon->setAlignment(Qt::AlignCenter);
    iconHolder->addWidget(imgIcon);
    centreLayout->addLayout(iconHolder);

    auto *textLayout = new QGridLayout;
    textLayout->setContentsMargins(20, 10, 30, 10);
    textLayout->setSpacing(0);
    centreLayout->addLayout(textLayout, 1);

    lblMsgInfo = NewLabel(MsgDlgRectangle, "lblMsgInfo", 18, true);
    lblMsgInfo->setFixedHeight(30);
    // The 60 px indent matches the left margin of the columns grid below, so the info line starts
    // where the column labels start.
    lblMsgInfo->setContentsMargins(60, 0, 0, 0);
    lblMsgInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMsgInfo->hide();
    textLayout->addWidget(lblMsgInfo, 0, 0);

    lblMsgText = NewLabel(MsgDlgRectangle, "lblMsgText", 18, false);
    lblMsgText->setAlignment(Qt::AlignCenter);
    lblMsgText->setWordWrap(true);
    // Ignored size policies keep long wrapped text from growing the fixed-size dialog; the text is
    // clipped to its cell instead.
    lblMsgText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    textLayout->addWidget(lblMsgText, 1, 0);
    textLayout->setRowStretch(1, 1);

    // Two rows of label and value, laid over the message area and centred in it.
    ColumnsLayout = new QWidget(MsgDlgRectangle);
    ColumnsLayout->setObjectName(QStringLiteral("ColumnsLayout"));
    ColumnsLayout->setFixedHeight(60);
    auto *columnsGrid = new QGridLayout(ColumnsLayout);
    columnsGrid->setContentsMargins(60, 0, 30, 0);
    columnsGrid->setSpacing(0);
    lblMsgText1 = NewLabel(ColumnsLayout, "lblMsgText1", 18, false);
    lblMsgText2 = NewLabel(ColumnsLayout, "lblMsgText2", 18, false);
    lblMsgText3 = NewLabel(ColumnsLayout, "lblMsgText3", 18, false);
    lblMsgText4 = NewLabel(ColumnsLayout, "lblMsgText4", 18, false);
    for (QLabel *label : {lblMsgText1, lblMsgText2, lblMsgText3, lblMsgText4}) {
        label->setFixedHeight(30);
        label->setWordWrap(false);
    }
    lblMsgText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMsgText3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Values (amounts) line up on the right edge of their column.
    lblMsgText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblMsgText4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value columns are 80 px wide; the label columns take the rest.
    lblMsgText2->setFixedWidth(80);
    lblMsgText4->setFixedWidth(80);
    columnsGrid->addWidget(lblMsgText1, 0, 0);
    columnsGrid->addWidget(lblMsgText2, 0, 1);
    columnsGrid->addWidget(lblMsgText3, 1, 0);
    columnsGrid->addWidget(lblMsgText4, 1, 1);
    textLayout->addWidget(ColumnsLayout, 1, 0, Qt::AlignVCenter);

    // Bottom strip with the centred button row.
    auto *bottomHolder = new QHBoxLayout;
    bottomHolder->setContentsMargins(2, 0, 2, 2);
    BottomLayout = new QWidget(MsgDlgRectangle);
    BottomLayout->setObjectName(QStringLiteral("BottomLayout"));
    BottomLayout->setFixedHeight(60);
    bottomHolder->addWidget(BottomLayout);
    mainLayout->addLayout(bottomHolder);
    auto *bottomLayout = new QHBoxLayout(BottomLayout);
    bottomLayout->setContentsMargins(10, 5, 0, 5);
    bottomLayout->setSpacing(0);
    ButtonsLayout = new QWidget(BottomLayout);
    ButtonsLayout->setObjectName(QStringLiteral("ButtonsLayout"));
    // Width 0 until CreateButtons sets 120 px per button; between two equal stretches the row
    // stays centred. For two buttons: 100 + 20 spacing + 100 + 10 + 10 margins = 240.
    ButtonsLayout->setFixedSize(0, 50);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(ButtonsLayout);
    bottomLayout->addStretch(1);
    auto *buttonsRow = new QHBoxLayout(ButtonsLayout);
    buttonsRow->setContentsMargins(10, 0, 10, 0);
    buttonsRow->setSpacing(20);

    AutoCancelTimer = new QTimer(this);
    AutoCancelTimer->setObjectName(QStringLiteral("AutoCancelTimer"));
    // A coarse timer may fire up to 5 % early; the customer gets the full time to answer.
    AutoCancelTimer->setTimerType(Qt::PreciseTimer);
    // The interval is not set here; showEvent starts the timer.
    connect(AutoCancelTimer, &QTimer::timeout, this, &TfrmMsgDlg::AutoCancelTimerTimer);
}

void TfrmMsgDlg::ApplyKind(TMsgDlgKind AKind, const QString &AInfo, int AIconIndex)
{
    FKind = AKind;
    // The info line is cleared and hidden first so that only mdkColumns shows it.
    lblMsgInfo->hide();
    lblMsgInfo->clear();
    // -1 means no icon.
    int iconIndex = -1;
    switch (AKind) {
    case mdkInformation:
        lblCaption->setText(Texts::MsgDlgCaptionInformation);
        iconIndex = 0;
        break;
    case mdkQuestion:
        lblCaption->setText(Texts::MsgDlgCaptionQuestion);
        iconIndex = 1;
        break;
    case mdkWarning:
        lblCaption->setText(Texts::MsgDlgCaptionWarning);
        iconIndex = 2;
        break;
    case mdkError:
        lblCaption->setText(Texts::MsgDlgCaptionError);
        iconIndex = 3;
        break;
    case mdkIconWarning:
        lblCaption->setText(Texts::MsgDlgCaptionWarning);
        // Kinds 4 and 5 take the caller's index into the shared image list.
        iconIndex = AIconIndex;
        break;
    case mdkColumns:
        lblCaption->setText(Texts::MsgDlgCaptionWarning);
        iconIndex = AIconIndex;
        lblMsgInfo->setText(AInfo);
        lblMsgInfo->show();
        // For the columns kind the message text is left-aligned and indented.
        lblMsgText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblMsgText->setContentsMargins(20, 0, 0, 0);
        break;
    default:
        // An unknown kind is logged and shows no caption and no icon.
        LogDebug(QStringLiteral("!!frmMsgDlg.CreateMsgDlg unknown kind=%1").arg(int(AKind)));
        lblCaption->clear();
        break;
    }

    QPixmap picture;
    if (iconIndex >= 0) {
        // Kinds 4 and 5 use the shared list at 32 x 32 and need Data; kinds 0 to 3 use the
        // dialog's own 64 x 64 images.
        if (AKind == mdkIconWarning || AKind == mdkColumns) {
            if (Data)
                picture = Data->Image(iconIndex, QSize(32, 32));
            else
                LogDebug(QStringLiteral("!!frmMsgDlg.CreateMsgDlg no image module"));
            if (picture.isNull())
                LogDebug(QStringLiteral("!!frmMsgDlg.CreateMsgDlg invalid icon=%1").arg(iconIndex));
        } else if (iconIndex < DialogImageCount) {
            picture = DialogImage(iconIndex);
        }
    }
    // -1 whenever nothing could be loaded, such as a missing Data or a bad index, so IconIndex
    // reports what is actually shown.
    FIconIndex = picture.isNull() ? -1 : iconIndex;
    imgIcon->setPixmap(picture);
}

void TfrmMsgDlg::SetDefaultButton(TMsgDlgButtons AButtons, int ADefault)
{
    // A default counts only when that button is present. For example, ({mbYes, mbNo}, mbOK) falls
    // through to mrCancel even though there is no Cancel button, and mbCancel as the default also
    // gives mrCancel.
    if (ADefault == mbYes && AButtons.Contains(mbYes))
        FDefaultModulResult = mrYes;
    else if (ADefault == mbNo && AButtons.Contains(mbNo))
        FDefaultModulResult = mrNo;
    else if (ADefault == mbOK && AButtons.Contains(mbOK))
        FDefaultModulResult = mrOk;
    else
        FDefaultModulResult = mrCancel;
}

void TfrmMsgDlg::CreateButtons(TMsgDlgButtons AButtons)
{
    ButtonsLayout->setFixedWidth(120 * AButtons.Count());
    for (const TButtonDef &def : ButtonDefs) {
        if (!AButtons.Contains(def.Button))
            continue;
        auto *button = new QPushButton(*def.Caption, ButtonsLayout);
        button->setObjectName(QLatin1String(def.Name));
        button->setFixedSize(100, 50);
        button->setFont(DialogFont(18, true));
        // Enter and Escape are the dialog's own keys; no button takes them over.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        // The result is also kept as the button's Tag property; the click handler uses its
        // captured copy.
        button->setProperty("Tag", def.ModalResult);
        const int tag = def.ModalResult;
        connect(button, &QPushButton::clicked, this, [this, tag] { ButtonClick(tag); });
        // layout() is the buttonsRow from BuildLayout.
        ButtonsLayout->layout()->addWidget(button);
        FButtons.append(button);
    }
}

void TfrmMsgDlg::ButtonClick(int ATag)
{
    SetModalResult(ATag);
}

void TfrmMsgDlg::SetAutoCancelTimerInterval(int ASeconds)
{
    FAutoCancelTimerInterval = ASeconds;
    // Clearing the millisecond override lets the seconds take effect; whichever setter ran last
    // wins.
    FAutoCancelIntervalMs = 0;
    if (AutoCancelTimer->isActive())
        AutoCancelTimer->start(EffectiveAutoCancelMs());
}

void TfrmMsgDlg::SetAutoCancelIntervalMs(int AMilliseconds)
{
    // Clamped to at least 1 ms, because 0 would mean no override.
    FAutoCancelIntervalMs = qMax(1, AMilliseconds);
    if (AutoCancelTimer->isActive())
        AutoCancelTimer->start(FAutoCancelIntervalMs);
}

int TfrmMsgDlg::EffectiveAutoCancelMs() const
{
    if (FAutoCancelIntervalMs > 0)
        return FAutoCancelIntervalMs;
    // A zero or negative time would either never fire or fire at once; the dialog must
    // still answer itself, so it falls back to the usual wait.
    if (FAutoCancelTimerInterval < 1)
        return DefaultAutoCancelSeconds * 1000;
    // Clamped so the product cannot overflow: 5 gives 5000 ms, while 3000000 s gives 2147483 *
    // 1000 = 2147483000 ms.
    return qMin(FAutoCancelTimerInterval, INT_MAX / 1000) * 1000;
}

void TfrmMsgDlg::SetModalResult(int AResult)
{
    // mrNone leaves the dialog open.
    if (AResult == mrNone)
        return;
    // The timer is stopped before done so a pending timeout cannot answer a second time.
    AutoCancelTimer->stop();
    done(AResult);
}

void TfrmMsgDlg::reject()
{
    // Closed from outside without an answer: the same as Cancel.
    SetModalResult(mrCancel);
}

void TfrmMsgDlg::AutoCancelTimerTimer()
{
    AutoCancelTimer->stop();
    LogDebug(QStringLiteral("frmMsgDlg.AutoCancelTimerTimer result=%1").arg(FDefaultModulResult));
    // Answers with the result chosen by SetDefaultButton; ShowMsgDlgTimed passes mbNoDefault, so
    // its dialog answers mrCancel.
    SetModalResult(FDefaultModulResult);
}

void TfrmMsgDlg::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Centred on every show, so it follows where the main window is at that moment.
    CentreOverMainScreen();
    // Enter and Escape reach the dialog itself: its buttons take no focus.
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    // A press recorded before an earlier close does not count after a new show.
    FPressedKeys.clear();
    // Only logs; EffectiveAutoCancelMs already applies the fallback.
    if (FAutoCancelIntervalMs <= 0 && FAutoCancelTimerInterval < 1)
        LogDebug(QStringLiteral("!!frmMsgDlg.FormShow invalid interval=%1, using %2 s")
                     .arg(FAutoCancelTimerInterval)
                     .arg(DefaultAutoCancelSeconds));
    // Each show restarts the countdown with the full interval.
    AutoCancelTimer->start(EffectiveAutoCancelMs());
}

void TfrmMsgDlg::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Answered on release; the press must not reach QDialog's own handling.
        if (!AEvent->isAutoRepeat())
            FPressedKeys.insert(AEvent->key());
        AEvent->accept();
        return;
    default:
        QDialog::keyPressEvent(AEvent);
    }
}

void TfrmMsgDlg::keyReleaseEvent(QKeyEvent *AEvent)
{
    const int key = AEvent->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
        QDialog::keyReleaseEvent(AEvent);
        return;
    }
    AEvent->accept();
    // A release whose press went to the window below (the key that opened this dialog)
    // must not answer it.
    if (AEvent->isAutoRepeat() || !FPressedKeys.remove(key))
        return;
    // Return and Enter answer mrOk and Escape answers mrCancel, whatever buttons are shown.
    SetModalResult(key == Qt::Key_Escape ? mrCancel : mrOk);
}

void TfrmMsgDlg::CentreOverMainScreen()
{
    QWidget *host = nullptr;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    // Host order: a visible top-level named frmMain, else the active window if it is not this
    // dialog, else the primary screen's available area.
    for (QWidget *w : topLevels) {
        if (w != this && w->isVisible() && w->objectName() == QLatin1String("frmMain")) {
            host = w;
            break;
        }
    }
    if (!host && QApplication::activeWindow() != this)
        host = QApplication::activeWindow();
    QRect area;
    if (host)
        area = host->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no valid area the dialog keeps its current position.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

QPixmap TfrmMsgDlg::DialogImage(int AIndex)
{
    if (AIndex < 0 || AIndex >= DialogImageCount)
        return QPixmap();
    // Loads the resource ":/icons/<name>.svg" and renders it at 64 x 64.
    return TData::RenderSvg(QStringLiteral(":/icons/") + DialogImageName(AIndex) +
                                QStringLiteral(".svg"),
                            QSize(64, 64));
}

QString TfrmMsgDlg::DialogImageName(int AIndex)
{
    if (AIndex < 0 || AIndex >= DialogImageCount)
        return QString();
    return QString::fromLatin1(DialogImageNames[AIndex]);
}

TfrmMsgDlg *CreateMsgDlg(const QString &AMsg, const QString &AInfo, int AIconIndex,
                         TMsgDlgKind AKind, TMsgDlgButtons AButtons, int ADefault)
{
    // The dialog is built but not shown; the caller runs it, and it frees itself on closing.
    auto *dlg = new TfrmMsgDlg;
    dlg->ApplyKind(AKind, AInfo, AIconIndex);
    dlg->SetDefaultButton(AButtons, ADefault);
    dlg->lblMsgText->setText(AMsg);
    dlg->CreateButtons(AButtons);
    return dlg;
}

namespace {

// Runs the dialog modally; it frees itself afterwards. A dialog destroyed from outside
// while showing counts as Cancel.
int Execute(TfrmMsgDlg *ADlg)
{
    // The result comes from exec's return value because the dialog is already deleted by then. If
    // it is destroyed while showing, exec returns 0, which equals mrNone and is turned into
    // mrCancel.
    const int result = ADlg->exec();
    return result == mrNone ? int(mrCancel) : result;
}

} // namespace

int ShowMsgDlg(const QString &AMsg, TMsgDlgKind AKind, TMsgDlgButtons AButtons, int ADefault)
{
    return Execute(CreateMsgDlg(AMsg, QString(), -1, AKind, AButtons, ADefault));
}

int ShowMsgDlgTimed(const QString &AMsg, TMsgDlgKind AKind, int ASeconds)
{
    // Only OK is shown and there is no default button, so the timer answers mrCancel while a press
    // on OK answers mrOk.
    TfrmMsgDlg *dlg = CreateMsgDlg(AMsg, QString(), -1, AKind, {mbOK}, mbNoDefault);
    // Seconds below 1 fall back to the 5 s wait.
    dlg->SetAutoCancelTimerInterval(ASeconds);
    return Execute(dlg);
}

int ShowMsgDlgIcon(const QString &AMsg, int AIconIndex, TMsgDlgButtons AButtons, int ADefault)
{
    return Execute(CreateMsgDlg(AMsg, QString(), AIconIndex, mdkIconWarning, AButtons, ADefault));
}

int ShowMsgDlgColumns(const QString &AText1, const QString &AText2, const QString &AText3,
                      const QString &AText4, int AIconIndex, const QString &AInfo,
                      TMsgDlgButtons AButtons, int ADefault)
{
    // The main message is empty; the four column labels and the info line carry the text.
    TfrmMsgDlg *dlg = CreateMsgDlg(QString(), AInfo, AIconIndex, mdkColumns, AButtons, ADefault);
    dlg->lblMsgText1->setText(AText1);
    dlg->lblMsgText2->setText(AText2);
    dlg->lblMsgText3->setText(AText3);
    dlg->lblMsgText4->setText(AText4);
    return Execute(dlg);
}
