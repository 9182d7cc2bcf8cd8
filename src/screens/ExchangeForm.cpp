/*
 * Shows the offers put on the exchange for one canteen and meal period, and lets the logged-in
 * customer take one or withdraw an own offer. A strip holds the canteen button, the caption, the
 * meal buttons and the order button. Below it a TKioskGrid reads each cell from the process-wide
 * Orders through CellValue, with a notice label laid over it, and a detail strip shows the
 * selected offer. LoadData empties the screen, fetches the canteen's periods with
 * "meals.exchange", keeps the active one in FActiveMealIndex and fetches its offers with
 * "orders.exchange". Canteen and meal navigation load again through LoadMeals and LoadExchange,
 * and FClearing keeps GridSelChanged quiet while ClearData empties the grid.
 */
#include "screens/ExchangeForm.h"

#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "screens/SelectDialogs.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/KioskGrid.h"
#include "ui/MsgDlgForm.h"
#include "ui/OrderDetail.h"
#include "ui/ScreenParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace ScreenParts;

namespace {

// Height of the top strip.
constexpr int StripHeight = 70;
// Width shared by the three meal buttons and the order button.
constexpr int MealButtonWidth = 135;

// The name of the offer's first dish of category ACategory, empty when it has none.
QString DishName(const TOrderItem *AOrder, QChar ACategory)
{
    // RowIndexByCategory picks the dish row; the null check leaves the name empty when Items
    // returns no row for that index.
    const TOrderRowsItem *dish = AOrder->Rows()->Items(AOrder->RowIndexByCategory(ACategory));
    return dish ? dish->FoodName() : QString();
}

} // namespace

TfrmExchange::TfrmExchange(QWidget *AMainWindow)
    : QWidget(AMainWindow)
{
    setObjectName(QStringLiteral("frmExchange"));
    BuildLayout();
    FormCreate();
}

void TfrmExchange::BuildLayout()
{
    FMainLayout = NewMainLayout(this);
    auto *main = NewColumn(FMainLayout);

    TopLayout = NewStrip(FMainLayout, QStringLiteral("TopLayout"), StripHeight);
    auto *top = NewRow(TopLayout);
    btnCanteen =
        NewStripButton(TopLayout, QStringLiteral("btnCanteen"), 200, TData::imgMenuJedalne);
    lblCaption = NewLabel(TopLayout, QStringLiteral("lblCaption"), 20, Qt::AlignCenter);
    lblCaption->setText(Texts::ExchangeCaption);
    btnPrevMeal = NewStripButton(TopLayout, QStringLiteral("btnPrevMeal"), MealButtonWidth,
                                 TData::imgArrowLeft);
    btnCurrMeal = NewStripButton(TopLayout, QStringLiteral("btnCurrMeal"), MealButtonWidth,
                                 TData::imgCalendar);
    btnCurrMeal->setFont(PixelFont(16));
    btnNextMeal = NewStripButton(TopLayout, QStringLiteral("btnNextMeal"), MealButtonWidth,
                                 TData::imgArrorRight);
    // Right-to-left puts the arrow on the outer side of the next button, the side it points to.
    btnNextMeal->setLayoutDirection(Qt::RightToLeft);
    btnOrder =
        NewStripButton(TopLayout, QStringLiteral("btnOrder"), MealButtonWidth, TData::imgOrder);
    btnOrder->setText(Texts::ExchangeBtnOrder);
    top->addWidget(btnCanteen);
    top->addWidget(lblCaption, 1);
    top->addWidget(btnPrevMeal);
    top->addWidget(btnCurrMeal);
    top->addWidget(btnNextMeal);
    top->addSpacing(5);
    top->addWidget(btnOrder);
    main->addWidget(TopLayout);

    // The notice lies over the grid and lets touches through to it.
    auto *gridLayout = new QWidget(FMainLayout);
    gridLayout->setObjectName(QStringLiteral("GridLayout"));
    auto *cell = new QGridLayout(gridLayout);
    cell->setContentsMargins(0, 0, 0, 0);
    auto *gridBox = new QWidget(gridLayout);
    auto *gridBoxLayout = new QVBoxLayout(gridBox);
    gridBoxLayout->setContentsMargins(5, 5, 5, 5);
    Grid = new TKioskGrid(gridBox);
    Grid->setObjectName(QStringLiteral("Grid"));
    // colPriceOrig is the only column given false; CellValue gives both price columns the same
    // value.
    Grid->SetColumns({
        {QStringLiteral("colMainDish"), Texts::ExchangeColMainDish, 290, true},
        {QStringLiteral("colOtherDishes"), Texts::ExchangeColOtherDishes, 340, true},
        {QStringLiteral("colCustomer"), Texts::ExchangeColCustomer, 200, true},
        {QStringLiteral("colPriceOrig"), Texts::ExchangeColPriceOrig, 80, false},
        {QStringLiteral("colPriceNew"), Texts::ExchangeColPriceNew, 80, true},
    });
    Grid->FGetValue = [this](int ACol, int ARow) {
        return CellValue(ACol, ARow);
    };
    gridBoxLayout->addWidget(Grid);
    lblInfo = NewLabel(gridLayout, QStringLiteral("lblInfo"), 20, Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    lblInfo->setContentsMargins(50, 40, 50, 40);
    lblInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The grid box and the notice share cell (0,0), and raise keeps the notice above the grid box,
    // so the no-offers text shows over an empty grid.
    cell->addWidget(gridBox, 0, 0);
    cell->addWidget(lblInfo, 0, 0);
    lblInfo->raise();
    main->addWidget(gridLayout, 1);

    Detail = new TOrderDetail(FMainLayout);
    Detail->setObjectName(QStringLiteral("Detail"));
    main->addWidget(Detail);

    connect(btnCanteen, &QPushButton::clicked, this, [this] { btnCanteenClick(); });
    connect(btnPrevMeal, &QPushButton::clicked, this, [this] { btnPrevMealClick(); });
    connect(btnCurrMeal, &QPushButton::clicked, this, [this] { btnCurrMealClick(); });
    connect(btnNextMeal, &QPushButton::clicked, this, [this] { btnNextMealClick(); });
    connect(btnOrder, &QPushButton::clicked, this, [this] { btnOrderClick(); });
    connect(Grid, &TKioskGrid::SelChanged, this, [this] { GridSelChanged(); });
    connect(Grid, &TKioskGrid::Tapped, this, [this] { GridTap(); });
}

void TfrmExchange::FormCreate()
{
    // -1 means no meal period has been chosen yet; LoadData picks one.
    FActiveMealIndex = -1;
    UpdateButtons();
    SetMealButtonsText();
}

void TfrmExchange::AutoCancelStart()
{
    if (FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmExchange::AutoCancelStop()
{
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
}

void TfrmExchange::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmExchange.AutoCancelTimeout"));
    if (FAutoCancelCallbackProc)
        FAutoCancelCallbackProc();
}

bool TfrmExchange::CustomerLoggedIn() const
{
    // A Customer object with an empty pid counts as no customer logged in.
    return Customer && !Customer->Pid().isEmpty();
}

QString TfrmExchange::CellValue(int ACol, int ARow) const
{
    const TOrderItem *order = Orders ? Orders->Items(ARow) : nullptr;
    if (!order)
        return {};
    switch (ACol) {
    case colMainDish:
        // Category 'A' fills the main dish column; categories B to F go to the other dishes
        // column.
        return DishName(order, QLatin1Char('A'));
    case colOtherDishes: {
        QString text;
        // Categories B to F are taken in this order, each name joined on with ", " through
        // JoinNonEmpty.
        for (const QChar category : QStringLiteral("BCDEF"))
            text = JoinNonEmpty(text, QStringLiteral(", "), DishName(order, category));
        return text;
    }
    case colCustomer:
        // The customer column shows the pid of the customer who made the offer.
        return order->CustomerPid();
    case colPriceOrig:
    case colPriceNew:
        // Both price columns show the offer's price.
        return FormatPrice(order->Price());
    default:
        return {};
    }
}

TOrderItem *TfrmExchange::SelectedOrder() const
{
    const int row = Grid->Selected();
    // The row is checked against the grid's row count; no selection (-1) gives null.
    if (!Orders || row < 0 || row >= Grid->RowCount())
        return nullptr;
    return Orders->Items(row);
}

// ---------------------------------------------------------------------------------------------
// Loading

bool TfrmExchange::LoadData()
{
    LogDebug(QStringLiteral("frmExchange.LoadData"));
    // The canteen button names the active canteen, and is empty without a Canteens object.
    btnCanteen->setText(Canteens ? Canteens->ActiveName() : QString());
    ClearData();
    AutoCancelStop();
    UpdateButtons();
    lblInfo->clear();
    // The emptied screen is drawn at once, before the meal and offer requests run.
    FMainLayout->repaint();
    // true drops the kept meal index before the periods are activated.
    LoadMeals(Canteens ? Canteens->ActiveCode() : QString(), true);
    // The period to show is read back from Meals after LoadMeals.
    FActiveMealIndex = Meals ? Meals->ActiveIndex() : -1;
    LoadExchange(FActiveMealIndex);
    return true;
}

void TfrmExchange::ClearData()
{
    LogDebug(QStringLiteral("frmExchange.ClearData"));
    const QScopedValueRollback<bool> clearing(FClearing, true);
    if (Orders)
        Orders->Init();
    Grid->SetRowCount(0);
    Grid->SetSelected(-1);
    lblInfo->clear();
    Detail->Clear();
    UpdateButtons();
}

void TfrmExchange::LoadMeals(const QString &ACanteenCode, bool AResetActiveMealIndex)
{
    LogDebug(QStringLiteral("frmExchange.LoadMeals (CanteenCode=") + ACanteenCode +
             QStringLiteral(")"));
    // Without Meals nothing is loaded and the meal buttons keep their text.
    if (!Meals)
        return;
    Meals->Init();
    // false keeps FActiveMealIndex, which ActivateMealPeriod then receives; btnCurrMealClick loads
    // this way.
    if (AResetActiveMealIndex)
        FActiveMealIndex = -1;
    if (RESTSynchro) {
        TRESTParams params;
        params.Add(QStringLiteral("canteen"), ACanteenCode);
        RESTSynchro->Request(QStringLiteral("meals.exchange"), params, true);
    } else {
        LogDebug(QStringLiteral("!!frmExchange.LoadMeals: no data module"));
    }
    // When ActivateMealPeriod fails, loading ends here and only the button texts are refreshed
    // through NoFoodAvailable.
    if (!ActivateMealPeriod(FActiveMealIndex)) {
        NoFoodAvailable();
        return;
    }
    SetMealButtonsText();
}

void TfrmExchange::LoadExchange(int AMealIndex)
{
    LogDebug(QStringLiteral("frmExchange.LoadExchange (MealIndex=%1)").arg(AMealIndex));
    // ClearData also empties the notice, so an old no-offers text never stays over new rows.
    ClearData();
    // An index left over from an earlier list must not be read out of this one.
    const TMealItem *meal = Meals ? Meals->Items(AMealIndex) : nullptr;
    if (meal) {
        btnCurrMeal->setText(meal->DescriptionShort());
        SetMealButtonsVisible();
        // Without the synchro module, a customer or the canteens, no offers are fetched, and the
        // grid is sized from Orders as ClearData left it.
        if (RESTSynchro && Customer && Canteens) {
            TRESTParams params;
            params.Add(QStringLiteral("pid"), Customer->Pid());
            params.Add(QStringLiteral("date"), meal->DateAsRequest());
            params.Add(QStringLiteral("canteen"), Canteens->ActiveCode());
            params.Add(QStringLiteral("meal"), meal->Code());
            RESTSynchro->Request(QStringLiteral("orders.exchange"), params, true);
        }
    }
    Grid->SetRowCount(Orders ? Orders->Count() : 0);
    // With offers the first one is selected; an empty list has no row to select, so it shows the
    // no-offers notice and starts the countdown.
    if (Grid->RowCount() > 0) {
        Grid->SetSelected(0);
    } else {
        lblInfo->setText(Texts::ExchangeNoOffers);
        AutoCancelStart();
    }
}

void TfrmExchange::NoFoodAvailable()
{
    LogDebug(QStringLiteral("frmExchange.NoFoodAvailable"));
    SetMealButtonsText();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void TfrmExchange::SetMealButtonsText()
{
    // The exchange steps through every period it lists.
    ScreenParts::SetMealButtonsText(btnPrevMeal, btnCurrMeal, btnNextMeal, TMealSteps::AllPeriods);
}

void TfrmExchange::SetMealButtonsVisible()
{
    ScreenParts::SetMealButtonsVisible(btnPrevMeal, btnCurrMeal, btnNextMeal);
}

void TfrmExchange::UpdateButtons()
{
    // Any row enables ordering; a missing selection is caught in btnOrderClick.
    btnOrder->setEnabled(Grid->RowCount() > 0);
}

void TfrmExchange::ShowOrderDetail()
{
    Detail->ShowOrder(SelectedOrder());
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TfrmExchange::btnPrevMealClick()
{
    LogDebug(QStringLiteral("frmExchange.btnPrevMealClick (") + btnPrevMeal->text() +
             QStringLiteral(")"));
    StepMeal(false);
}

void TfrmExchange::btnNextMealClick()
{
    LogDebug(QStringLiteral("frmExchange.btnNextMealClick (") + btnNextMeal->text() +
             QStringLiteral(")"));
    StepMeal(true);
}

void TfrmExchange::StepMeal(bool AForward)
{
    if (!Meals)
        return;
    // When NextMeal or PrevMeal returns false, nothing is loaded and the countdown is not touched;
    // the button texts are refreshed either way.
    if (AForward ? Meals->NextMeal() : Meals->PrevMeal()) {
        AutoCancelStop();
        FActiveMealIndex = Meals->ActiveIndex();
        LoadExchange(FActiveMealIndex);
        AutoCancelStart();
    }
    SetMealButtonsText();
}

void TfrmExchange::btnCurrMealClick()
{
    LogDebug(QStringLiteral("frmExchange.btnCurrMealClick (") + btnCurrMeal->text() +
             QStringLiteral(")"));
    // Both Meals and Canteens are needed; without one the handler returns before stopping the
    // countdown.
    if (!Meals || !Canteens)
        return;
    AutoCancelStop();
    // The periods are fetched again with FActiveMealIndex kept, so the dialog offers the current
    // list.
    LoadMeals(Canteens->ActiveCode(), false);
    int mealIndex = Meals->ActiveIndex();
    // On Cancel the active period stays and only the countdown restarts.
    if (SelectDialogs::AskMealPeriod(this, mealIndex)) {
        Meals->SetActiveIndex(mealIndex);
        FActiveMealIndex = mealIndex;
        LoadExchange(mealIndex);
        SetMealButtonsText();
    }
    AutoCancelStart();
}

void TfrmExchange::btnCanteenClick()
{
    LogDebug(QStringLiteral("frmExchange.btnCanteenClick (") + btnCanteen->text() +
             QStringLiteral(")"));
    // With no canteen to choose, the handler returns without touching the countdown.
    if (!Canteens || Canteens->Count() == 0)
        return;
    int canteenIndex = Canteens->ActiveIndex();
    // LoadData runs when another canteen was chosen, or the same one while FoodMenu is missing or
    // empty; picking the current canteen with a filled menu changes nothing.
    if (SelectDialogs::AskCanteen(this, canteenIndex) &&
        (canteenIndex != Canteens->ActiveIndex() || !FoodMenu || FoodMenu->Count() == 0)) {
        Canteens->SetActiveIndex(canteenIndex);
        LogDebug(QStringLiteral("Set active canteen (frmExchange.btnCanteenClick): ") +
                 Canteens->ActiveCode());
        LoadData();
    }
    // The countdown restarts only while a customer with a pid is logged in.
    if (CustomerLoggedIn())
        AutoCancelStart();
}

// ---------------------------------------------------------------------------------------------
// Grid and taking an offer

void TfrmExchange::GridSelChanged()
{
    // Selection changes caused by ClearData are ignored.
    if (FClearing)
        return;
    LogDebug(QStringLiteral("frmExchange.GridSelChanged (row=%1)").arg(Grid->Selected()));
    // Stopping and starting again restarts the countdown once the button and the detail follow the
    // new row.
    AutoCancelStop();
    UpdateButtons();
    ShowOrderDetail();
    AutoCancelStart();
}

void TfrmExchange::GridTap()
{
    LogDebug(QStringLiteral("frmExchange.GridTap"));
    AutoCancelStart();
}

void TfrmExchange::btnOrderClick()
{
    LogDebug(QStringLiteral("frmExchange.btnOrderClick (") + btnOrder->text() +
             QStringLiteral(")"));
    AutoCancelStop();
    const TOrderItem *offer = SelectedOrder();
    // With nothing to take, or no module or customer, nothing is sent and the countdown restarts.
    if (!offer || !RESTSynchro || !Customer) {
        AutoCancelStart();
        return;
    }
    // What the customer confirms is the offer shown now, whatever a reload does meanwhile.
    const QString id = offer->Id();
    const QString offeredBy = offer->CustomerPid();
    const Currency price = offer->Price();
    if (ShowMsgDlg(Texts::ExchangeOrderQuestion, mdkQuestion, {mbYes, mbNo}, mbNo) != mrYes) {
        AutoCancelStart();
        return;
    }
    TRESTParams params;
    params.Add(QStringLiteral("id"), id);
    QString request;
    // An offer made by this same customer is withdrawn with "order.exchange.off" and the id alone.
    // Anyone else's offer is bought with "order.exchange", which adds the buyer's pid, card and
    // the confirmed price.
    if (offeredBy == Customer->Pid()) {
        request = QStringLiteral("order.exchange.off");
    } else {
        request = QStringLiteral("order.exchange");
        params.Add(QStringLiteral("pid"), Customer->Pid());
        params.Add(QStringLiteral("card"), Customer->Card());
        params.Add(QStringLiteral("price"), FormatPriceREST(price));
    }
    // Any status other than 200 shows no message and leaves the grid as it is; only the countdown
    // restarts.
    if (RESTSynchro->Request(request, params, true) != 200) {
        AutoCancelStart();
        return;
    }
    ShowMsgDlgIcon(Texts::ExchangeThankYou, TData::imgFinishOrder, {mbOK}, mbNoDefault);
    ClearData();
    // The same period's offers are fetched again; LoadExchange starts the countdown itself when
    // none remain.
    LoadExchange(FActiveMealIndex);
}
