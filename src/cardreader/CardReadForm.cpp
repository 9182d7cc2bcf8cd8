/*
 * Builds the card prompt strip. It is a frameless tool window that stays on top and takes no
 * focus, with a blue rectangle holding a wrapped 24 px label above a fixed-height row with a
 * cancel button at the right. A show() places it across the bottom of the main window and calls
 * the auto-cancel start callback. Closing calls the stop callback. The button hides the strip and
 * calls both the stop and the cancelled callbacks. The free functions at the end forward to
 * frmCardRead and do nothing while it is null.
 */
#include "cardreader/CardReadForm.h"

#include "texts/Texts.h"
#include "ui/DataModule.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

// QPointer becomes null when the widget is destroyed, which is what the free functions test.
QPointer<TfrmCardRead> frmCardRead;

namespace {

const char *const StripStyle = R"(
TfrmCardRead { background-color: #FFFFFF; }
QFrame#recInfo { background-color: #4698CB; border: 1px solid #4698CB; }
QLabel#lblInfo { color: #FFFFFF; background: transparent; }
QPushButton#btnCancel { background-color: #FFFFFF; color: #1E2336; border: 2px solid #1E2336;
                        border-radius: 6px; padding: 0px 8px; }
QPushButton#btnCancel:pressed { background-color: #D6EAF4; }
)";

} // namespace

TfrmCardRead::TfrmCardRead(QWidget *AMainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
    , FMainWindow(AMainWindow)
{
    setObjectName(QStringLiteral("frmCardRead"));
    // Showing the strip must not take the focus or activation from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without this attribute the style sheet's background rule for this QWidget subclass is not
    // painted.
    setAttribute(Qt::WA_StyledBackground);
    // The rules select widgets by the object names set below, so renaming an object drops its
    // styling.
    setStyleSheet(QString::fromLatin1(StripStyle));

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    MainLayout = new QWidget(this);
    MainLayout->setObjectName(QStringLiteral("MainLayout"));
    formLayout->addWidget(MainLayout);

    auto *mainLayout = new QVBoxLayout(MainLayout);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    InfoLayout = new QWidget(MainLayout);
    InfoLayout->setObjectName(QStringLiteral("InfoLayout"));
    auto *infoLayout = new QVBoxLayout(InfoLayout);
    infoLayout->setContentsMargins(5, 5, 5, 10);

    recInfo = new QFrame(InfoLayout);
    recInfo->setObjectName(QStringLiteral("recInfo"));
    infoLayout->addWidget(recInfo);

    // The label sits 15 in from the info area on every side; the rectangle's 1 px outline
    // already takes one of those.
    auto *recLayout = new QVBoxLayout(recInfo);
    // Worked numbers: left and right 5 + 1 + 9 = 15, top 5 + 1 + 9 = 15, bottom 10 + 1 + 4 = 15.
    recLayout->setContentsMargins(9, 9, 9, 4);
    lblInfo = new QLabel(recInfo);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    QFont font = lblInfo->font();
    font.setPixelSize(24);
    lblInfo->setFont(font);
    recLayout->addWidget(lblInfo);

    ButtomLayout = new QWidget(MainLayout);
    ButtomLayout->setObjectName(QStringLiteral("ButtomLayout"));
    // 10 top margin + 60 button + 5 bottom margin = 75.
    ButtomLayout->setFixedHeight(75);
    auto *buttomLayout = new QHBoxLayout(ButtomLayout);
    buttomLayout->setContentsMargins(0, 10, 5, 5);
    buttomLayout->addStretch(1);

    btnCancel = new QPushButton(Texts::CardReadCancel, ButtomLayout);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("styleLookup", QStringLiteral("buttonstyle32right"));
    btnCancel->setFixedSize(270, 60);
    btnCancel->setFocusPolicy(Qt::NoFocus);
    QFont buttonFont = btnCancel->font();
    buttonFont.setPixelSize(16);
    buttonFont.setBold(true);
    btnCancel->setFont(buttonFont);
    // The glyph sits right of the caption.
    btnCancel->setLayoutDirection(Qt::RightToLeft);
    // Without the data module the button shows only its caption.
    if (Data) {
        btnCancel->setIcon(Data->Icon(TData::imgCancelCard));
        btnCancel->setIconSize(Data->ImageSize(TData::imgCancelCard));
    }
    buttomLayout->addWidget(btnCancel);

    mainLayout->addWidget(InfoLayout, 1);
    mainLayout->addWidget(ButtomLayout);

    connect(btnCancel, &QPushButton::clicked, this, &TfrmCardRead::btnCancelClick);
    FormCreate();
}

TfrmCardRead::~TfrmCardRead() = default;

void TfrmCardRead::FormCreate()
{
    resize(DesignWidth, DesignHeight);
    // Only the height is fixed; the width is left free so that PlaceOverMainWindow can stretch the
    // strip to the main window's width.
    setFixedHeight(DesignHeight);
}

void TfrmCardRead::ShowCardReadDialog(const QString &AText)
{
    lblInfo->setText(AText.isEmpty() ? Texts::CardReadDefaultPrompt : AText);
    // On a visible strip show() would not send a show event, so only the text changes and the
    // auto-cancel start callback is not called again.
    if (isVisible())
        raise();
    else
        show();
}

void TfrmCardRead::HideCardReadDialog()
{
    if (isVisible())
        hide();
}

void TfrmCardRead::AutoCancelTimeout()
{
    // hide() sends no close event, so neither the stop callback nor the cancelled callback runs
    // here.
    hide();
}

void TfrmCardRead::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Spontaneous show events come from the window system, for example on restore; only an
    // explicit show() places the strip and starts the countdown.
    if (!AEvent->spontaneous())
        FormShow();
}

void TfrmCardRead::closeEvent(QCloseEvent *AEvent)
{
    // Runs for close() and for a close coming from the window system, but not for hide().
    FormClose();
    // Only hidden: the prompt lives for the whole run.
    AEvent->accept();
}

void TfrmCardRead::FormShow()
{
    PlaceOverMainWindow();
    if (FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmCardRead::FormClose()
{
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
}

void TfrmCardRead::btnCancelClick()
{
    // hide() alone would not reach closeEvent, so the stop callback is called explicitly before
    // the cancelled callback.
    hide();
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
    if (FCardReadCancelledProc)
        FCardReadCancelledProc();
}

void TfrmCardRead::PlaceOverMainWindow()
{
    QRect area;
    if (FMainWindow) {
        // A top-level window's geometry is already in screen coordinates; a child widget is mapped
        // to global coordinates first.
        area = FMainWindow->isWindow()
                   ? FMainWindow->geometry()
                   : QRect(FMainWindow->mapToGlobal(QPoint(0, 0)), FMainWindow->size());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    }
    // With neither a main window nor a screen the strip keeps its last position.
    if (area.isEmpty())
        return;
    // For a 1920x1080 window at 0,0: y = 1080 - 170 - 18 = 892, and the width is 1920.
    setGeometry(area.left(), area.top() + area.height() - height() - BottomGap, area.width(),
                height());
}

void ShowCardReadDialog(const QString &AText)
{
    if (frmCardRead)
        frmCardRead->ShowCardReadDialog(AText);
}

void HideCardReadDialog()
{
    if (frmCardRead)
        frmCardRead->HideCardReadDialog();
}

bool CardReadDialogVisible()
{
    return frmCardRead && frmCardRead->isVisible();
}
