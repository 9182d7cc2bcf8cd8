// The exchange screen on its own against the reference canteen server with its demo data: the
// meal periods on the exchange, the offers of one, taking another customer's offer and taking
// one's own back, checked in the server's database. A few lambdas stand in for the session
// controller of the main screen.

#include "ScreenTestSupport.h"
#include "ServerSql.h"
#include "core/General.h"
#include "screens/CanteenSelectForm.h"
#include "screens/ExchangeForm.h"
#include "screens/MealSelectForm.h"
#include "texts/Texts.h"
#include "ui/FoodImageControl.h"
#include "ui/KioskGrid.h"
#include "ui/OrderDetail.h"

#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The server's database is reached through this connection name. FEnv.Start, Sql and the FSaved
// snapshot all use it.
const QString DbConnection = QStringLiteral("tst_ExchangeForm");
const QString JanCard = QStringLiteral("1234567890");
const QString MariaCard = QStringLiteral("2345678901");
const QString MariaPid = QStringLiteral("1002");
const QString GuestCard = QStringLiteral("3456789012");
const QString GuestPid = QStringLiteral("1003");
// lblInfo shows exactly this text whenever the chosen period has no offer rows. That includes a
// LoadExchange call with an index outside the meal list.
const QString NoOffers = QStringLiteral("Pre tento výdaj nie je žiadne jedlo v burze.");

using namespace PlateWiseTest;

} // namespace

// Drives TfrmExchange through taps and compares what it shows with the server's log and tables.
// Each test logs a customer in, opens a meal period and checks the grid, the dialogs answered
// through FAnswerer and the rows changed in orders and movement.
class tst_ExchangeForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mealButtonsAndNoOffers();
    void mealDialogChoosesPeriod();
    void offerColumns_data();
    void offerColumns();
    void anotherCustomerTakesOffer();
    void ownOfferTakenOff();
    void offerNotTaken_data();
    void offerNotTaken();
    void mealIndexOutsideListLoadsNothing_data();
    void mealIndexOutsideListLoadsNothing();
    void canteenDialog();
    void renderScreen();

private:
    // Loads the screen and steps to today's lunch of the active canteen.
    void OpenLunch();
    // Runs AQuery on the server's database file and returns the result as text. A statement with
    // no result gives an empty string, which is what initTestCase compares against.
    QString Sql(const QString &AQuery) const
    {
        return PlateWiseTest::ServerSql(DbConnection, FServer.dbPath(), AQuery);
    }
    QString OfferId() const;
    // The parameters of the last ARequest the server logged.
    QUrlQuery LastRequest(const QString &ARequest) const;
    // Answers the next message dialogs by tapping AButton ("btnOK" where the dialog has no
    // such button) and records what they showed.
    void ArmDialogs(const QString &AButton);

    CanteenServerFixture FServer;
    TScreenTestEnv FEnv;
    QPointer<QWidget> FHost;
    QPointer<TfrmExchange> FForm;

    // These counters are fed by the callbacks init installs. FTimeouts counts auto-cancel
    // callbacks. FAutoCancelStarts and FAutoCancelRunning come from StandInCountdown. FOverlays
    // goes up on each show and down on each hide, so 0 means every overlay was hidden again.
    int FTimeouts = 0;
    int FAutoCancelStarts = 0;
    bool FAutoCancelRunning = false;
    int FOverlays = 0;

    // Once armed, FAnswerer answers each message dialog and FDialogs collects what the dialog
    // showed. cleanup disarms it so the answers never carry over into the next test.
    TMsgDlgAnswerer FAnswerer;
    QList<TSeenDialog> FDialogs;

    // The state of the server's orders and payments before each test, restored after it.
    TServerOrdersSnapshot FSaved;
};

void tst_ExchangeForm::initTestCase()
{
    // The server starts with both the menu and the orders demo data. If the start fails, the
    // environment's own error text becomes the failure message.
    QVERIFY2(FEnv.Start(FServer, DbConnection, TScreenTestEnv::dmMenu | TScreenTestEnv::dmOrders),
             qPrintable(FEnv.Error()));
    FEnv.SetHomeCanteen();
    FEnv.UseServerPictures();
    Config->SetExchangeEnabled(true);
    ShowServerMessagesAsDialogs();
    // Removes the delay on a canteen row click, so the tap in canteenDialog takes effect during
    // the tap itself.
    TfrmCanteenSelect::SetRowClickDelayMs(0);

    // Today's periods stay on the exchange all day, whenever the test runs.
    QCOMPARE(Sql(QStringLiteral("UPDATE meal SET minutes_end = 1439 WHERE date = '%1'")
                     .arg(QDate::currentDate().toString(Qt::ISODate))),
             QString());
}

void tst_ExchangeForm::cleanupTestCase()
{
    FEnv.Stop();
}

void tst_ExchangeForm::init()
{
    FTimeouts = FAutoCancelStarts = FOverlays = 0;
    FAutoCancelRunning = false;
    FDialogs.clear();
    QVERIFY(FSaved.Take(DbConnection));

    FForm = HostScreen<TfrmExchange>(FHost, QStringLiteral("frmMain"));
    StandInCountdown(FForm.data(), FAutoCancelStarts, FAutoCancelRunning);
    FForm->FAutoCancelCallbackProc = CountCalls(FTimeouts);
    FForm->FShowOverlayProc = CountCalls(FOverlays);
    // Paired with the counting show callback, so a show without its hide leaves FOverlays above 0.
    FForm->FHideOverlayProc = [this] {
        --FOverlays;
    };
    FHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(FHost));
    Customer->Clear();
    LoadCanteens();
    QCOMPARE(Canteens->ActiveCode(), QStringLiteral("J01"));
}

// Undoes init: disarms the answerer, drops the hosted screen, resets the client's order list, then
// restores the server's orders and payments from FSaved. Each test therefore starts from the same
// demo data, even one that took or withdrew an offer.
void tst_ExchangeForm::cleanup()
{
    FAnswerer.Disarm();
    DropHost(FHost);
    Orders->Init();
    QVERIFY(FSaved.Restore());
}

// ---------------------------------------------------------------------------------------------
// Helpers

void tst_ExchangeForm::OpenLunch()
{
    // Taps btnNextMeal at most Meals->Count() times. Before each tap it checks the active period
    // and returns on today's OB. If a full round never reaches it, the test fails.
    QVERIFY(FForm->LoadData());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 0; i < Meals->Count(); ++i) {
        // The active index is read again each round because every tap moves it.
        const TMealItem *meal = Meals->Items(Meals->ActiveIndex());
        if (meal && meal->Code() == QLatin1String("OB") && meal->DateAsRequest() == today)
            return;
        QVERIFY(TapAt(FForm->btnNextMeal));
    }
    QFAIL("today's lunch is not on the exchange");
}

// Finds the order MariaPid put on the exchange for today's OB in canteen J01. An empty result
// means the demo data holds no such offer.
QString tst_ExchangeForm::OfferId() const
{
    return Sql(QStringLiteral("SELECT o.id FROM orders o JOIN meal m ON m.id = o.meal_id"
                              " WHERE o.pid = '%1' AND o.exchange = 1 AND m.canteen = 'J01'"
                              " AND m.code = 'OB' AND m.date = '%2'")
                   .arg(MariaPid, QDate::currentDate().toString(Qt::ISODate)));
}

QUrlQuery tst_ExchangeForm::LastRequest(const QString &ARequest) const
{
    // The request name is escaped so its dots match only dots. The literal '?' right after the
    // name keeps "order.exchange" from matching "order.exchange.off" lines.
    const QRegularExpression line(
        QStringLiteral(" /velmora/food/%1\\?(\\S*) -> ").arg(QRegularExpression::escape(ARequest)));
    QString query;
    // Every match overwrites query, so the last logged request wins. With no match the result is
    // an empty QUrlQuery.
    for (auto it = line.globalMatch(FServer.log()); it.hasNext();)
        query = it.next().captured(1);
    return QUrlQuery(query);
}

void tst_ExchangeForm::ArmDialogs(const QString &AButton)
{
    FAnswerer.Arm([this, AButton](TfrmMsgDlg *ADialog) {
        // The dialog is recorded before TapAnswer, while it is still open and its contents can be
        // read.
        FDialogs.append(SeenDialog(ADialog));
        TapAnswer(ADialog, AButton);
    });
}

// ---------------------------------------------------------------------------------------------
// Meal periods and offers

void tst_ExchangeForm::mealButtonsAndNoOffers()
{
    QVERIFY(LoginCustomer(GuestCard));
    QVERIFY(FForm->LoadData());
    QCOMPARE(FForm->btnCanteen->text(), QStringLiteral("Jedáleň Centrum"));
    QCOMPARE(FForm->lblCaption->text(), QStringLiteral("Burza jedál"));
    // Today's breakfast and lunch, whose ordering has closed; breakfast first, without offers.
    QCOMPARE(Meals->Count(), 2);
    QCOMPARE(Meals->ActiveIndex(), 0);
    QCOMPARE(FForm->ActiveMealIndex(), 0);
    const QString breakfast = Meals->Items(0)->DescriptionShort();
    const QString lunch = Meals->Items(1)->DescriptionShort();
    QCOMPARE(FForm->btnCurrMeal->text(), breakfast);
    QVERIFY(FForm->btnPrevMeal->isHidden());
    QCOMPARE(FForm->btnNextMeal->text(), lunch);
    QVERIFY(FForm->btnNextMeal->isVisible());
    QCOMPARE(FForm->Grid->RowCount(), 0);
    QCOMPARE(FForm->lblInfo->text(), NoOffers);
    QVERIFY(!FForm->btnOrder->isEnabled());
    QVERIFY(FAutoCancelRunning);

    // Each change of period asks the server for that period's offers exactly once, so the
    // orders.exchange count rises by one per tap.
    const int requests = FServer.requestCount(QStringLiteral("orders.exchange"));
    QVERIFY(TapAt(FForm->btnNextMeal));
    QCOMPARE(FServer.requestCount(QStringLiteral("orders.exchange")), requests + 1);
    QCOMPARE(FForm->ActiveMealIndex(), 1);
    QCOMPARE(FForm->btnCurrMeal->text(), lunch);
    QCOMPARE(FForm->btnPrevMeal->text(), breakfast);
    QVERIFY(FForm->btnPrevMeal->isVisible());
    QVERIFY(FForm->btnNextMeal->isHidden());
    // Lunch holds the one offer from MariaPid. The grid selects it at once, which enables btnOrder
    // and clears lblInfo.
    QCOMPARE(FForm->Grid->RowCount(), 1);
    QCOMPARE(FForm->Grid->Selected(), 0);
    QCOMPARE(FForm->lblInfo->text(), QString());
    QVERIFY(FForm->btnOrder->isEnabled());
    QVERIFY(FAutoCancelRunning);

    QVERIFY(TapAt(FForm->btnPrevMeal));
    QCOMPARE(FForm->ActiveMealIndex(), 0);
    QCOMPARE(FForm->Grid->RowCount(), 0);
    QCOMPARE(FForm->lblInfo->text(), NoOffers);
    QVERIFY(!FForm->btnOrder->isEnabled());
    QVERIFY(FForm->Detail->FurtherDishes().isEmpty());
    QVERIFY(FForm->btnPrevMeal->isHidden());

    // Calling the timeout slot directly must reach the callback installed in init exactly once.
    FForm->AutoCancelTimeout();
    QCOMPARE(FTimeouts, 1);
}

void tst_ExchangeForm::mealDialogChoosesPeriod()
{
    QVERIFY(LoginCustomer(GuestCard));
    QVERIFY(FForm->LoadData());
    bool seen = false;
    // Returns false until the meal dialog is visible. It then taps the second period button; if
    // the dialog has fewer than two buttons or the tap fails, it times the dialog out so the test
    // cannot hang.
    WhenShown([&seen] {
        if (!frmMealSelect || !frmMealSelect->isVisible())
            return false;
        seen = true;
        const QList<QPushButton *> buttons = frmMealSelect->MealButtons();
        if (buttons.size() < 2 || !TapAt(buttons.at(1)))
            frmMealSelect->AutoCancelTimeout();
        return true;
    });
    // Tapping the current-period button opens the dialog. Choosing index 1 there must reach both
    // Meals and the form.
    QVERIFY(TapAt(FForm->btnCurrMeal));
    QVERIFY(seen);
    QCOMPARE(Meals->ActiveIndex(), 1);
    QCOMPARE(FForm->ActiveMealIndex(), 1);
    QCOMPARE(FForm->btnCurrMeal->text(), Meals->Items(1)->DescriptionShort());
    QCOMPARE(FForm->Grid->RowCount(), 1);
    QVERIFY(FForm->btnNextMeal->isHidden());
    QVERIFY(FAutoCancelRunning);
}

void tst_ExchangeForm::offerColumns_data()
{
    // Each character is a row category, and each dish is named after its lowercase letter.
    // Category A fills colMainDish. All other categories go to colOtherDishes, ordered by category
    // and joined with ", ". For example, "FDB" gives no main dish and "b, d, f".
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QString>("mainDish");
    QTest::addColumn<QString>("otherDishes");

    QTest::newRow("main dish and a side") << "AC"
                                          << "a"
                                          << "c";
    QTest::newRow("all categories") << "FEDCBA"
                                    << "a"
                                    << "b, c, d, e, f";
    QTest::newRow("gaps, no main dish") << "FDB"
                                        << ""
                                        << "b, d, f";
    QTest::newRow("no dishes") << ""
                               << ""
                               << "";
}

void tst_ExchangeForm::offerColumns()
{
    QFETCH(QString, categories);
    QFETCH(QString, mainDish);
    QFETCH(QString, otherDishes);
    // The offer is built only in the client's Orders list, with no server involved. Its price
    // "4.20" is what the two price columns must show.
    TOrderItem *offer = Orders->AddItem(
        QStringLiteral("7"), QDate::currentDate().toString(Qt::ISODate), MariaPid, QString(),
        QString(), QStringLiteral("J01"), QString(), QStringLiteral("OB"), QString(),
        QStringLiteral("4.20"), QString(), QStringLiteral("false"), QStringLiteral("true"),
        QStringLiteral("false"), QStringLiteral("false"));
    for (const QChar category : categories)
        offer->Rows()->AddItem(category, QStringLiteral("1"), QString(), category.toLower(),
                               QString());
    // Setting one grid row makes the grid fill its cells from the first order.
    FForm->Grid->SetRowCount(1);
    const auto cell = [this](const char *AColumn) {
        return FForm->Grid->CellText(QLatin1String(AColumn), 0);
    };
    QCOMPARE(cell("colMainDish"), mainDish);
    QCOMPARE(cell("colOtherDishes"), otherDishes);
    QCOMPARE(cell("colCustomer"), MariaPid);
    // Prices are shown with a decimal comma. The original price column is filled but not visible.
    QCOMPARE(cell("colPriceNew"), QStringLiteral("4,20"));
    QCOMPARE(cell("colPriceOrig"), QStringLiteral("4,20"));
    QVERIFY(!FForm->Grid->ColumnVisible(QStringLiteral("colPriceOrig")));
    // Column 5, read through FGetValue, holds nothing for this offer.
    QCOMPARE(FForm->Grid->FGetValue(5, 0), QString());
}

// ---------------------------------------------------------------------------------------------
// Taking an offer

void tst_ExchangeForm::anotherCustomerTakesOffer()
{
    const QString id = OfferId();
    // The message names the demo-data precondition; without that offer the rest of the test has
    // nothing to take.
    QVERIFY2(!id.isEmpty(), "Mária offers today's lunch");
    QVERIFY(LoginCustomer(GuestCard));
    OpenLunch();
    QCOMPARE(FForm->Grid->RowCount(), 1);
    QCOMPARE(Orders->Items(0)->Id(), id);
    // The offer as the server holds it: the main dish, the side dish, who offers it.
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colMainDish"), 0),
             Sql(QStringLiteral("SELECT d.name FROM order_row r JOIN dish d ON d.code = r.dish"
                                " WHERE r.category = 'A' AND r.order_id = ") +
                 id));
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colOtherDishes"), 0),
             Sql(QStringLiteral("SELECT d.name FROM order_row r JOIN dish d ON d.code = r.dish"
                                " WHERE r.category = 'C' AND r.order_id = ") +
                 id));
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colCustomer"), 0), MariaPid);
    // The price is formatted the way requests carry it, so it can be compared with the sent price
    // parameter.
    const QString price = FormatPriceREST(Orders->Items(0)->Price());
    // The notice area lies over the grid and lets the touch through to the offer.
    const int starts = FAutoCancelStarts;
    QVERIFY(TapAt(FForm->Grid->viewport(), FForm->Grid->RowRect(0).center()));
    // A tap on the grid restarts the auto-cancel countdown exactly once.
    QCOMPARE(FAutoCancelStarts, starts + 1);
    QCOMPARE(FForm->Grid->Selected(), 0);
    const int reloads = FServer.requestCount(QStringLiteral("orders.exchange"));

    ArmDialogs(QStringLiteral("btnYes"));
    QVERIFY(TapAt(FForm->btnOrder));
    // Confirming leads to two dialogs: the question, which defaults to No, and the thank-you
    // notice with the finish-order picture, which defaults to Cancel.
    QCOMPARE(FDialogs.size(), 2);
    QCOMPARE(FDialogs[0].Text, QStringLiteral("Objednať zvolené jedlo z burzy?"));
    QCOMPARE(FDialogs[0].Kind, mdkQuestion);
    QCOMPARE(FDialogs[0].DefaultResult, int(mrNo));
    QCOMPARE(FDialogs[1].Text, QStringLiteral("Ďakujeme za Vašu objednávku a prajeme dobrú chuť."));
    QCOMPARE(FDialogs[1].Icon, int(TData::imgFinishOrder));
    QCOMPARE(FDialogs[1].DefaultResult, int(mrCancel));

    // The take request carries the offer's id, the taker's pid and card, and the price the grid
    // showed.
    const QUrlQuery sent = LastRequest(QStringLiteral("order.exchange"));
    QCOMPARE(sent.queryItemValue(QStringLiteral("id")), id);
    QCOMPARE(sent.queryItemValue(QStringLiteral("pid")), GuestPid);
    QCOMPARE(sent.queryItemValue(QStringLiteral("card")), GuestCard);
    QCOMPARE(sent.queryItemValue(QStringLiteral("price")), price);
    // The order is the taker's now, Mária's payment is cancelled and the list reloaded.
    QCOMPARE(Sql(QStringLiteral("SELECT pid || '/' || exchange FROM orders WHERE id = ") + id),
             GuestPid + QStringLiteral("/0"));
    // No uncancelled payment (storno = 0) of MariaPid for this order may remain.
    QCOMPARE(Sql(QStringLiteral("SELECT COUNT(*) FROM movement WHERE storno = 0 AND pid = '%1'"
                                " AND order_id = %2")
                     .arg(MariaPid, id)),
             QStringLiteral("0"));
    // After a successful take the list reloads once and, with its only offer gone, shows NoOffers.
    QCOMPARE(FServer.requestCount(QStringLiteral("orders.exchange")), reloads + 1);
    QCOMPARE(FForm->Grid->RowCount(), 0);
    QCOMPARE(FForm->lblInfo->text(), NoOffers);
    QVERIFY(!FForm->btnOrder->isEnabled());
    QCOMPARE(Customer->Pid(), GuestPid);
    QVERIFY(FAutoCancelRunning);
}

void tst_ExchangeForm::ownOfferTakenOff()
{
    const QString id = OfferId();
    QVERIFY(!id.isEmpty());
    QVERIFY(LoginCustomer(MariaCard));
    OpenLunch();
    QCOMPARE(FForm->Grid->RowCount(), 1);
    // On one's own offer the form sends order.exchange.off instead of order.exchange. The two
    // counts show which of the two went out.
    const int sent = FServer.requestCount(QStringLiteral("order.exchange.off"));
    const int taken = FServer.requestCount(QStringLiteral("order.exchange"));

    ArmDialogs(QStringLiteral("btnYes"));
    QVERIFY(TapAt(FForm->btnOrder));
    QCOMPARE(FServer.requestCount(QStringLiteral("order.exchange.off")), sent + 1);
    QCOMPARE(FServer.requestCount(QStringLiteral("order.exchange")), taken);
    // Only the offer's id besides what the request layer adds to every request.
    QStringList params;
    // client, pswd and every parameter starting with '_' are skipped. Whatever remains must be the
    // id alone.
    const auto items = LastRequest(QStringLiteral("order.exchange.off")).queryItems();
    for (const auto &item : items) {
        if (item.first != QLatin1String("client") && item.first != QLatin1String("pswd") &&
            !item.first.startsWith(QLatin1Char('_')))
            params.append(item.first + QLatin1Char('=') + item.second);
    }
    QCOMPARE(params, QStringList{QStringLiteral("id=") + id});
    // The order stays with MariaPid, but its exchange flag drops from 1 to 0.
    QCOMPARE(Sql(QStringLiteral("SELECT pid || '/' || exchange FROM orders WHERE id = ") + id),
             MariaPid + QStringLiteral("/0"));
    QCOMPARE(FDialogs.size(), 2);
    QCOMPARE(FDialogs[1].Icon, int(TData::imgFinishOrder));
    QCOMPARE(FForm->Grid->RowCount(), 0);
    QCOMPARE(FForm->lblInfo->text(), NoOffers);
}

void tst_ExchangeForm::offerNotTaken_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("lastKind");

    // requests is how many order.exchange requests the answer leads to, and so how many dialogs
    // follow the question. Answering No sends nothing. Answering Yes on a lunch the server refuses
    // sends one request and ends in a warning.
    QTest::newRow("declined") << GuestCard << QStringLiteral("btnNo") << 0 << int(mdkQuestion);
    // Ján has ordered today's lunch himself: the server refuses a second one.
    QTest::newRow("refused") << JanCard << QStringLiteral("btnYes") << 1 << int(mdkWarning);
}

void tst_ExchangeForm::offerNotTaken()
{
    QFETCH(QString, card);
    QFETCH(QString, answer);
    QFETCH(int, requests);
    QFETCH(int, lastKind);
    const QString id = OfferId();
    QVERIFY(LoginCustomer(card));
    OpenLunch();
    QCOMPARE(FForm->Grid->RowCount(), 1);
    const int sent = FServer.requestCount(QStringLiteral("order.exchange"));
    const int reloads = FServer.requestCount(QStringLiteral("orders.exchange"));

    ArmDialogs(answer);
    QVERIFY(TapAt(FForm->btnOrder));
    QCOMPARE(FServer.requestCount(QStringLiteral("order.exchange")), sent + requests);
    QCOMPARE(FDialogs.size(), 1 + requests);
    QCOMPARE(int(FDialogs.constLast().Kind), lastKind);
    // The list stays as it was, the offer selected.
    QCOMPARE(FServer.requestCount(QStringLiteral("orders.exchange")), reloads);
    QCOMPARE(FForm->Grid->RowCount(), 1);
    QCOMPARE(FForm->Grid->Selected(), 0);
    QVERIFY(FForm->btnOrder->isEnabled());
    QVERIFY(FAutoCancelRunning);
    QCOMPARE(Sql(QStringLiteral("SELECT pid || '/' || exchange FROM orders WHERE id = ") + id),
             MariaPid + QStringLiteral("/1"));
}

void tst_ExchangeForm::mealIndexOutsideListLoadsNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("pastTheEnd"); // index counts from the end of the list

    // -1 is passed as it is. The other rows add Meals->Count(), so 0 gives Count() and 5 gives
    // Count() + 5.
    QTest::newRow("none") << -1 << false;
    QTest::newRow("one past the end") << 0 << true;
    QTest::newRow("far past the end") << 5 << true;
}

void tst_ExchangeForm::mealIndexOutsideListLoadsNothing()
{
    QFETCH(int, index);
    QFETCH(bool, pastTheEnd);
    QVERIFY(LoginCustomer(GuestCard));
    OpenLunch();
    QCOMPARE(FForm->Grid->RowCount(), 1);
    const QString shown = FForm->btnCurrMeal->text();
    const int requests = FServer.requestCount(QStringLiteral("orders.exchange"));
    // An index kept from a longer list of meal periods, or none.
    FForm->LoadExchange(pastTheEnd ? Meals->Count() + index : index);
    // No request goes out, the grid empties and lblInfo shows NoOffers. btnCurrMeal keeps the
    // period it showed before.
    QCOMPARE(FServer.requestCount(QStringLiteral("orders.exchange")), requests);
    QCOMPARE(FForm->Grid->RowCount(), 0);
    QCOMPARE(FForm->lblInfo->text(), NoOffers);
    QCOMPARE(FForm->btnCurrMeal->text(), shown);
    QVERIFY(!FForm->btnOrder->isEnabled());
}

void tst_ExchangeForm::canteenDialog()
{
    QVERIFY(LoginCustomer(GuestCard));
    QVERIFY(FForm->LoadData());
    QVERIFY(Canteens->Count() >= 2);
    const QString other = Canteens->Items(1)->Code();
    const int requests = FServer.requestCount(QStringLiteral("meals.exchange"));
    // Waits for the canteen list and taps its second row. If the tap fails, it times the dialog
    // out so the test goes on.
    WhenShown([] {
        if (!frmCanteenSelect || !frmCanteenSelect->isVisible())
            return false;
        QListWidget *list = frmCanteenSelect->lvCanteens;
        if (!TapAt(list->viewport(), list->visualItemRect(list->item(1)).center()))
            frmCanteenSelect->AutoCancelTimeout();
        return true;
    });
    // Cleared before the tap, so the check afterwards proves the countdown was started again after
    // the dialog closed.
    FAutoCancelRunning = false;
    QVERIFY(TapAt(FForm->btnCanteen));
    // Every overlay shown for the dialog was hidden again.
    QCOMPARE(FOverlays, 0);
    QCOMPARE(Canteens->ActiveCode(), other);
    QCOMPARE(FForm->btnCanteen->text(), Canteens->Items(1)->Name());
    // Choosing a canteen fetches that canteen's meal periods once, with its code in the canteen
    // parameter.
    QCOMPARE(FServer.requestCount(QStringLiteral("meals.exchange")), requests + 1);
    QCOMPARE(
        LastRequest(QStringLiteral("meals.exchange")).queryItemValue(QStringLiteral("canteen")),
        other);
    QVERIFY(FAutoCancelRunning);
}

void tst_ExchangeForm::renderScreen()
{
    QVERIFY(LoginCustomer(GuestCard));
    OpenLunch();
    QCOMPARE(FForm->Grid->RowCount(), 1);
    const TFoodImageControl *tile = FForm->Detail->MainDishTile();
    QVERIFY(tile && tile->Image);
    // The main dish picture may arrive after OpenLunch returns, so QTRY polls until the tile's
    // image is filled.
    QTRY_VERIFY2(!tile->Image->IsEmpty(), "the main dish shows its picture");
    // The further dishes show once their layout has run.
    QCoreApplication::processEvents();
    QVERIFY(CheckRendered(FHost, QStringLiteral("exchange")));
}

QTEST_MAIN(tst_ExchangeForm)
#include "tst_ExchangeForm.moc"
