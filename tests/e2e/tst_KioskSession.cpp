/*
 * Runs whole kiosk sessions in one process and checks what the customer sees and what the server
 * stores. FKiosk starts the canteen server once for the run. init cancels the guest's open orders
 * and starts a fresh kiosk for each test, and cleanup stops it and restarts the server if a test
 * stopped it. Tests act through shared steps such as LoginWith, PickFirstAndGoToRecap, TapDish and
 * presentCard. They then check the globals Customer, FoodMenu, Meals and Canteens, the main
 * window's widgets, FKiosk.DialogTexts and database rows read through sql.
 */
#include "KioskSteps.h"
#include "TapAt.h"
#include "cardreader/COMPort.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "ui/FoodImageControl.h"
#include "model/InfoClass.h"
#include "screens/OrderForm.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "app/MainForm.h"
#include "ui/MsgDlgForm.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>


using namespace PlateWiseTest;

// The whole kiosk session in this process: the main screen with its order tab, the card
// reader on a pseudo-terminal and the reference canteen server on loopback.
class tst_KioskSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Supplies the rows that timerIntervals reads by column name with QFETCH; it runs once for
    // each row.
    void timerIntervals_data();
    void timerIntervals();
    void browsingWithoutCard();
    void cardFirstRule();
    void unknownCard();
    void fullOrderIsStored();
    void limitEqualPassesOneCentMoreIsRefused();
    void anotherPersonsCardAtConfirmation();
    void refusedOrderIsRetried();
    void inactivityLogsOut();
    void serverLostAndRecovered();
    void styleAndLogoBesideTheExecutable();
    void secondCardWhileDishesSelected();
    void zeroAutoCloseNeverCountsDown();

private:
    // The default of 60 seconds is what init starts with; inactivityLogsOut and
    // zeroAutoCloseNeverCountsDown stop that kiosk and start another with 2 or 0.
    void startKiosk(int AAutoCloseSeconds = 60);
    void stopKiosk();
    void presentCard(const QString &ACard);
    void loginWith(const CanteenServerFixture::Card &ACard);
    int countOrders(const QString &APid, const QString &AWhere = QString());
    QString sql(const QString &AQuery);
    void snapshot(const QString &AName);

    // The one harness shared by every slot: the server stays up across tests, while the kiosk
    // inside it is replaced by each init.
    TKioskHarness FKiosk;
};

void tst_KioskSession::initTestCase()
{
    // The server starts only here, once before any test, so order rows and request counts from
    // earlier tests stay in its database.
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
    // Set once for the whole run, before the first kiosk is started in init.
    TfrmOrder::SetWaitTimes(20, 50);
}

void tst_KioskSession::cleanupTestCase()
{
    FKiosk.Stop();
}

void tst_KioskSession::startKiosk(int AAutoCloseSeconds)
{
    TKioskHarness::Options options;
    options.AutoCloseSeconds = AAutoCloseSeconds;
    QVERIFY2(FKiosk.Start(options), qPrintable(FKiosk.Error()));
    // Cleared after each start so a test sees only the dialogs of its own session; several tests
    // compare its size with 1.
    FKiosk.DialogTexts.clear();
}

void tst_KioskSession::stopKiosk()
{
    FKiosk.Stop();
}

void tst_KioskSession::init()
{
    // Each test starts with a guest who has no open order, so the server never refuses a
    // test's order as a second one for the same meal period.
    sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'")
            .arg(CanteenServerFixture::cardOfType(QStringLiteral("H")).pid));
    // Started after the cancelling update, so the kiosk's session begins against the cleaned order
    // table.
    startKiosk();
}

void tst_KioskSession::cleanup()
{
    stopKiosk();
    // serverLostAndRecovered stops the server; without this restart, the next init would start its
    // kiosk against no server.
    if (!FKiosk.Server().isRunning())
        QVERIFY2(FKiosk.Server().restart(), qPrintable(FKiosk.Server().errorString()));
}

void tst_KioskSession::presentCard(const QString &ACard)
{
    // A QVERIFY that fails inside this helper returns only from the helper, so the calling test
    // goes on after recording the failure.
    QVERIFY(FKiosk.PresentCard(ACard));
}

void tst_KioskSession::loginWith(const CanteenServerFixture::Card &ACard)
{
    QVERIFY(LoginWith(FKiosk, ACard));
    // The pid label is compared with the card's pid, so a login that took a different customer
    // fails here.
    QCOMPARE(FKiosk.Main()->lblCustomerPid->text(), ACard.pid);
}

QString tst_KioskSession::sql(const QString &AQuery)
{
    // Returns the query result as text; callers convert it, as countOrders does with toInt.
    return FKiosk.Sql(AQuery);
}

int tst_KioskSession::countOrders(const QString &APid, const QString &AWhere)
{
    // storno=0 skips orders cancelled by init; AWhere is pasted after it as it stands, so it must
    // begin with its own AND.
    return sql(QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1' AND storno=0 %2")
                   .arg(APid, AWhere))
        .toInt();
}

// With PLATEWISE_SNAPSHOT_DIR set, saves what the customer sees (the main window with the card
// prompt over it) for the documentation.
void tst_KioskSession::snapshot(const QString &AName)
{
    // Without the variable, the method returns before any wait, so normal runs lose no time.
    const QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(400); // delayed picture loads
    QPixmap shot = FKiosk.Main()->grab();
    // The card prompt is a window of its own that the main window's grab leaves out. It is painted
    // at its offset from the main window: a prompt at (312,200) over a main window at (0,0) lands
    // at (312,200) in the shot.
    if (FKiosk.CardRead()->isVisible()) {
        QPainter painter(&shot);
        painter.drawPixmap(FKiosk.CardRead()->geometry().topLeft() -
                               FKiosk.Main()->geometry().topLeft(),
                           FKiosk.CardRead()->grab());
    }
    shot.save(dir + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

void tst_KioskSession::timerIntervals_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("ms");
    // Zero and negative seconds both expect 0 ms.
    QTest::newRow("zero never fires") << qint64(0) << 0;
    QTest::newRow("negative never fires") << qint64(-5) << 0;
    // 20 seconds expects 20 * 1000 = 20000 ms.
    QTest::newRow("twenty seconds") << qint64(20) << 20000;
    // 2147483647 seconds times 1000 does not fit an int, and the row expects 0 for it.
    QTest::newRow("upper bound excluded") << qint64(2147483647) << 0;
}

void tst_KioskSession::timerIntervals()
{
    QFETCH(qint64, seconds);
    QFETCH(int, ms);
    QCOMPARE(TfrmMain::TimerIntervalMs(seconds), ms);
}

void tst_KioskSession::browsingWithoutCard()
{
    TfrmOrder *order = FKiosk.Main()->frmOrder();
    // With nobody logged in, the order tab is current, the info panel shows the card-first text,
    // ordering is off and the screen saver is armed.
    QCOMPARE(FKiosk.Main()->TabControl->currentWidget(), FKiosk.Main()->tabOrder);
    QVERIFY(order->InfoPanel->isVisible());
    QCOMPARE(order->InfoLabel->text(),
             QStringLiteral("Najprv priložte kartu až potom vyberte jedlo!"));
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(FKiosk.Main()->lblTerminalCode->text(), FKiosk.Server().terminalCode());
    QVERIFY(!FKiosk.Main()->btnOrder->isEnabled());
    QVERIFY2(!order->GridWidgets().isEmpty(), "the first category's tiles are shown");
    QVERIFY(!FKiosk.Main()->ProgressBar->isVisible());
    QVERIFY2(FKiosk.Main()->ScreenSaverTimer->isActive(), "idle browsing arms the screen saver");
    snapshot(QStringLiteral("order-browse"));
}

void tst_KioskSession::cardFirstRule()
{
    // A dish is tapped before any card; the active category's first pickable tile serves as the
    // target.
    TFoodMenuItem *item = FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    QVERIFY(item);
    QVERIFY(TapDish(item));
    // The tap picks nothing; instead the card prompt opens with the login text.
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QVERIFY(CardReadDialogVisible());
    QCOMPARE(FKiosk.CardRead()->lblInfo->text(),
             QStringLiteral("Priložte kartu a potom vyberte jedlo."));
}

void tst_KioskSession::unknownCard()
{
    presentCard(CanteenServerFixture::unknownCard());
    // The card lookup answers asynchronously, so the dialog count is polled for up to 10000 ms
    // while events run.
    QTRY_COMPARE_WITH_TIMEOUT(FKiosk.DialogTexts.size(), 1, 10000);
    QCOMPARE(FKiosk.DialogTexts.first(),
             QStringLiteral("Neznáma karta (%1).").arg(CanteenServerFixture::unknownCard()));
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(FKiosk.Main()->lblCustomerPid->text().isEmpty());
}

void tst_KioskSession::fullOrderIsStored()
{
    // A guest without home canteen and without limits orders on the shown meal period.
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    // Counted before login so the stored order is checked as one more than this.
    const int before = countOrders(guest.pid);
    loginWith(guest);
    // A logged-in customer shows the countdown bar in place of the terminal code.
    QVERIFY(FKiosk.Main()->ProgressBar->isVisible());
    QVERIFY(!FKiosk.Main()->lblTerminalCode->isVisible());
    // Read before the recap because the stored order's meal code is compared with it after logout.
    const QString mealCode = Meals->Items(Meals->ActiveIndex())->Code();
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    snapshot(QStringLiteral("order-recap"));
    QString dish;
    // Total and dish are read while the picks still exist, since the logout after saving clears
    // the session. The loop keeps the last ordered dish, and the group_concat comparison expects a
    // single order row.
    Currency total = FoodMenu->OrderTotalPrice();
    for (int i = 0; i < FoodMenu->Count(); ++i)
        if (FoodMenu->Items(i)->Ordered())
            dish = QString::number(FoodMenu->Items(i)->FoodNumber());

    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(countOrders(guest.pid), before + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Customer->Pid().isEmpty(), 10000);
    QTRY_VERIFY(FKiosk.Main()->lblCustomerPid->text().isEmpty());
    // After the logout, no order is still being saved.
    QVERIFY(!FKiosk.Main()->frmOrder()->OrderSaving());

    const QString last =
        sql(QStringLiteral("SELECT max(id) FROM orders WHERE pid='%1'").arg(guest.pid));
    // Raw units are hundredths of a cent, going by FromRaw(100) below being one cent, so a total
    // with Raw 25000 must be stored as price 250.
    QCOMPARE(sql(QStringLiteral("SELECT price FROM orders WHERE id=%1").arg(last)).toLongLong(),
             total.Raw() / 100);
    QCOMPARE(sql(QStringLiteral("SELECT m.code FROM orders o JOIN meal m ON m.id=o.meal_id "
                                "WHERE o.id=%1")
                     .arg(last)),
             mealCode);
    QCOMPARE(sql(QStringLiteral("SELECT group_concat(number) FROM order_row WHERE order_id=%1")
                     .arg(last)),
             dish);
    QVERIFY(FKiosk.DialogTexts.isEmpty());
}

void tst_KioskSession::limitEqualPassesOneCentMoreIsRefused()
{
    // Account type "K" at a canteen with mandatory orders: the day limit is enforced.
    const auto customer = CanteenServerFixture::cardOfPid(QStringLiteral("1002"));
    loginWith(customer);
    snapshot(QStringLiteral("order-login"));
    // Only a canteen with mandatory orders checks the day limit, so the test switches to J01 and
    // reloads its meals and the menu of the active meal.
    if (Canteens->ActiveMandatory() == false) {
        // Her home canteen does not enforce limits; use the one that does.
        Canteens->SetActiveCode(QStringLiteral("J01"));
        FKiosk.Main()->frmOrder()->LoadMeals(QStringLiteral("J01"), true);
        FKiosk.Main()->frmOrder()->LoadMenu(Meals->ActiveIndex());
    }
    QVERIFY(Canteens->ActiveMandatory());
    // Only the remaining day amount changes; the category entitlements stay as served.
    const auto setDayLimit = [](Currency ALimit) {
        QStringList categories;
        for (QChar c : QStringLiteral("ABCDEF"))
            categories << QString::number(FoodMenu->CategoryLimit(c));
        FoodMenu->SetLimits(FormatPriceREST(ALimit), QStringLiteral("1000.00"), categories[0],
                            categories[1], categories[2], categories[3], categories[4],
                            categories[5], QString());
    };
    TFoodMenuItem *item = FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    QVERIFY(item);
    const Currency price = item->Price();

    // The remaining day amount equal to the total passes.
    setDayLimit(price);
    // Setting a limit must not change the dish price the comparison rests on.
    QCOMPARE(item->Price(), price);
    QVERIFY(TapDish(item));
    QVERIFY(item->Ordered());
    QVERIFY(FKiosk.DialogTexts.isEmpty());

    // One cent less remaining is refused with the day limit dialog.
    QTRY_COMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 1);
    QVERIFY(TapAt(FKiosk.Main()->frmOrder()->btnPrevCategory));
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
    item = FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    // A second tap on an ordered dish unpicks it, so the next tap is checked against the new limit
    // alone.
    QVERIFY(TapDish(item)); // unpick
    QVERIFY(!item->Ordered());
    // With price Raw 25000 the limit becomes 24900, one cent short, so the pick must raise the
    // day-limit dialog and stay unpicked.
    setDayLimit(price - Currency::FromRaw(100));
    QVERIFY(TapDish(item));
    QTRY_COMPARE(FKiosk.DialogTexts.size(), 1);
    QVERIFY2(FKiosk.DialogTexts.first().contains(QStringLiteral("Prekročený denný limit!")),
             qPrintable(FKiosk.DialogTexts.first()));
    QVERIFY(!item->Ordered());
}

void tst_KioskSession::anotherPersonsCardAtConfirmation()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const auto other = CanteenServerFixture::cardOfPid(QStringLiteral("1001"));
    // Both customers' counts are taken, so the test sees if the order was stored for either of
    // them.
    const int guestBefore = countOrders(guest.pid);
    const int otherBefore = countOrders(other.pid);
    loginWith(guest);
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    presentCard(other.card);
    QTRY_COMPARE_WITH_TIMEOUT(FKiosk.DialogTexts.size(), 1, 10000);
    QCOMPARE(FKiosk.DialogTexts.first(),
             QStringLiteral("Objednávka bola vytvorená pre iného zákazníka."));
    QTRY_VERIFY(Customer->Pid().isEmpty());
    // The refused confirmation also logs out and drops every pick.
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QCOMPARE(countOrders(guest.pid), guestBefore);
    QCOMPARE(countOrders(other.pid), otherBefore);
}

void tst_KioskSession::refusedOrderIsRetried()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    loginWith(guest);
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    // Someone else took the last portions meanwhile: the server refuses the order.
    QString dishNumber;
    for (int i = 0; i < FoodMenu->Count(); ++i)
        if (FoodMenu->Items(i)->Ordered())
            dishNumber = QString::number(FoodMenu->Items(i)->FoodNumber());
    const QString meal =
        sql(QStringLiteral("SELECT id FROM meal WHERE code='%1' AND date='%2' "
                           "AND canteen='%3'")
                .arg(Meals->Items(Meals->ActiveIndex())->Code(),
                     Meals->Items(Meals->ActiveIndex())->DateAsRequest(), Canteens->ActiveCode()));
    const QString portions =
        sql(QStringLiteral("SELECT portions FROM menu_item WHERE meal_id=%1 AND number=%2")
                .arg(meal, dishNumber));
    QVERIFY2(!meal.isEmpty() && !portions.isEmpty(), "the shown meal period is in the database");
    // The old portions are kept in portions and written back before the retry.
    sql(QStringLiteral("UPDATE menu_item SET portions=0 WHERE meal_id=%1 AND number=%2")
            .arg(meal, dishNumber));
    const int before = countOrders(guest.pid);

    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(FKiosk.Main()->frmOrder()->lblCategoryName->text(),
                              QStringLiteral("Objednávku nie je možné dokončiť!"), 10000);
    // After the refusal the kiosk keeps the order for a retry rather than dropping it.
    QVERIFY(FKiosk.Main()->frmOrder()->OrderSaving());
    QCOMPARE(countOrders(guest.pid), before);
    QVERIFY2(!FKiosk.DialogTexts.isEmpty(), "the server's refusal text is shown");

    // Portions are back; "Opakovať načítanie karty" and the same card send the order again.
    sql(QStringLiteral("UPDATE menu_item SET portions=%3 WHERE meal_id=%1 AND number=%2")
            .arg(meal, dishNumber, portions));
    QCOMPARE(FKiosk.Main()->frmOrder()->btnNextCategory->text(),
             QStringLiteral("Opakovať načítanie karty"));
    // The retry button reopens the card prompt, and the same card sends the order again.
    QVERIFY(TapAt(FKiosk.Main()->frmOrder()->btnNextCategory));
    QTRY_VERIFY(CardReadDialogVisible());
    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(countOrders(guest.pid), before + 1, 10000);
    QTRY_VERIFY(Customer->Pid().isEmpty());
    // The pause gives a second, duplicate store time to appear before the count is checked again.
    QTest::qWait(300);
    QCOMPARE(countOrders(guest.pid), before + 1);
}

void tst_KioskSession::inactivityLogsOut()
{
    // The kiosk from init has a 60 second countdown; it is replaced with one of 2 seconds.
    stopKiosk();
    startKiosk(2);
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    loginWith(guest);
    QVERIFY(FKiosk.Main()->IsAutoCancelRunning());
    QCOMPARE(FKiosk.Main()->ProgressBar->value(), 1);
    // The 6000 ms wait leaves room above the 2 second countdown.
    QTRY_VERIFY_WITH_TIMEOUT(Customer->Pid().isEmpty(), 6000);
    QVERIFY(FKiosk.Main()->lblCustomerPid->text().isEmpty());
    QVERIFY(!FKiosk.Main()->ProgressBar->isVisible());
    QVERIFY(FKiosk.Main()->frmOrder()->InfoPanel->isVisible());
}

void tst_KioskSession::serverLostAndRecovered()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const int before = countOrders(guest.pid);
    loginWith(guest);
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    // The server is stopped after the recap, so only the confirmation meets the outage.
    FKiosk.Server().stop();

    // The confirming card cannot reach the server: the kiosk covers itself and waits.
    presentCard(guest.card);
    QTRY_VERIFY_WITH_TIMEOUT(FKiosk.Main()->Overlay->isVisible(), 15000);
    // Either notice text is accepted, whichever stage of the outage the check reaches.
    QVERIFY(FKiosk.Main()->lblNotice->text() == QStringLiteral("CHYBA PRIPOJENIA...") ||
            FKiosk.Main()->lblNotice->text() ==
                QStringLiteral("ČAKÁ SA NA OBNOVENIE PRIPOJENIA..."));
    QVERIFY(FKiosk.Synchro()->ConnectError());

    // A restart must hide the overlay, clear ConnectError and the notice, and reload the menu.
    QVERIFY2(FKiosk.Server().restart(), qPrintable(FKiosk.Server().errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!FKiosk.Main()->Overlay->isVisible(), 15000);
    QVERIFY(!FKiosk.Synchro()->ConnectError());
    QTRY_VERIFY(FKiosk.Main()->lblNotice->text().isEmpty());
    QTRY_VERIFY(FoodMenu->Count() > 0);
    // The recovery starts afresh and tells the customer the order did not go through.
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(countOrders(guest.pid), before);
    // Exactly one dialog, the not-placed text, must follow the recovery.
    QTRY_COMPARE(FKiosk.DialogTexts, QStringList{Texts::OrderNotPlaced});

    // The same customer orders again after the recovery; the order is stored once.
    loginWith(guest);
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    presentCard(guest.card);
    QTRY_COMPARE_WITH_TIMEOUT(countOrders(guest.pid), before + 1, 10000);
    QTRY_VERIFY(Customer->Pid().isEmpty());
    QTest::qWait(300);
    QCOMPARE(countOrders(guest.pid), before + 1);
}

void tst_KioskSession::styleAndLogoBesideTheExecutable()
{
    // Checked on the kiosk from init, before any style file exists.
    QVERIFY2(qApp->styleSheet().contains(QStringLiteral("#TopBar")),
             "without a style file the built-in look applies");
    QVERIFY(FKiosk.Main()->Logo->pixmap().isNull());
    // Both files are written while the kiosk is stopped, and the next startKiosk picks them up.
    stopKiosk();
    QFile style(QDir(FKiosk.Folder()).filePath(QStringLiteral("PlateWise.style")));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("#lblTerminalCode { color: #123456; }");
    style.close();
    QPixmap logo(120, 50);
    logo.fill(Qt::darkGreen);
    QVERIFY(logo.save(QDir(FKiosk.Folder()).filePath(QStringLiteral("logo.png"))));
    startKiosk();
    // The files are removed right after the start, so later tests get the built-in look again; the
    // checks below still pass only if the files were read at start.
    QFile::remove(style.fileName());
    QFile::remove(QDir(FKiosk.Folder()).filePath(QStringLiteral("logo.png")));
    QCOMPARE(qApp->styleSheet(), QStringLiteral("#lblTerminalCode { color: #123456; }"));
    QVERIFY(!FKiosk.Main()->Logo->pixmap().isNull());
}

void tst_KioskSession::secondCardWhileDishesSelected()
{
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const auto other = CanteenServerFixture::cardOfPid(QStringLiteral("1001"));
    loginWith(guest);
    TFoodMenuItem *item = FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode());
    QVERIFY(item);
    QVERIFY(TapDish(item));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);

    // Another customer's card while dishes are picked and no order is being saved: ignored.
    presentCard(other.card);
    // A card that is ignored changes nothing to poll for, so the test waits a fixed 500 ms.
    QTest::qWait(500);
    QCOMPARE(Customer->Pid(), guest.pid);
    QCOMPARE(FKiosk.Main()->lblCustomerPid->text(), guest.pid);
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);

    // The same customer's card is accepted again and keeps the picked dish.
    const int requestsBefore = FKiosk.ServerRequestCount();
    presentCard(guest.card);
    QTRY_VERIFY_WITH_TIMEOUT(FKiosk.ServerRequestCount() > requestsBefore, 5000);
    QCOMPARE(Customer->Pid(), guest.pid);
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);
    QVERIFY(FKiosk.DialogTexts.isEmpty());
}

void tst_KioskSession::zeroAutoCloseNeverCountsDown()
{
    stopKiosk();
    // Zero seconds must start no countdown, which the hidden bar and the visible terminal code
    // also show.
    startKiosk(0);
    loginWith(CanteenServerFixture::cardOfType(QStringLiteral("H")));
    QVERIFY(!FKiosk.Main()->IsAutoCancelRunning());
    QVERIFY(!FKiosk.Main()->ProgressBar->isVisible());
    QVERIFY(FKiosk.Main()->lblTerminalCode->isVisible());
}

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// with init and cleanup around each one.
QTEST_MAIN(tst_KioskSession)
#include "tst_KioskSession.moc"
