/*
 * Unit tests for the food menu model: how AddItem parses its ten text fields into dishes and
 * categories, how limits choose between full and subsidised prices, counting, category navigation,
 * and the life of each dish's tile. Tiles come from a factory that each test may install.
 * installFactory registers one that builds TTestTile doubles, which write every hook call into the
 * shared FTiles log as "code:call". Tests then compare that log, the destructor count and the
 * debug log file. init and cleanup give each test a fresh TConfig in a temporary directory, make
 * the global Config point at it, and clear the factory.
 */
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "model/FoodClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Records what the menu asks of a dish tile.
struct TTileLog
{
    // Every hook call in call order, written as "<FoodCode>:<call>", so tests can compare exact
    // sequences across several dishes.
    std::vector<QString> Calls;
    // Counts tile destructors; tests use it to prove the menu frees each tile exactly once.
    int Destroyed = 0;
    // When set, FreeControls throws after it records the call, to drive the logged failure path of
    // DestroyImageControl.
    bool ThrowOnDestroy = false;
    // When set, SetImageFileName throws, to show that a tile survives a failure after it has been
    // built.
    bool ThrowOnSetImageFileName = false;

    // Counts exact matches only: "A1:ShowPrice(1)" does not match "A1:ShowPrice(0)" or
    // "A2:ShowPrice(1)".
    int count(const QString &ACall) const
    {
        return static_cast<int>(std::count(Calls.begin(), Calls.end(), ACall));
    }
};

// Test double for a dish tile: each override only records itself, and two of them may throw on
// request. Because record reads the dish's food code on every call, the dish must still exist
// whenever a hook is called.
class TTestTile : public TFoodImageControlBase
{
public:
    // Holds the log by reference; the log is a member of the test object, so it outlives every
    // menu and tile that a test creates.
    TTestTile(TTileLog &ALog, TFoodMenuItem *AItem, bool AImageVisible)
        : FLog(ALog)
        , FItem(AItem)
        , FImageVisible(AImageVisible)
    {}
    // Counted even when FreeControls threw before, which is how destroyFailureIsLogged expects two
    // destroyed tiles after two failures.
    ~TTestTile() override { ++FLog.Destroyed; }

    // Records first and then throws, so the log shows that the call was made even on the failing
    // path.
    void FreeControls() override
    {
        record(QStringLiteral("FreeControls"));
        if (FLog.ThrowOnDestroy)
            throw std::runtime_error("tile still busy");
    }

    void RefreshImage() override { record(QStringLiteral("RefreshImage")); }
    // The tests expect a true flag to show up as "ShowPrice(1)".
    void ShowPrice(bool ARealign) override
    {
        record(QStringLiteral("ShowPrice(%1)").arg(ARealign));
    }
    void HidePrice(bool ARealign) override
    {
        record(QStringLiteral("HidePrice(%1)").arg(ARealign));
    }
    void SetSelected(bool ASelected) override
    {
        record(ASelected ? QStringLiteral("Select") : QStringLiteral("Unselect"));
    }
    void ShowFoodName(const QString &AFoodName) override
    {
        record(QStringLiteral("ShowFoodName(%1)").arg(AFoodName));
    }
    // With the test config, the tests expect this to be called with an empty folder, e.g.
    // "A1:SetImageFileName()".
    void SetImageFileName(const QString &AImagesDir) override
    {
        record(QStringLiteral("SetImageFileName(%1)").arg(AImagesDir));
        if (FLog.ThrowOnSetImageFileName)
            throw std::runtime_error("folder gone");
    }
    void LoadImageFromFile(const QString &AFileName) override
    {
        record(QStringLiteral("LoadImageFromFile(%1)").arg(AFileName));
    }
    // Returns the flag the factory was given; picturesDisabled expects false once food pictures
    // are switched off in the config.
    bool ImageVisible() const override { return FImageVisible; }

private:
    // Prefixes the dish's food code so that calls from different tiles can be told apart in one
    // shared log.
    void record(const QString &ACall)
    {
        FLog.Calls.push_back(FItem->FoodCode() + QLatin1Char(':') + ACall);
    }

    TTileLog &FLog;
    TFoodMenuItem *FItem;
    bool FImageVisible;
};

// Lets expected amounts be written as decimals, e.g. Money(3.10), and compared with the Currency
// values the model parses from text.
Currency Money(double AValue)
{
    return Currency::FromDouble(AValue);
}

} // namespace

// Needed so that Currency can be a QTest data column, as in price_data.
Q_DECLARE_METATYPE(Currency)

class tst_FoodMenu : public QObject
{
    Q_OBJECT

private slots:
    // Run by QTest around every test function, so each test starts with a fresh config, no factory
    // and a reset log.
    void init();
    void cleanup();

    void defaultCategoryNames_data();
    void defaultCategoryNames();
    void categoryName();

    void addItemConverts();
    void addItemEmptyCategory();
    void categoryNameFromFirstDish();
    void updatePricesOnlyTouchesHeldDishes();
    void findItem_data();
    void findItem();

    void price_data();
    void price();
    void otherCategoryAndFreeStanding();
    void setLimits_data();
    void setLimits();
    void initKeepsSessionSettings();

    void counts();
    void orderTotalPrice();
    void unselectCategory();

    void nextCategoryIndex_data();
    void nextCategoryIndex();
    void prevCategoryIndex_data();
    void prevCategoryIndex();
    void categoryNamesAndActive();
    void foodCategoryNavigation();

    void noFactoryNoTile();
    void createImageControls();
    void closedDishes();
    void picturesDisabled();
    void createFailureIsLogged();
    void setImageFileNameFailureKeepsTile();
    void tileHooks();
    void foodClick();
    void clickThatEmptiesMenu();
    void freeStandingClickCallsNobody();
    void destroyImageControls();
    void destroyFailureIsLogged();
    void tilesGoWithMenu();
    void parentLayoutIsNotOwned();

private:
    // Installs the recording factory; tests that skip it check the behaviour when there is no
    // factory at all.
    void installFactory();
    QString logText() const;
    // Static because it only feeds AddItem; it always yields the same four dishes at indexes 0 to
    // 3.
    static void fillMenu(TFoodMenu &AMenu);

    // Holds the config and log files for the whole test object; init checks that it could be
    // created.
    QTemporaryDir FTempDir;
    // Owns the config; the global Config only borrows it for the length of one test.
    std::unique_ptr<TConfig> FConfig;
    TTileLog FTiles;
    // The parent layout passed to each factory call, in call order, so tests can check both how
    // many tiles were built and where.
    std::vector<QObject *> FTileParents;
};

// Builds a fresh config per test, so config setters such as SetDebugLog or SetFoodPictureDisabled
// do not carry over into the next test.
void tst_FoodMenu::init()
{
    QVERIFY(FTempDir.isValid());
    FConfig = std::make_unique<TConfig>(FTempDir.filePath(QStringLiteral("PlateWise")));
    Config = FConfig.get();
    // Resets the counters and throw flags that the previous test may have changed.
    FTiles = TTileLog();
    FTileParents.clear();
    // The factory lambda captures this and FTiles; clearing it means a test only gets tiles if it
    // installs the factory itself.
    TFoodMenu::SetImageControlFactory(nullptr);
}

void tst_FoodMenu::cleanup()
{
    // The factory is removed first, and Config is cleared before the TConfig it points to is
    // freed, so the global is never left pointing at a freed object.
    TFoodMenu::SetImageControlFactory(nullptr);
    Config = nullptr;
    FConfig.reset();
    // Resets logging and clears the exe path set by the logging tests, so later tests do not write
    // into this test's log.
    LogReset();
    LogSetExePath(QString());
}

void tst_FoodMenu::installFactory()
{
    // A dish coded "BOOM" makes creation throw, which simulates a tile that cannot be built; every
    // other dish gets a TTestTile bound to the shared log, and its parent layout is recorded.
    TFoodMenu::SetImageControlFactory(
        [this](TFoodMenuItem *AItem, QObject *AParentLayout, bool AImageVisible) {
            if (AItem->FoodCode() == QLatin1String("BOOM"))
                throw std::runtime_error("cannot build tile");
            FTileParents.push_back(AParentLayout);
            return std::make_unique<TTestTile>(FTiles, AItem, AImageVisible);
        });
}

// Reads the whole debug log as UTF-8; returns an empty string when the file cannot be opened, e.g.
// when nothing has been logged.
QString tst_FoodMenu::logText() const
{
    QFile file(LogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Two main dishes, a soup and a side dish; the second main dish has no portion left.
void tst_FoodMenu::fillMenu(TFoodMenu &AMenu)
{
    // Argument order: category, category name, number, code, name, description, allergens, full
    // price, subsidised price, portions left. Category B gets an empty name, so it falls back to
    // its default name.
    AMenu.AddItem("A", "Hlavné", "1", "A1", "Guláš", "", "1,7", "3.10", "1.20", "5");
    // Remains "0" makes this the closed dish; it also has no subsidised price.
    AMenu.AddItem("A", "", "2", "A2", "Rezeň", "s kosťou", "", "2.50", "", "0");
    AMenu.AddItem("B", "", "3", "B1", "Kapustnica", "", "", "0.90", "0.40", "10");
    // No prices at all, so both prices become MissingPrice.
    AMenu.AddItem("C", "Príloha", "4", "C1", "Ryža", "", "", "", "", "7");
}

void tst_FoodMenu::defaultCategoryNames_data()
{
    // Only the upper-case letters A to F have default names; G, lower-case a and a null character
    // all give an empty string.
    QTest::addColumn<QChar>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("A") << QChar('A') << QStringLiteral("Hlavné jedlo");
    QTest::newRow("B") << QChar('B') << QStringLiteral("Polievka");
    QTest::newRow("C") << QChar('C') << QStringLiteral("Príloha 1");
    QTest::newRow("D") << QChar('D') << QStringLiteral("Príloha 2");
    QTest::newRow("E") << QChar('E') << QStringLiteral("Príloha 3");
    QTest::newRow("F") << QChar('F') << QStringLiteral("Príloha 4");
    QTest::newRow("G") << QChar('G') << QString();
    QTest::newRow("a") << QChar('a') << QString();
    QTest::newRow("none") << QChar() << QString();
}

void tst_FoodMenu::defaultCategoryNames()
{
    QFETCH(QChar, code);
    QFETCH(QString, name);
    // Queried as a static method, so the default names do not depend on any menu.
    QCOMPARE(TFoodCategoryItem::ItemDefaultName(code), name);
}

void tst_FoodMenu::categoryName()
{
    // B is added first with an empty name and so gets its default name; A takes the name passed
    // with its first dish. IndexOf follows the order in which categories were added, so A is at
    // index 1, and it matches the exact code only ('a' gives -1).
    TFoodMenu menu(Config);
    menu.AddItem("B", "", "1", "b", "Polievka dňa", "", "", "1", "", "1");
    menu.AddItem("A", "Špeciality", "2", "a", "Steak", "", "", "1", "", "1");
    const TFoodCategories *cats = menu.FoodCategories();
    QCOMPARE(cats->CategoryName('B'), QStringLiteral("Polievka"));
    QCOMPARE(cats->CategoryName('A'), QStringLiteral("Špeciality"));
    QCOMPARE(cats->CategoryName('C'), QStringLiteral("Príloha 1")); // not listed: default
    QCOMPARE(cats->CategoryName('G'), QString());
    QCOMPARE(cats->IndexOf('A'), 1);
    QCOMPARE(cats->IndexOf('a'), -1);
}

void tst_FoodMenu::addItemConverts()
{
    // Checks how AddItem converts text: allergens stay as given, an empty price becomes
    // MissingPrice, and text that does not parse falls back to 0 or MissingPrice.
    TFoodMenu menu(Config);
    fillMenu(menu);
    QCOMPARE(menu.Count(), 4);
    const TFoodMenuItem *item = menu.Items(0);
    QCOMPARE(item->FoodCategory(), QChar('A'));
    QCOMPARE(item->FoodNumber(), 1);
    QCOMPARE(item->FoodCode(), QStringLiteral("A1"));
    QCOMPARE(item->FoodName(), QStringLiteral("Guláš"));
    QCOMPARE(item->FoodAllergens(), QStringLiteral("1,7"));
    QCOMPARE(item->PriceFull(), Money(3.10));
    QCOMPARE(item->PriceSubv(), Money(1.20));
    QCOMPARE(item->Remains(), 5);
    QVERIFY(!item->Ordered());
    QVERIFY(!item->ImageControl());
    QCOMPARE(menu.Items(1)->FoodDescription(), QStringLiteral("s kosťou"));
    QCOMPARE(menu.Items(1)->PriceSubv(), MissingPrice);
    QCOMPARE(menu.Items(1)->Remains(), 0);
    QCOMPARE(menu.Items(3)->PriceFull(), MissingPrice);
    // "3,5" with a comma is not read as a price, "-" is not a price, and "x" and "many" give 0 as
    // the number and the portions left.
    const TFoodMenuItem *bad = menu.AddItem("D", "", "x", "", "", "", "", "3,5", "-", "many");
    QCOMPARE(bad->FoodNumber(), 0);
    QCOMPARE(bad->PriceFull(), MissingPrice);
    QCOMPARE(bad->PriceSubv(), MissingPrice);
    QCOMPARE(bad->Remains(), 0);
}

void tst_FoodMenu::addItemEmptyCategory()
{
    // An empty category string gives a null category code, and a category with that null code and
    // the given name is still created.
    TFoodMenu menu(Config);
    const TFoodMenuItem *item = menu.AddItem("", "Bez", "1", "X", "", "", "", "1", "", "1");
    QVERIFY(item);
    QVERIFY(item->FoodCategory().isNull());
    QCOMPARE(menu.FoodCategories()->Count(), 1);
    QVERIFY(menu.FoodCategories()->Items(0)->Code().isNull());
    QCOMPARE(menu.FoodCategories()->Items(0)->Name(), QStringLiteral("Bez"));
    // Only the first character counts.
    QCOMPARE(menu.AddItem("Cx", "", "2", "", "", "", "", "", "", "")->FoodCategory(), QChar('C'));
}

// Categories keep the order in which they first appear (C, then A). The name comes from the first
// dish only, so the later "Zelenina" does not rename C.
void tst_FoodMenu::categoryNameFromFirstDish()
{
    TFoodMenu menu(Config);
    menu.AddItem("C", "Príloha", "1", "c1", "", "", "", "1", "", "1");
    menu.AddItem("A", "Hlavné", "2", "a1", "", "", "", "1", "", "1");
    menu.AddItem("C", "Zelenina", "3", "c2", "", "", "", "1", "", "1");
    const TFoodCategories *cats = menu.FoodCategories();
    QCOMPARE(cats->Count(), 2);
    QCOMPARE(cats->Items(0)->Code(), QChar('C'));
    QCOMPARE(cats->Items(0)->Name(), QStringLiteral("Príloha"));
    QCOMPARE(cats->Items(1)->Code(), QChar('A'));
}

void tst_FoodMenu::updatePricesOnlyTouchesHeldDishes()
{
    // With UpdatePrices on, AddItem does not add anything: it finds the dish by category, number
    // and code, and replaces only its two prices.
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.SetUpdatePrices(true);
    // The match returns the dish already held; its name, portions left and category name stay the
    // same, and the empty subsidised price replaces 1.20 with MissingPrice.
    TFoodMenuItem *updated =
        menu.AddItem("A", "Iné", "1", "A1", "Iný názov", "popis", "", "2.00", "", "99");
    QCOMPARE(updated, menu.Items(0));
    QCOMPARE(updated->PriceFull(), Money(2.0));
    QCOMPARE(updated->PriceSubv(), MissingPrice);
    QCOMPARE(updated->FoodName(), QStringLiteral("Guláš"));
    QCOMPARE(updated->Remains(), 5);
    QCOMPARE(menu.FoodCategories()->CategoryName('A'), QStringLiteral("Hlavné"));
    // Unknown dish or category: nothing added.
    QVERIFY(!menu.AddItem("A", "", "9", "A9", "", "", "", "1", "1", "1"));
    QVERIFY(!menu.AddItem("E", "", "1", "", "", "", "", "1", "1", "1"));
    QVERIFY(!menu.AddItem("A", "", "1", "a1", "", "", "", "1", "1", "1")); // code case counts
    QCOMPARE(menu.Count(), 4);
    QCOMPARE(menu.FoodCategories()->Count(), 3);
    // An empty code matches the dish by category and number.
    QCOMPARE(menu.AddItem("B", "", "3", "", "", "", "", "1.50", "0.70", ""), menu.Items(2));
    QCOMPARE(menu.Items(2)->PriceSubv(), Money(0.70));
}

void tst_FoodMenu::findItem_data()
{
    // The menu holds A/7/"x1", A/7/"X2" and B/7/"x1". An empty code takes the first dish with that
    // category and number, a given code must match exactly including case, and a null category
    // matches nothing.
    QTest::addColumn<QChar>("category");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("any code") << QChar('A') << 7 << QString() << 0;
    QTest::newRow("exact code") << QChar('A') << 7 << "X2" << 1;
    QTest::newRow("code case counts") << QChar('A') << 7 << "X1" << -1;
    QTest::newRow("other number") << QChar('A') << 8 << QString() << -1;
    QTest::newRow("other category") << QChar('B') << 7 << QString() << 2;
    QTest::newRow("no category") << QChar() << 7 << QString() << -1;
}

void tst_FoodMenu::findItem()
{
    QFETCH(QChar, category);
    QFETCH(int, number);
    QFETCH(QString, code);
    QFETCH(int, index);
    TFoodMenu menu(Config);
    menu.AddItem("A", "", "7", "x1", "", "", "", "", "", "");
    menu.AddItem("A", "", "7", "X2", "", "", "", "", "", "");
    menu.AddItem("B", "", "7", "x1", "", "", "", "", "", "");
    QCOMPARE(menu.FindItem(category, number, code), index);
}

void tst_FoodMenu::price_data()
{
    // limitB goes into the slot for category B. A dish shows its subsidised price only when its
    // category limit is above zero and it has a subsidised price; "0" counts as a price, so that
    // row gives a zero price that is still subsidised.
    QTest::addColumn<QString>("limitB");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("subv");
    QTest::addColumn<Currency>("price");
    QTest::addColumn<bool>("isSubv");
    QTest::newRow("limit gives subsidy") << "1"
                                         << "2.50"
                                         << "0.80" << Money(0.80) << true;
    QTest::newRow("no limit") << "0"
                              << "2.50"
                              << "0.80" << Money(2.50) << false;
    QTest::newRow("negative limit") << "-1"
                                    << "2.50"
                                    << "0.80" << Money(2.50) << false;
    QTest::newRow("no subsidised price") << "1"
                                         << "2.50"
                                         << "" << Money(2.50) << false;
    QTest::newRow("free subsidy") << "2"
                                  << "2.50"
                                  << "0" << Currency() << true;
    QTest::newRow("both missing") << "1"
                                  << ""
                                  << "" << MissingPrice << false;
}

// SetLimits takes day amount, month amount, the limits for categories A to F, and the claim
// transfer, so limitB is the fourth argument.
void tst_FoodMenu::price()
{
    QFETCH(QString, limitB);
    QFETCH(QString, full);
    QFETCH(QString, subv);
    QFETCH(Currency, price);
    QFETCH(bool, isSubv);
    TFoodMenu menu(Config);
    menu.SetLimits("10", "100", "0", limitB, "0", "0", "0", "0", "");
    const TFoodMenuItem *item = menu.AddItem("B", "", "1", "b", "", "", "", full, subv, "1");
    // Limit is the parsed text with no clamping, so the "-1" row keeps -1, and a negative limit
    // gives the full price just as zero does.
    QCOMPARE(item->Limit(), TextToIntDef(limitB, 0));
    QCOMPARE(item->Price(), price);
    QCOMPARE(item->PriceIsSubv(), isSubv);
}

void tst_FoodMenu::otherCategoryAndFreeStanding()
{
    // G has no limit slot, so its limit is 0 and it is charged the full 2.00. F uses the sixth
    // slot (1), so it gets its subsidised 1.00.
    TFoodMenu menu(Config);
    menu.SetLimits("", "", "1", "1", "1", "1", "1", "1", "");
    const TFoodMenuItem *g = menu.AddItem("G", "", "1", "g", "", "", "", "2.00", "1.00", "1");
    QCOMPARE(g->Limit(), 0);
    QCOMPARE(g->Price(), Money(2.0));
    QVERIFY(!g->PriceIsSubv());
    const TFoodMenuItem *f = menu.AddItem("F", "", "2", "f", "", "", "", "2.00", "1.00", "1");
    QCOMPARE(f->Limit(), 1);
    QCOMPARE(f->Price(), Money(1.0));

    // A dish that belongs to no menu has no limits to read, so it reports limit 0 and the full
    // price even though its category is A.
    TFoodMenuItem free;
    free.SetFoodCategory('A');
    free.SetPriceFull(Money(4.0));
    free.SetPriceSubv(Money(1.0));
    QVERIFY(!free.Menu());
    QCOMPARE(free.Limit(), 0);
    QCOMPARE(free.Price(), Money(4.0));
}

void tst_FoodMenu::setLimits_data()
{
    // The claim transfer text that does not parse gives 0 but still counts as visible ("abc").
    // Only an empty text hides it.
    QTest::addColumn<QString>("claim");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("visible");
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("number") << "5" << 5 << true;
    QTest::newRow("word") << "abc" << 0 << true;
}

void tst_FoodMenu::setLimits()
{
    QFETCH(QString, claim);
    QFETCH(int, value);
    QFETCH(bool, visible);
    TFoodMenu menu(Config);
    // "x" for the month amount gives a zero Currency, not MissingPrice. The six category limits 1
    // to 6 are checked against A to F, and G gets 0.
    menu.SetLimits("12.50", "x", "1", "2", "3", "4", "5", "6", claim);
    QCOMPARE(menu.LimitAmountDay(), Money(12.5));
    QCOMPARE(menu.LimitAmountMonth(), Currency());
    const char letters[] = "ABCDEFG";
    for (int i = 0; i < 7; ++i)
        QCOMPARE(menu.CategoryLimit(QChar(letters[i])), i < 6 ? i + 1 : 0);
    QCOMPARE(menu.ClaimTransfer(), value);
    QCOMPARE(menu.ClaimTransferVisible(), visible);
    // ClearLimits resets the amounts, category limits and claim transfer to their empty state.
    menu.ClearLimits();
    QCOMPARE(menu.LimitAmountDay(), Currency());
    QCOMPARE(menu.CategoryLimit('A'), 0);
    QCOMPARE(menu.ClaimTransfer(), 0);
    QVERIFY(!menu.ClaimTransferVisible());
}

void tst_FoodMenu::initKeepsSessionSettings()
{
    // Init is expected to drop the dishes, categories, active index, notice, UpdatePrices and
    // limits, while the session settings set before it stay: parent layout, mandatory canteen
    // order, whether closed dishes show, and the click handler.
    TFoodMenu menu(Config);
    QObject layout;
    int clicks = 0;
    menu.SetParentLayout(&layout);
    menu.SetItemClickProc([&clicks](const QString &, int) { ++clicks; });
    menu.SetCanteenOrderMandatory(true);
    menu.SetShowClosedItems(false);
    fillMenu(menu);
    menu.SetLimits("1", "2", "1", "1", "1", "1", "1", "1", "3");
    menu.SetNotice(QStringLiteral("Dnes zatvorené"));
    menu.SetUpdatePrices(true);
    menu.FoodCategories()->SetActiveIndex(1);

    menu.Init();
    QCOMPARE(menu.Count(), 0);
    QCOMPARE(menu.FoodCategories()->Count(), 0);
    QCOMPARE(menu.FoodCategories()->ActiveIndex(), -1);
    QVERIFY(menu.Notice().isEmpty());
    QVERIFY(!menu.UpdatePrices());
    QCOMPARE(menu.LimitAmountDay(), Currency());
    QCOMPARE(menu.CategoryLimit('B'), 0);
    QVERIFY(!menu.ClaimTransferVisible());
    QCOMPARE(menu.ParentLayout(), &layout);
    QVERIFY(menu.CanteenOrderMandatory());
    QVERIFY(!menu.ShowClosedItems());
    QVERIFY(menu.ItemClickProc());
    // Calls the kept handler to prove that it is still the same callable, not just a non-null
    // value.
    menu.ItemClickProc()(QString(), 0);
    QCOMPARE(clicks, 1);
}

void tst_FoodMenu::counts()
{
    // Closed dishes are shown by default. A null category counts dishes of all categories, so
    // hiding closed dishes removes A2 (no portion left): A drops from 2 to 1 and the total from 4
    // to 3.
    TFoodMenu menu(Config);
    QVERIFY(menu.ShowClosedItems());
    fillMenu(menu);
    QCOMPARE(menu.ItemsCount(QChar()), 4);
    QCOMPARE(menu.ItemsCount('A'), 2);
    QCOMPARE(menu.ItemsCount('G'), 0);
    menu.SetShowClosedItems(false);
    QCOMPARE(menu.ItemsCount('A'), 1);
    QCOMPARE(menu.ItemsCount(QChar()), 3);

    // Counting orders ignores the closed-dish setting; with A1 and B1 ordered the total is 2, A
    // has 1 and C has 0.
    QCOMPARE(menu.OrderedCount(QChar()), 0);
    menu.Items(0)->SetOrdered(true);
    menu.Items(2)->SetOrdered(true);
    QCOMPARE(menu.OrderedCount(QChar()), 2);
    QCOMPARE(menu.OrderedCount('A'), 1);
    QCOMPARE(menu.OrderedCount('C'), 0);
}

void tst_FoodMenu::orderTotalPrice()
{
    // Only category A gets a limit, so A1 costs 1.20 and B1 costs the full 0.90, which gives 2.10.
    TFoodMenu menu(Config);
    fillMenu(menu);
    QCOMPARE(menu.OrderTotalPrice(), Currency());
    menu.SetLimits("", "", "1", "0", "0", "0", "0", "0", "");
    menu.Items(0)->SetOrdered(true); // subsidised 1.20
    menu.Items(2)->SetOrdered(true); // full 0.90
    QCOMPARE(menu.OrderTotalPrice(), Money(2.10));
    QVERIFY(menu.Items(0)->PriceIsSubv());
    QVERIFY(!menu.Items(2)->PriceIsSubv());
    // A dish without a known price counts -1; the order screen never leaves it ordered.
    menu.Items(3)->SetOrdered(true);
    // C1 has no price and counts as -1, so 2.10 - 1.00 = 1.10.
    QCOMPARE(menu.OrderTotalPrice(), Money(1.10));
    // The limits read at the time of the total decide the price.
    menu.SetLimits("", "", "0", "0", "0", "0", "0", "0", "");
    menu.Items(3)->SetOrdered(false);
    // With all limits 0, A1 costs its full 3.10; adding B1's 0.90 gives 4.00, and C1 is no longer
    // ordered.
    QCOMPARE(menu.OrderTotalPrice(), Money(4.00));
    QVERIFY(!menu.Items(0)->PriceIsSubv());
}

void tst_FoodMenu::unselectCategory()
{
    // A null category clears nothing. A category clears every ordered dish in it except the one
    // passed in, whose value is left untouched. The last step clears B1, so only C1 stays ordered.
    TFoodMenu menu(Config);
    fillMenu(menu);
    for (const auto &item : menu)
        item->SetOrdered(true);
    menu.UnselectCategory(QChar(), nullptr);
    QCOMPARE(menu.OrderedCount(QChar()), 4);
    menu.UnselectCategory('A', menu.Items(1));
    QVERIFY(!menu.Items(0)->Ordered());
    QVERIFY(menu.Items(1)->Ordered());
    QVERIFY(menu.Items(2)->Ordered());
    // The ignored item keeps its value, also when it is False.
    menu.Items(1)->SetOrdered(false);
    menu.Items(0)->SetOrdered(true);
    menu.UnselectCategory('A', menu.Items(1));
    QVERIFY(!menu.Items(1)->Ordered());
    QVERIFY(!menu.Items(0)->Ordered());
    menu.UnselectCategory('B', nullptr);
    QCOMPARE(menu.OrderedCount(QChar()), 1);
}

void tst_FoodMenu::nextCategoryIndex_data()
{
    // Moving forward works from -1 or from any index before the last. It fails and leaves the
    // index unchanged from the last index, from -2 (the recapitulation step) and from any index
    // past the end.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("to");
    QTest::newRow("empty") << 0 << -1 << false << -1;
    QTest::newRow("from -1") << 3 << -1 << true << 0;
    QTest::newRow("from 1") << 3 << 1 << true << 2;
    QTest::newRow("from last") << 3 << 2 << false << 2;
    QTest::newRow("from recapitulation") << 3 << -2 << false << -2;
    QTest::newRow("past end") << 3 << 5 << false << 5;
}

void tst_FoodMenu::nextCategoryIndex()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(bool, moved);
    QFETCH(int, to);
    // Each letter adds one dish and so one category, giving count categories at indexes 0 to
    // count-1.
    TFoodMenu menu(Config);
    const char letters[] = "ABC";
    for (int i = 0; i < count; ++i)
        menu.AddItem(QString(QLatin1Char(letters[i])), "", "1", "", "", "", "", "", "", "");
    int index = from;
    QCOMPARE(menu.FoodCategories()->NextCategoryIndex(index), moved);
    QCOMPARE(index, to);
}

void tst_FoodMenu::prevCategoryIndex_data()
{
    // From the recapitulation step (-2), moving back goes to the last category, and on an empty
    // list to -1, in both cases reporting success. From 0, from any other negative index or from
    // past the end it fails and leaves the index unchanged.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("to");
    QTest::newRow("recapitulation to last") << 3 << -2 << true << 2;
    QTest::newRow("recapitulation on empty") << 0 << -2 << true << -1;
    QTest::newRow("from 0") << 3 << 0 << false << 0;
    QTest::newRow("from -1") << 3 << -1 << false << -1;
    QTest::newRow("from -3") << 3 << -3 << false << -3;
    QTest::newRow("from 2") << 3 << 2 << true << 1;
    QTest::newRow("stale past end") << 3 << 6 << false << 6;
}

void tst_FoodMenu::prevCategoryIndex()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(bool, moved);
    QFETCH(int, to);
    TFoodMenu menu(Config);
    const char letters[] = "ABC";
    for (int i = 0; i < count; ++i)
        menu.AddItem(QString(QLatin1Char(letters[i])), "", "1", "", "", "", "", "", "", "");
    int index = from;
    QCOMPARE(menu.FoodCategories()->PrevCategoryIndex(index), moved);
    QCOMPARE(index, to);
}

void tst_FoodMenu::categoryNamesAndActive()
{
    // By default the active index is -1: there is no active code, the next name is the first
    // category's and the previous name is empty. Reading names never moves the index.
    TFoodMenu menu(Config);
    fillMenu(menu); // A "Hlavné", B (default name), C "Príloha"
    TFoodCategories *cats = menu.FoodCategories();
    QVERIFY(cats->ActiveCategoryCode().isNull());
    QCOMPARE(cats->NextCategoryName(), QStringLiteral("Hlavné"));
    QCOMPARE(cats->PrevCategoryName(), QString());
    cats->SetActiveIndex(1);
    QCOMPARE(cats->ActiveCategoryCode(), QChar('B'));
    QCOMPARE(cats->ActiveCategoryName(), QStringLiteral("Polievka"));
    QCOMPARE(cats->NextCategoryName(), QStringLiteral("Príloha"));
    QCOMPARE(cats->PrevCategoryName(), QStringLiteral("Hlavné"));
    QCOMPARE(cats->ActiveIndex(), 1); // names do not move
    // At -2 nothing is active, the previous name is the last category's and there is no next name.
    cats->SetActiveIndex(-2);
    QVERIFY(cats->ActiveCategoryCode().isNull());
    QCOMPARE(cats->ActiveCategoryName(), QString());
    QCOMPARE(cats->PrevCategoryName(), QStringLiteral("Príloha"));
    QCOMPARE(cats->NextCategoryName(), QString());
    // From the recapitulation of an empty list the step succeeds but reaches nothing.
    TFoodMenu empty(Config);
    empty.FoodCategories()->SetActiveIndex(-2);
    QCOMPARE(empty.FoodCategories()->PrevCategoryName(), QString());
}

void tst_FoodMenu::foodCategoryNavigation()
{
    // The menu wrappers step the category index and return whether it moved. Forward stops at 2
    // and stays there. Backward from -2 visits 2, 1 and 0, then fails at 0.
    TFoodMenu menu(Config);
    fillMenu(menu);
    TFoodCategories *cats = menu.FoodCategories();
    QVERIFY(!menu.PrevFoodCategory());
    QVERIFY(menu.NextFoodCategory());
    QCOMPARE(cats->ActiveIndex(), 0);
    QVERIFY(menu.NextFoodCategory());
    QVERIFY(menu.NextFoodCategory());
    QCOMPARE(cats->ActiveIndex(), 2);
    QVERIFY(!menu.NextFoodCategory());
    QCOMPARE(cats->ActiveIndex(), 2);
    cats->SetActiveIndex(-2);
    QVERIFY(menu.PrevFoodCategory());
    QCOMPARE(cats->ActiveIndex(), 2);
    QVERIFY(menu.PrevFoodCategory());
    QVERIFY(menu.PrevFoodCategory());
    QVERIFY(!menu.PrevFoodCategory());
    QCOMPARE(cats->ActiveIndex(), 0);
}

void tst_FoodMenu::noFactoryNoTile()
{
    // Without a factory no dish gets a tile, and every call that works through tiles must then do
    // nothing, while setters still store their values.
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.CreateImageControls(QChar());
    for (const auto &item : menu)
        QVERIFY(!item->ImageControl());
    // Everything that works through tiles is then a no-op.
    menu.ShowPrices();
    menu.HidePrices();
    menu.RefreshImages(QChar());
    menu.Items(0)->SetOrdered(true);
    menu.Items(0)->SetFoodName(QStringLiteral("Nové"));
    QCOMPARE(menu.Items(0)->FoodName(), QStringLiteral("Nové"));
    menu.DestroyImageControls();
}

void tst_FoodMenu::createImageControls()
{
    // Creating tiles for A builds them for A1 and for the closed A2, since closed dishes are shown
    // by default, and passes the menu's layout as parent. Each new tile is visible and gets
    // SetImageFileName once.
    installFactory();
    TFoodMenu menu(Config);
    QObject layout;
    menu.SetParentLayout(&layout);
    fillMenu(menu);
    menu.Items(0)->SetOrdered(true);
    menu.CreateImageControls('A');
    QVERIFY(menu.Items(0)->ImageControl());
    QVERIFY(menu.Items(1)->ImageControl()); // closed dishes are shown too
    QVERIFY(!menu.Items(2)->ImageControl());
    QCOMPARE(FTileParents.size(), size_t(2));
    QCOMPARE(FTileParents[0], &layout);
    QVERIFY(menu.Items(0)->ImageControl()->ImageVisible());
    QCOMPARE(FTiles.count(QStringLiteral("A1:SetImageFileName()")), 1);
    // A dish that has a tile keeps it.
    TFoodImageControlBase *first = menu.Items(0)->ImageControl();
    // Creating tiles for all categories calls the factory only for B1 and C1, giving 4 parents in
    // total; no tile is replaced or destroyed.
    menu.CreateImageControls(QChar());
    QCOMPARE(menu.Items(0)->ImageControl(), first);
    QCOMPARE(FTileParents.size(), size_t(4));
    QCOMPARE(FTiles.Destroyed, 0);
}

void tst_FoodMenu::closedDishes()
{
    // With closed dishes hidden, A2 (0 portions left) gets no tile. CreateImageControl on a single
    // dish follows the same rule.
    installFactory();
    TFoodMenu menu(Config);
    menu.SetShowClosedItems(false);
    fillMenu(menu);
    menu.CreateImageControls('A');
    QVERIFY(menu.Items(0)->ImageControl());
    QVERIFY(!menu.Items(1)->ImageControl()); // no portion left
    // Remains -1 (as the orders screens set it) is not a closed dish.
    menu.Items(1)->SetRemains(-1);
    menu.Items(1)->CreateImageControl();
    QVERIFY(menu.Items(1)->ImageControl());
}

void tst_FoodMenu::picturesDisabled()
{
    // With food pictures disabled the tile is still built, but with the image not visible and
    // without SetImageFileName being called.
    installFactory();
    Config->SetFoodPictureDisabled(true);
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.CreateImageControls('B');
    QVERIFY(menu.Items(2)->ImageControl());
    QVERIFY(!menu.Items(2)->ImageControl()->ImageVisible());
    QCOMPARE(FTiles.count(QStringLiteral("B1:SetImageFileName()")), 0);
    // Without pictures a touch does not reload one.
    menu.Items(2)->FoodClick();
    QCOMPARE(FTiles.count(QStringLiteral("B1:LoadImageFromFile()")), 0);
}

void tst_FoodMenu::createFailureIsLogged()
{
    // Debug logging is switched on and its path set in the temp directory, so logText can find the
    // failure line.
    installFactory();
    Config->SetDebugLog(true);
    LogSetExePath(FTempDir.filePath(QStringLiteral("PlateWise")));
    TFoodMenu menu(Config);
    fillMenu(menu);
    // The fifth dish, at index 4, is the one the factory throws on. The failure is caught and
    // logged, and the loop goes on to the other dishes.
    menu.AddItem("A", "", "9", "BOOM", "", "", "", "1", "", "1");
    menu.CreateImageControls('A');
    QVERIFY(!menu.Items(4)->ImageControl());
    QVERIFY(menu.Items(0)->ImageControl()); // the other dishes still get their tiles
    QVERIFY2(logText().contains(
                 QStringLiteral("  !!TFoodMenuItem.CreateImageControl: cannot build tile")),
             qPrintable(logText()));
}

void tst_FoodMenu::setImageFileNameFailureKeepsTile()
{
    // A tile whose SetImageFileName throws is kept on the dish; only the failure is logged.
    installFactory();
    Config->SetDebugLog(true);
    LogSetExePath(FTempDir.filePath(QStringLiteral("PlateWise")));
    FTiles.ThrowOnSetImageFileName = true;
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.Items(3)->CreateImageControl();
    QVERIFY(menu.Items(3)->ImageControl());
    QVERIFY(
        logText().contains(QStringLiteral("  !!TFoodMenuItem.CreateImageControl: folder gone")));
}

void tst_FoodMenu::tileHooks()
{
    // Tiles exist for all four dishes. Ordering calls Select, and UnselectCategory calls Unselect
    // only on the dish it actually clears.
    installFactory();
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.CreateImageControls(QChar());
    FTiles.Calls.clear();

    menu.Items(0)->SetOrdered(true);
    menu.Items(1)->SetOrdered(true);
    menu.UnselectCategory('A', menu.Items(1));
    QCOMPARE(FTiles.Calls, (std::vector<QString>{"A1:Select", "A2:Select", "A1:Unselect"}));

    FTiles.Calls.clear();
    // ShowPrices and HidePrices each call their tile hook once per tile with realign true: 4 + 4 =
    // 8 calls.
    menu.ShowPrices();
    menu.HidePrices();
    QCOMPARE(FTiles.count("A1:ShowPrice(1)"), 1);
    QCOMPARE(FTiles.count("C1:ShowPrice(1)"), 1);
    QCOMPARE(FTiles.count("B1:HidePrice(1)"), 1);
    QCOMPARE(FTiles.Calls.size(), size_t(8));

    FTiles.Calls.clear();
    // RefreshImages limits itself to the given category; a null category refreshes all four tiles.
    menu.RefreshImages('A');
    QCOMPARE(FTiles.Calls, (std::vector<QString>{"A1:RefreshImage", "A2:RefreshImage"}));
    FTiles.Calls.clear();
    menu.RefreshImages(QChar());
    QCOMPARE(FTiles.Calls.size(), size_t(4));

    FTiles.Calls.clear();
    // Renaming a dish forwards the new name to its tile only.
    menu.Items(2)->SetFoodName(QStringLiteral("Fazuľová"));
    QCOMPARE(FTiles.Calls, (std::vector<QString>{QStringLiteral("B1:ShowFoodName(Fazuľová)")}));
}

void tst_FoodMenu::foodClick()
{
    // The handler gets the dish's code and its index in the menu. It also records how many image
    // reloads happened before it ran, to check that a dish with a tile reloads its image first (1)
    // and a dish without a tile does not (0).
    installFactory();
    TFoodMenu menu(Config);
    fillMenu(menu);
    QStringList clicks;
    std::vector<int> reloadsBeforeHandler;
    menu.SetItemClickProc([&](const QString &ACode, int AIndex) {
        clicks << QStringLiteral("%1@%2").arg(ACode).arg(AIndex);
        reloadsBeforeHandler.push_back(
            FTiles.count(ACode + QStringLiteral(":LoadImageFromFile()")));
    });
    menu.CreateImageControls('B');
    menu.Items(2)->FoodClick();
    menu.Items(0)->FoodClick(); // without tile: only the handler
    QCOMPARE(clicks, (QStringList{"B1@2", "A1@0"}));
    QCOMPARE(reloadsBeforeHandler, (std::vector<int>{1, 0}));
    // With a null handler a click is still allowed and calls nothing.
    menu.SetItemClickProc(nullptr);
    menu.Items(2)->FoodClick();
    QCOMPARE(clicks.size(), 2);
}

void tst_FoodMenu::clickThatEmptiesMenu()
{
    // The handler empties the menu from inside FoodClick, destroying the clicked dish and its
    // tile. The test passes only if FoodClick does not use the dish after the handler returns; all
    // 4 tiles are destroyed.
    installFactory();
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.CreateImageControls(QChar());
    QString seen;
    menu.SetItemClickProc([&](const QString &ACode, int) {
        seen = ACode;
        menu.Init(); // destroys the touched dish and its tile
        menu.SetItemClickProc(nullptr);
    });
    menu.Items(1)->FoodClick();
    QCOMPARE(seen, QStringLiteral("A2"));
    QCOMPARE(menu.Count(), 0);
    QCOMPARE(FTiles.Destroyed, 4);
}

void tst_FoodMenu::freeStandingClickCallsNobody()
{
    // A dish outside any menu passes a null parent to the factory and reloads its image on a
    // click, but it cannot reach the menu's handler, so clicks stays 0. It needs one portion left
    // to count as open.
    installFactory();
    TFoodMenu menu(Config);
    int clicks = 0;
    menu.SetItemClickProc([&](const QString &, int) { ++clicks; });
    TFoodMenuItem free;
    free.SetFoodCode(QStringLiteral("F1"));
    free.SetRemains(1);
    free.CreateImageControl();
    QVERIFY(free.ImageControl());
    QCOMPARE(FTileParents.back(), nullptr);
    free.FoodClick();
    QCOMPARE(clicks, 0);
    QCOMPARE(FTiles.count("F1:LoadImageFromFile()"), 1);
    // A free-standing dish without portions gets no tile from the menu's rule.
    TFoodMenuItem closed;
    closed.CreateImageControl();
    QVERIFY(!closed.ImageControl());
}

void tst_FoodMenu::destroyImageControls()
{
    // DestroyImageControls calls FreeControls on each tile in menu order and then deletes it,
    // leaving no dish with a tile.
    installFactory();
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.CreateImageControls(QChar());
    FTiles.Calls.clear();
    menu.DestroyImageControls();
    QCOMPARE(FTiles.Destroyed, 4);
    // Each tile frees its widgets before it goes.
    QCOMPARE(FTiles.Calls, (std::vector<QString>{"A1:FreeControls", "A2:FreeControls",
                                                 "B1:FreeControls", "C1:FreeControls"}));
    for (const auto &item : menu)
        QVERIFY(!item->ImageControl());
    // The next category's tiles can be created again.
    menu.CreateImageControls('C');
    QVERIFY(menu.Items(3)->ImageControl());
    menu.Items(3)->DestroyImageControl();
    menu.Items(3)->DestroyImageControl();
    QCOMPARE(FTiles.Destroyed, 5);
}

void tst_FoodMenu::destroyFailureIsLogged()
{
    // Both A tiles throw from FreeControls, yet each is still deleted and cleared from its dish,
    // and each failure is logged once.
    installFactory();
    Config->SetDebugLog(true);
    LogSetExePath(FTempDir.filePath(QStringLiteral("PlateWise")));
    TFoodMenu menu(Config);
    fillMenu(menu);
    menu.CreateImageControls('A');
    FTiles.ThrowOnDestroy = true;
    menu.DestroyImageControls();
    FTiles.ThrowOnDestroy = false;
    QCOMPARE(FTiles.Destroyed, 2);
    QVERIFY(!menu.Items(0)->ImageControl());
    QVERIFY(!menu.Items(1)->ImageControl());
    QCOMPARE(
        logText().count(QStringLiteral("  !!TFoodMenuItem.DestroyImageControl: tile still busy")),
        2);
}

// Init deletes all 4 tiles. The refilled menu builds 2 tiles for A, and leaving the scope deletes
// them with the menu: 4 + 2 = 6.
void tst_FoodMenu::tilesGoWithMenu()
{
    installFactory();
    {
        TFoodMenu menu(Config);
        fillMenu(menu);
        menu.CreateImageControls(QChar());
        menu.Init();
        QCOMPARE(FTiles.Destroyed, 4);
        fillMenu(menu);
        menu.CreateImageControls('A');
    }
    QCOMPARE(FTiles.Destroyed, 6);
}

void tst_FoodMenu::parentLayoutIsNotOwned()
{
    // The layout is destroyed while the menu lives on. The menu must neither delete it again nor
    // keep handing out the dead pointer; ParentLayout then returns null.
    TFoodMenu menu(Config);
    {
        QObject layout;
        menu.SetParentLayout(&layout);
        QCOMPARE(menu.ParentLayout(), &layout);
    }
    QCOMPARE(menu.ParentLayout(), nullptr); // a destroyed grid is not handed to new tiles
}

// Runs the tests without a GUI application object; the tiles are plain test doubles, so no widgets
// are needed. The moc include is required because the Q_OBJECT test class is declared in this
// file.
QTEST_GUILESS_MAIN(tst_FoodMenu)
#include "tst_FoodMenu.moc"
