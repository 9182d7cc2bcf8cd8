#include "KioskSteps.h"
#include "texts/Texts.h"

#include <QtTest>

using namespace PlateWiseTest;

// What becomes of an order when the server misbehaves while it is being sent: it is never
// stored twice, and the customer is always told what became of it.
class tst_OrderOutcome : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void droppedAnswerIsCheckedNotResent_data();
    void droppedAnswerIsCheckedNotResent();
    void lateAnswerIsCheckedAtRecovery_data();
    void lateAnswerIsCheckedAtRecovery();
    void unsentOrderIsToldAtRecovery();

private:
    int GuestOrders();
    // "order.new" requests that reached the server during this test.
    int OrdersSent();
    // Confirms the order on screen with the guest's card.
    void Confirm();

    TKioskHarness FKiosk;
    CanteenServerFixture::Card FGuest;
    bool FSawThankYou = false;
    int FOrdersSentBefore = 0;
};

void tst_OrderOutcome::initTestCase()
{
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
    TfrmOrder::SetWaitTimes(20, 50);
    FGuest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
}

void tst_OrderOutcome::init()
{
    // The guest starts without an open order, so no order is refused as a second one.
    FKiosk.Sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'").arg(FGuest.pid));
    QVERIFY(FKiosk.Server().resetFaults());
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    FKiosk.DialogTexts.clear();
    FSawThankYou = false;
    FOrdersSentBefore = FKiosk.Server().requestCount(QStringLiteral("order.new"));
    // The logout right after a confirmed order finds the thank-you on screen.
    FKiosk.LogProbe = [this] {
        if (FKiosk.Order() && FKiosk.Order()->lblCategoryName->text() == Texts::OrderThankYou)
            FSawThankYou = true;
    };
}

void tst_OrderOutcome::cleanup()
{
    FKiosk.Stop();
    if (!FKiosk.Server().isRunning())
        QVERIFY2(FKiosk.Server().restart(QStringList()), qPrintable(FKiosk.Server().errorString()));
}

int tst_OrderOutcome::GuestOrders()
{
    return FKiosk
        .Sql(QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1' AND storno=0")
                 .arg(FGuest.pid))
        .toInt();
}

int tst_OrderOutcome::OrdersSent()
{
    return FKiosk.Server().requestCount(QStringLiteral("order.new")) - FOrdersSentBefore;
}

void tst_OrderOutcome::Confirm()
{
    QVERIFY(LoginWith(FKiosk, FGuest));
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    QVERIFY(FKiosk.PresentCard(FGuest.card));
}

void tst_OrderOutcome::droppedAnswerIsCheckedNotResent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("stored");
    QTest::newRow("closed after storing") << "close-after" << true;
    QTest::newRow("reset after storing") << "reset-after" << true;
    QTest::newRow("closed before storing") << "close-before" << false;
    QTest::newRow("reset before storing") << "reset-before" << false;
}

void tst_OrderOutcome::droppedAnswerIsCheckedNotResent()
{
    QFETCH(QString, kind);
    QFETCH(bool, stored);
    QVERIFY(FKiosk.Server().setFault(QStringLiteral("order.new"), kind));
    Confirm();
    TfrmOrder *order = FKiosk.Order();
    if (stored) {
        // The server holds the order: the check finds it, the customer is thanked.
        QVERIFY(WaitUntil([] { return Customer->Pid().isEmpty(); }));
        QVERIFY2(FSawThankYou, "the thank-you was shown");
        QCOMPARE(GuestOrders(), 1);
        QCOMPARE(OrdersSent(), 1);
        QVERIFY(FKiosk.DialogTexts.isEmpty());
        return;
    }
    // Not stored: the retry pair; the customer's retry stores it once.
    QVERIFY(
        WaitUntil([&] { return order->lblCategoryName->text() == Texts::OrderCannotComplete; }));
    QCOMPARE(GuestOrders(), 0);
    QCOMPARE(order->btnNextCategory->text(), Texts::OrderBtnRetryCard);
    QVERIFY(order->OrderSaving());
    QVERIFY(TapAt(order->btnNextCategory));
    QVERIFY(WaitUntil([] { return CardReadDialogVisible(); }));
    QVERIFY(FKiosk.PresentCard(FGuest.card));
    QVERIFY(WaitUntil([] { return Customer->Pid().isEmpty(); }));
    QVERIFY(FSawThankYou);
    QCOMPARE(GuestOrders(), 1);
    QCOMPARE(OrdersSent(), 2);
}

void tst_OrderOutcome::lateAnswerIsCheckedAtRecovery_data()
{
    QTest::addColumn<QString>("kind");
    // Stored at once, answered after the kiosk gave up waiting.
    QTest::newRow("stored, answer late") << "delay";
    // Stored only after the kiosk gave up, before the server is reachable again.
    QTest::newRow("stored late") << "delay-before";
}

void tst_OrderOutcome::lateAnswerIsCheckedAtRecovery()
{
    QFETCH(QString, kind);
    QVERIFY(FKiosk.Server().setFault(QStringLiteral("order.new"), kind, 1, 1500));
    FKiosk.Synchro()->RESTRequest.Timeout = 1000;
    Confirm();
    // No answer in time: an outage, under which nothing counts down (the failed order would
    // otherwise restart the countdown); once the server answers again, it is asked.
    QVERIFY(WaitUntil([&] { return FKiosk.Synchro()->ConnectError(); }));
    QVERIFY(WaitUntil([&] { return FKiosk.Order()->OrderSaving(); }));
    QVERIFY(!FKiosk.Main()->IsAutoCancelRunning());
    QVERIFY(WaitUntil([&] { return FKiosk.DialogTexts.contains(Texts::OrderPlacedAfterOutage); },
                      20000));
    QVERIFY(!FKiosk.Synchro()->ConnectError());
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(GuestOrders(), 1);
    QCOMPARE(OrdersSent(), 1);
}

void tst_OrderOutcome::unsentOrderIsToldAtRecovery()
{
    QVERIFY(LoginWith(FKiosk, FGuest));
    QVERIFY(PickFirstAndGoToRecap(FKiosk));
    FKiosk.Server().stop();
    // The confirming card cannot even be looked up: the order never leaves.
    QVERIFY(FKiosk.PresentCard(FGuest.card));
    QVERIFY(WaitUntil([&] { return FKiosk.Synchro()->ConnectError(); }));
    QVERIFY(FKiosk.Main()->lblNotice->isVisible());
    QVERIFY(FKiosk.DialogTexts.isEmpty());
    QVERIFY2(FKiosk.Server().restart(QStringList()), qPrintable(FKiosk.Server().errorString()));
    QVERIFY(WaitUntil([&] { return FKiosk.DialogTexts.contains(Texts::OrderNotPlaced); }, 20000));
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(GuestOrders(), 0);
    QCOMPARE(OrdersSent(), 0);
}

QTEST_MAIN(tst_OrderOutcome)
#include "tst_OrderOutcome.moc"
