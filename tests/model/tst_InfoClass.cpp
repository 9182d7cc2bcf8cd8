/*
 * Qt Test cases for TInfo, which stores an API version, a server time and an exchange flag taken
 * from text, and for TCanteens, a list of canteens with one active entry chosen by index or code.
 * TInfo also writes the exchange flag into the global Config when one exists, so init and cleanup
 * keep Config null unless a test points it at its own TConfig. fillThree gives the canteen tests a
 * fixed list in which code k2 appears twice.
 */
#include "core/ConfigClass.h"
#include "model/InfoClass.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_InfoClass : public QObject
{
    Q_OBJECT

private slots:
    // Config is global; clearing it before and after each test keeps a pointer to one test's local
    // TConfig from reaching the next.
    void init() { Config = nullptr; }
    void cleanup() { Config = nullptr; }

    void infoSetValues();
    void infoExchangeFlag_data();
    void infoExchangeFlag();
    void infoWithoutConfig();

    void addItem();
    void setActiveCode_data();
    void setActiveCode();
    void setActiveCodeOnEmptyList();
    void setActiveIndex_data();
    void setActiveIndex();
    void initKeepsStaleIndex();

private:
    // Adds k1 (not mandatory), k2 (mandatory) and a second k2 (not mandatory), so a lookup by code
    // shows which duplicate wins.
    static void fillThree(TCanteens &ACanteens)
    {
        ACanteens.AddItem(QStringLiteral("k1"), QStringLiteral("Jedáleň 1"),
                          QStringLiteral("false"));
        ACanteens.AddItem(QStringLiteral("k2"), QStringLiteral("Jedáleň 2"),
                          QStringLiteral("true"));
        ACanteens.AddItem(QStringLiteral("k2"), QStringLiteral("Duplikát"),
                          QStringLiteral("false"));
    }
};

void tst_InfoClass::infoSetValues()
{
    TInfo info;
    info.SetValues(QStringLiteral("2.1"), QStringLiteral("2021-10-14 12:30:00"),
                   QStringLiteral("false"));
    QCOMPARE(info.ApiVersion(), QStringLiteral("2.1"));
    QCOMPARE(info.ServerDateTime(),
             DateUtil::FromQDateTime(QDateTime(QDate(2021, 10, 14), QTime(12, 30))));
    // An unparsable date stores 0.0 and an empty text clears the version, so values from the
    // previous call do not survive.
    info.SetValues(QString(), QStringLiteral("garbage"), QString());
    QVERIFY(info.ApiVersion().isEmpty());
    QCOMPARE(info.ServerDateTime(), 0.0);
}

void tst_InfoClass::infoExchangeFlag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << "True" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_InfoClass::infoExchangeFlag()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TConfig config(dir.filePath(QStringLiteral("PlateWise")));
    // Set to the opposite of the expected value first, so the comparison proves that SetValues
    // wrote the flag.
    config.SetExchangeEnabled(!expected);
    Config = &config;
    TInfo info;
    info.SetValues(QStringLiteral("1"), QString(), text);
    // Only true, in any letter case, enables exchange; 1 and yes do not.
    QCOMPARE(config.ExchangeEnabled(), expected);
    // Memory only: the configuration file is not written.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("PlateWise.ini"))));
}

void tst_InfoClass::infoWithoutConfig()
{
    TInfo info;
    info.SetValues(QStringLiteral("3"), QStringLiteral("2021-10-14 00:00:00"),
                   QStringLiteral("true"));
    QCOMPARE(info.ApiVersion(), QStringLiteral("3"));
    // Without a configuration, version and time are still stored; a time of midnight equals the
    // plain date value.
    QCOMPARE(info.ServerDateTime(), DateUtil::FromQDate(QDate(2021, 10, 14)));
}

void tst_InfoClass::addItem()
{
    TCanteens canteens;
    QCOMPARE(canteens.ActiveIndex(), -1);
    fillThree(canteens);
    QCOMPARE(canteens.Count(), 3);
    QCOMPARE(canteens.Items(0)->Code(), QStringLiteral("k1"));
    QCOMPARE(canteens.Items(0)->Name(), QStringLiteral("Jedáleň 1"));
    QVERIFY(!canteens.Items(0)->Mandatory());
    // Mandatory is read from the third text with the same true-only rule.
    QVERIFY(canteens.Items(1)->Mandatory());
    QCOMPARE(canteens.Items(2)->Code(), QStringLiteral("k2"));
    QCOMPARE(canteens.Items(2)->Index(), 2);
    // An index past the end returns null.
    QVERIFY(!canteens.Items(3));
    QCOMPARE(canteens.ActiveIndex(), -1); // adding does not activate
}

void tst_InfoClass::setActiveCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mandatory");
    // Each row starts with index 2 active. The lookup is exact and case-sensitive and takes the
    // first match, so k2 selects index 1; a code that is not found, including an empty one,
    // selects index 0 rather than keeping 2.
    QTest::newRow("first of duplicates") << "k2" << 1 << QStringLiteral("Jedáleň 2") << true;
    QTest::newRow("exact first") << "k1" << 0 << QStringLiteral("Jedáleň 1") << false;
    QTest::newRow("case counts") << "K2" << 0 << QStringLiteral("Jedáleň 1") << false;
    QTest::newRow("unknown") << "k9" << 0 << QStringLiteral("Jedáleň 1") << false;
    QTest::newRow("empty") << "" << 0 << QStringLiteral("Jedáleň 1") << false;
}

void tst_InfoClass::setActiveCode()
{
    QFETCH(QString, code);
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, mandatory);
    TCanteens canteens;
    fillThree(canteens);
    canteens.SetActiveIndex(2);
    canteens.SetActiveCode(code);
    QCOMPARE(canteens.ActiveIndex(), index);
    QCOMPARE(canteens.ActiveName(), name);
    QCOMPARE(canteens.ActiveMandatory(), mandatory);
}

void tst_InfoClass::setActiveCodeOnEmptyList()
{
    TCanteens canteens;
    // On an empty list, neither an empty code nor a known one selects anything, so the index stays
    // -1.
    canteens.SetActiveCode(QString());
    QCOMPARE(canteens.ActiveIndex(), -1);
    canteens.SetActiveCode(QStringLiteral("k1"));
    QCOMPARE(canteens.ActiveIndex(), -1);
    QVERIFY(canteens.ActiveCode().isEmpty());
    QVERIFY(canteens.ActiveName().isEmpty());
    QVERIFY(canteens.ActiveMandatory()); // no active canteen counts as mandatory
}

void tst_InfoClass::setActiveIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("valid") << 2 << 2;
    QTest::newRow("first") << 0 << 0;
    // An out-of-range index, including -1 and Count, is ignored and the previous active index 1
    // stays.
    QTest::newRow("past end") << 5 << 1;
    QTest::newRow("count") << 3 << 1;
    QTest::newRow("minus one") << -1 << 1;
}

void tst_InfoClass::setActiveIndex()
{
    QFETCH(int, index);
    QFETCH(int, expected);
    TCanteens canteens;
    fillThree(canteens);
    canteens.SetActiveIndex(1);
    canteens.SetActiveIndex(index);
    QCOMPARE(canteens.ActiveIndex(), expected);
}

void tst_InfoClass::initKeepsStaleIndex()
{
    TCanteens canteens;
    fillThree(canteens);
    canteens.SetActiveIndex(1);
    // Init empties the list but leaves ActiveIndex at 1; with no item there, the Active accessors
    // return empty text, and ActiveMandatory returns true.
    canteens.Init();
    QCOMPARE(canteens.Count(), 0);
    QCOMPARE(canteens.ActiveIndex(), 1);
    QVERIFY(canteens.ActiveCode().isEmpty());
    QVERIFY(canteens.ActiveName().isEmpty());
    QVERIFY(canteens.ActiveMandatory());
    // Refilled, the old number is valid again only once activated.
    fillThree(canteens);
    // SetActiveCode moves the index from the stale 1 to 0, where k1 now is.
    canteens.SetActiveCode(QStringLiteral("k1"));
    QCOMPARE(canteens.ActiveCode(), QStringLiteral("k1"));
}

QTEST_GUILESS_MAIN(tst_InfoClass)
#include "tst_InfoClass.moc"
