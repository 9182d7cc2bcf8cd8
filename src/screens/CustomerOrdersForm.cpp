/*
 * Shows the logged-in customer's current orders and lets one be cancelled, or put on and taken off
 * the exchange. BuildLayout makes a strip with the caption and two buttons, a TKioskGrid that
 * pulls every cell from the process-wide Orders through CellValue, and a TOrderDetail strip for
 * the selected order. LoadData empties everything, asks the server for "orders.actual" with the
 * customer's pid, and sizes the grid from Orders. It then selects the first row, or starts the
 * countdown when there is none. Both buttons stop the countdown, ask a question, send a request
 * carrying only the order id, and mark the order locally after status 200.
 */
#include "screens/CustomerOrdersForm.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/KioskGrid.h"
#include "ui/MsgDlgForm.h"
#include "ui/OrderDetail.h"
#include "ui/ScreenParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace ScreenParts;

namespace {

// Height of the top strip holding the caption and both action buttons.
constexpr int StripHeight = 70;

// Flag columns show the yes text only for a set flag, so an unset flag leaves the cell blank
// rather than showing a no.
QString FlagText(bool AValue)
{
    return AValue ? Texts::CustOrdersYes : QString();
}

// With no Config object the exchange counts as disabled, which hides its button and its column.
bool ExchangeEnabled()
{
    return Config && Config->ExchangeEnabled();
}

} // namespace

TfrmCustomerOrders::TfrmCustomerOrders(QWidget *AMainWindow)
    : QWidget(AMainWindow)
{
    setObjectName(QStringLiteral("frmCustomerOrders"));
    BuildLayout();
    FormCreate();
}

void TfrmCustomerOrders::BuildLayout()
{
    FMainLayout = NewMainLayout(this);
    auto *main = NewColumn(FMainLayout);

    TopLayout = NewStrip(FMainLayout, QStringLiteral("TopLayout"), StripHeight);
    auto *top = NewRow(TopLayout);
    top->setContentsMargins(10, 0, 5, 0);
    top->setSpacing(5);
    lblCaption =
        NewLabel(TopLayout, QStringLiteral("lblCaption"), 20, Qt::AlignLeft | Qt::AlignVCenter);
    lblCaption->setText(Texts::CustOrdersCaption);
    btnStorno = NewActionButton(TopLayout, QStringLiteral("btnStorno"), Texts::CustOrdersBtnStorno,
                                TData::imgCancelOrder);
    btnExchange = NewActionButton(TopLayout, QStringLiteral("btnExchange"),
                                  Texts::CustOrdersBtnExchangeOn, TData::imgInsertBurza);
    // Stretch factor 1 gives the caption all the spare width, which pushes both buttons to the
    // right edge.
    top->addWidget(lblCaption, 1);
    top->addWidget(btnStorno);
    top->addWidget(btnExchange);
    main->addWidget(TopLayout);

    auto *gridLayout = new QWidget(FMainLayout);
    gridLayout->setObjectName(QStringLiteral("GridLayout"));
    auto *gridBox = new QVBoxLayout(gridLayout);
    gridBox->setContentsMargins(5, 5, 5, 5);
    Grid = new TKioskGrid(gridLayout);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The entries follow the order of the TColumn values that CellValue switches on, so a column
    // added or moved here must be moved there too.
    Grid->SetColumns({
        {QStringLiteral("colDate"), Texts::CustOrdersColDate, 90, true},
        {QStringLiteral("colDay"), Texts::CustOrdersColDay, 50, true},
        {QStringLiteral("colCanteen"), Texts::CustOrdersColCanteen, 250, true},
        {QStringLiteral("colMeal"), Texts::CustOrdersColMeal, 200, true},
        {QStringLiteral("colDelivered"), Texts::CustOrdersColDelivered, -1, true},
        {QStringLiteral("colStorno"), Texts::CustOrdersColStorno, -1, true},
        {QStringLiteral("colExchange"), Texts::CustOrdersColExchange, -1, true},
        {QStringLiteral("colPrice"), Texts::CustOrdersColPrice, 80, true},
    });
    // The grid keeps no data of its own: every cell text comes from CellValue through this
    // callback, which reads Orders as it stands at that moment.
    Grid->FGetValue = [this](int ACol, int ARow) {
        return CellValue(ACol, ARow);
    };
    gridBox->addWidget(Grid);
    main->addWidget(gridLayout, 1);

    Detail = new TOrderDetail(FMainLayout);
    Detail->setObjectName(QStringLiteral("Detail"));
    main->addWidget(Detail);

    connect(Grid, &TKioskGrid::SelChanged, this, [this] { GridSelChanged(); });
    connect(Grid, &TKioskGrid::Tapped, this, [this] { GridTap(); });
    connect(btnStorno, &QPushButton::clicked, this, [this] { btnStornoClick(); });
    connect(btnExchange, &QPushButton::clicked, this, [this] { btnExchangeClick(); });
}

void TfrmCustomerOrders::FormCreate()
{
    // Nothing is selected yet, so UpdateButtons disables both buttons; the visibility of the
    // exchange parts comes from Config.
    UpdateButtons();
    ShowExchangeEnabled();
}

void TfrmCustomerOrders::ShowExchangeEnabled()
{
    // The button and the column are shown or hidden together; LoadData calls this again, so a
    // changed setting takes effect on each load.
    const bool enabled = ExchangeEnabled();
    btnExchange->setVisible(enabled);
    Grid->SetColumnVisible(QStringLiteral("colExchange"), enabled);
}

void TfrmCustomerOrders::AutoCancelStart()
{
    if (FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmCustomerOrders::AutoCancelStop()
{
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
}

void TfrmCustomerOrders::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmCustomerOrders.AutoCancelTimeout"));
    if (FAutoCancelCallbackProc)
        FAutoCancelCallbackProc();
}

QString TfrmCustomerOrders::CellValue(int ACol, int ARow) const
{
    // A missing Orders, or a row for which Items returns nothing, leaves the cell empty.
    const TOrderItem *order = Orders ? Orders->Items(ARow) : nullptr;
    if (!order)
        return {};
    switch (ACol) {
    case colDate:
        return FormatDisplayDate(false, order->Date());
    case colDay:
        return DayNameShort(order->Date());
    case colCanteen:
        // The canteen cell joins code and name with " - ", code first.
        return order->CanteenCode() + QStringLiteral(" - ") + order->CanteenName();
    case colMeal:
        return order->MealName();
    case colDelivered:
        return FlagText(order->Delivered());
    case colStorno:
        return FlagText(order->Storno());
    case colExchange:
        return FlagText(order->Exchange());
    case colPrice:
        return FormatPrice(order->Price());
    default:
        return {};
    }
}

TOrderItem *TfrmCustomerOrders::SelectedOrder() const
{
    const int row = Grid->Selected();
    // The row is checked against the grid's row count, which LoadData set from Orders; the -1 of
    // an empty selection gives null.
    if (!Orders || row < 0 || row >= Grid->RowCount())
        return nullptr;
    return Orders->Items(row);
}

bool TfrmCustomerOrders::LoadData()
{
    LogDebug(QStringLiteral("frmCustomerOrders.LoadData"));
    // ClearData runs with FClearing set, so emptying the grid restarts no countdown; the countdown
    // is then stopped for the length of the request.
    ClearData();
    AutoCancelStop();
    ShowExchangeEnabled();
    UpdateButtons();
    // The detail stays empty until a row is selected.
    Detail->ShowOrder(nullptr);
    // Without the synchro module or a customer no request is made; the grid is then sized from
    // Orders as ClearData left it.
    if (RESTSynchro && Customer) {
        TRESTParams params;
        params.Add(QStringLiteral("pid"), Customer->Pid());
        RESTSynchro->Request(QStringLiteral("orders.actual"), params, true);
    } else {
        LogDebug(QStringLiteral("!!frmCustomerOrders.LoadData: no data module"));
    }
    Grid->SetRowCount(Orders ? Orders->Count() : 0);
    // An empty list has no row to select, so the countdown is started here; with rows, only row 0
    // is selected.
    if (Grid->RowCount() == 0)
        AutoCancelStart();
    else
        Grid->SetSelected(0);
    return true;
}

void TfrmCustomerOrders::ClearData()
{
    LogDebug(QStringLiteral("frmCustomerOrders.ClearData"));
    // QScopedValueRollback sets FClearing for this scope and restores the previous value on every
    // exit, exceptions included.
    const QScopedValueRollback<bool> clearing(FClearing, true);
    if (Orders)
        Orders->Init();
    Grid->SetRowCount(0);
    Grid->SetSelected(-1);
    Detail->Clear();
    // With no rows left, UpdateButtons disables both buttons.
    UpdateButtons();
}

void TfrmCustomerOrders::UpdateButtons()
{
    const TOrderItem *order = SelectedOrder();
    // The exchange button reads as the action it would take: the off text for an order already on
    // the exchange. Without a selection, the last text stays.
    if (order)
        btnExchange->setText(order->Exchange() ? Texts::CustOrdersBtnExchangeOff
                                               : Texts::CustOrdersBtnExchangeOn);
    const bool rows = Grid->RowCount() > 0;
    const bool storno = order && order->Storno();
    const bool delivered = order && order->Delivered();
    const bool exchange = order && order->Exchange();
    const bool ordering = order && order->Ordering();
    // The two rules need opposite Ordering() values, so the buttons are never enabled together. An
    // order with Ordering() true and no flag set can only be cancelled; one with Ordering() false
    // that is neither cancelled nor delivered can only go on or off the exchange.
    btnStorno->setEnabled(rows && !storno && !delivered && !exchange && ordering);
    btnExchange->setEnabled(rows && !storno && !delivered && !ordering);
}

void TfrmCustomerOrders::ShowOrderDetail()
{
    Detail->ShowOrder(SelectedOrder());
}

void TfrmCustomerOrders::GridSelChanged()
{
    // Selection changes caused by ClearData are ignored.
    if (FClearing)
        return;
    LogDebug(QStringLiteral("frmCustomerOrders.GridSelChanged (row=%1)").arg(Grid->Selected()));
    // Stopping and starting again restarts the countdown after the buttons and detail follow the
    // new row.
    AutoCancelStop();
    UpdateButtons();
    ShowOrderDetail();
    AutoCancelStart();
}

void TfrmCustomerOrders::GridTap()
{
    LogDebug(QStringLiteral("frmCustomerOrders.GridTap"));
    // A tap restarts the countdown without refreshing the buttons or the detail.
    AutoCancelStart();
}

bool TfrmCustomerOrders::SendOrderRequest(const QString &ARequest, const QString &AId)
{
    // A missing synchro module counts as a failed request.
    if (!RESTSynchro)
        return false;
    TRESTParams params;
    params.Add(QStringLiteral("id"), AId);
    // Any status other than 200 counts as failure, so the caller leaves the order unmarked.
    return RESTSynchro->Request(ARequest, params, true) == 200;
}

void TfrmCustomerOrders::btnStornoClick()
{
    LogDebug(QStringLiteral("frmCustomerOrders.btnStornoClick (") + btnStorno->text() +
             QStringLiteral(")"));
    AutoCancelStop();
    // Both buttons stay disabled while the question is open, so a second touch cannot send another
    // request.
    btnStorno->setEnabled(false);
    btnExchange->setEnabled(false);
    const TOrderItem *selected = SelectedOrder();
    // Timers and cards run during the question and may reload Orders: only the id is kept.
    const QString id = selected ? selected->Id() : QString();
    // The chain stops at the first failure: an empty id asks nothing, a No sends nothing. Every
    // failure restarts the countdown and sets the buttons again from the current selection.
    if (id.isEmpty() ||
        ShowMsgDlg(Texts::CustOrdersStornoQuestion, mdkQuestion, {mbYes, mbNo}, mbNo) != mrYes ||
        !SendOrderRequest(QStringLiteral("order.storno"), id)) {
        AutoCancelStart();
        UpdateButtons();
        return;
    }
    // The order is found again by id in the possibly reloaded Orders; if it is no longer there,
    // only the local mark is skipped.
    if (TOrderItem *order = Orders ? Orders->Items(Orders->FindItem(id)) : nullptr)
        order->SetStorno(true);
    // Redraw makes the Storno column show the new flag.
    Grid->Redraw();
    ShowMsgDlgTimed(Texts::CustOrdersStornoDone, mdkInformation, 2);
    // A successful cancellation ends the session through the logout callback when one is set;
    // otherwise the countdown restarts.
    if (FCustomerLogoutProc)
        FCustomerLogoutProc();
    else
        AutoCancelStart();
    // With the order marked cancelled, UpdateButtons keeps the cancel button disabled for it.
    UpdateButtons();
}

void TfrmCustomerOrders::btnExchangeClick()
{
    LogDebug(QStringLiteral("frmCustomerOrders.btnExchangeClick (") + btnExchange->text() +
             QStringLiteral(")"));
    AutoCancelStop();
    btnStorno->setEnabled(false);
    btnExchange->setEnabled(false);
    // With no selected order nothing is asked, and the buttons are only set again further down.
    if (const TOrderItem *selected = SelectedOrder()) {
        const QString id = selected->Id();
        // The request flips the current state: an order already on the exchange gets
        // "order.exchange.off", any other gets "order.exchange.on".
        const bool on = !selected->Exchange();
        const QString question =
            on ? Texts::CustOrdersExchangeOnQuestion : Texts::CustOrdersExchangeOffQuestion;
        if (ShowMsgDlg(question, mdkQuestion, {mbYes, mbNo}, mbNo) == mrYes &&
            SendOrderRequest(QStringLiteral("order.exchange.") +
                                 (on ? QStringLiteral("on") : QStringLiteral("off")),
                             id)) {
            // Orders may have been reloaded during the question: the order is found again and
            // given the state the server now holds.
            if (TOrderItem *order = Orders ? Orders->Items(Orders->FindItem(id)) : nullptr)
                order->SetExchange(on);
            Grid->Redraw();
        }
    }
    // This runs after success, No or failure alike; after a successful change, the button text
    // flips to the opposite action.
    UpdateButtons();
    AutoCancelStart();
}
