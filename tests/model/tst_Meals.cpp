/*
 * Qt Test cases for TMeals, a list of meal entries built from text fields, with an active index
 * that can be stepped forward and back. AddItem turns its ten texts into typed fields. The Next
 * and Prev index methods move an index passed in by the caller and report whether it moved, while
 * NextMeal, PrevMeal and their Open forms move the list's own active index. fill builds a list
 * with consecutive dates and no flags set, so plain and open navigation expect the same results on
 * it.
 */
#include "core/ConfigClass.h"
#include "model/FoodClasses.h"

#include <QtTest>

class tst_Meals : public QObject
{
    Q_OBJECT

private slots:
    void init() { Config = nullptr; }

    void addItemConverts();
    void addItemDefaults();
    void flags_data();
    void flags();
    void descriptions();
    void initResets();

    void nextMealIndex_data();
    void nextMealIndex();
    void prevMealIndex_data();
    void prevMealIndex();
    void openNavigationIgnoresClosed();
    void activeNavigation();

private:
    // Adds ACount meals coded M0, M1 and so on, on consecutive days from 2024-03-04, with the day
    // padded to two digits.
    static void fill(TMeals &AMeals, int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            AMeals.AddItem(QStringLiteral("M%1").arg(i), QStringLiteral("Obed"),
                           QStringLiteral("2024-03-%1").arg(4 + i, 2, 10, QLatin1Char('0')),
                           QString(), QString(), QString(), QString(), QString(), QString(),
                           QString());
    }
};

void tst_Meals::addItemConverts()
{
    TMeals meals;
    QCOMPARE(meals.ActiveIndex(), -1);
    // The arguments are code, name, date, the actual, closed and finished flags, then the start,
    // end and close minutes and the close day, as the checks below map them.
    TMealItem *item = meals.AddItem(
        QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-05"),
        QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("TRUE"),
        QStringLiteral("690"), QStringLiteral("840"), QStringLiteral("600"), QStringLiteral("-1"));
    QCOMPARE(meals.Count(), 1);
    QCOMPARE(meals.Items(0), item);
    QCOMPARE(item->Code(), QStringLiteral("O"));
    QCOMPARE(item->Name(), QStringLiteral("Obed"));
    QCOMPARE(item->Date(), DateUtil::FromQDate(QDate(2024, 3, 5)));
    QVERIFY(item->Actual());
    QVERIFY(!item->Closed());
    // Flags follow the true-only rule in any letter case, so TRUE sets Finished.
    QVERIFY(item->Finished());
    QCOMPARE(item->MinutesStart(), 690);
    QCOMPARE(item->MinutesEnd(), 840);
    QCOMPARE(item->MinutesClose(), 600);
    QCOMPARE(item->DayClose(), -1);
    // DateAsRequest writes the date back in the dashed form it was parsed from.
    QCOMPARE(item->DateAsRequest(), QStringLiteral("2024-03-05"));
}

void tst_Meals::addItemDefaults()
{
    TMeals meals;
    const TMealItem *item =
        meals.AddItem(QStringLiteral("R"), QString(), QStringLiteral("05.03.2024"), QString(),
                      QString(), QString(), QString(), QStringLiteral("x"), QString(), QString());
    // A dotted date does not parse and gives 0.0; empty or non-numeric minutes give -1, while an
    // empty close day gives 0.
    QCOMPARE(item->Date(), 0.0);
    QCOMPARE(item->MinutesStart(), -1);
    QCOMPARE(item->MinutesEnd(), -1);
    QCOMPARE(item->MinutesClose(), -1);
    QCOMPARE(item->DayClose(), 0);
    QVERIFY(!item->Actual());
    QVERIFY(!item->Closed());
    QVERIFY(!item->Finished());
    // Not sorted or de-duplicated.
    meals.AddItem(QStringLiteral("R"), QString(), QStringLiteral("2020-01-01"), QString(),
                  QString(), QString(), QString(), QString(), QString(), QString());
    QCOMPARE(meals.Count(), 2);
    QCOMPARE(meals.Items(1)->Date(), DateUtil::FromQDate(QDate(2020, 1, 1)));
}

void tst_Meals::flags_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<bool>("a");
    QTest::addColumn<bool>("c");
    QTest::addColumn<bool>("f");
    QTest::newRow("true TRUE false") << "true"
                                     << "TRUE"
                                     << "false" << true << true << false;
    QTest::newRow("1 yes empty") << "1"
                                 << "yes"
                                 << "" << false << false << false;
}

void tst_Meals::flags()
{
    QFETCH(QString, actual);
    QFETCH(QString, closed);
    QFETCH(QString, finished);
    QFETCH(bool, a);
    QFETCH(bool, c);
    QFETCH(bool, f);
    TMeals meals;
    const TMealItem *item = meals.AddItem(QString(), QString(), QString(), actual, closed, finished,
                                          QString(), QString(), QString(), QString());
    QCOMPARE(item->Actual(), a);
    QCOMPARE(item->Closed(), c);
    QCOMPARE(item->Finished(), f);
}

void tst_Meals::descriptions()
{
    TMeals meals;
    const TMealItem *item =
        meals.AddItem(QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-05"),
                      QString(), QString(), QString(), QString(), QString(), QString(), QString());
    QCOMPARE(item->DateAsText(), QStringLiteral("05.03.2024"));
    QCOMPARE(item->DescriptionShort(), QStringLiteral("05.03.2024\r\nObed"));
    QCOMPARE(item->DescriptionLong(), QStringLiteral("05.03.2024  Utorok\r\nObed"));
}

void tst_Meals::initResets()
{
    TMeals meals;
    fill(meals, 3);
    meals.SetActiveIndex(2);
    // Unlike TCanteens::Init, this also resets the active index to -1.
    meals.Init();
    QCOMPARE(meals.Count(), 0);
    QCOMPARE(meals.ActiveIndex(), -1);
}

void tst_Meals::nextMealIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("to");
    // NextMealIndex adds one only when the index is between -1 and Count minus 2. From the last
    // item, below -1 or past the end, it returns false and leaves the index unchanged; with one
    // meal, -1 moves to 0.
    QTest::newRow("empty from -1") << 0 << -1 << false << -1;
    QTest::newRow("one from -1") << 1 << -1 << true << 0;
    QTest::newRow("one from 0") << 1 << 0 << false << 0;
    QTest::newRow("three from 1") << 3 << 1 << true << 2;
    QTest::newRow("three from last") << 3 << 2 << false << 2;
    QTest::newRow("below -1") << 3 << -2 << false << -2;
    QTest::newRow("past end") << 3 << 7 << false << 7;
}

void tst_Meals::nextMealIndex()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(bool, moved);
    QFETCH(int, to);
    TMeals meals;
    fill(meals, count);
    int index = from;
    QCOMPARE(meals.NextMealIndex(index), moved);
    QCOMPARE(index, to);
    index = from;
    // The open variant runs on the same list and must agree, since fill sets no flags.
    QCOMPARE(meals.NextOpenMealIndex(index), moved);
    QCOMPARE(index, to);
}

void tst_Meals::prevMealIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("to");
    // PrevMealIndex subtracts one only when the index is between 1 and Count, so Count itself
    // steps back to the last item (3 to 2); larger or non-positive values are left unchanged.
    QTest::newRow("from 0") << 3 << 0 << false << 0;
    QTest::newRow("from -1") << 3 << -1 << false << -1;
    QTest::newRow("from 2") << 3 << 2 << true << 1;
    QTest::newRow("from 1") << 3 << 1 << true << 0;
    // A position left over from a longer list must not step to another invalid one.
    QTest::newRow("stale past end") << 3 << 6 << false << 6;
    QTest::newRow("just past end") << 3 << 3 << true << 2;
    // With no items, 1 is beyond Count 0 and stays.
    QTest::newRow("empty stale") << 0 << 1 << false << 1;
}

void tst_Meals::prevMealIndex()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(bool, moved);
    QFETCH(int, to);
    TMeals meals;
    fill(meals, count);
    int index = from;
    QCOMPARE(meals.PrevMealIndex(index), moved);
    QCOMPARE(index, to);
    index = from;
    QCOMPARE(meals.PrevOpenMealIndex(index), moved);
    QCOMPARE(index, to);
}

void tst_Meals::openNavigationIgnoresClosed()
{
    TMeals meals;
    meals.AddItem(QStringLiteral("A"), QString(), QString(), QString(), QString(), QString(),
                  QString(), QString(), QString(), QString());
    // B has closed and finished set, but the steps below still reach it.
    meals.AddItem(QStringLiteral("B"), QString(), QString(), QStringLiteral("false"),
                  QStringLiteral("true"), QStringLiteral("true"), QStringLiteral("0"),
                  QStringLiteral("1"), QStringLiteral("0"), QString());
    meals.AddItem(QStringLiteral("C"), QString(), QString(), QString(), QString(), QString(),
                  QString(), QString(), QString(), QString());
    int index = 0;
    // The open variants stop at B even though its Closed() is true, so that flag alone does not
    // make them skip an item.
    QVERIFY(meals.NextOpenMealIndex(index));
    QCOMPARE(index, 1);
    QVERIFY(meals.Items(index)->Closed());
    index = 2;
    QVERIFY(meals.PrevOpenMealIndex(index));
    QCOMPARE(index, 1);
}

void tst_Meals::activeNavigation()
{
    TMeals meals;
    fill(meals, 3);
    // The Has methods report whether a step can be made from the active index, which starts at -1,
    // without moving it.
    QVERIFY(meals.HasNextOpenMeal()); // from -1 to the first
    QVERIFY(!meals.HasPrevOpenMeal());
    QVERIFY(meals.NextOpenMeal());
    QCOMPARE(meals.ActiveIndex(), 0);
    QVERIFY(!meals.HasPrevOpenMeal());
    // A step that cannot be made returns false and leaves the active index unchanged.
    QVERIFY(!meals.PrevMeal());
    QCOMPARE(meals.ActiveIndex(), 0);
    QVERIFY(meals.NextMeal());
    // Plain and open steps share one active index: NextMeal goes to 1 and NextOpenMeal then goes
    // on to 2.
    QVERIFY(meals.NextOpenMeal());
    QCOMPARE(meals.ActiveIndex(), 2);
    QVERIFY(!meals.HasNextOpenMeal());
    QVERIFY(!meals.NextOpenMeal());
    QVERIFY(!meals.NextMeal());
    QCOMPARE(meals.ActiveIndex(), 2);
    QVERIFY(meals.HasPrevOpenMeal());
    QCOMPARE(meals.ActiveIndex(), 2); // asking does not move
    QVERIFY(meals.PrevOpenMeal());
    QCOMPARE(meals.ActiveIndex(), 1);
}

QTEST_GUILESS_MAIN(tst_Meals)
#include "tst_Meals.moc"
