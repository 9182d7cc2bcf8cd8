#include "KioskSteps.h"
#include "screens/CanteenSelectForm.h"
#include "texts/Texts.h"
#include "ui/MsgDlgForm.h"

#include <QProgressBar>
#include <QtTest>

using namespace PlateWiseTest;

// The customer flow when the server fails or the customer does the unexpected: every session
// ends, a failed reload keeps the kiosk working, recovery always ends.
class tst_CustomerFlowFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recoveryOutlastsClosedProbes();
    void cardsAreIgnoredDuringAnOutage();
    void failedCanteenReloadKeepsTheCanteens();
    void droppedOrderAndCanteenTimeoutBringTheMenuBack();
    void noCountdownUnderTheOutageNotice();
    void doubleTapActsOnce();

private:
    // Enters the outage: the server goes away and a card is presented.
    void StartOutage(const CanteenServerFixture::Card &ACard);
    // Answers the canteen selection as a timeout once it is up.
    void TimeOutCanteenDialog();

    TKioskHarness FKiosk;
    CanteenServerFixture::Card FGuest;
};

void tst_CustomerFlowFaults::initTestCase()
{
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
    TfrmOrder::SetWaitTimes(20, 50);
    FGuest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
}

void tst_CustomerFlowFaults::init()
{
    FKiosk.Sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'").arg(FGuest.pid));
    QVERIFY(FKiosk.Server().resetFaults());
    FKiosk.DialogAnswer = nullptr;
}

void tst_CustomerFlowFaults::cleanup()
{
    FKiosk.Stop();
    if (!FKiosk.Server().isRunning() || !FKiosk.Server().resetFaults())
        QVERIFY2(FKiosk.Server().restart(QStringList()), qPrintable(FKiosk.Server().errorString()));
}

void tst_CustomerFlowFaults::StartOutage(const CanteenServerFixture::Card &ACard)
{
    FKiosk.Server().stop();
    QVERIFY(FKiosk.PresentCard(ACard.card));
    QVERIFY(WaitUntil([&] { return FKiosk.Synchro()->ConnectError(); }));
    QVERIFY(FKiosk.Main()->lblNotice->isVisible());
}

void tst_CustomerFlowFaults::TimeOutCanteenDialog()
{
    QTimer::singleShot(50, [] {
        QVERIFY(WaitUntil([] { return frmCanteenSelect && frmCanteenSelect->isVisible(); }));
        frmCanteenSelect->AutoCancelTimeout();
    });
}

void tst_CustomerFlowFaults::recoveryOutlastsClosedProbes()
{
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    StartOutage(FGuest);
    // The server comes back, but drops the first probes without an answer (each probe is
    // tried twice by the HTTP layer): the outage must go on and end with the first answer.
    QVERIFY(FKiosk.Server().restart(
        {QStringLiteral("--fault"), QStringLiteral("info:close-before:4")}));
    QVERIFY(WaitUntil([&] { return !FKiosk.Synchro()->ConnectError(); }, 20000));
    QVERIFY(WaitUntil([&] { return !FKiosk.Main()->lblNotice->isVisible(); }));
    QVERIFY(FKiosk.Server().faultStats().contains(QStringLiteral("fired=4 left=0")));
    QVERIFY(WaitUntil([] { return FoodMenu->Count() > 0; }));
    QVERIFY(LoginWith(FKiosk, FGuest));
}

void tst_CustomerFlowFaults::cardsAreIgnoredDuringAnOutage()
{
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    StartOutage(FGuest);
    // The server is up again but its probes keep failing: still an outage.
    QVERIFY(FKiosk.Server().restart(
        {QStringLiteral("--fault"), QStringLiteral("info:close-before:1000")}));
    QVERIFY(WaitUntil([&] { return FKiosk.Server().requestCount(QStringLiteral("info")) >= 2; }));
    QVERIFY(FKiosk.Synchro()->ConnectError());
    const int lookups = FKiosk.Server().requestCount(QStringLiteral("customer"));
    QVERIFY(FKiosk.PresentCard(FGuest.card));
    QTest::qWait(500);
    QCOMPARE(FKiosk.Server().requestCount(QStringLiteral("customer")), lookups);
    QVERIFY(FKiosk.Main()->lblCustomerPid->text().isEmpty());

    QVERIFY(FKiosk.Server().setFault(QStringLiteral("info"), QStringLiteral("none")));
    QVERIFY(WaitUntil([&] { return !FKiosk.Synchro()->ConnectError(); }, 20000));
    QVERIFY(LoginWith(FKiosk, FGuest));
}

void tst_CustomerFlowFaults::failedCanteenReloadKeepsTheCanteens()
{
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    const int canteens = Canteens->Count();
    QVERIFY(canteens >= 2);
    // A passer-by taps the canteen button while the server fails the reload.
    QVERIFY(
        FKiosk.Server().setFault(QStringLiteral("canteens"), QStringLiteral("close-before"), 2));
    TimeOutCanteenDialog();
    QVERIFY(TapAt(FKiosk.Order()->btnCanteen));
    QVERIFY(WaitUntil([] { return !frmCanteenSelect; }));
    QCOMPARE(Canteens->Count(), canteens);
    QVERIFY(!FKiosk.Synchro()->ConnectError());
    // The next customer still gets a menu.
    QVERIFY(LoginWith(FKiosk, CanteenServerFixture::cardOfPid(QStringLiteral("1001"))));
    QVERIFY(WaitUntil([] { return FoodMenu->Count() > 0; }));
    QVERIFY(FKiosk.Order()->lblInfo->text() != Texts::OrderNoFood);
}

void tst_CustomerFlowFaults::droppedOrderAndCanteenTimeoutBringTheMenuBack()
{
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    TfrmOrder *order = FKiosk.Order();
    QVERIFY(LoginWith(FKiosk, FGuest));
    QVERIFY(TapDish(FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode())));
    QVERIFY(WaitUntil([] { return FoodMenu->FoodCategories()->ActiveIndex() == 1; }));
    const QString canteen = order->btnCanteen->text();

    // "Zrušiť objednávku?" answered "Áno", then the canteen selection times out.
    FKiosk.DialogAnswer = [](TfrmMsgDlg *) {
        return int(mrYes);
    };
    TimeOutCanteenDialog();
    QVERIFY(TapAt(order->btnCanteen));
    QVERIFY(WaitUntil([] { return !frmCanteenSelect; }));
    QCOMPARE(FKiosk.DialogTexts.size(), 1);
    QCOMPARE(FKiosk.DialogTexts.first(), Texts::OrderCancelQuestion);

    // The shown canteen's menu is back, from its first category, with nothing ordered.
    QVERIFY(FoodMenu->Count() > 0);
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
    QVERIFY(!order->GridWidgets().isEmpty());
    QCOMPARE(order->btnCanteen->text(), canteen);
    QVERIFY(!order->OrderSaving());
    // A pick moves on as usual; no card is asked for.
    QVERIFY(TapDish(FirstPickable(FoodMenu->FoodCategories()->ActiveCategoryCode())));
    QVERIFY(WaitUntil([] { return FoodMenu->FoodCategories()->ActiveIndex() == 1; }));
    QVERIFY(!CardReadDialogVisible());
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);
}

void tst_CustomerFlowFaults::noCountdownUnderTheOutageNotice()
{
    TKioskHarness::Options options;
    options.AutoCloseSeconds = 2;
    QVERIFY2(FKiosk.Start(options), qPrintable(FKiosk.Error()));
    QVERIFY(LoginWith(FKiosk, FGuest));
    QVERIFY(FKiosk.Main()->IsAutoCancelRunning());
    // A second card of the same customer cannot be looked up: the outage begins.
    StartOutage(FGuest);
    QVERIFY(!FKiosk.Main()->IsAutoCancelRunning());
    QVERIFY(!FKiosk.Main()->ProgressBar->isVisible());
    bool timedOut = false;
    FKiosk.LogProbe = [&timedOut] {
        timedOut = timedOut || !FoodMenu;
    };
    QTest::qWait(3000); // longer than the countdown
    QVERIFY(!FKiosk.Main()->IsAutoCancelRunning());
    QCOMPARE(Customer->Pid(), FGuest.pid); // nobody logged out under the notice
    QVERIFY(FKiosk.Server().restart(QStringList()));
    QVERIFY(WaitUntil([&] { return !FKiosk.Synchro()->ConnectError(); }, 20000));
    // The recovery starts the terminal afresh.
    QVERIFY(WaitUntil([] { return Customer->Pid().isEmpty(); }));
}

void tst_CustomerFlowFaults::doubleTapActsOnce()
{
    TKioskHarness::Options options;
    options.TapHoldMs = 300;
    QVERIFY2(FKiosk.Start(options), qPrintable(FKiosk.Error()));
    TfrmOrder *order = FKiosk.Order();
    QVERIFY(LoginWith(FKiosk, FGuest));
    // Lunch, which has more categories than breakfast.
    QTest::qWait(400);
    QVERIFY(TapAt(order->btnNextMeal));
    TFoodCategories *categories = FoodMenu->FoodCategories();
    QCOMPARE(categories->ActiveIndex(), 0);
    QVERIFY2(categories->Count() >= 4, "the demo lunch has four categories or more");
    QTest::qWait(400); // a finger does not tap what it has not seen
    // A double tap on "Ďalej" moves on by one category.
    QVERIFY(DoubleTapAt(order->btnNextCategory));
    QTest::qWait(50);
    QCOMPARE(categories->ActiveIndex(), 1);
    // Two taps 80 ms apart: the second lands on the button that changed under the finger.
    QTest::qWait(400);
    QVERIFY(TapAt(order->btnNextCategory));
    QTest::qWait(80);
    QVERIFY(TapAt(order->btnNextCategory));
    QCOMPARE(categories->ActiveIndex(), 2);
    // After a pause the next tap counts.
    QTest::qWait(400);
    QVERIFY(TapAt(order->btnPrevCategory));
    QCOMPARE(categories->ActiveIndex(), 1);
}

QTEST_MAIN(tst_CustomerFlowFaults)
#include "tst_CustomerFlowFaults.moc"
