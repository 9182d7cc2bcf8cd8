/*
 * Shows the logged-in customer's account statement for one calendar month: four balance lines
 * beside a caption, buttons for the previous and next month, and a TKioskGrid whose cells
 * GridValue reads from the process-wide Transactions. The constructor starts at today's month with
 * the balances hidden. LoadData empties the statement and asks RESTSynchro to reload "account" for
 * the customer's pid, year and month. It fills and shows the balances only when that answer was
 * read with status 200, then sizes the grid and selects the first row or starts the countdown.
 * StepMonth moves FMonth across year ends and loads again. Countdown start, stop and timeout go
 * out through the callback fields, each called only when assigned.
 */
#include "screens/CustomerTransactionsForm.h"

#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/KioskGrid.h"
#include "ui/ScreenParts.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace ScreenParts;

namespace {

// Height of the top strip, which holds the four balance lines stacked in one grid beside the
// caption.
constexpr int TopStripHeight = 100;
constexpr int GridMargin = 5;

// Grid columns, in the order they are given to the grid.
enum TColumnIndex { colDate, colDay, colTime, colKind, colCanteen, colPrice, colStorno };

// The texts carry CR LF where a line breaks; Qt draws a line break for LF alone.
QString Lines(const QString &AText)
{
    // For example "A\r\nB" becomes "A\nB"; text without CR LF is returned unchanged.
    QString text = AText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// A label of a fixed width in the pixel font of ASize.
QLabel *NewFixedLabel(QWidget *AParent, const QString &AName, int AWidth, int ASize, bool ABold,
                      Qt::Alignment AAlign)
{
    // Only the width is fixed; the height follows the layout the label is placed in.
    QLabel *label = NewLabel(AParent, AName, ASize, AAlign, ABold);
    label->setFixedWidth(AWidth);
    return label;
}

} // namespace

TfrmCustomerTransactions::TfrmCustomerTransactions(QWidget *AMainWindow)
    : QWidget(AMainWindow)
{
    setObjectName(QStringLiteral("frmCustomerTransactions"));
    const QDate today = QDate::currentDate();
    FYear = today.year();
    FMonth = today.month();
    BuildLayout();
    // The balance labels stay hidden until LoadData has read a statement.
    SetBalancesVisible(false);
}

void TfrmCustomerTransactions::BuildLayout()
{
    FMainLayout = NewMainLayout(this);
    auto *main = NewColumn(FMainLayout);

    TopLayout = NewStrip(FMainLayout, QStringLiteral("TopLayout"), TopStripHeight);
    auto *top = NewRow(TopLayout);

    // The fixed width 215 keeps the balance block in the same place whatever month name the
    // caption shows.
    lblCaption = NewFixedLabel(TopLayout, QStringLiteral("lblCaption"), 215, 20, true,
                               Qt::AlignLeft | Qt::AlignVCenter);
    lblCaption->setContentsMargins(GridMargin, 0, 0, 0);
    top->addWidget(lblCaption);

    auto *balances = new QWidget(TopLayout);
    balances->setObjectName(QStringLiteral("BalanceLayout"));
    auto *grid = new QGridLayout(balances);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setSpacing(0);
    const Qt::Alignment captionAlign = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment valueAlign = Qt::AlignRight | Qt::AlignVCenter;
    // Each entry writes the created labels into the named fields through these pointers, so one
    // loop builds all four rows. Only the closing balance uses the larger size 20; the others use
    // 15.
    const struct
    {
        QLabel **Caption;
        QLabel **Value;
        const char *Name;
        const QString &Text;
        int Size;
    } rows[] = {
        {&lblOpeningBalance, &lblOpeningBalanceValue, "lblOpeningBalance",
         Texts::TransOpeningBalance, 15},
        {&lblCredits, &lblCreditsValue, "lblCredits", Texts::TransCredits, 15},
        {&lblPayments, &lblPaymentsValue, "lblPayments", Texts::TransPayments, 15},
        {&lblClosingBalance, &lblClosingBalanceValue, "lblClosingBalance",
         Texts::TransClosingBalance, 20},
    };
    int row = 0;
    for (const auto &line : rows) {
        // For "lblCredits" the caption label gets that name and the value label gets
        // "lblCreditsValue", matching the field names.
        const QString name = QString::fromLatin1(line.Name);
        *line.Caption = NewFixedLabel(balances, name, 150, line.Size, false, captionAlign);
        (*line.Caption)->setText(line.Text);
        *line.Value = NewFixedLabel(balances, name + QStringLiteral("Value"), 120, line.Size, false,
                                    valueAlign);
        // The caption goes in column 0 and the value in column 1, one row per entry, giving rows 0
        // to 3.
        grid->addWidget(*line.Caption, row, 0);
        grid->addWidget(*line.Value, row, 1);
        ++row;
    }
    top->addWidget(balances);
    // The stretch pushes both month buttons to the right edge.
    top->addStretch(1);

    btnPrevInterval = NewActionButton(TopLayout, QStringLiteral("btnPrevInterval"),
                                      Lines(Texts::TransBtnPrevInterval), TData::imgArrowLeft);
    btnNextInterval = NewActionButton(TopLayout, QStringLiteral("btnNextInterval"),
                                      Lines(Texts::TransBtnNextInterval), TData::imgArrorRight);
    // The arrow points away from the text, to the side it moves to.
    btnNextInterval->setLayoutDirection(Qt::RightToLeft);
    top->addWidget(btnPrevInterval, 0, Qt::AlignVCenter);
    top->addWidget(btnNextInterval, 0, Qt::AlignVCenter);
    main->addWidget(TopLayout);

    auto *gridBox = new QWidget(FMainLayout);
    gridBox->setObjectName(QStringLiteral("GridLayout"));
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(GridMargin, GridMargin, GridMargin, GridMargin);
    Grid = new TKioskGrid(gridBox);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The entries follow TColumnIndex, which GridValue switches on. colTime is the only column
    // given false, and GridValue leaves its cells empty.
    Grid->SetColumns({
        {QStringLiteral("colDate"), Texts::TransColDate, 90, true},
        {QStringLiteral("colDay"), Texts::TransColDay, 50, true},
        {QStringLiteral("colTime"), Texts::TransColTime, 90, false},
        {QStringLiteral("colKind"), Texts::TransColKind, 200, true},
        {QStringLiteral("colCanteen"), Texts::TransColCanteen, 200, true},
        {QStringLiteral("colPrice"), Texts::TransColPrice, 80, true},
        {QStringLiteral("colStorno"), Texts::TransColStorno, -1, true},
    });
    Grid->FGetValue = [this](int ACol, int ARow) {
        return GridValue(ACol, ARow);
    };
    gridLayout->addWidget(Grid);
    main->addWidget(gridBox, 1);

    connect(btnPrevInterval, &QPushButton::clicked, this, [this] { btnPrevIntervalClick(); });
    connect(btnNextInterval, &QPushButton::clicked, this, [this] { btnNextIntervalClick(); });
    connect(Grid, &TKioskGrid::SelChanged, this, [this] { GridSelChanged(); });
    connect(Grid, &TKioskGrid::Tapped, this, [this] { GridTap(); });
}

QString TfrmCustomerTransactions::GridValue(int ACol, int ARow) const
{
    // Rows are checked against Transactions itself, so a grid row count that no longer fits gives
    // empty cells instead of a bad read.
    if (!Transactions || ARow < 0 || ARow >= Transactions->Count())
        return {};
    const TTransactionItem *item = Transactions->Items(ARow);
    switch (ACol) {
    case colDate:
        // A DateTime of 0 or less is treated as no date: both the date and the day cells stay
        // empty.
        return item->DateTime > 0 ? FormatDisplayDate(false, item->DateTime) : QString();
    case colDay:
        return item->DateTime > 0 ? DayNameShort(item->DateTime) : QString();
    case colKind:
        return item->KindName;
    case colCanteen:
        return item->CanteenName;
    case colPrice:
        return FormatPrice(item->Price);
    case colStorno:
        return item->Storno ? Texts::TransStornoYes : QString();
    default: // colTime stays empty
        return {};
    }
}

void TfrmCustomerTransactions::SetBalancesVisible(bool AVisible)
{
    // All eight labels, captions and values alike, are toggled together.
    for (QLabel *label :
         {lblOpeningBalance, lblCredits, lblPayments, lblClosingBalance, lblOpeningBalanceValue,
          lblCreditsValue, lblPaymentsValue, lblClosingBalanceValue})
        label->setVisible(AVisible);
}

bool TfrmCustomerTransactions::LoadData(bool AInitValues)
{
    // With AInitValues the month resets to today's; without it, the FYear and FMonth set by
    // StepMonth are kept.
    if (AInitValues) {
        const QDate today = QDate::currentDate();
        FYear = today.year();
        FMonth = today.month();
    }
    LogDebug(QStringLiteral("frmCustomerTransactions.LoadData (Year=%1, Month=%2)")
                 .arg(FYear)
                 .arg(FMonth));
    // The old statement goes first, so whatever happens below, no figures from the earlier month
    // stay in the grid or the labels.
    ClearData();
    AutoCancelStop();
    // The caption carries the month name and the year, with its CR LF turned into a line break.
    lblCaption->setText(Lines(Texts::TransCaption.arg(MonthName(FMonth)).arg(FYear)));

    // Shown only when a readable answer replaced the statement: a failed request must never
    // leave figures of another month or another customer on screen.
    bool read = false;
    // All three objects are needed; without one, the statement stays empty and the balances stay
    // hidden.
    if (!RESTSynchro || !Customer || !Transactions) {
        LogDebug(QStringLiteral("!!frmCustomerTransactions.LoadData: no data module"));
    } else {
        TRESTParams params;
        params.Add(QStringLiteral("pid"), Customer->Pid());
        params.Add(QStringLiteral("year"), QString::number(FYear));
        params.Add(QStringLiteral("month"), QString::number(FMonth));
        // read turns true only if Reload calls this lambda, which also empties Transactions.
        const int status = RESTSynchro->Reload(QStringLiteral("account"), params, [&read] {
            Transactions->Clear();
            read = true;
        });
        // Both conditions are needed: the callback must have run and the status must be 200.
        read = read && status == 200;
    }
    if (read) {
        lblOpeningBalanceValue->setText(FormatPrice(Transactions->OpeningBalance));
        lblCreditsValue->setText(FormatPrice(Transactions->Credits));
        lblPaymentsValue->setText(FormatPrice(Transactions->Payment));
        lblClosingBalanceValue->setText(FormatPrice(Transactions->ClosingBalance));
        // This is the only place that shows the balances; ClearData has already hidden them for
        // every other path.
        SetBalancesVisible(true);
    }
    // repaint draws at once instead of waiting for the event loop, so the new caption and balances
    // appear before the grid is sized.
    FMainLayout->repaint();

    // With no Transactions object the grid gets no rows.
    const int count = Transactions ? Transactions->Count() : 0;
    Grid->SetRowCount(count);
    // An empty month has no row to select, so the countdown starts here; otherwise row 0 is
    // selected.
    if (count == 0)
        AutoCancelStart();
    else
        Grid->SetSelected(0);
    return true;
}

void TfrmCustomerTransactions::ClearData()
{
    if (Transactions) {
        Transactions->Clear();
        // The balances outlive Clear in the model; a cleared statement has none.
        Transactions->OpeningBalance = Currency();
        Transactions->Credits = Currency();
        Transactions->Payment = Currency();
        Transactions->ClosingBalance = Currency();
    }
    {
        // Emptying the grid is no selection by the customer: the countdown stays as it is.
        const QSignalBlocker blocker(Grid);
        Grid->SetSelected(-1);
        Grid->SetRowCount(0);
    }
    // The labels are both hidden and emptied, so a later SetBalancesVisible(true) never shows
    // stale figures.
    SetBalancesVisible(false);
    for (QLabel *label :
         {lblOpeningBalanceValue, lblCreditsValue, lblPaymentsValue, lblClosingBalanceValue})
        label->clear();
}

void TfrmCustomerTransactions::StepMonth(int ADelta, QPushButton *AButton, const char *AHandler)
{
    LogDebug(QStringLiteral("frmCustomerTransactions.") + QLatin1String(AHandler) +
             QStringLiteral(" (") + AButton->text().replace(QLatin1Char('\n'), QLatin1Char(' ')) +
             QStringLiteral(")"));
    // Both buttons are disabled for the whole load, so a touch during it cannot step the month
    // twice.
    btnPrevInterval->setEnabled(false);
    btnNextInterval->setEnabled(false);
    const auto enable = [this] {
        btnPrevInterval->setEnabled(true);
        btnNextInterval->setEnabled(true);
    };
    // The month wraps across year ends: 12 plus 1 gives month 1 of the next year, and 1 minus 1
    // gives month 12 of the year before.
    FMonth += ADelta;
    if (FMonth > 12) {
        FMonth = 1;
        ++FYear;
    } else if (FMonth < 1) {
        FMonth = 12;
        --FYear;
    }
    // An exception from LoadData re-enables the buttons before it is passed on, so they are never
    // left disabled.
    try {
        LoadData(false);
    } catch (...) {
        enable();
        throw;
    }
    enable();
}

void TfrmCustomerTransactions::btnPrevIntervalClick()
{
    StepMonth(-1, btnPrevInterval, "btnPrevIntervalClick");
}

void TfrmCustomerTransactions::btnNextIntervalClick()
{
    StepMonth(1, btnNextInterval, "btnNextIntervalClick");
}

void TfrmCustomerTransactions::GridSelChanged()
{
    // Any selection change restarts the countdown, including the row 0 that LoadData selects.
    AutoCancelStop();
    AutoCancelStart();
}

void TfrmCustomerTransactions::GridTap()
{
    // A tap restarts the countdown.
    AutoCancelStart();
}

void TfrmCustomerTransactions::AutoCancelTimeout()
{
    if (FAutoCancelCallbackProc)
        FAutoCancelCallbackProc();
}

void TfrmCustomerTransactions::AutoCancelStart()
{
    if (FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmCustomerTransactions::AutoCancelStop()
{
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
}
