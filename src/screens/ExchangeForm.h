#pragma once

#include "core/Types.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class TKioskGrid;
class TOrderDetail;
class TOrderItem;

// The meal exchange: the orders offered for one meal period of one canteen, of which the
// customer takes one ("order.exchange"), or takes an own offer back ("order.exchange.off").
// It works on the process-wide Canteens, Meals and Orders, replacing what the other screens
// loaded into them (a canteen chosen here is the order screen's active canteen too). The
// whole content lives in MainLayout(), which the main screen moves into its tab.
class TfrmExchange : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmExchange(QWidget *AMainWindow = nullptr);

    // The widget holding the whole screen; owned by this screen until re-parented.
    QWidget *MainLayout() const { return FMainLayout; }

    // Loads the meal periods of the active canteen and the offers of the first; always true.
    bool LoadData();
    // Empties Orders, the grid, the notice and the detail strip (the main dish tile too).
    void ClearData();
    void AutoCancelTimeout();

    // Reloads Meals ("meals.exchange") and makes a period active: FActiveMealIndex when it is
    // valid, else the first (also after AResetActiveMealIndex).
    void LoadMeals(const QString &ACanteenCode, bool AResetActiveMealIndex);
    // Loads the offers of the meal period AMealIndex; nothing is requested for an index
    // outside Meals.
    void LoadExchange(int AMealIndex);
    void NoFoodAvailable();
    void SetMealButtonsText();
    void SetMealButtonsVisible();
    void UpdateButtons();
    void ShowOrderDetail();

    void AutoCancelStart();
    void AutoCancelStop();

    // Event handlers.
    void btnPrevMealClick();
    void btnCurrMealClick();
    void btnNextMealClick();
    void btnCanteenClick();
    void btnOrderClick();
    void GridSelChanged();
    void GridTap();

    int ActiveMealIndex() const { return FActiveMealIndex; }

    // Callbacks installed by the session controller, each called only when assigned.
    TEventProc FAutoCancelCallbackProc;
    TEventProc FAutoCancelStartProc;
    TEventProc FAutoCancelStopProc;
    TEventProc FShowOverlayProc;
    TEventProc FHideOverlayProc;

    // Components (object names equal these names).
    QWidget *TopLayout = nullptr;
    QPushButton *btnCanteen = nullptr;
    QLabel *lblCaption = nullptr;
    QPushButton *btnPrevMeal = nullptr;
    QPushButton *btnCurrMeal = nullptr;
    QPushButton *btnNextMeal = nullptr;
    QPushButton *btnOrder = nullptr;
    TKioskGrid *Grid = nullptr;
    QLabel *lblInfo = nullptr;
    TOrderDetail *Detail = nullptr;

private:
    enum TColumn { colMainDish, colOtherDishes, colCustomer, colPriceOrig, colPriceNew };

    void BuildLayout();
    void FormCreate();
    QString CellValue(int ACol, int ARow) const;
    // The offer of the selected row, null without a valid one.
    TOrderItem *SelectedOrder() const;
    // Moves to the previous or next meal period and loads its offers.
    void StepMeal(bool AForward);
    bool CustomerLoggedIn() const;

    QWidget *FMainLayout = nullptr;
    // -1: start at the first meal period.
    int FActiveMealIndex = -1;
    // ClearData is running: the grid's selection change is no customer's doing.
    bool FClearing = false;
};
