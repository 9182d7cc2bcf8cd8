#pragma once

#include "ui/KioskDialog.h"

#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

// Modal dialog listing every meal period of Meals as a button, grouped by date, over the
// whole main window. Created by its caller for one use: SelectMeal frees it afterwards.
// While it exists it is the current instance in frmMealSelect.
class TfrmMealSelect : public TKioskDialog
{
    Q_OBJECT

public:
    // AMainWindow (may be null: the window named frmMain, else the primary screen) gives
    // the dialog's geometry.
    explicit TfrmMealSelect(QWidget *AMainWindow = nullptr);

    // Shows the dialog modally starting at AMealIndex. True when it closed with OK (a meal
    // button, the close button or the inactivity timeout), AMealIndex then holding the
    // chosen index (unchanged unless a meal button was touched). Frees the dialog.
    bool SelectMeal(int &AMealIndex);
    // The inactivity timeout: closes with OK, keeping the index.
    void AutoCancelTimeout() override;

    int MealIndex() const { return FMealIndex; }
    // The meal buttons in the order of Meals.
    QList<QPushButton *> MealButtons() const { return FMealButtons; }
    // The date blocks, top to bottom.
    QList<QWidget *> DateBlocks() const { return FDateBlocks; }
    // The caption of a meal button (its word-wrapped label).
    static QString MealButtonText(const QPushButton *AButton);

    // Components.
    QWidget *TopLayout = nullptr;
    QLabel *lblCaption = nullptr;
    QLabel *lblCanteen = nullptr;
    QPushButton *btnClose = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QWidget *ScrollContent = nullptr;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildLayout();
    void CreateButtons();
    void MealButtonClick(QPushButton *AButton);
    void btnCloseClick();
    void LayoutBlocks();

    struct TDateBlock
    {
        QWidget *Block = nullptr;
        QLabel *DateLabel = nullptr;
        QList<QPushButton *> Buttons;
    };

    int FMealIndex = -1;
    QList<TDateBlock> FBlocks;
    QList<QWidget *> FDateBlocks;
    QList<QPushButton *> FMealButtons;
};

// The open meal selection dialog, null while none exists.
extern QPointer<TfrmMealSelect> frmMealSelect;
