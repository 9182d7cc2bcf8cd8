/*
 * Small factories that create named, preconfigured widgets and layouts for screens, plus helpers
 * that put icons from the global Data image list on buttons and that drive the meal period buttons
 * through the global Meals list. Fonts are sized in pixels throughout, and buttons made here take
 * no keyboard focus.
 */
#include "ui/ScreenParts.h"

#include "model/FoodClasses.h"
#include "ui/DataModule.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ScreenParts {

QFont PixelFont(int ASize, bool ABold)
{
    QFont font;
    font.setPixelSize(ASize);
    font.setBold(ABold);
    return font;
}

QPushButton *NewButton(QWidget *AParent, const QString &AName, const QString &AText)
{
    auto *button = new QPushButton(AText, AParent);
    button->setObjectName(AName);
    button->setFont(PixelFont(14));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton *NewStripButton(QWidget *AParent, const QString &AName, int AWidth)
{
    QPushButton *button = NewButton(AParent, AName);
    if (AWidth > 0)
        button->setFixedWidth(AWidth);
    // Fixed horizontally and expanding vertically, so the button fills the strip's height; without
    // a positive AWidth its width follows its size hint.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

QPushButton *NewStripButton(QWidget *AParent, const QString &AName, int AWidth, int AImageIndex)
{
    QPushButton *button = NewStripButton(AParent, AName, AWidth);
    SetButtonImage(button, AImageIndex);
    return button;
}

QPushButton *NewActionButton(QWidget *AParent, const QString &AName, const QString &AText,
                             int AImageIndex)
{
    QPushButton *button = NewButton(AParent, AName, AText);
    button->setFixedSize(185, 60);
    SetButtonImage(button, AImageIndex);
    return button;
}

void SetButtonImage(QPushButton *AButton, int AImageIndex)
{
    // The index is stored before the checks, so the property holds the request even when no icon
    // can be shown.
    AButton->setProperty("imageIndex", AImageIndex);
    if (!Data || AImageIndex < 0) {
        AButton->setIcon(QIcon());
        return;
    }
    AButton->setIcon(Data->Icon(AImageIndex));
    // The icon is drawn at the size the image list gives for that entry, not at the button's
    // default icon size.
    AButton->setIconSize(Data->ImageSize(AImageIndex));
}

QWidget *NewMainLayout(QWidget *AScreen)
{
    // AScreen must not have a layout yet; Qt does not replace an existing one with this.
    auto *own = new QVBoxLayout(AScreen);
    own->setContentsMargins(0, 0, 0, 0);
    auto *mainLayout = new QWidget(AScreen);
    mainLayout->setObjectName(QStringLiteral("MainLayout"));
    own->addWidget(mainLayout);
    return mainLayout;
}

QWidget *NewStrip(QWidget *AParent, const QString &AName, int AHeight)
{
    auto *strip = new QWidget(AParent);
    strip->setObjectName(AName);
    strip->setFixedHeight(AHeight);
    return strip;
}

QVBoxLayout *NewColumn(QWidget *AWidget)
{
    auto *column = new QVBoxLayout(AWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QHBoxLayout *NewRow(QWidget *AWidget)
{
    auto *row = new QHBoxLayout(AWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

bool ActivateMealPeriod(int APreferred)
{
    if (!Meals)
        return false;
    if (Meals->ValidIndex(APreferred)) {
        Meals->SetActiveIndex(APreferred);
        return true;
    }
    // The search starts before the first entry, so it reaches the first open period the list
    // reports.
    int index = -1;
    if (!Meals->NextOpenMealIndex(index))
        return false;
    Meals->SetActiveIndex(index);
    return true;
}

void SetMealButtonsText(QPushButton *APrev, QPushButton *ACurr, QPushButton *ANext,
                        TMealSteps ASteps)
{
    if (!Meals || Meals->Count() == 0) {
        APrev->setText(QString());
        ACurr->setText(QString());
        ANext->setText(QString());
    } else {
        const bool open = ASteps == TMealSteps::OpenPeriods;
        const int active = Meals->ActiveIndex();
        int prev = active;
        int next = active;
        // The range tests run first, so the step functions are asked only when a neighbour can
        // exist; prev and next start at the active index and are moved in place. Example: with
        // three periods and entry 0 active, the previous button gets no caption.
        const bool hasPrev =
            active > 0 && (open ? Meals->PrevOpenMealIndex(prev) : Meals->PrevMealIndex(prev));
        const bool hasNext = active < Meals->Count() - 1 &&
                             (open ? Meals->NextOpenMealIndex(next) : Meals->NextMealIndex(next));
        APrev->setText(hasPrev ? Meals->Items(prev)->DescriptionShort() : QString());
        ANext->setText(hasNext ? Meals->Items(next)->DescriptionShort() : QString());
        // The current caption is emptied only while no period is active; otherwise it keeps what
        // the caller set.
        if (active < 0)
            ACurr->setText(QString());
    }
    // Visibility follows the captions just set, so an end without a neighbour hides its button.
    SetMealButtonsVisible(APrev, ACurr, ANext);
}

void SetMealButtonsVisible(QPushButton *APrev, QPushButton *ACurr, QPushButton *ANext)
{
    for (QPushButton *button : {APrev, ACurr, ANext})
        button->setVisible(!button->text().isEmpty());
}

} // namespace ScreenParts
