#pragma once

// Building blocks the hosted screens share: the design's pixel fonts, named labels and
// buttons, images from the shared image list on buttons, the frame of a screen whose content
// the main screen moves into a tab, the countdown lent to a dialog, and the meal period
// buttons.

#include <QFont>
#include <QLabel>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ScreenParts {

// The design's font sizes are device-independent pixels at 1024 x 768, not typographic points.
QFont PixelFont(int ASize, bool ABold = true);

// A label named AName in the pixel font of ASize; TLabel may be a subclass of QLabel.
template<typename TLabel = QLabel>
TLabel *NewLabel(QWidget *AParent, const QString &AName, int ASize, Qt::Alignment AAlign,
                 bool ABold = true)
{
    auto *label = new TLabel(AParent);
    label->setObjectName(AName);
    label->setFont(PixelFont(ASize, ABold));
    label->setAlignment(AAlign);
    return label;
}

// A button named AName with AText in the bold 14 px font; it takes no keyboard focus.
QPushButton *NewButton(QWidget *AParent, const QString &AName, const QString &AText = QString());
// A button of a top or bottom strip, as high as the strip and AWidth wide (any width when
// AWidth is not positive).
QPushButton *NewStripButton(QWidget *AParent, const QString &AName, int AWidth);
// The same showing the shared image list's entry AImageIndex.
QPushButton *NewStripButton(QWidget *AParent, const QString &AName, int AWidth, int AImageIndex);
// A 185 x 60 button with AText and the shared image list's entry AImageIndex.
QPushButton *NewActionButton(QWidget *AParent, const QString &AName, const QString &AText,
                             int AImageIndex);
// Shows the shared image list's entry AImageIndex on AButton (no icon without the list or for
// a negative index) and keeps the index in its "imageIndex" property for the style file and
// tests.
void SetButtonImage(QPushButton *AButton, int AImageIndex);

// The widget "MainLayout" that fills AScreen and holds the whole screen; the main screen moves
// it into its tab.
QWidget *NewMainLayout(QWidget *AScreen);
// A strip named AName of the fixed height AHeight.
QWidget *NewStrip(QWidget *AParent, const QString &AName, int AHeight);
// A column or a row layout on AWidget without margins or spacing.
QVBoxLayout *NewColumn(QWidget *AWidget);
QHBoxLayout *NewRow(QWidget *AWidget);

// ADialog (a kiosk dialog), while in front, drives the inactivity countdown of AScreen (its
// AutoCancelStart and AutoCancelStop).
template<typename TDialog, typename TScreen>
void LendCountdown(TDialog *ADialog, TScreen *AScreen)
{
    ADialog->FAutoCancelStartProc = [AScreen] {
        AScreen->AutoCancelStart();
    };
    ADialog->FAutoCancelStopProc = [AScreen] {
        AScreen->AutoCancelStop();
    };
}

// Which meal periods the previous and next meal buttons step to.
enum class TMealSteps { AllPeriods, OpenPeriods };

// Makes APreferred the active meal period of Meals when the list holds it, else the first open
// one; false when there is none.
bool ActivateMealPeriod(int APreferred);
// Captions the previous and next meal buttons with the periods ASteps reaches from the active
// one (empty at either end) and shows the buttons that have a caption. Without meal periods
// all three are emptied, the current one also while none is active.
void SetMealButtonsText(QPushButton *APrev, QPushButton *ACurr, QPushButton *ANext,
                        TMealSteps ASteps);
// Shows the meal buttons that have a caption and hides the others.
void SetMealButtonsVisible(QPushButton *APrev, QPushButton *ACurr, QPushButton *ANext);

} // namespace ScreenParts
