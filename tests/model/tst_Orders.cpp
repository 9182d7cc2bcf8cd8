/*
 * Qt Test cases for the order, order-row, transaction and survey lists. They check how each
 * AddItem call turns its text fields into typed values: dates, prices, flags, numbers and escaped
 * text. They also check how FindItem and RowIndexByCategory match, and that Init and Clear empty
 * the lists. Every test builds its own list on the stack, so no state carries from one test to the
 * next. The addOrder helper fixes every order field except the id, price and storno flag.
 */
#include "core/ConfigClass.h"
#include "model/FoodClasses.h"

#include <QtTest>

// Registering Currency with the meta-type system lets it be used as a data column in addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Currency)

namespace {

// The last three flag strings are "TRUE", "false" and "true". orderAddItem reads them back as
// Exchange true, Delivered false and Ordering true, so the parser ignores letter case. The card
// argument is an empty QString.
TOrderItem *addOrder(TOrders &AOrders, const QString &AId, const QString &APrice = QString(),
                     const QString &AStorno = QString())
{
    return AOrders.AddItem(AId, QStringLiteral("2024-03-05"), QStringLiteral("P1"), QString(),
                           QStringLiteral("Ján"), QStringLiteral("K1"), QStringLiteral("Jedáleň"),
                           QStringLiteral("O"), QStringLiteral("Obed"), APrice,
                           QStringLiteral("T-9"), AStorno, QStringLiteral("TRUE"),
                           QStringLiteral("false"), QStringLiteral("true"));
}

} // namespace

class tst_Orders : public QObject
{
    Q_OBJECT

private slots:
    // Each test function starts with the global Config pointer cleared, so the model classes run
    // with no configuration installed.
    void init() { Config = nullptr; }

    void orderAddItem();
    void orderPriceAndStorno_data();
    void orderPriceAndStorno();
    void orderRows();
    void rowIndexByCategory_data();
    void rowIndexByCategory();
    void findItem();
    void initRemovesOrdersWithRows();

    void transactionAddItem();
    void accountInfo();
    void balancesSurviveClear();

    void surveyText_data();
    void surveyText();
    void surveyTyp_data();
    void surveyTyp();
    void maxAnswers_data();
    void maxAnswers();
    void surveyInit();
};

void tst_Orders::orderAddItem()
{
    TOrders orders;
    const TOrderItem *order = addOrder(orders, QStringLiteral("15"), QStringLiteral("3.20"));
    QCOMPARE(orders.Count(), 1);
    QCOMPARE(order->Id(), QStringLiteral("15"));
    // The date is given as "2024-03-05" text and must equal the value DateUtil builds from the
    // same calendar day.
    QCOMPARE(order->Date(), DateUtil::FromQDate(QDate(2024, 3, 5)));
    QCOMPARE(order->CustomerPid(), QStringLiteral("P1"));
    QVERIFY(order->CustomerCard().isEmpty());
    QCOMPARE(order->CustomerName(), QStringLiteral("Ján"));
    QCOMPARE(order->CanteenCode(), QStringLiteral("K1"));
    QCOMPARE(order->CanteenName(), QStringLiteral("Jedáleň"));
    QCOMPARE(order->MealCode(), QStringLiteral("O"));
    QCOMPARE(order->MealName(), QStringLiteral("Obed"));
    QCOMPARE(order->Transaction(), QStringLiteral("T-9"));
    QVERIFY(!order->Storno());
    QVERIFY(order->Exchange());
    QVERIFY(!order->Delivered());
    QVERIFY(order->Ordering());
    // Every new order owns an empty row list from the start, so Rows() can be used at once without
    // a null check.
    QVERIFY(order->Rows());
    QCOMPARE(order->Rows()->Count(), 0);
    // The display name is the customer name when the argument is true and the pid when it is
    // false.
    QCOMPARE(order->CustomerDisplayName(true), QStringLiteral("Ján"));
    QCOMPARE(order->CustomerDisplayName(false), QStringLiteral("P1"));
}

void tst_Orders::orderPriceAndStorno_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("storno");
    QTest::addColumn<Currency>("expectedPrice");
    QTest::addColumn<bool>("expectedStorno");
    // Prices are stored in raw units of one ten-thousandth: "3.20" × 10000 = 32000. A storno text
    // of "True" counts as set.
    QTest::newRow("3.20 True") << "3.20"
                               << "True" << Currency::FromRaw(32000) << true;
    // An empty price gives the default Currency, and "1" does not count as a set storno flag.
    QTest::newRow("empty 1") << ""
                             << "1" << Currency() << false;
    // A decimal comma is not read as a number, so "3,20" gives the default Currency rather than
    // 3.20.
    QTest::newRow("comma") << "3,20"
                           << "" << Currency() << false;
}

void tst_Orders::orderPriceAndStorno()
{
    QFETCH(QString, price);
    QFETCH(QString, storno);
    QFETCH(Currency, expectedPrice);
    QFETCH(bool, expectedStorno);
    TOrders orders;
    const TOrderItem *order = addOrder(orders, QStringLiteral("1"), price, storno);
    QCOMPARE(order->Price(), expectedPrice);
    QCOMPARE(order->Storno(), expectedStorno);
}

void tst_Orders::orderRows()
{
    TOrders orders;
    TOrderItem *order = addOrder(orders, QStringLiteral("1"));
    const TOrderRowsItem *row =
        order->Rows()->AddItem(QStringLiteral("A"), QStringLiteral("12"), QStringLiteral("G7"),
                               QStringLiteral("Guláš"), QStringLiteral("1,7"));
    // The category is the first character of its text, and the food number is parsed from "12" as
    // an integer.
    QCOMPARE(row->FoodCategory(), QChar('A'));
    QCOMPARE(row->FoodNumber(), 12);
    QCOMPARE(row->FoodCode(), QStringLiteral("G7"));
    QCOMPARE(row->FoodName(), QStringLiteral("Guláš"));
    QCOMPARE(row->FoodAllergens(), QStringLiteral("1,7"));
    const TOrderRowsItem *empty =
        order->Rows()->AddItem(QString(), QString(), QString(), QString(), QString());
    // An all-empty row gets a null category character and food number 0.
    QVERIFY(empty->FoodCategory().isNull());
    QCOMPARE(empty->FoodNumber(), 0);
    QCOMPARE(order->Rows()->Count(), 2);
}

void tst_Orders::rowIndexByCategory_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QChar>("category");
    QTest::addColumn<int>("index");
    // Matching ignores letter case on both sides and returns the index of the first matching row.
    // It returns -1 when no row matches, including for an order with no rows.
    QTest::newRow("lower a in B A C") << "BAC" << QChar('a') << 1;
    QTest::newRow("upper A in B A C") << "BAC" << QChar('A') << 1;
    QTest::newRow("lower rows") << "bac" << QChar('A') << 1;
    QTest::newRow("first of two") << "AA" << QChar('A') << 0;
    QTest::newRow("no A") << "BC" << QChar('A') << -1;
    QTest::newRow("no rows") << "" << QChar('A') << -1;
}

void tst_Orders::rowIndexByCategory()
{
    QFETCH(QString, rows);
    QFETCH(QChar, category);
    QFETCH(int, index);
    TOrders orders;
    TOrderItem *order = addOrder(orders, QStringLiteral("1"));
    // Each character of the row string becomes one row with that category, in order, so "BAC" puts
    // 'A' at index 1.
    for (const QChar c : rows)
        order->Rows()->AddItem(QString(c), QStringLiteral("1"), QString(), QString(), QString());
    QCOMPARE(order->RowIndexByCategory(category), index);
}

void tst_Orders::findItem()
{
    TOrders orders;
    addOrder(orders, QStringLiteral("15"));
    addOrder(orders, QStringLiteral("17"));
    addOrder(orders, QStringLiteral("17"));
    addOrder(orders, QStringLiteral("ab"));
    // With id "17" added twice, the first one (index 1) is found. Ids compare with letter case, so
    // "AB" does not find "ab". An empty id finds nothing.
    QCOMPARE(orders.FindItem(QStringLiteral("17")), 1);
    QCOMPARE(orders.FindItem(QStringLiteral("15")), 0);
    QCOMPARE(orders.FindItem(QStringLiteral("AB")), -1);
    QCOMPARE(orders.FindItem(QStringLiteral("16")), -1);
    QCOMPARE(orders.FindItem(QString()), -1);
}

void tst_Orders::initRemovesOrdersWithRows()
{
    TOrders orders;
    TOrderItem *order = addOrder(orders, QStringLiteral("1"));
    order->Rows()->AddItem(QStringLiteral("A"), QStringLiteral("1"), QString(), QString(),
                           QString());
    // Init removes every order together with its rows. Afterwards the count is 0 and the old id
    // can no longer be found.
    orders.Init();
    QCOMPARE(orders.Count(), 0);
    QCOMPARE(orders.FindItem(QStringLiteral("1")), -1);
    // In-place toggles by the orders screen.
    order = addOrder(orders, QStringLiteral("2"));
    // The setters change the stored item itself, so reading it again through Items(0) shows the
    // new values.
    order->SetStorno(true);
    order->SetExchange(false);
    QVERIFY(orders.Items(0)->Storno());
    QVERIFY(!orders.Items(0)->Exchange());
}

void tst_Orders::transactionAddItem()
{
    TTransactions transactions;
    // The date-time text is read in the "yyyy-MM-dd HH:mm:ss" form.
    const TTransactionItem *item =
        transactions.AddItem(QStringLiteral("2021-10-14 12:30:00"), QStringLiteral("CARD1"),
                             QStringLiteral("V"), QStringLiteral("Výdaj"), QStringLiteral("K1"),
                             QStringLiteral("Jedáleň"), QStringLiteral("O"), QStringLiteral("Obed"),
                             QStringLiteral("-2.40"), QStringLiteral("TRUE"));
    QCOMPARE(item->DateTime,
             DateUtil::FromQDateTime(QDateTime(QDate(2021, 10, 14), QTime(12, 30))));
    QCOMPARE(item->Card, QStringLiteral("CARD1"));
    QCOMPARE(item->KindCode, QStringLiteral("V"));
    QCOMPARE(item->KindName, QStringLiteral("Výdaj"));
    QCOMPARE(item->CanteenCode, QStringLiteral("K1"));
    QCOMPARE(item->CanteenName, QStringLiteral("Jedáleň"));
    QCOMPARE(item->MealCode, QStringLiteral("O"));
    QCOMPARE(item->MealName, QStringLiteral("Obed"));
    // "-2.40" keeps its sign: -2.40 × 10000 = -24000 raw units.
    QCOMPARE(item->Price, Currency::FromRaw(-24000));
    QVERIFY(item->Storno);
    // A date in "dd.MM.yyyy" form is not read: DateTime stays 0.0. An unreadable price gives the
    // default Currency, and "1" again leaves Storno unset.
    const TTransactionItem *bad = transactions.AddItem(
        QStringLiteral("14.10.2021"), QString(), QString(), QString(), QString(), QString(),
        QString(), QString(), QStringLiteral("x"), QStringLiteral("1"));
    QCOMPARE(bad->DateTime, 0.0);
    QCOMPARE(bad->Price, Currency());
    QVERIFY(!bad->Storno);
}

void tst_Orders::accountInfo()
{
    TTransactions transactions;
    // "10.00" equals the whole-number amount 10, and "5.50" becomes 55000 raw units.
    transactions.AddAccountInfo(QStringLiteral("10.00"), QStringLiteral("5.50"),
                                QStringLiteral("7.25"), QStringLiteral("8.25"));
    QCOMPARE(transactions.OpeningBalance, Currency::FromInt(10));
    QCOMPARE(transactions.Credits, Currency::FromRaw(55000));
    QCOMPARE(transactions.Payment, Currency::FromRaw(72500));
    QCOMPARE(transactions.ClosingBalance, Currency::FromRaw(82500));
    // A second call overwrites all four balances, including the unreadable ones. Empty, "x" and
    // "1,5" each fall back to the default Currency, while "-1" is read as a negative amount.
    transactions.AddAccountInfo(QString(), QStringLiteral("x"), QStringLiteral("-1"),
                                QStringLiteral("1,5"));
    QCOMPARE(transactions.OpeningBalance, Currency());
    QCOMPARE(transactions.Credits, Currency());
    QCOMPARE(transactions.Payment, Currency::FromInt(-1));
    QCOMPARE(transactions.ClosingBalance, Currency());
}

void tst_Orders::balancesSurviveClear()
{
    TTransactions transactions;
    transactions.AddAccountInfo(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("4"));
    transactions.AddItem(QString(), QString(), QString(), QString(), QString(), QString(),
                         QString(), QString(), QString(), QString());
    // Clear drops the transaction items but leaves the four account balances as they were.
    transactions.Clear();
    QCOMPARE(transactions.Count(), 0);
    QCOMPARE(transactions.OpeningBalance, Currency::FromInt(1));
    QCOMPARE(transactions.ClosingBalance, Currency::FromInt(4));
}

void tst_Orders::surveyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // "&#xd;" becomes CR and "#$a" becomes LF, so "Ako&#xd;#$aChutilo?" turns into a CRLF line
    // break between the two words.
    QTest::newRow("both escapes") << "Ako&#xd;#$aChutilo?"
                                  << "Ako\r\nChutilo?";
    // Both escapes are matched without regard to letter case ("&#XD;" and "#$A").
    QTest::newRow("upper") << "A&#XD;#$AB"
                           << "A\r\nB";
    QTest::newRow("CR only") << "A&#xD;B"
                             << "A\rB";
    QTest::newRow("LF only") << "A#$AB"
                             << "A\nB";
    QTest::newRow("plain") << "Bolo teplé?" << QStringLiteral("Bolo teplé?");
    // Only the CR escape is decoded; other numeric references such as "&#10;" stay as written.
    QTest::newRow("other reference stays") << "A&#10;B"
                                           << "A&#10;B";
    // CR first, then LF: a CR escape never forms a new LF escape.
    QTest::newRow("order") << "#&#xD;$A"
                           << "#\r$A";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_Orders::surveyText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TSurvey survey;
    const TSurveyItem *item =
        survey.AddItem(QStringLiteral("Q1"), QStringLiteral("Chuť"), text, QStringLiteral("5"));
    QCOMPARE(item->Code, QStringLiteral("Q1"));
    QCOMPARE(item->Title, QStringLiteral("Chuť"));
    QCOMPARE(item->Text, expected);
}

void tst_Orders::surveyTyp_data()
{
    QTest::addColumn<QString>("typ");
    QTest::addColumn<int>("typInt");
    // Typ keeps the raw text while TypInt holds its number. Text that does not read as a number,
    // including an empty string, gives 3, while "0" stays 0.
    QTest::newRow("5") << "5" << 5;
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("smile") << "smile" << 3;
    QTest::newRow("empty") << "" << 3;
    QTest::newRow("0") << "0" << 0;
}

void tst_Orders::surveyTyp()
{
    QFETCH(QString, typ);
    QFETCH(int, typInt);
    TSurvey survey;
    const TSurveyItem *item = survey.AddItem(QString(), QString(), QString(), typ);
    QCOMPARE(item->Typ, typ);
    QCOMPARE(item->TypInt, typInt);
}

void tst_Orders::maxAnswers_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<int>("expected");
    // MaxAnswers is the largest TypInt in the survey. It starts from 0, so an empty survey or one
    // with only zero and negative types gives 0.
    QTest::newRow("2 5 3") << QStringList{"2", "5", "3"} << 5;
    QTest::newRow("empty survey") << QStringList{} << 0;
    QTest::newRow("none positive") << QStringList{"0", "-4"} << 0;
    // "smile" reads as type 3, so the maximum of 1 and 3 is 3.
    QTest::newRow("unreadable counts 3") << QStringList{"1", "smile"} << 3;
}

void tst_Orders::maxAnswers()
{
    QFETCH(QStringList, types);
    QFETCH(int, expected);
    TSurvey survey;
    for (const QString &typ : types)
        survey.AddItem(QString(), QString(), QString(), typ);
    QCOMPARE(survey.MaxAnswers(), expected);
}

void tst_Orders::surveyInit()
{
    TSurvey survey;
    survey.AddItem(QStringLiteral("Q1"), QString(), QString(), QStringLiteral("4"));
    // Init removes every question, and MaxAnswers drops back to 0 with it.
    survey.Init();
    QCOMPARE(survey.Count(), 0);
    QCOMPARE(survey.MaxAnswers(), 0);
}

// The test class is declared in this .cpp file, so the moc output for its Q_OBJECT is included at
// the end. The main function runs without a GUI application.
QTEST_GUILESS_MAIN(tst_Orders)
#include "tst_Orders.moc"
