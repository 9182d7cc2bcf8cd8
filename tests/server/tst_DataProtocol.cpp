// Every data request of the catalogue against the reference canteen server, with the
// answers applied to the domain objects.

#include "CanteenServerFixture.h"
#include "LogCapture.h"
#include "ServerConfig.h"
#include "TestDomain.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "server/RESTSynchroModule.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A password that breaks an unencoded query in four ways.
const QString Password = QStringLiteral("he&slo #1+50%");

} // namespace

// Runs each data request against one fixture server and checks what the answer left in the global
// domain objects. QtTest runs the slots in declared order against this single server. Orders made,
// stornoed or taken in one test can therefore still be on the server for the tests after it.
class tst_DataProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Starts the server and builds a config that carries the terminal's password. It points the
    // globals Config and RESTSynchro at objects owned here. It hooks the exception and message
    // callbacks so each test can count failures and read the texts shown.
    void initTestCase();
    // Reverses initTestCase. The static message proc and the global pointers are cleared before or
    // with the objects they point at, so no global is left referring to this test's freed members.
    void cleanupTestCase();
    // Runs before every test, so FShown and FFailures hold only what the current test caused.
    void init();

    void info();
    void surveyQuestions();
    void canteensThroughLoadCanteens();
    void customer();
    void unknownCard();
    void mealsMenuAndMenu();
    void orderNewStornoAndActualOrders();
    void exchangeOnAndOff();
    void takeAnOfferFromTheExchange();
    void account();
    void surveyReply();
    void refusalTextIsShown();
    void wrongPasswordAppliesNothing();

private:
    // Copies APairs into TRESTParams in the given order and returns the status that Request
    // reports. Tests compare it to 200 or 500, and wrongPasswordAppliesNothing also rules out 0.
    int Send(const QString &ARequest, const QList<QPair<QString, QString>> &APairs = {});
    // Index of the first meal period at or after ADate; -1 when none.
    int MealOn(const QDate &ADate) const;

    // The server is created with the demo terminal code and Password. Requests authenticate as
    // long as the config holds the same password.
    CanteenServerFixture FServer{QString::fromUtf8(DemoTerminalCode), Password};
    // The config directory lives under this temporary path and is removed with the test object.
    QTemporaryDir FDir;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TTestDomain> FDomain;
    std::unique_ptr<TRESTSynchro> FModule;
    // FShown collects every text passed to the show-message proc; FFailures counts FOnException
    // calls.
    QStringList FShown;
    int FFailures = 0;
};

void tst_DataProtocol::initTestCase()
{
    // A failing check here returns from initTestCase, and QtTest then runs none of the tests.
    QVERIFY2(FServer.start(), qPrintable(FServer.errorString()));
    QVERIFY(FDir.isValid());
    // The server was started with Password as the terminal's password.
    FConfig = PlateWiseTest::NewServerConfig(FServer, FDir.filePath(QStringLiteral("PlateWise")));
    Config = FConfig.get();
    FDomain = std::make_unique<TTestDomain>();
    FModule = std::make_unique<TRESTSynchro>();
    FModule->SetBaseURL();
    // Every exception report counts, whatever its arguments. Tests that expect a clean exchange
    // compare FFailures with 0.
    FModule->FOnException = [this](const ERESTError &, const QString &, bool) {
        ++FFailures;
    };
    RESTSynchro = FModule.get();
    // The proc is static and shared by all TRESTBase users. The message kind is ignored, so FShown
    // holds texts of every kind.
    TRESTBase::SetShowMessageProc(
        [this](const QString &AText, TRESTMessageKind) { FShown.append(AText); });
}

void tst_DataProtocol::cleanupTestCase()
{
    // The installed lambda captures this, so it must be removed before the test object goes away.
    TRESTBase::SetShowMessageProc(nullptr);
    RESTSynchro = nullptr;
    FModule.reset();
    FDomain.reset();
    Config = nullptr;
    LogReset();
    LogSetExePath(QString());
}

void tst_DataProtocol::init()
{
    FShown.clear();
    FFailures = 0;
}

int tst_DataProtocol::Send(const QString &ARequest, const QList<QPair<QString, QString>> &APairs)
{
    TRESTParams params;
    for (const auto &pair : APairs)
        params.Add(pair.first, pair.second);
    // All requests go through the one module, so RESTResponse afterwards holds the latest answer.
    return FModule->Request(ARequest, params, true);
}

int tst_DataProtocol::MealOn(const QDate &ADate) const
{
    for (int i = 0; i < Meals->Count(); ++i) {
        if (DateUtil::ToQDate(Meals->Items(i)->Date()) >= ADate)
            return i;
    }
    return -1;
}

void tst_DataProtocol::info()
{
    // Turned off first, so the check below shows that applying the info answer turned it on.
    FConfig->SetExchangeEnabled(false);
    QCOMPARE(Send(QStringLiteral("info")), 200);
    QVERIFY(!Info->ApiVersion().isEmpty());
    const QDateTime serverTime = DateUtil::ToQDateTime(Info->ServerDateTime());
    // The test server's day starts at ten when it starts and runs on from there.
    const QDateTime ten(QDate::currentDate(), QTime(10, 0));
    // The server time must fall from 0 to 599 seconds after ten today. For example, 10:04:30 gives
    // 270 and passes, while 09:59 gives -60 and fails.
    QVERIFY2(ten.secsTo(serverTime) >= 0 && ten.secsTo(serverTime) < 600,
             qPrintable(serverTime.toString()));
    QVERIFY(FConfig->ExchangeEnabled());
    QCOMPARE(FFailures, 0);
}

void tst_DataProtocol::surveyQuestions()
{
    Survey->Init();
    QCOMPARE(Send(QStringLiteral("survey.questions")), 200);
    QVERIFY(Survey->Count() > 0);
    for (int i = 0; i < Survey->Count(); ++i) {
        QVERIFY(!Survey->Items(i)->Code.isEmpty());
        // No "&#" may remain, so numeric character references in the question texts were decoded
        // when applied.
        QVERIFY(!Survey->Items(i)->Text.contains(QStringLiteral("&#")));
    }
    QVERIFY(Survey->MaxAnswers() > 0);
}

void tst_DataProtocol::canteensThroughLoadCanteens()
{
    // LoadCanteens is called directly rather than through Send. Among at least two canteens, the
    // configured J02 must become the active one.
    FConfig->SetCanteen(QStringLiteral("J02"));
    LoadCanteens();
    QVERIFY(Canteens->Count() >= 2);
    QCOMPARE(Canteens->ActiveCode(), QStringLiteral("J02"));
    QVERIFY(!Canteens->ActiveName().isEmpty());
}

void tst_DataProtocol::customer()
{
    // A fixture card of account type "D". The customer fields must match the fixture's record for
    // it field by field.
    const CanteenServerFixture::Card card = CanteenServerFixture::cardOfType(QStringLiteral("D"));
    Customer->Clear();
    QCOMPARE(Send(QStringLiteral("customer"), {{QStringLiteral("card"), card.card}}), 200);
    QCOMPARE(Customer->Pid(), card.pid);
    QCOMPARE(Customer->Name(), card.name);
    QCOMPARE(Customer->AccountType(), card.accountType);
    QCOMPARE(Customer->Canteen(), card.canteen);
    QVERIFY(Customer->OrderingSelf());
    QVERIFY(Customer->ValidFrom() > 0);
    QVERIFY(Customer->ValidTo() > Customer->ValidFrom());
}

void tst_DataProtocol::unknownCard()
{
    Customer->Clear();
    // An unknown card still answers 200. It must leave the customer empty and show no message.
    QCOMPARE(Send(QStringLiteral("customer"),
                  {{QStringLiteral("card"), CanteenServerFixture::unknownCard()}}),
             200);
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(FShown.isEmpty());
}

void tst_DataProtocol::mealsMenuAndMenu()
{
    Meals->Init();
    FoodMenu->Init();
    QCOMPARE(
        Send(QStringLiteral("meals.menu"), {{QStringLiteral("canteen"), QStringLiteral("J01")}}),
        200);
    // Takes the first meal period from tomorrow on, then asks for that period's menu.
    const int tomorrow = MealOn(QDate::currentDate().addDays(1));
    QVERIFY2(tomorrow >= 0, "no meal period after today");
    const TMealItem *meal = Meals->Items(tomorrow);
    QVERIFY(!meal->Code().isEmpty());
    QVERIFY(meal->MinutesStart() >= 0);

    QCOMPARE(Send(QStringLiteral("menu"), {{QStringLiteral("date"), meal->DateAsRequest()},
                                           {QStringLiteral("canteen"), QStringLiteral("J01")},
                                           {QStringLiteral("meal"), meal->Code()}}),
             200);
    QVERIFY(FoodMenu->Count() > 0);
    QVERIFY(FoodMenu->FoodCategories()->Count() > 0);
    // The first category matches the first dish's category.
    QCOMPARE(FoodMenu->FoodCategories()->Items(0)->Code(), FoodMenu->Items(0)->FoodCategory());
    const int count = FoodMenu->Count();

    // Again with the customer: only the prices change.
    FoodMenu->SetUpdatePrices(true);
    QCOMPARE(Send(QStringLiteral("menu"), {{QStringLiteral("date"), meal->DateAsRequest()},
                                           {QStringLiteral("canteen"), QStringLiteral("J01")},
                                           {QStringLiteral("meal"), meal->Code()},
                                           {QStringLiteral("pid"), QStringLiteral("1001")}}),
             200);
    QCOMPARE(FoodMenu->Count(), count);
    QVERIFY(FoodMenu->LimitAmountMonth() > Currency());
}

void tst_DataProtocol::orderNewStornoAndActualOrders()
{
    const CanteenServerFixture::Card card = CanteenServerFixture::cardOfPid(QStringLiteral("1001"));
    Meals->Init();
    QCOMPARE(Send(QStringLiteral("meals.menu"), {{QStringLiteral("canteen"), card.canteen}}), 200);
    // Today's lunch is already ordered; the day after tomorrow is free.
    const int index = MealOn(QDate::currentDate().addDays(2));
    QVERIFY(index >= 0);
    const TMealItem *meal = Meals->Items(index);
    FoodMenu->Init();
    QCOMPARE(Send(QStringLiteral("menu"), {{QStringLiteral("date"), meal->DateAsRequest()},
                                           {QStringLiteral("canteen"), card.canteen},
                                           {QStringLiteral("meal"), meal->Code()},
                                           {QStringLiteral("pid"), card.pid}}),
             200);

    // One dish of each of the first two categories, in menu order.
    QList<QPair<QString, QString>> pairs = {{QStringLiteral("date"), meal->DateAsRequest()},
                                            {QStringLiteral("pid"), card.pid},
                                            {QStringLiteral("card"), card.card},
                                            {QStringLiteral("canteen"), card.canteen},
                                            {QStringLiteral("meal"), meal->Code()},
                                            {QStringLiteral("price"), QString()}};
    Currency total;
    QString picked;
    // picked concatenates the chosen category codes, and its size counts characters, so one-letter
    // codes are assumed. With dishes in categories A, A, B, the loop takes the first A, skips the
    // second, and takes B. That gives picked "AB" and the pairs pa and pb.
    for (int i = 0; i < FoodMenu->Count() && picked.size() < 2; ++i) {
        TFoodMenuItem *item = FoodMenu->Items(i);
        // Sold-out dishes and those with a negative price are skipped.
        if (picked.contains(item->FoodCategory()) || item->Remains() <= 0 ||
            item->Price() < Currency())
            continue;
        picked += item->FoodCategory();
        total += item->Price();
        pairs.append({QStringLiteral("p") + item->FoodCategory().toLower(),
                      QString::number(item->FoodNumber())});
    }
    QCOMPARE(picked.size(), 2);
    pairs[5].second = FormatPriceREST(total);
    QCOMPARE(Send(QStringLiteral("order.new"), pairs), 200);
    // A refused order would show its text, and any shown texts are printed on failure.
    QVERIFY2(FShown.isEmpty(), qPrintable(FShown.join(QLatin1Char('\n'))));

    Orders->Init();
    QCOMPARE(Send(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), card.pid}}), 200);
    const TOrderItem *order = nullptr;
    // If several orders match, the last non-stornoed one in the list is kept.
    for (int i = 0; i < Orders->Count(); ++i) {
        const TOrderItem *candidate = Orders->Items(i);
        if (candidate->Date() == meal->Date() && candidate->MealCode() == meal->Code() &&
            !candidate->Storno())
            order = candidate;
    }
    QVERIFY(order);
    QCOMPARE(order->Price(), total);
    QCOMPARE(order->Rows()->Count(), 2);
    QCOMPARE(order->Rows()->Items(0)->FoodCategory(), picked.at(0));
    QCOMPARE(order->CanteenCode(), card.canteen);
    QVERIFY(order->Ordering());
    const QString id = order->Id();

    // After a storno, the order is still listed by orders.actual but carries the storno flag.
    QCOMPARE(Send(QStringLiteral("order.storno"), {{QStringLiteral("id"), id}}), 200);
    Orders->Init();
    QCOMPARE(Send(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), card.pid}}), 200);
    QVERIFY(Orders->FindItem(id) >= 0);
    QVERIFY(Orders->Items(Orders->FindItem(id))->Storno());
}

void tst_DataProtocol::exchangeOnAndOff()
{
    Orders->Init();
    QCOMPARE(
        Send(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1001")}}),
        200);
    const TOrderItem *today = nullptr;
    for (int i = 0; i < Orders->Count(); ++i) {
        const TOrderItem *order = Orders->Items(i);
        // Looks for a non-stornoed order of 1001 dated today, which must start off the exchange.
        if (DateUtil::ToQDate(order->Date()) == QDate::currentDate() && !order->Storno())
            today = order;
    }
    QVERIFY2(today, "the demo data has an order of 1001 for today");
    QVERIFY(!today->Exchange());
    const QString id = today->Id();
    // Sets the order on the exchange, re-reads the orders, then sets it off and re-reads again.
    // The two re-reads are not checked for their status.
    QCOMPARE(Send(QStringLiteral("order.exchange.on"), {{QStringLiteral("id"), id}}), 200);
    Orders->Init();
    Send(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1001")}});
    QVERIFY(Orders->Items(Orders->FindItem(id))->Exchange());
    QCOMPARE(Send(QStringLiteral("order.exchange.off"), {{QStringLiteral("id"), id}}), 200);
    Orders->Init();
    Send(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), QStringLiteral("1001")}});
    QVERIFY(!Orders->Items(Orders->FindItem(id))->Exchange());
}

void tst_DataProtocol::takeAnOfferFromTheExchange()
{
    Meals->Init();
    QCOMPARE(Send(QStringLiteral("meals.exchange"),
                  {{QStringLiteral("canteen"), QStringLiteral("J01")}}),
             200);
    QVERIFY(Meals->Count() > 0);
    // The demo data offers today's lunch; look through today's meal periods for it.
    Orders->Init();
    // The loop ends as soon as a meal period yields any offers. Init before the loop makes the
    // first check see zero orders. Only today's periods are queried, with 1003 as the asking
    // customer.
    for (int i = 0; i < Meals->Count() && Orders->Count() == 0; ++i) {
        const TMealItem *meal = Meals->Items(i);
        if (DateUtil::ToQDate(meal->Date()) != QDate::currentDate())
            continue;
        Orders->Init();
        QCOMPARE(Send(QStringLiteral("orders.exchange"),
                      {{QStringLiteral("pid"), QStringLiteral("1003")},
                       {QStringLiteral("date"), meal->DateAsRequest()},
                       {QStringLiteral("canteen"), QStringLiteral("J01")},
                       {QStringLiteral("meal"), meal->Code()}}),
                 200);
        // Every offer returned must belong to the meal period that was asked for.
        for (int k = 0; k < Orders->Count(); ++k)
            QCOMPARE(Orders->Items(k)->MealCode(), meal->Code());
    }
    QVERIFY2(Orders->Count() > 0, "the demo data offers today's lunch on the exchange");
    const TOrderItem *offer = Orders->Items(0);
    // On failure, the raw answer of the last request is printed.
    QVERIFY2(offer->Exchange(), qPrintable(FModule->RESTResponse.Content()));
    QVERIFY(offer->Rows()->Count() > 0);
    const QString id = offer->Id();
    const CanteenServerFixture::Card guest =
        CanteenServerFixture::cardOfPid(QStringLiteral("1003"));
    // The guest takes the offer at its listed price. Afterwards, the order with the same id must
    // be listed among the guest's orders under the guest's pid.
    QCOMPARE(Send(QStringLiteral("order.exchange"),
                  {{QStringLiteral("id"), id},
                   {QStringLiteral("pid"), guest.pid},
                   {QStringLiteral("card"), guest.card},
                   {QStringLiteral("price"), FormatPriceREST(offer->Price())}}),
             200);
    Orders->Init();
    QCOMPARE(Send(QStringLiteral("orders.actual"), {{QStringLiteral("pid"), guest.pid}}), 200);
    QVERIFY(Orders->FindItem(id) >= 0);
    QCOMPARE(Orders->Items(Orders->FindItem(id))->CustomerPid(), guest.pid);
}

void tst_DataProtocol::account()
{
    const QDate today = QDate::currentDate();
    Transactions->Clear();
    QCOMPARE(Send(QStringLiteral("account"),
                  {{QStringLiteral("pid"), QStringLiteral("1001")},
                   {QStringLiteral("year"), QString::number(today.year())},
                   {QStringLiteral("month"), QString::number(today.month())}}),
             200);
    QVERIFY(Transactions->Count() > 0);
    // The balance must add up. For example, an opening of 100 plus credits of 50 minus payments of
    // 30 must give a closing balance of 120.
    QCOMPARE(Transactions->OpeningBalance + Transactions->Credits - Transactions->Payment,
             Transactions->ClosingBalance);
    for (int i = 0; i < Transactions->Count(); ++i) {
        QVERIFY(Transactions->Items(i)->DateTime > 0);
        QVERIFY(!Transactions->Items(i)->KindName.isEmpty());
    }
}

void tst_DataProtocol::surveyReply()
{
    Survey->Init();
    Send(QStringLiteral("survey.questions"));
    QVERIFY(Survey->Count() > 0);
    QCOMPARE(
        Send(QStringLiteral("survey.reply"), {{QStringLiteral("code"), Survey->Items(0)->Code},
                                              {QStringLiteral("reply"), QStringLiteral("1")},
                                              {QStringLiteral("pid"), QStringLiteral("1001")}}),
        200);
}

void tst_DataProtocol::refusalTextIsShown()
{
    // A storno of an id the server does not know must answer 500 and show exactly one non-empty
    // text. It must not count as a connection error.
    QCOMPARE(
        Send(QStringLiteral("order.storno"), {{QStringLiteral("id"), QStringLiteral("999999")}}),
        500);
    QCOMPARE(FShown.size(), 1);
    QVERIFY(!FShown.at(0).isEmpty());
    QVERIFY(!FModule->ConnectError());
}

void tst_DataProtocol::wrongPasswordAppliesNothing()
{
    // A different password is set for one request.
    FConfig->SetTerminalPsw(QStringLiteral("he&slo"));
    Customer->Clear();
    const int status =
        Send(QStringLiteral("customer"), {{QStringLiteral("card"), QStringLiteral("1234567890")}});
    // Password is restored before any check. A failing QVERIFY returns at once and would otherwise
    // leave later tests with the wrong password.
    FConfig->SetTerminalPsw(Password);
    // The status must be neither success nor 0, and the customer must stay empty, so nothing from
    // a rejected answer is applied.
    QVERIFY2(status != 200 && status != 0, qPrintable(QString::number(status)));
    QVERIFY(Customer->Pid().isEmpty());
}

QTEST_GUILESS_MAIN(tst_DataProtocol)
#include "tst_DataProtocol.moc"
