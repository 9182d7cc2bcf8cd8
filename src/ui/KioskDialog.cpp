/*
 * Base for frameless modal kiosk dialogs. It resolves the main window once, can cover that window
 * except a footer strip, builds the standard caption bar with a close button, and turns touches
 * and scrolling into calls of the countdown callbacks. done runs FormClose and Unregister only the
 * first time it is called; from then on AutoCancelStart does nothing. showEvent calls FormShow
 * after Qt's own show handling.
 */
#include "ui/KioskDialog.h"

#include "core/General.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

constexpr int TopBarHeight = 70;
// The main window's footer with the countdown bar stays visible below a full-window dialog.
constexpr int FooterHeight = 20;

// A given widget yields its top-level window; otherwise the first top-level widget named frmMain;
// otherwise null, and the screen is used instead.
QWidget *FindMainWindow(QWidget *AGiven)
{
    if (AGiven)
        return AGiven->window();
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    }
    return nullptr;
}

} // namespace

TKioskDialog::TKioskDialog(QWidget *AMainWindow, const QString &AObjectName)
    : QDialog(AMainWindow, Qt::Dialog | Qt::FramelessWindowHint)
    , FMainWindow(FindMainWindow(AMainWindow))
{
    setObjectName(AObjectName);
    setModal(true);
}

TKioskDialog::~TKioskDialog()
{
    // Also covers dialogs destroyed without done; after a done, FUnregister, if set, is called a
    // second time here.
    Unregister();
}

void TKioskDialog::Unregister()
{
    if (FUnregister)
        FUnregister();
}

void TKioskDialog::done(int AResult)
{
    // FClosed makes the close steps run once, even if done is reached again through Escape or the
    // timeout.
    if (!FClosed) {
        FClosed = true;
        LogDebug(objectName() + QStringLiteral(".FormClose"));
        FormClose();
        Unregister();
    }
    QDialog::done(AResult);
}

void TKioskDialog::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TKioskDialog::AutoCancelStart()
{
    // No restart after closing, so a late touch or scroll cannot start the countdown again.
    if (!FClosed && FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TKioskDialog::AutoCancelStop()
{
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
}

void TKioskDialog::RestartCountdownOnTouch(QWidget *AWidget)
{
    // The dialog filters the widget's events; only widgets in FTouchAreas count in eventFilter.
    FTouchAreas.insert(AWidget);
    AWidget->installEventFilter(this);
}

void TKioskDialog::RestartCountdownOnScroll(QAbstractScrollArea *AArea,
                                            Qt::Orientations AOrientations)
{
    // valueChanged also fires when the position changes in code, for example when a new document
    // resets the scroll bar.
    if (AOrientations & Qt::Vertical)
        connect(AArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &TKioskDialog::AutoCancelStart);
    if (AOrientations & Qt::Horizontal)
        connect(AArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &TKioskDialog::AutoCancelStart);
}

bool TKioskDialog::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonPress && FTouchAreas.contains(AWatched)) {
        // A press one watched area ignores travels on to the watched area around it: one touch,
        // one restart.
        // Qt hands it on as a copy with the same time and place.
        const auto *press = static_cast<const QMouseEvent *>(AEvent);
        const QPoint place = press->globalPosition().toPoint();
        // Returning the base result never consumes the press, so the watched widget still handles
        // it.
        if (press->timestamp() != FLastPressTime || place != FLastPressPlace) {
            FLastPressTime = press->timestamp();
            FLastPressPlace = place;
            AutoCancelStart();
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

QRect TKioskDialog::MainWindowArea() const
{
    if (FMainWindow)
        return FMainWindow->geometry();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect();
}

void TKioskDialog::AlignWithMainWindow()
{
    const QRect area = MainWindowArea();
    if (area.isEmpty())
        return;
    // For a 1080×1920 main window at 0,0 the dialog becomes 1080×1900; the height never goes below
    // zero.
    setGeometry(area.x(), area.y(), area.width(), qMax(0, area.height() - FooterHeight));
}

// Returns a bar owned by the dialog and sets ACaption and AClose; the caller adds the bar to its
// layout. With AMiddle the caption keeps its size and AMiddle stretches, otherwise the caption
// stretches and pushes the close button to the right edge.
QWidget *TKioskDialog::NewTopBar(QLabel *&ACaption, QPushButton *&AClose, QWidget *AMiddle)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TopLayout"));
    // Without this attribute a plain QWidget does not paint the style sheet background.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(TopBarHeight);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 5, 5, 5);

    ACaption = new QLabel(bar);
    ACaption->setObjectName(QStringLiteral("lblCaption"));
    QFont captionFont;
    captionFont.setPointSize(20);
    captionFont.setBold(true);
    ACaption->setFont(captionFont);
    if (AMiddle) {
        ACaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->addWidget(ACaption);
        layout->addWidget(AMiddle, 1);
    } else {
        layout->addWidget(ACaption, 1);
    }

    AClose = new QPushButton(Texts::BtnClose, bar);
    AClose->setObjectName(QStringLiteral("btnClose"));
    AClose->setFixedSize(130, 60);
    AClose->setFocusPolicy(Qt::NoFocus);
    // Without Data the button shows only its text.
    if (Data) {
        AClose->setIcon(Data->Icon(TData::imgClose));
        AClose->setIconSize(Data->ImageSize(TData::imgClose));
    }
    layout->addWidget(AClose);
    return bar;
}
