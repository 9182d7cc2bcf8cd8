#pragma once

#include "core/Types.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class TKioskGrid;
class TOrderDetail;
class TOrderItem;

// The logged-in customer's open orders (the process-wide Orders, filled by "orders.actual")
// with the dishes of the selected one; cancels an order or puts it on the exchange and takes
// it off again. The whole content lives in MainLayout(), which the main screen moves into its
// tab; the session controller talks to the screen through the callback fields below.
class TfrmCustomerOrders : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmCustomerOrders(QWidget *AMainWindow = nullptr);

    // The widget holding the whole screen; owned by this screen until re-parented.
    QWidget *MainLayout() const { return FMainLayout; }

    // Loads the customer's orders and selects the first; always true.
    bool LoadData();
    // Empties Orders, the grid and the detail strip (the main dish tile too).
    void ClearData();
    void AutoCancelTimeout();

    void AutoCancelStart();
    void AutoCancelStop();

    // Event handlers.
    void GridSelChanged();
    void GridTap();
    void btnStornoClick();
    void btnExchangeClick();
    void UpdateButtons();
    void ShowOrderDetail();

    // Callbacks installed by the session controller, each called only when assigned.
    TEventProc FAutoCancelCallbackProc;
    TEventProc FAutoCancelStartProc;
    TEventProc FAutoCancelStopProc;
    TEventProc FCustomerLogoutProc;

    // Components (object names equal these names).
    QWidget *TopLayout = nullptr;
    QLabel *lblCaption = nullptr;
    QPushButton *btnStorno = nullptr;
    QPushButton *btnExchange = nullptr;
    TKioskGrid *Grid = nullptr;
    TOrderDetail *Detail = nullptr;

private:
    enum TColumn {
        colDate,
        colDay,
        colCanteen,
        colMeal,
        colDelivered,
        colStorno,
        colExchange,
        colPrice
    };

    void BuildLayout();
    void FormCreate();
    void ShowExchangeEnabled();
    QString CellValue(int ACol, int ARow) const;
    // The order of the selected row, null without a valid one.
    TOrderItem *SelectedOrder() const;
    // Sends ARequest for the order AId; true on status 200.
    static bool SendOrderRequest(const QString &ARequest, const QString &AId);

    QWidget *FMainLayout = nullptr;
    // ClearData is running: the grid's selection change is no customer's doing.
    bool FClearing = false;
};
