// The customer orders screen on its own against the reference canteen server with its demo
// data: the list of open orders, the button rules, cancelling an order and putting it on the
// exchange and taking it off, checked in the server's database. A few lambdas stand in for the
// session controller of the main screen.

#include "ScreenTestSupport.h"
#include "ServerSql.h"
#include "core/General.h"
#include "screens/CustomerOrdersForm.h"
#include "texts/Texts.h"
#include "ui/FoodImageControl.h"
#include "ui/KioskGrid.h"
#include "ui/OrderDetail.h"

#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Name of the SQL connection through which the test reads and writes the server's database
// directly; the same name goes to the environment, the snapshot and the raw query in
// furtherDishesRebuiltOnEachSelection.
const QString DbConnection = QStringLiteral("tst_CustomerOrdersForm");
// A card the demo data accepts and that has two open orders, as listsOpenOrders expects.
const QString JanCard = QStringLiteral("1234567890");
// Ján's pid, used for orders built in memory and for the orders.actual request, so they belong to
// the logged-in customer.
const QString JanPid = QStringLiteral("1001");
// A card that logs in but has no open orders, giving the empty-list case.
const QString GuestCard = QStringLiteral("3456789012");

using namespace PlateWiseTest;

// The expected text of a storno or exchange cell: the word the grid shows for a set flag, or an
// empty string for a clear one.
QString Yes(bool AValue)
{
    return AValue ? QStringLiteral("Áno") : QString();
}

} // namespace

// Each test gets a freshly hosted form in init and the server's saved order state back in cleanup,
// so storno and exchange writes made by one test do not reach the next.
class tst_CustomerOrdersForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void listsOpenOrders_data();
    void listsOpenOrders();
    void buttonRules_data();
    void buttonRules();
    void stornoConfirmed();
    void stornoDeclinedSendsNothing();
    void exchangeOnThenOff();
    void refusalShownAsWarning_data();
    void refusalShownAsWarning();
    void clearDataClearsTheTile();
    void flagFollowsOrderIdAfterQuestion_data();
    void flagFollowsOrderIdAfterQuestion();
    void furtherDishesRebuiltOnEachSelection();
    void renderScreen();

private:
    // Taps the middle of a grid row; it records a failure and returns false if the row has no
    // visible rectangle.
    bool TapRow(int ARow);
    int RowOfOrder(const QString &AId) const;
    // The row of the customer's order that can be cancelled (ordering open) or that can go on
    // the exchange (ordering closed).
    int RowWithOrdering(bool AOrdering) const;
    // Logs Ján in, lists his orders and taps the one RowWithOrdering finds; its row, or -1 with
    // the failure recorded.
    int SelectJansOrder(bool AOrdering);
    // Assumes grid row N shows Orders item N, which the tests rely on when they tap a row found in
    // Orders.
    QString OrderId(int ARow) const { return Orders->Items(ARow)->Id(); }
    // Returns the query's result as text; refusalShownAsWarning treats the text "!error" as a
    // failed statement.
    QString Sql(const QString &AQuery) const
    {
        return PlateWiseTest::ServerSql(DbConnection, FServer.dbPath(), AQuery);
    }
    // Answers the next message dialogs by tapping AButton ("btnYes", "btnNo"; "btnOK" where
    // the dialog has no such button) and records what they showed; ABefore runs before the
    // first answer.
    void ArmDialogs(const QString &AButton, std::function<void()> ABefore = {});

    // Serves the client's requests and counts them by name; tests compare counts taken before and
    // after a tap, so requests sent earlier in the run do not matter.
    CanteenServerFixture FServer;
    TScreenTestEnv FEnv;
    // QPointer fields become null once their widget is deleted, so cleanup and later tests do not
    // hold dangling pointers.
    QPointer<QWidget> FHost;
    QPointer<TfrmCustomerOrders> FForm;

    int FLogouts = 0;
    int FTimeouts = 0;
    int FAutoCancelStarts = 0;
    bool FAutoCancelRunning = false;
    // The storno cells as the logout callback found them.
    QStringList FLogoutStornoCells;

    // Answers message dialogs as they open; it is disarmed in cleanup so a handler left over from
    // one test cannot answer the next test's dialogs.
    TMsgDlgAnswerer FAnswerer;
    QList<TSeenDialog> FDialogs;

    // The state of the server's orders and payments before each test, restored after it.
    TServerOrdersSnapshot FSaved;
};

// Runs once: it starts the environment with the menu and orders data, then checks that the direct
// SQL connection answers before any test depends on it.
void tst_CustomerOrdersForm::initTestCase()
{
    QVERIFY2(FEnv.Start(FServer, DbConnection, TScreenTestEnv::dmMenu | TScreenTestEnv::dmOrders),
             qPrintable(FEnv.Error()));
    FEnv.SetHomeCanteen();
    FEnv.UseServerPictures();
    // As the main screen does: the server's refusals appear as a warning.
    ShowServerMessagesAsDialogs();
    QCOMPARE(Sql(QStringLiteral("SELECT 1")), QStringLiteral("1"));
}

void tst_CustomerOrdersForm::cleanupTestCase()
{
    FEnv.Stop();
}

void tst_CustomerOrdersForm::init()
{
    // Config and these counters persist between tests, so each is reset here; listsOpenOrders is
    // the only test that switches the exchange off.
    FLogouts = FTimeouts = FAutoCancelStarts = 0;
    FAutoCancelRunning = false;
    FLogoutStornoCells.clear();
    FDialogs.clear();
    Config->SetExchangeEnabled(true);
    // The snapshot is taken before the form exists, so cleanup can return the server to the state
    // it had before this test.
    QVERIFY(FSaved.Take(DbConnection));

    // Hosted as the main screen does: the screen's content moves into the host window.
    FForm = HostScreen<TfrmCustomerOrders>(FHost, QStringLiteral("frmMain"));
    // Replaces the real countdown, so starts are counted and its running state can be read instead
    // of waiting for a timeout.
    StandInCountdown(FForm.data(), FAutoCancelStarts, FAutoCancelRunning);
    FForm->FAutoCancelCallbackProc = CountCalls(FTimeouts);
    // Records the storno cells before clearing, because ClearData empties the grid;
    // stornoConfirmed reads the recorded cell to see what the list showed at logout.
    FForm->FCustomerLogoutProc = [this] {
        ++FLogouts;
        for (int row = 0; row < FForm->Grid->RowCount(); ++row)
            FLogoutStornoCells.append(FForm->Grid->CellText(QStringLiteral("colStorno"), row));
        Customer->Clear();
        FForm->ClearData();
    };
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost));
    // Each test starts with no customer logged in.
    Customer->Clear();
}

void tst_CustomerOrdersForm::cleanup()
{
    // Disarms first so no dialog raised while the host is torn down gets answered; Orders is
    // emptied because it is shared by every test.
    FAnswerer.Disarm();
    DropHost(FHost);
    Orders->Init();
    QVERIFY(FSaved.Restore());
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool tst_CustomerOrdersForm::TapRow(int ARow)
{
    const QRect rect = FForm->Grid->RowRect(ARow);
    if (rect.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("row %1 is not shown").arg(ARow)), __FILE__,
                     __LINE__);
        return false;
    }
    // The point is in viewport coordinates, matching the rectangle RowRect returned.
    return TapAt(FForm->Grid->viewport(), rect.center());
}

int tst_CustomerOrdersForm::RowOfOrder(const QString &AId) const
{
    return Orders->FindItem(AId);
}

// Returns the first matching row, skipping cancelled orders and orders already on the exchange;
// for example, if row 0 is closed and row 1 is open, AOrdering true gives 1, and it gives -1 when
// nothing matches.
int tst_CustomerOrdersForm::RowWithOrdering(bool AOrdering) const
{
    for (int row = 0; row < Orders->Count(); ++row) {
        const TOrderItem *order = Orders->Items(row);
        if (order->Ordering() == AOrdering && !order->Storno() && !order->Exchange())
            return row;
    }
    return -1;
}

// Uses qFail rather than QVERIFY, because QVERIFY's bare return cannot leave a function that
// returns int; callers then check for -1.
int tst_CustomerOrdersForm::SelectJansOrder(bool AOrdering)
{
    if (!LoginCustomer(JanCard)) {
        QTest::qFail("Ján's card is not accepted", __FILE__, __LINE__);
        return -1;
    }
    FForm->LoadData();
    const int row = RowWithOrdering(AOrdering);
    if (row < 0) {
        QTest::qFail(AOrdering ? "Ján has no order that can still be cancelled"
                               : "Ján has no order whose ordering has closed",
                     __FILE__, __LINE__);
        return -1;
    }
    return TapRow(row) ? row : -1;
}

void tst_CustomerOrdersForm::ArmDialogs(const QString &AButton, std::function<void()> ABefore)
{
    // The callback records the dialog while it is still shown and then answers it; exchange
    // empties the before hook once it has run, so it fires only at the first dialog and later
    // dialogs are just recorded and answered.
    FAnswerer.Arm([this, AButton, before = std::move(ABefore)](TfrmMsgDlg *ADialog) mutable {
        FDialogs.append(SeenDialog(ADialog));
        if (before)
            std::exchange(before, nullptr)();
        TapAnswer(ADialog, AButton);
    });
}

// ---------------------------------------------------------------------------------------------
// The list

void tst_CustomerOrdersForm::listsOpenOrders_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("exchangeEnabled");
    QTest::addColumn<int>("rows");

    // With the exchange switched off both orders still show; only the exchange column and button
    // are hidden.
    QTest::newRow("two open orders") << JanCard << true << 2;
    QTest::newRow("exchange switched off") << JanCard << false << 2;
    QTest::newRow("no orders") << GuestCard << true << 0;
}

void tst_CustomerOrdersForm::listsOpenOrders()
{
    QFETCH(QString, card);
    QFETCH(bool, exchangeEnabled);
    QFETCH(int, rows);
    Config->SetExchangeEnabled(exchangeEnabled);
    QVERIFY(LoginCustomer(card));
    QVERIFY(FForm->LoadData());

    QCOMPARE(FForm->lblCaption->text(), QStringLiteral("Prehľad otvorených objednávok"));
    QCOMPARE(FForm->btnExchange->isVisible(), exchangeEnabled);
    QCOMPARE(FForm->Grid->ColumnVisible(QStringLiteral("colExchange")), exchangeEnabled);
    QCOMPARE(FForm->Grid->RowCount(), rows);
    // The flag is checked even for the empty list, so the countdown starts whether or not there
    // are orders.
    QVERIFY2(FAutoCancelRunning, "the countdown runs once the list is shown");
    if (rows == 0) {
        QCOMPARE(FForm->Grid->Selected(), -1);
        // With no rows, the value for row 0 in each of columns 0 to 7 is empty, the selection is
        // -1 and both buttons are disabled.
        for (int col = 0; col < 8; ++col)
            QVERIFY(FForm->Grid->FGetValue(col, 0).isEmpty());
        QVERIFY(!FForm->btnStorno->isEnabled());
        QVERIFY(!FForm->btnExchange->isEnabled());
        QVERIFY(FForm->Detail->FurtherDishes().isEmpty());
        return;
    }

    // The first row is selected and its dishes shown; today's order comes first.
    QCOMPARE(FForm->Grid->Selected(), 0);
    const QString id = OrderId(0);
    const QDate today = QDate::currentDate();
    const auto cell = [this](const char *AColumn) {
        return FForm->Grid->CellText(QLatin1String(AColumn), 0);
    };
    QCOMPARE(cell("colDate"), today.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(cell("colDay"), DayNameShort(DateUtil::FromQDate(today)));
    QCOMPARE(cell("colCanteen"), QStringLiteral("J01 - Jedáleň Centrum"));
    QCOMPARE(cell("colMeal"), QStringLiteral("Obed"));
    QCOMPARE(cell("colDelivered"), QString());
    QCOMPARE(cell("colStorno"), QString());
    QCOMPARE(cell("colExchange"), QString());
    const qint64 cents =
        Sql(QStringLiteral("SELECT price FROM orders WHERE id = ") + id).toLongLong();
    QCOMPARE(cell("colPrice"),
             QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')));
    QCOMPARE(FForm->Grid->FGetValue(8, 0), QString());
    const TFoodImageControl *tile = FForm->Detail->MainDishTile();
    // The main dish tile must show the name of the order's category 'A' dish.
    QVERIFY(tile && tile->LabelName);
    QCOMPARE(tile->LabelName->text(),
             Sql(QStringLiteral("SELECT d.name FROM order_row r JOIN dish d ON d.code = r.dish"
                                " WHERE r.category = 'A' AND r.order_id = ") +
                 id));
}

void tst_CustomerOrdersForm::buttonRules_data()
{
    QTest::addColumn<bool>("storno");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("exchange");
    QTest::addColumn<bool>("ordering");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("stornoEnabled");
    QTest::addColumn<bool>("exchangeEnabled");
    QTest::addColumn<QString>("exchangeText");

    // The rows give these rules: storno is enabled only while ordering is open and the order is
    // not cancelled, delivered or on the exchange; exchange is enabled only once ordering has
    // closed and the order is neither cancelled nor delivered; the caption switches to the removal
    // text while the order is on the exchange.
    const QString on = QStringLiteral("Vložiť\r\ndo burzy");
    const QString off = QStringLiteral("Odobrať\r\nz burzy");
    QTest::newRow("ordering open")
        << false << false << false << true << true << true << false << on;
    QTest::newRow("ordering closed")
        << false << false << false << false << true << false << true << on;
    QTest::newRow("on the exchange")
        << false << false << true << false << true << false << true << off;
    QTest::newRow("on the exchange, ordering open")
        << false << false << true << true << true << false << false << off;
    QTest::newRow("cancelled") << true << false << false << true << true << false << false << on;
    QTest::newRow("cancelled, closed")
        << true << false << false << false << true << false << false << on;
    QTest::newRow("delivered") << false << true << false << false << true << false << false << on;
    // With no row nothing is selected, so both buttons are disabled and the caption is not
    // checked.
    QTest::newRow("no row") << false << false << false << true << false << false << false << on;
}

// Builds a one-order list in memory with no server call, so each combination of flags can be set
// directly.
void tst_CustomerOrdersForm::buttonRules()
{
    QFETCH(bool, storno);
    QFETCH(bool, delivered);
    QFETCH(bool, exchange);
    QFETCH(bool, ordering);
    QFETCH(bool, withRow);
    QFETCH(bool, stornoEnabled);
    QFETCH(bool, exchangeEnabled);
    QFETCH(QString, exchangeText);
    const auto text = [](bool AValue) {
        return AValue ? QStringLiteral("true") : QStringLiteral("false");
    };
    // A foregoing order on the exchange leaves the other caption on the button.
    FForm->btnExchange->setText(exchangeText == QStringLiteral("Vložiť\r\ndo burzy")
                                    ? QStringLiteral("Odobrať\r\nz burzy")
                                    : QStringLiteral("Vložiť\r\ndo burzy"));
    Orders->Init();
    // The trailing flags are passed as "true"/"false" text in the order storno, exchange,
    // delivered, ordering.
    Orders->AddItem(QStringLiteral("1"), QDate::currentDate().toString(Qt::ISODate), JanPid,
                    QString(), QString(), QStringLiteral("J01"), QStringLiteral("Jedáleň"),
                    QStringLiteral("OB"), QStringLiteral("Obed"), QStringLiteral("3.50"), QString(),
                    text(storno), text(exchange), text(delivered), text(ordering));
    FForm->Grid->SetRowCount(withRow ? 1 : 0);
    // With a row, selecting it is expected to update the buttons; with none, there is no selection
    // to do that, so UpdateButtons is called directly.
    if (withRow)
        FForm->Grid->SetSelected(0);
    else
        FForm->UpdateButtons();
    QCOMPARE(FForm->btnStorno->isEnabled(), stornoEnabled);
    QCOMPARE(FForm->btnExchange->isEnabled(), exchangeEnabled);
    if (withRow)
        QCOMPARE(FForm->btnExchange->text(), exchangeText);
}

// ---------------------------------------------------------------------------------------------
// Storno and exchange

void tst_CustomerOrdersForm::stornoConfirmed()
{
    const int row = SelectJansOrder(true);
    QVERIFY(row >= 0);
    const QString id = OrderId(row);
    QVERIFY(FForm->btnStorno->isEnabled());
    const int sent = FServer.requestCount(QStringLiteral("order.storno"));

    // Yes answers both the question and the information dialog that follows it.
    ArmDialogs(QStringLiteral("btnYes"));
    QVERIFY(TapAt(FForm->btnStorno));
    QCOMPARE(FServer.requestCount(QStringLiteral("order.storno")), sent + 1);
    QCOMPARE(FDialogs.size(), 2);
    QCOMPARE(FDialogs[0].Text, QStringLiteral("Stornovať označenú objednávku?"));
    QCOMPARE(FDialogs[0].Kind, mdkQuestion);
    // No is the default answer, so closing the question without a choice cancels nothing.
    QCOMPARE(FDialogs[0].DefaultResult, int(mrNo));
    QCOMPARE(FDialogs[1].Text, QStringLiteral("Objednávka bola stornovaná."));
    QCOMPARE(FDialogs[1].Kind, mdkInformation);
    // The list showed the cancelled order when the customer was logged out.
    QCOMPARE(FLogouts, 1);
    QCOMPARE(FLogoutStornoCells.value(row), QStringLiteral("Áno"));
    QCOMPARE(Sql(QStringLiteral("SELECT storno FROM orders WHERE id = ") + id),
             QStringLiteral("1"));
    // After the storno, no movement row for the order may be left with storno = 0.
    QCOMPARE(
        Sql(QStringLiteral("SELECT COUNT(*) FROM movement WHERE storno = 0 AND order_id = ") + id),
        QStringLiteral("0"));
}

void tst_CustomerOrdersForm::stornoDeclinedSendsNothing()
{
    const int row = SelectJansOrder(true);
    QVERIFY(row >= 0);
    const int sent = FServer.requestCount(QStringLiteral("order.storno"));

    // Answering No must stop everything: no request, no logout, the countdown still running and
    // the order unchanged locally and on the server.
    ArmDialogs(QStringLiteral("btnNo"));
    QVERIFY(TapAt(FForm->btnStorno));
    QCOMPARE(FDialogs.size(), 1);
    QCOMPARE(FServer.requestCount(QStringLiteral("order.storno")), sent);
    QCOMPARE(FLogouts, 0);
    QVERIFY(FAutoCancelRunning);
    QVERIFY2(FForm->btnStorno->isEnabled(), "the order can still be cancelled");
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colStorno"), row), QString());
    QCOMPARE(Sql(QStringLiteral("SELECT storno FROM orders WHERE id = ") + OrderId(row)),
             QStringLiteral("0"));
}

// Puts one closed order on the exchange and takes it off again; the second step depends on the
// first having set the flag, and the customer stays logged in throughout, unlike after a storno.
void tst_CustomerOrdersForm::exchangeOnThenOff()
{
    const int row = SelectJansOrder(false);
    QVERIFY(row >= 0);
    const QString id = OrderId(row);

    struct TStep
    {
        QString Request;
        QString Question;
        bool On;
    };
    const TStep steps[] = {
        {QStringLiteral("order.exchange.on"), QStringLiteral("Vložiť objednávku do burzy?"), true},
        {QStringLiteral("order.exchange.off"), QStringLiteral("Odobrať objednávku z burzy?"),
         false},
    };
    for (const TStep &step : steps) {
        // Cleared each step so index 0 is this step's question; unlike storno, a successful
        // exchange change shows no second dialog.
        FDialogs.clear();
        const int sent = FServer.requestCount(step.Request);
        ArmDialogs(QStringLiteral("btnYes"));
        QVERIFY(TapAt(FForm->btnExchange));
        QCOMPARE(FDialogs.size(), 1);
        QCOMPARE(FDialogs[0].Text, step.Question);
        QCOMPARE(FDialogs[0].DefaultResult, int(mrNo));
        QCOMPARE(FServer.requestCount(step.Request), sent + 1);
        QCOMPARE(FForm->Grid->CellText(QStringLiteral("colExchange"), row), Yes(step.On));
        QCOMPARE(FForm->btnExchange->text(), step.On ? QStringLiteral("Odobrať\r\nz burzy")
                                                     : QStringLiteral("Vložiť\r\ndo burzy"));
        QVERIFY(FForm->btnExchange->isEnabled());
        QVERIFY(!FForm->btnStorno->isEnabled());
        QCOMPARE(Sql(QStringLiteral("SELECT exchange FROM orders WHERE id = ") + id),
                 step.On ? QStringLiteral("1") : QStringLiteral("0"));
        QVERIFY(FAutoCancelRunning);
    }
    QCOMPARE(FLogouts, 0);
    QVERIFY(!Customer->Pid().isEmpty());
}

void tst_CustomerOrdersForm::refusalShownAsWarning_data()
{
    QTest::addColumn<bool>("ordering");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("changedMeanwhile");

    // The server has changed the order since the list was loaded and refuses.
    QTest::newRow("storno") << true << QStringLiteral("btnStorno") << QStringLiteral("order.storno")
                            << QStringLiteral("storno");
    QTest::newRow("exchange") << false << QStringLiteral("btnExchange")
                              << QStringLiteral("order.exchange.on") << QStringLiteral("exchange");
}

void tst_CustomerOrdersForm::refusalShownAsWarning()
{
    QFETCH(bool, ordering);
    QFETCH(QString, button);
    QFETCH(QString, request);
    QFETCH(QString, changedMeanwhile);
    const int row = SelectJansOrder(ordering);
    QVERIFY(row >= 0);
    const QString id = OrderId(row);
    // Sets the flag on the server behind the client's back, so the client's request is refused
    // while its list still shows the old state.
    QVERIFY(
        Sql(QStringLiteral("UPDATE orders SET %1 = 1 WHERE id = %2").arg(changedMeanwhile, id)) !=
        QStringLiteral("!error"));
    const int sent = FServer.requestCount(request);

    ArmDialogs(QStringLiteral("btnYes"));
    // The button is found by object name, because it differs by data row.
    QVERIFY(TapAt(FHost->findChild<QPushButton *>(button)));
    QCOMPARE(FServer.requestCount(request), sent + 1);
    QCOMPARE(FDialogs.size(), 2);
    // The refusal arrives as the second dialog, a warning, and the local order, its cells, the
    // login and the countdown are all left as they were.
    QCOMPARE(FDialogs[1].Kind, mdkWarning);
    QVERIFY2(!FDialogs[1].Text.isEmpty(), "the server's reason is shown");
    const TOrderItem *order = Orders->Items(row);
    QVERIFY(!order->Storno() && !order->Exchange());
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colStorno"), row), QString());
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colExchange"), row), QString());
    QCOMPARE(FLogouts, 0);
    QVERIFY(FAutoCancelRunning);
}

void tst_CustomerOrdersForm::clearDataClearsTheTile()
{
    QVERIFY(LoginCustomer(JanCard));
    FForm->LoadData();
    const TFoodImageControl *tile = FForm->Detail->MainDishTile();
    QVERIFY(tile && tile->LabelName);
    QVERIFY(!tile->LabelName->text().trimmed().isEmpty());
    QVERIFY(!FForm->Detail->FurtherDishes().isEmpty());

    // As the main screen does when it hands the tab to the next visitor.
    FForm->FAutoCancelStopProc();
    const int starts = FAutoCancelStarts;
    FForm->ClearData();
    QCOMPARE(Orders->Count(), 0);
    QCOMPARE(FForm->Grid->RowCount(), 0);
    QCOMPARE(FForm->Grid->Selected(), -1);
    QVERIFY2(tile->LabelName->text().trimmed().isEmpty(),
             "the previous visitor's main dish must not stay on the screen");
    QVERIFY(FForm->Detail->FurtherDishes().isEmpty());
    QVERIFY(!FForm->btnStorno->isEnabled() && !FForm->btnExchange->isEnabled());
    QCOMPARE(FAutoCancelStarts, starts);

    // Calling the timeout directly must reach the auto-cancel callback exactly once.
    FForm->AutoCancelTimeout();
    QCOMPARE(FTimeouts, 1);
}

void tst_CustomerOrdersForm::flagFollowsOrderIdAfterQuestion_data()
{
    QTest::addColumn<bool>("ordering");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("storno");

    QTest::newRow("storno") << true << QStringLiteral("btnStorno") << true;
    QTest::newRow("exchange") << false << QStringLiteral("btnExchange") << false;
}

void tst_CustomerOrdersForm::flagFollowsOrderIdAfterQuestion()
{
    QFETCH(bool, ordering);
    QFETCH(QString, button);
    QFETCH(bool, storno);
    // Without a logout callback the reloaded list stays in place after the answer, so the flags
    // can be checked on it.
    FForm->FCustomerLogoutProc = nullptr;
    const int row = SelectJansOrder(ordering);
    QVERIFY(row >= 0);
    const QString id = OrderId(row);

    // While the question is open a timer reloads Orders: the objects are new, another order
    // now comes first, and the reload already shows the new state.
    ArmDialogs(QStringLiteral("btnYes"), [storno, id] {
        Orders->Init();
        // A foreign order is inserted first, so Ján's orders move to later indexes than when the
        // question was asked.
        Orders->AddItem(
            QStringLiteral("999999"), QDate::currentDate().toString(Qt::ISODate), JanPid, QString(),
            QString(), QStringLiteral("J02"), QStringLiteral("Jedáleň Sever"), QStringLiteral("OB"),
            QStringLiteral("Obed"), QStringLiteral("3.00"), QString(), QStringLiteral("false"),
            QStringLiteral("false"), QStringLiteral("false"), QStringLiteral("false"));
        TRESTParams params;
        params.Add(QStringLiteral("pid"), JanPid);
        RESTSynchro->Request(QStringLiteral("orders.actual"), params, true);
        TOrderItem *reloaded = Orders->Items(Orders->FindItem(id));
        QVERIFY(reloaded);
        if (storno)
            reloaded->SetStorno(true);
        else
            reloaded->SetExchange(true);
    });
    QVERIFY(TapAt(FHost->findChild<QPushButton *>(button)));
    QCOMPARE(Sql(QStringLiteral("SELECT %1 FROM orders WHERE id = %2")
                     .arg(storno ? QStringLiteral("storno") : QStringLiteral("exchange"), id)),
             QStringLiteral("1"));
    // Three is the inserted order plus Ján's two from the reload; exactly the order with the
    // asked-about id must carry the flag, and no order the other flag, which fails if the form
    // flags by the old row index.
    QCOMPARE(Orders->Count(), 3);
    for (int i = 0; i < Orders->Count(); ++i) {
        const TOrderItem *order = Orders->Items(i);
        const bool target = order->Id() == id;
        QVERIFY2((storno ? order->Storno() : order->Exchange()) == target,
                 qPrintable(QStringLiteral("order %1 at %2").arg(order->Id()).arg(i)));
        QVERIFY(!(storno ? order->Exchange() : order->Storno()));
    }
    // Without a logout callback the customer stays and the countdown runs.
    QVERIFY(FAutoCancelRunning);
}

void tst_CustomerOrdersForm::furtherDishesRebuiltOnEachSelection()
{
    QVERIFY(LoginCustomer(JanCard));
    FForm->LoadData();
    QCOMPARE(FForm->Grid->RowCount(), 2);
    // Returning to row 1 checks that the further dishes are rebuilt for the selection and not
    // appended to the previous list.
    for (const int row : {1, 0, 1}) {
        const int starts = FAutoCancelStarts;
        QVERIFY(TapRow(row));
        QCOMPARE(FForm->Grid->Selected(), row);
        QVERIFY2(FAutoCancelStarts > starts, "a touch of the list restarts the countdown");
        QStringList expected;
        QSqlQuery query(QSqlDatabase::database(DbConnection));
        // The expected list is every non-main dish of the order, ordered by category and then
        // number and formatted as "number - name".
        QVERIFY(query.exec(QStringLiteral("SELECT r.number, d.name FROM order_row r"
                                          " JOIN dish d ON d.code = r.dish WHERE r.order_id = %1"
                                          " AND r.category <> 'A' ORDER BY r.category, r.number")
                               .arg(OrderId(row))));
        while (query.next())
            expected.append(QStringLiteral("%1 - %2").arg(query.value(0).toString(),
                                                          query.value(1).toString()));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(FForm->Detail->FurtherDishes(), expected);
    }
}

void tst_CustomerOrdersForm::renderScreen()
{
    QVERIFY(LoginCustomer(JanCard));
    FForm->LoadData();
    QVERIFY(FForm->Grid->RowCount() > 0);
    const TFoodImageControl *tile = FForm->Detail->MainDishTile();
    QVERIFY(tile && tile->Image);
    // QTRY_VERIFY2 keeps processing events and retrying until the picture has loaded or the
    // timeout ends.
    QTRY_VERIFY2(!tile->Image->IsEmpty(), "the main dish shows its picture");
    // The further dishes show once their layout has run.
    QCoreApplication::processEvents();
    // Checks the host's rendering under the name customer-orders.
    QVERIFY(CheckRendered(FHost, QStringLiteral("customer-orders")));
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_CustomerOrdersForm)
#include "tst_CustomerOrdersForm.moc"
