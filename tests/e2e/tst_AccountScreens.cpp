/*
 * Drives the kiosk's customer screens by taps on the real window, with TKioskHarness running the
 * application against the reference server and Sql reading that server's database to confirm what
 * each action stored. Each test logs in by presenting a card, opens a tab from the main screen,
 * waits for its grid to fill, picks a row from the global Orders list with a predicate, and
 * answers the resulting message dialogs through the DialogAnswer callback, whose texts are
 * collected in DialogTexts. init restarts server and kiosk and clears both members, and cleanup
 * drops the callback before stopping, so no answer or recorded text crosses from one test to the
 * next.
 */
#include "KioskSteps.h"
#include "core/General.h"
#include "model/FoodClasses.h"
#include "screens/CustomerOrdersForm.h"
#include "screens/CustomerTransactionsForm.h"
#include "screens/ExchangeForm.h"
#include "screens/SurveyForm.h"
#include "texts/Texts.h"
#include "ui/KioskGrid.h"

#include <QStackedWidget>
#include <QtTest>

using namespace PlateWiseTest;

// The customer's own screens through the main screen against the reference server: my orders
// with storno and the exchange, the exchange itself, the account statement and the survey.
// Every test starts with fresh demo data.
class tst_AccountScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabsOpenOnlyForAKnownCard();
    void stornoCancelsOrderAndPayment_data();
    void stornoCancelsOrderAndPayment();
    void orderGoesOnTheExchangeAndComesBack();
    void anotherCustomerTakesTheOffer();
    void refusalIsShownAndChangesNothing();
    void statementMatchesTheMovements();
    void surveyAnswersAreStoredOnce();
    void timeoutReturnsToTheOrderTab();

private:
    void Login(const QString &APid);
    // Taps row ARow of AGrid through the window.
    bool TapRow(TKioskGrid *AGrid, int ARow);
    // The first row of Orders that AMatches, -1 when none.
    int OrderRow(const std::function<bool(const TOrderItem *)> &AMatches) const;
    // Answers dialogs by their text: AAnswers maps the start of a text to a modal result.
    void Answer(const QList<QPair<QString, int>> &AAnswers);
    QString Sql(const QString &AQuery) { return FKiosk.Sql(AQuery); }

    TKioskHarness FKiosk;
};

void tst_AccountScreens::initTestCase()
{
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
    TfrmOrder::SetWaitTimes(20, 50);
}

void tst_AccountScreens::init()
{
    // Fresh demo data: the actions below change what the next test would find.
    QVERIFY2(FKiosk.Server().start(), qPrintable(FKiosk.Server().errorString()));
    QVERIFY2(FKiosk.Start({}), qPrintable(FKiosk.Error()));
    // Texts left from a previous test would satisfy the waits on DialogTexts at once, so they are
    // cleared before the first tap.
    FKiosk.DialogTexts.clear();
    FKiosk.DialogAnswer = nullptr;
}

void tst_AccountScreens::cleanup()
{
    // Answer callbacks can capture test locals by reference, as the survey's partial flag is, so
    // the callback is dropped before Stop, by which time those locals are gone.
    FKiosk.DialogAnswer = nullptr;
    FKiosk.Stop();
}

void tst_AccountScreens::Login(const QString &APid)
{
    // Login counts as done only once the My orders button is enabled.
    QVERIFY(LoginWith(FKiosk, CanteenServerFixture::cardOfPid(APid)));
    QVERIFY(FKiosk.Main()->btnCustOrders->isEnabled());
}

bool tst_AccountScreens::TapRow(TKioskGrid *AGrid, int ARow)
{
    // The row is scrolled into view first because RowRect gives an empty rectangle for a row off
    // screen; the tap then lands on the row's centre in viewport coordinates.
    AGrid->scrollTo(AGrid->model()->index(ARow, 0));
    const QRect row = AGrid->RowRect(ARow);
    if (row.isEmpty()) {
        // qFail records the failure here, and false lets the caller's QVERIFY end the test.
        QTest::qFail("the row is not on screen", __FILE__, __LINE__);
        return false;
    }
    return TapAt(AGrid->viewport(), row.center());
}

int tst_AccountScreens::OrderRow(const std::function<bool(const TOrderItem *)> &AMatches) const
{
    // The index found in Orders is then tapped as a grid row, so the tests rely on the grid
    // listing Orders in the same order.
    for (int i = 0; i < Orders->Count(); ++i)
        if (AMatches(Orders->Items(i)))
            return i;
    return -1;
}

void tst_AccountScreens::Answer(const QList<QPair<QString, int>> &AAnswers)
{
    // The list is copied into the lambda so it outlives the caller's temporary; entries are tried
    // in order, the first matching prefix wins, and any other dialog, such as a notice, is
    // confirmed with mrOk.
    FKiosk.DialogAnswer = [AAnswers](TfrmMsgDlg *ADialog) {
        for (const auto &answer : AAnswers)
            if (ADialog->lblMsgText->text().startsWith(answer.first))
                return answer.second;
        return int(mrOk);
    };
}

void tst_AccountScreens::tabsOpenOnlyForAKnownCard()
{
    TfrmMain *main = FKiosk.Main();
    // An unknown card and a lookup that fails leave the tabs closed.
    QVERIFY(FKiosk.PresentCard(CanteenServerFixture::unknownCard()));
    // The unknown card is refused with a dialog, so a recorded text marks the end of that attempt.
    QVERIFY(WaitUntil([&] { return !FKiosk.DialogTexts.isEmpty(); }));
    QVERIFY(!main->btnCustOrders->isEnabled());
    QVERIFY(
        FKiosk.Server().setFault(QStringLiteral("customer"), QStringLiteral("close-before"), 2));
    // The count is taken before the card is presented, so the wait below sees this card's own
    // lookup; the short pause after it lets the failed reply reach the screen before the buttons
    // are checked.
    const int lookups = FKiosk.Server().requestCount(QStringLiteral("customer"));
    QVERIFY(FKiosk.PresentCard(CanteenServerFixture::cardOfPid(QStringLiteral("1001")).card));
    QVERIFY(WaitUntil(
        [&] { return FKiosk.Server().requestCount(QStringLiteral("customer")) > lookups; }));
    QTest::qWait(100);
    for (QPushButton *button :
         {main->btnExchange, main->btnCustOrders, main->btnCustTransactions, main->btnSurvey})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    Login(QStringLiteral("1001"));
    // After a good login only these three must be enabled; the exchange button is left out of this
    // check.
    for (QPushButton *button : {main->btnCustOrders, main->btnCustTransactions, main->btnSurvey})
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
}

void tst_AccountScreens::stornoCancelsOrderAndPayment_data()
{
    QTest::addColumn<int>("answer");
    // Rows are named by the dialog's yes and no; both run from the same login and the same kind of
    // order.
    QTest::newRow("Áno") << int(mrYes);
    QTest::newRow("Nie") << int(mrNo);
}

void tst_AccountScreens::stornoCancelsOrderAndPayment()
{
    QFETCH(int, answer);
    Login(QStringLiteral("1001"));
    QVERIFY(TapAt(FKiosk.Main()->btnCustOrders));
    TfrmCustomerOrders *screen = FKiosk.Main()->frmCustomerOrders();
    QVERIFY(WaitUntil([&] { return screen->Grid->RowCount() > 0; }));
    // The order of the next working day can still be cancelled.
    const int row = OrderRow([](const TOrderItem *AOrder) {
        return AOrder->Ordering() && !AOrder->Storno() && !AOrder->Delivered() &&
               !AOrder->Exchange();
    });
    QVERIFY(row >= 0);
    const QString id = Orders->Items(row)->Id();
    QVERIFY(TapRow(screen->Grid, row));
    QCOMPARE(screen->Grid->Selected(), row);
    QVERIFY(screen->btnStorno->isEnabled());
    // The storno count taken before the tap lets the No path prove that no request went out.
    const int sent = FKiosk.Server().requestCount(QStringLiteral("order.storno"));
    Answer({{QStringLiteral("Stornovať označenú objednávku?"), answer}});
    QVERIFY(TapAt(screen->btnStorno));
    QVERIFY(WaitUntil([&] { return !FKiosk.DialogTexts.isEmpty(); }));
    if (answer != mrYes) {
        // The pause gives a wrongly sent request time to arrive before the count is compared.
        QTest::qWait(100);
        QCOMPARE(FKiosk.Server().requestCount(QStringLiteral("order.storno")), sent);
        QCOMPARE(Sql(QStringLiteral("SELECT storno FROM orders WHERE id=%1").arg(id)),
                 QStringLiteral("0"));
        QCOMPARE(Customer->Pid(), QStringLiteral("1001"));
        return;
    }
    // Cancelled with its payment; the customer is logged out after the notice.
    QVERIFY(WaitUntil([] { return Customer->Pid().isEmpty(); }));
    QVERIFY(FKiosk.DialogTexts.contains(QStringLiteral("Objednávka bola stornovaná.")));
    QCOMPARE(Sql(QStringLiteral("SELECT storno FROM orders WHERE id=%1").arg(id)),
             QStringLiteral("1"));
    // The payment must be cancelled too: no uncancelled movement of this order may remain.
    QCOMPARE(
        Sql(QStringLiteral("SELECT count(*) FROM movement WHERE order_id=%1 AND storno=0").arg(id)),
        QStringLiteral("0"));
    QCOMPARE(FKiosk.Main()->TabControl->currentWidget(), FKiosk.Main()->tabOrder);
}

void tst_AccountScreens::orderGoesOnTheExchangeAndComesBack()
{
    Login(QStringLiteral("1001"));
    QVERIFY(TapAt(FKiosk.Main()->btnCustOrders));
    TfrmCustomerOrders *screen = FKiosk.Main()->frmCustomerOrders();
    QVERIFY(WaitUntil([&] { return screen->Grid->RowCount() > 0; }));
    // Today's order: ordering has closed, so it can go on the exchange.
    const int row = OrderRow([](const TOrderItem *AOrder) {
        return !AOrder->Ordering() && !AOrder->Storno() && !AOrder->Delivered();
    });
    QVERIFY(row >= 0);
    const QString id = Orders->Items(row)->Id();
    QVERIFY(TapRow(screen->Grid, row));
    // Both questions are answered up front because the same handler serves the tap that offers the
    // order and the tap that takes it back.
    Answer({{QStringLiteral("Vložiť objednávku do burzy?"), int(mrYes)},
            {QStringLiteral("Odobrať objednávku z burzy?"), int(mrYes)}});
    QVERIFY(TapAt(screen->btnExchange));
    // The database is polled rather than the grid, since only the server's change proves the
    // request went through; the grid and button are checked after.
    QVERIFY(WaitUntil([&] {
        return Sql(QStringLiteral("SELECT exchange FROM orders WHERE id=%1").arg(id)) ==
               QLatin1String("1");
    }));
    QCOMPARE(screen->Grid->CellText(QStringLiteral("colExchange"), row), QStringLiteral("Áno"));
    // While the order is offered, the button shows the removal caption, two lines joined by CR LF,
    // and storno is disabled.
    QCOMPARE(screen->btnExchange->text(), QStringLiteral("Odobrať\r\nz burzy"));
    QVERIFY(!screen->btnStorno->isEnabled());

    QTest::qWait(400);
    QVERIFY(TapAt(screen->btnExchange));
    QVERIFY(WaitUntil([&] {
        return Sql(QStringLiteral("SELECT exchange FROM orders WHERE id=%1").arg(id)) ==
               QLatin1String("0");
    }));
    // Back off the exchange, the cell is empty.
    QCOMPARE(screen->Grid->CellText(QStringLiteral("colExchange"), row), QString());
    // The customer stays; the order tab shows its own meal periods again afterwards.
    QCOMPARE(Customer->Pid(), QStringLiteral("1001"));
    QVERIFY(TapAt(FKiosk.Main()->btnOrder));
    QVERIFY(WaitUntil([] { return FoodMenu->Count() > 0; }));
    QCOMPARE(FKiosk.Main()->TabControl->currentWidget(), FKiosk.Main()->tabOrder);
}

void tst_AccountScreens::anotherCustomerTakesTheOffer()
{
    // Mária offers today's lunch of J01; the guest takes it.
    const QString offer = Sql(QStringLiteral("SELECT id FROM orders WHERE pid='1002' AND "
                                             "exchange=1 AND storno=0"));
    // An empty answer or "!error" both stop the test, since everything after needs the offered
    // order's id.
    QVERIFY2(!offer.isEmpty() && offer != QLatin1String("!error"), "the demo has an offer");
    const QString price = Sql(QStringLiteral("SELECT price FROM orders WHERE id=%1").arg(offer));
    Login(QStringLiteral("1003"));
    QVERIFY(FKiosk.Main()->btnExchange->isVisible());
    QVERIFY(TapAt(FKiosk.Main()->btnExchange));
    TfrmExchange *screen = FKiosk.Main()->frmExchange();
    // The offer of today's lunch, whichever meal period the exchange starts at.
    for (int guard = 0;
         guard < 6 && OrderRow([&](const TOrderItem *AOrder) { return AOrder->Id() == offer; }) < 0;
         ++guard) {
        QVERIFY(screen->btnNextMeal->isVisible());
        QTest::qWait(400);
        QVERIFY(TapAt(screen->btnNextMeal));
    }
    const int row = OrderRow([&](const TOrderItem *AOrder) { return AOrder->Id() == offer; });
    QVERIFY(row >= 0);
    QCOMPARE(screen->Grid->CellText(QStringLiteral("colCustomer"), row), QStringLiteral("1002"));
    QVERIFY(TapRow(screen->Grid, row));
    Answer({{QStringLiteral("Objednať zvolené jedlo z burzy?"), int(mrYes)}});
    QVERIFY(TapAt(screen->btnOrder));
    QVERIFY(WaitUntil([&] { return FKiosk.DialogTexts.contains(Texts::OrderThankYou); }));
    // The order is the guest's now; the offering customer's payment is cancelled, the guest's
    // payment made.
    QCOMPARE(Sql(QStringLiteral("SELECT pid || exchange FROM orders WHERE id=%1").arg(offer)),
             QStringLiteral("10030"));
    QCOMPARE(Sql(QStringLiteral("SELECT count(*) FROM movement WHERE order_id=%1 AND "
                                "pid='1002' AND storno=0")
                     .arg(offer)),
             QStringLiteral("0"));
    // Payments are stored as negative amounts, so the negated sum of the guest's movements equals
    // the order's price.
    QCOMPARE(Sql(QStringLiteral("SELECT -sum(amount) FROM movement WHERE order_id=%1 AND "
                                "pid='1003' AND storno=0")
                     .arg(offer)),
             price);
    QCOMPARE(OrderRow([&](const TOrderItem *AOrder) { return AOrder->Id() == offer; }), -1);
    QCOMPARE(Customer->Pid(), QStringLiteral("1003"));
}

void tst_AccountScreens::refusalIsShownAndChangesNothing()
{
    // Ján has today's lunch of J01 already: taking Mária's offer of it is refused.
    const QString offer = Sql(QStringLiteral("SELECT id FROM orders WHERE pid='1002' AND "
                                             "exchange=1 AND storno=0"));
    Login(QStringLiteral("1001"));
    QVERIFY(TapAt(FKiosk.Main()->btnExchange));
    TfrmExchange *screen = FKiosk.Main()->frmExchange();
    for (int guard = 0;
         guard < 6 && OrderRow([&](const TOrderItem *AOrder) { return AOrder->Id() == offer; }) < 0;
         ++guard) {
        QTest::qWait(400);
        QVERIFY(TapAt(screen->btnNextMeal));
    }
    const int row = OrderRow([&](const TOrderItem *AOrder) { return AOrder->Id() == offer; });
    QVERIFY(row >= 0);
    QVERIFY(TapRow(screen->Grid, row));
    // Every movement's id, pid, storno flag and amount joined into one string, so any added,
    // cancelled or changed movement alters it.
    const QString before = Sql(QStringLiteral("SELECT group_concat(id || pid || storno || "
                                              "amount) FROM movement"));
    Answer({{QStringLiteral("Objednať zvolené jedlo z burzy?"), int(mrYes)}});
    QVERIFY(TapAt(screen->btnOrder));
    // Two texts are expected: the question and the server's refusal.
    QVERIFY(WaitUntil([&] { return FKiosk.DialogTexts.size() >= 2; }));
    // The question, then the server's text as a warning; no thank-you.
    QVERIFY(!FKiosk.DialogTexts.contains(Texts::OrderThankYou));
    QCOMPARE(Sql(QStringLiteral("SELECT pid || exchange FROM orders WHERE id=%1").arg(offer)),
             QStringLiteral("10021"));
    QCOMPARE(Sql(QStringLiteral("SELECT group_concat(id || pid || storno || amount) FROM "
                                "movement")),
             before);
    QCOMPARE(screen->Grid->Selected(), row);
}

void tst_AccountScreens::statementMatchesTheMovements()
{
    Login(QStringLiteral("1001"));
    QVERIFY(TapAt(FKiosk.Main()->btnCustTransactions));
    TfrmCustomerTransactions *screen = FKiosk.Main()->frmCustomerTransactions();
    // The closing balance label appears once the statement has loaded.
    QVERIFY(WaitUntil([&] { return screen->lblClosingBalanceValue->isVisible(); }));
    const QDate today = QDate::currentDate();
    QCOMPARE(screen->Month(), today.month());
    QCOMPARE(screen->Year(), today.year());
    // The server's figures, summed here from its movements.
    const QString start = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
    const QString end = QDate(today.year(), today.month(), 1).addMonths(1).toString(Qt::ISODate);
    // Each sum covers this customer's uncancelled movements plus the condition passed in; coalesce
    // turns a period without movements into 0 instead of an empty result.
    const auto cents = [this](const QString &AWhere) {
        return Sql(QStringLiteral("SELECT coalesce(sum(amount), 0) FROM movement WHERE "
                                  "pid='1001' AND storno=0 AND ") +
                   AWhere)
            .toLongLong();
    };
    // The opening balance is every movement before the month, credits are the positive amounts
    // within it and payments the negated negative ones, so the closing balance is begin + credit -
    // payment, e.g. 1000 + 500 - 300 = 1200.
    const qint64 begin = cents(QStringLiteral("time < '%1'").arg(start));
    const qint64 credit =
        cents(QStringLiteral("amount > 0 AND time >= '%1' AND time < '%2'").arg(start, end));
    const qint64 payment =
        -cents(QStringLiteral("amount < 0 AND time >= '%1' AND time < '%2'").arg(start, end));
    const auto money = [](qint64 ACents) {
        // Each sum is multiplied by 100 before FromRaw and formatted as the screen formats prices,
        // so the label texts compare as strings.
        return FormatPrice(Currency::FromRaw(ACents * 100));
    };
    QCOMPARE(screen->lblOpeningBalanceValue->text(), money(begin));
    QCOMPARE(screen->lblCreditsValue->text(), money(credit));
    QCOMPARE(screen->lblPaymentsValue->text(), money(payment));
    QCOMPARE(screen->lblClosingBalanceValue->text(), money(begin + credit - payment));

    // Forward across the turn of the year, and back.
    const auto lastAccount = [this] {
        // The log is read from its end, so the line found is the most recent account request.
        const QStringList lines = FKiosk.Server().log().split(QLatin1Char('\n'));
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines.at(i).contains(QLatin1String("/food/account?")))
                return lines.at(i);
        return QString();
    };
    // At most twelve taps reach December from any starting month; the pauses keep successive taps
    // apart.
    for (int guard = 0; guard < 12 && screen->Month() != 12; ++guard) {
        QTest::qWait(350);
        QVERIFY(TapAt(screen->btnNextInterval));
    }
    const int year = screen->Year();
    QTest::qWait(350);
    // One more tap from December must go to January of the next year, both on screen and in the
    // request sent.
    QVERIFY(TapAt(screen->btnNextInterval));
    QCOMPARE(screen->Month(), 1);
    QCOMPARE(screen->Year(), year + 1);
    QVERIFY2(lastAccount().contains(QStringLiteral("&year=%1&month=1&").arg(year + 1)),
             qPrintable(lastAccount()));
    QVERIFY(screen->lblCaption->text().endsWith(
        QStringLiteral("%1 %2").arg(MonthName(1)).arg(year + 1)));
    QTest::qWait(350);
    // And back from January to December of the first year.
    QVERIFY(TapAt(screen->btnPrevInterval));
    QCOMPARE(screen->Month(), 12);
    QCOMPARE(screen->Year(), year);
    QVERIFY2(lastAccount().contains(QStringLiteral("&year=%1&month=12&").arg(year)),
             qPrintable(lastAccount()));
}

void tst_AccountScreens::surveyAnswersAreStoredOnce()
{
    Login(QStringLiteral("1001"));
    const int sent = FKiosk.Server().requestCount(QStringLiteral("survey.reply"));
    bool answeredTwo = false;
    int partial = mrNo;
    // Answers the first two questions, then votes.
    QTimer driver;
    // The survey is modal, so the tap that opens it returns only once it closes; the steps run
    // from this timer inside the survey's event loop.
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        // Ticks while a message dialog is on top are skipped, so taps reach only the survey
        // itself.
        if (!frmSurvey || !frmSurvey->isVisible() || QApplication::activeModalWidget() != frmSurvey)
            return;
        if (!answeredTwo) {
            for (const QString &name :
                 {QStringLiteral("QuestionImage_Q1_4"), QStringLiteral("QuestionImage_Q2_2")}) {
                auto *image = frmSurvey->findChild<QWidget *>(name);
                QVERIFY2(image, qPrintable(name));
                QVERIFY(TapAt(image));
            }
            // The answers are given once; later ticks only vote again.
            answeredTwo = true;
        }
        QVERIFY(TapAt(frmSurvey->btnVote));
    });
    // std::exchange returns the current value and stores mrYes: the first partial-survey question
    // gets mrNo and the survey stays open, the next vote's question gets mrYes.
    FKiosk.DialogAnswer = [&partial](TfrmMsgDlg *ADialog) {
        if (ADialog->lblMsgText->text().startsWith(QStringLiteral("Neboli zodpovedané")))
            return std::exchange(partial, int(mrYes));
        return int(mrOk);
    };
    TTapGuard::SetHoldMs(0);
    driver.start();
    QVERIFY(TapAt(FKiosk.Main()->btnSurvey));
    driver.stop();
    QVERIFY(!frmSurvey);
    // "Nie" to the partial survey sent nothing; "Áno" sent the two answers once.
    QCOMPARE(FKiosk.Server().requestCount(QStringLiteral("survey.reply")), sent + 2);
    // Codes joined with their replies in code order: Q1 with 4 and Q2 with 2 give "Q14,Q22".
    QCOMPARE(Sql(QStringLiteral("SELECT group_concat(code || reply, ',') FROM (SELECT code, "
                                "reply FROM reply WHERE pid='1001' ORDER BY code)")),
             QStringLiteral("Q14,Q22"));
    QVERIFY(FKiosk.DialogTexts.contains(QStringLiteral("Vaše odpovede boli odoslané. Ďakujeme.")));
}

void tst_AccountScreens::timeoutReturnsToTheOrderTab()
{
    // The kiosk from init is replaced by one that auto-closes after one second.
    FKiosk.Stop();
    TKioskHarness::Options options;
    options.AutoCloseSeconds = 1;
    QVERIFY2(FKiosk.Start(options), qPrintable(FKiosk.Error()));
    Login(QStringLiteral("1001"));
    QVERIFY(TapAt(FKiosk.Main()->btnCustTransactions));
    QCOMPARE(FKiosk.Main()->TabControl->currentWidget(), FKiosk.Main()->tabCustTransactions);
    // Up to 5000 ms for a one-second timeout to fire and switch the tab.
    QVERIFY(WaitUntil(
        [&] { return FKiosk.Main()->TabControl->currentWidget() == FKiosk.Main()->tabOrder; },
        5000));
    QVERIFY(FKiosk.Main()->btnOrder->isChecked());
}

// The screens are widgets, so a full application object is created.
QTEST_MAIN(tst_AccountScreens)
#include "tst_AccountScreens.moc"
