#pragma once

#include "core/Types.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TFoodMenuItem;

// The terminal's home screen: the menu of one meal period of one canteen as a grid of dish
// tiles, one food category at a time, with the picking of dishes, their price and limit
// checks, the recapitulation and the confirmation of the order by card ("order.new").
// It works on the process-wide Customer, Canteens, Meals and FoodMenu and keeps no copy of
// the menu. The whole content lives in MainLayout(), which the main screen moves into its
// order tab; the session controller talks to the screen through the entry points and the
// callback fields below.
class TfrmOrder : public QWidget
{
    Q_OBJECT

public:
    // AMainWindow (may be null) decides FMaxRows by its height at creation.
    explicit TfrmOrder(QWidget *AMainWindow = nullptr);
    ~TfrmOrder() override;

    // The widget holding the whole screen; owned by this screen until re-parented.
    QWidget *MainLayout() const { return FMainLayout; }

    // Entry points of the session controller.
    void NewOrder(bool AClearCustomer);
    void CustomerAuthorised(const QString &ACustomerPid);
    void CardReadCancelled();
    void AutoCancelTimeout();
    // The order is complete and waits for the card, or a confirmation failed.
    bool OrderSaving() const { return FOrderSaving; }
    // The thank-you is on screen and the customer is about to be logged out.
    bool ThankYouShown() const { return FThankYouShown; }

    // An order whose fate the customer has not been told yet.
    struct TPendingOrder
    {
        QString Pid;
        QString Date; // as sent
        QString Canteen;
        QString Meal;
        QList<QPair<QChar, int>> Dishes; // category letter and dish number, in menu order
        bool Sent = false;               // "order.new" may have reached the server
        bool IsEmpty() const { return Pid.isEmpty(); }
    };
    // The connection to the server was lost: remembers an order that was being confirmed.
    void ConnectionLost();
    // Hands over, and forgets, the order that waits for an outcome.
    TPendingOrder TakePendingOrder();
    void RestorePendingOrder(const TPendingOrder &AOrder) { FPending = AOrder; }
    // Asks the server ("orders.actual") whether AOrder is stored: 1 stored, 0 not stored,
    // -1 unknown (the question failed).
    static int CheckOrderStored(const TPendingOrder &AOrder);

    // Loading and navigation.
    void LoadMeals(const QString &ACanteenCode, bool AResetActiveMealIndex);
    void RequestMenu(int AMealIndex);
    void LoadMenu(int AMealIndex);
    void LoadPrices(int AMealIndex);
    void NoFoodAvailable();
    void PrepareFoodItemsLayout(int AItemsCount);
    // True when the caller must not change meal period or canteen (the customer keeps
    // the order).
    bool InOrder();
    void ShowTotalPrice();
    void HideTotalPrice();
    void ShowLimitsInfo();
    void HideLimitsInfo();
    void ShowAllergensBtn();
    void HideAllergensBtn();
    void EnableMealButtons();
    void DisableMealButtons();
    void HideButtons();
    void SetMealButtonsText();
    void SetMealButtonsVisible();
    void SetCategoryButtonsText();
    void SetCategoryButtonsVisible();

    // Picking and confirmation.
    void FoodItemClick(const QString &AFoodCode, int AFoodIndex);
    void PrepareOrderRecapLayout();
    void SaveOrder();

    void AutoCancelStart();
    void AutoCancelStop();

    // Event handlers.
    void btnPrevMealClick();
    void btnCurrMealClick();
    void btnNextMealClick();
    void btnCanteenClick();
    void btnPrevCategoryClick();
    void btnNextCategoryClick();
    void btnAllergensClick();
    void RefreshImagesTimerTimer();

    int MaxRows() const { return FMaxRows; }
    QString CustomerPid() const { return FCustomerPid; }
    int ActiveMealIndex() const { return FActiveMealIndex; }
    // Columns and rows of the dish grid as last laid out.
    int GridColumnCount() const { return FGridColumns.size(); }
    int GridRowCount() const { return FGridRows.size(); }
    // The widgets placed in the dish grid, in cell order.
    QList<QWidget *> GridWidgets() const;

    // The blocking waits after a successful pick and after a confirmed order (200 and
    // 3000 ms); tests shorten them. Negative values restore the defaults.
    static void SetWaitTimes(int APickWaitMs, int AThankYouWaitMs);
    static int PickWaitMs();
    static int ThankYouWaitMs();

    // Callbacks installed by the session controller. FCustomerLoginProc is called without
    // testing it; every other one only when assigned.
    TBoolResultFunc FCustomerLoginProc;
    TEventProc FCustomerLogoutProc;
    TEventProc FRequestCustomerDataProc;
    TEventProc FShowOverlayProc;
    TEventProc FHideOverlayProc;
    TEventProc FAutoCancelStartProc;
    TEventProc FAutoCancelStopProc;
    TBoolResultFunc FAutoCancelQueryFunc;
    TEventProc FScreenSaverStartTimerProc;
    TEventProc FScreenSaverStopTimerProc;

    // Components (object names equal these names).
    QWidget *TopLayout = nullptr;
    QPushButton *btnCanteen = nullptr;
    QWidget *PriceLayout = nullptr;
    QLabel *lblLimitDay = nullptr;
    QLabel *lblLimitMonth = nullptr;
    QLabel *lblTransfer = nullptr;
    QLabel *lblPrice = nullptr;
    QLabel *lblLimitDayValue = nullptr;
    QLabel *lblLimitMonthValue = nullptr;
    QLabel *lblTransferValue = nullptr;
    QLabel *lblPriceValue = nullptr;
    QPushButton *btnPrevMeal = nullptr;
    QPushButton *btnCurrMeal = nullptr;
    QPushButton *btnNextMeal = nullptr;
    QLabel *lblInfo = nullptr;
    QScrollArea *VertScrollBox = nullptr;
    QWidget *ClientLayout = nullptr;
    QWidget *BottomLayout = nullptr;
    QPushButton *btnPrevCategory = nullptr;
    QLabel *imgInfo = nullptr;
    QLabel *lblCategoryName = nullptr;
    QPushButton *btnAllergens = nullptr;
    QPushButton *btnNextCategory = nullptr;
    QWidget *InfoPanel = nullptr;
    QLabel *InfoLabel = nullptr;
    QTimer *RefreshImagesTimer = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // One column or row of the dish grid: a percentage of the room left by the fixed ones,
    // or a fixed number of pixels.
    struct TGridBand
    {
        bool Absolute = false;
        double Size = 0;
    };

    void FormCreate();
    void BuildLayout();
    void ClearClientLayout();
    void ShowInfoText(const QString &AText);
    void UpdateInfoHeight();
    void UpdateGridGeometry();
    void LayoutGrid();
    void PlaceInfoPanel();
    // Lays out and fills the grid with the tiles of the active category.
    void ShowActiveCategoryTiles();
    void SetImageInfo(int AImageIndex);
    void ShowRetryButtons();
    // The order as it stands on screen.
    TPendingOrder CurrentOrder() const;
    // Sends "order.new" once; true when the server stored the order.
    bool SendOrder(const TPendingOrder &AOrder);
    void OrderFailed();
    void OrderThankYou();
    bool CheckOrderLimits(TFoodMenuItem *AItem);
    bool RefuseOverLimit(TFoodMenuItem *AItem, Currency ALimit, const QString &AInfo);
    void AdvanceAfterPick();
    void StartScreenSaverTimer();
    // Moves to the next (AForward) or previous open meal period and shows its menu.
    void StepMeal(bool AForward);
    void SetMealButtonsEnabled(bool AEnabled);
    bool CustomerLoggedIn() const;
    // Processes pending events once, then blocks without processing any.
    static void BlockingWait(int AMilliseconds);

    int FMaxRows = 4;
    QString FCustomerPid;
    int FActiveMealIndex = -1;
    bool FOrderSaving = false;
    TPendingOrder FPending;
    bool FThankYouShown = false;

    QWidget *FMainLayout = nullptr;
    QVector<TGridBand> FGridColumns;
    QVector<TGridBand> FGridRows;
    // The grid is taller than the scroll box and scrolls.
    bool FGridScrolls = false;
    bool FLayoutPending = false;
};
