#pragma once

#include "core/Types.h"

#include <QWidget>

class QLabel;
class QPushButton;
class TKioskGrid;

// The logged-in customer's account statement for one calendar month ("account"): opening
// balance, credits, payments, current balance and the month's movements in a grid, with
// buttons to the previous and next month. Works on the process-wide Customer and
// Transactions. The whole content lives in MainLayout(), which the main screen moves into its
// tab; the countdown is driven through the callback fields, each called only when assigned.
class TfrmCustomerTransactions : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmCustomerTransactions(QWidget *AMainWindow = nullptr);

    // The widget holding the whole screen; owned by this screen until re-parented.
    QWidget *MainLayout() const { return FMainLayout; }

    // Loads the statement of the shown month (of today's month with AInitValues). The balances
    // are shown only once a readable answer arrived. Always true.
    bool LoadData(bool AInitValues);
    // Forgets the statement: no movements, no balances shown.
    void ClearData();
    void AutoCancelTimeout();

    // Event handlers.
    void btnPrevIntervalClick();
    void btnNextIntervalClick();
    void GridSelChanged();
    void GridTap();

    int Month() const { return FMonth; }
    int Year() const { return FYear; }

    TEventProc FAutoCancelCallbackProc;
    TEventProc FAutoCancelStartProc;
    TEventProc FAutoCancelStopProc;

    // Components (object names equal these names).
    QWidget *TopLayout = nullptr;
    QLabel *lblCaption = nullptr;
    QLabel *lblOpeningBalance = nullptr;
    QLabel *lblCredits = nullptr;
    QLabel *lblPayments = nullptr;
    QLabel *lblClosingBalance = nullptr;
    QLabel *lblOpeningBalanceValue = nullptr;
    QLabel *lblCreditsValue = nullptr;
    QLabel *lblPaymentsValue = nullptr;
    QLabel *lblClosingBalanceValue = nullptr;
    QPushButton *btnPrevInterval = nullptr;
    QPushButton *btnNextInterval = nullptr;
    TKioskGrid *Grid = nullptr;

private:
    void BuildLayout();
    QString GridValue(int ACol, int ARow) const;
    void SetBalancesVisible(bool AVisible);
    // Moves the month by ADelta (+1 or -1) and loads it with both buttons disabled meanwhile.
    void StepMonth(int ADelta, QPushButton *AButton, const char *AHandler);
    void AutoCancelStart();
    void AutoCancelStop();

    QWidget *FMainLayout = nullptr;
    int FMonth = 1;
    int FYear = 2000;
};
