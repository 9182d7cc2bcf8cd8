// The order screen on its own against the reference canteen server with its demo data:
// browsing, the card-first rule, picking with the price and limit checks, the
// recapitulation and the confirmation by card ("order.new"), checked in the server's
// database. A few lambdas stand in for the session controller of the main screen.

#include "ScreenTestSupport.h"
#include "core/General.h"
#include "screens/CanteenSelectForm.h"
#include "screens/MealSelectForm.h"
#include "screens/OrderForm.h"
#include "texts/Texts.h"
#include "ui/FoodImageControl.h"
#include "ui/HTMLViewForm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace {

// Name of the SQL connection that FEnv.Start opens on the server's database; Db() looks it up by
// this name for every direct query the tests make.
const QString DbConnection = QStringLiteral("tst_OrderForm");

using namespace PlateWiseTest;

// Converts a Currency to whole cents: Raw() holds hundredths of a cent, so a raw 12500 gives 125,
// and any fraction below a cent is cut off by the integer division. Currency::FromRaw(cents * 100)
// further down goes the other way.
qint64 Cents(Currency AValue)
{
    return AValue.Raw() / 100;
}

// Reads the widget's "imageIndex" dynamic property, the picture it shows; -1 when the property was
// never set, so a widget without a picture never equals a TData image constant.
int ImageIndexOf(const QObject *AObject)
{
    const QVariant value = AObject->property("imageIndex");
    return value.isValid() ? value.toInt() : -1;
}

} // namespace

// Qt runs the private slots below in the order they are declared, calling init() before and
// cleanup() after each one (and for each data row), so every test function starts from a fresh
// screen with no customer.
class tst_OrderForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void browsingWithoutCustomer();
    void maxRowsFollowsWindowHeight();
    void gridLayout_data();
    void gridLayout();
    void cardFirstRule();
    void mealNavigation();
    void noFoodAvailable();
    void limitChecks_data();
    void limitChecks();
    void secondPickReplacesFirst();
    void refusedReplacementLeavesTheCategoryEmpty();
    void changeMealWithOrder_data();
    void changeMealWithOrder();
    void recapitulation();
    void emptyRecapitulation();
    void confirmationSendsOrder();
    void anotherPersonsCard();
    void orderingSelfNotAllowed();
    void refusedOrderAndRetry();
    void keptOrderKeepsShownCanteen();
    void cardReadCancelled();
    void mealDialogClosedReloadsMenu();
    void canteenDialog();
    void allergensViewer();
    void inactivityLogsOut();
    void waitKeepsTouchesQueued();
    void renderScreens();
    void tapReachesWhatIsOnTop();

private:
    // The session controller's card handler on the order tab: identifies the card at the
    // server and hands the customer to the screen. False when the card was not accepted.
    bool PresentCard(const QString &ACard);
    // Stands in for the session controller's logout; the screen reaches it through
    // FCustomerLogoutProc, and tests also call it directly to reset the session between two card
    // logins.
    void Logout();
    // Taps the dish's tile on screen (its frame takes the touch).
    void Touch(TFoodMenuItem *AItem);
    // The AOrdinal-th dish (counting from 0) of ACategory that is still available (Remains() !=
    // 0); nullptr when the category has fewer such dishes.
    TFoodMenuItem *Dish(QChar ACategory, int AOrdinal = 0) const;
    // A demo card of that account type whose home canteen is the terminal's (where the
    // limits apply).
    static CanteenServerFixture::Card LimitedCard(const QString &AAccountType);
    // Number of the dish picked in ACategory, or -1 when none is picked there.
    int OrderedNumber(QChar ACategory) const;
    // Answers the next message dialogs with AResult and records what they showed.
    void ArmDialogs(int AResult);
    // Walks from the active category to the last one and asks for the recapitulation.
    void FinishOrder();

    QSqlDatabase Db() const { return QSqlDatabase::database(DbConnection); }
    // First column of the first row of the query, with AValues bound to the ? placeholders in
    // order; an invalid QVariant when the query fails or returns no row, so toLongLong() and
    // toInt() then give 0.
    QVariant DbValue(const QString &ASql, const QVariantList &AValues = {}) const;
    // Runs a statement with bound values and logs the SQL and error text when it fails.
    bool DbExec(const QString &ASql, const QVariantList &AValues = {});
    QString ActiveMealDate() const;
    // Id of the server's meal row for the active canteen, the active meal's code and its date; 0
    // when no row matches and -1 without an active meal, so callers check for a value above 0.
    qint64 ActiveMealId() const;
    // Sets the customer's remaining day and month amounts for the active meal's date.
    void SetRemaining(const QString &APid, qint64 ADayCents, qint64 AMonthCents);
    // Number of orders the customer holds for that meal, counting only rows not cancelled (storno
    // = 0).
    int OrderCount(const QString &APid, qint64 AMealId) const;

    CanteenServerFixture FServer;
    TScreenTestEnv FEnv;
    // QPointer clears itself when the widget is deleted, so FHost and FForm read as null once
    // DropHost or a delete has removed them.
    QPointer<QWidget> FHost;
    QPointer<TfrmOrder> FForm;

    // Texts the server sent to be shown, gathered through CollectServerMessages; cleared before
    // each test so an empty list proves nothing was shown.
    QStringList FShown;
    int FLogins = 0;
    int FLogouts = 0;
    // Times the screen asked for the card to confirm an order (FRequestCustomerDataProc).
    int FCardRequests = 0;
    int FScreenSaverStarts = 0;
    int FAutoCancelStarts = 0;
    // Whether the inactivity countdown counts as running; StandInCountdown drives it and
    // FAutoCancelQueryFunc reports it back to the screen.
    bool FAutoCancelRunning = false;
    // The screen as the logout callback found it.
    QString FLogoutCategoryText;
    int FLogoutImage = -1;
    QString FLogoutPrevText;
    QString FLogoutNextText;

    TMsgDlgAnswerer FAnswerer;
    QList<TSeenDialog> FDialogs;

    // A customer's limit_day and limit_month as they were before SetRemaining changed them;
    // cleanup() writes them back.
    struct TSavedLimits
    {
        QString Pid;
        QVariant Day;
        QVariant Month;
    };
    QList<TSavedLimits> FSavedLimits;
    // Ids of the movement rows SetRemaining inserted for prepaid accounts; cleanup() deletes them
    // so the balance is restored.
    QList<qint64> FAddedMovements;
};

void tst_OrderForm::initTestCase()
{
    // Starts the server fixture and the screen environment once for all tests; a failure aborts
    // the run with the environment's error text.
    QVERIFY2(FEnv.Start(FServer, DbConnection, TScreenTestEnv::dmMenu), qPrintable(FEnv.Error()));
    FEnv.SetHomeCanteen();
    FEnv.UseServerPictures();
    // Registers the tile factory, so dishes of the shown category get TFoodImageControl tiles that
    // Touch() can tap.
    TFoodImageControl::RegisterFactory();
    CollectServerMessages(FShown);
    // Zero wait times, so a pick or a finish returns at once; waitKeepsTouchesQueued sets a real
    // wait for itself, and init() resets it to zero for every test.
    TfrmOrder::SetWaitTimes(0, 0);
}

void tst_OrderForm::cleanupTestCase()
{
    // Undoes the per-run settings before the environment stops: the wait times get -1, -1 and the
    // menu loses its tile factory.
    TfrmOrder::SetWaitTimes(-1, -1);
    TFoodMenu::SetImageControlFactory(nullptr);
    FEnv.Stop();
}

void tst_OrderForm::init()
{
    FShown.clear();
    // Counters and logout snapshots start at zero for every test function and every data row, so
    // each comparison against them counts only that test's calls.
    FLogins = FLogouts = FCardRequests = FScreenSaverStarts = FAutoCancelStarts = 0;
    FAutoCancelRunning = false;
    FLogoutCategoryText.clear();
    FLogoutImage = -1;
    FLogoutPrevText.clear();
    FLogoutNextText.clear();
    FDialogs.clear();
    TfrmOrder::SetWaitTimes(0, 0);

    // Hosted as the main screen does: the screen's content moves into the host window.
    FForm = HostScreen<TfrmOrder>(FHost);
    FHost->show();
    FForm->FCustomerLoginProc = [this] {
        ++FLogins;
        return false;
    };
    FForm->FCustomerLogoutProc = [this] {
        Logout();
    };
    FForm->FRequestCustomerDataProc = CountCalls(FCardRequests);
    StandInCountdown(FForm.data(), FAutoCancelStarts, FAutoCancelRunning);
    FForm->FAutoCancelQueryFunc = [this] {
        return FAutoCancelRunning;
    };
    FForm->FScreenSaverStartTimerProc = CountCalls(FScreenSaverStarts);
    // The screen saver stop is accepted and ignored; only starts are counted.
    FForm->FScreenSaverStopTimerProc = [] {
    };
    QVERIFY(QTest::qWaitForWindowExposed(FHost));

    // Each test begins as a passer-by at the terminal's canteen (J01 in the demo data) on the
    // first meal period; several tests use btnNextMeal, hence the check for at least two meal
    // periods.
    Customer->Clear();
    LoadCanteens();
    QCOMPARE(Canteens->ActiveCode(), QStringLiteral("J01"));
    FForm->NewOrder(false);
    QVERIFY2(Meals->Count() >= 2, "the demo canteen offers meal periods");
    QVERIFY(FoodMenu->Count() > 0);
}

void tst_OrderForm::cleanup()
{
    // The answerer is disarmed first so a dialog shown while the screen is torn down is not
    // answered with a stale result.
    FAnswerer.Disarm();
    DropHost(FHost);
    // Database changes of the test are undone after the screen is gone: saved limits are written
    // back and added movements deleted, so the next test sees the demo data again.
    for (const TSavedLimits &saved : std::as_const(FSavedLimits))
        DbExec(QStringLiteral("UPDATE customer SET limit_day = ?, limit_month = ? WHERE pid = ?"),
               {saved.Day, saved.Month, saved.Pid});
    FSavedLimits.clear();
    for (const qint64 id : std::as_const(FAddedMovements))
        DbExec(QStringLiteral("DELETE FROM movement WHERE id = ?"), {id});
    FAddedMovements.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool tst_OrderForm::PresentCard(const QString &ACard)
{
    // LoginCustomer identifies the card at the server; only an accepted card loads Customer, whose
    // pid is then handed to the screen as the controller does.
    if (!LoginCustomer(ACard))
        return false;
    FForm->CustomerAuthorised(Customer->Pid());
    return true;
}

void tst_OrderForm::Logout()
{
    ++FLogouts;
    // The screen is read before anything is reset, so a test can check what was shown at the
    // moment of logout (for example the thank-you text after a saved order); NewOrder(false) below
    // redraws it.
    FLogoutCategoryText = FForm->lblCategoryName->text();
    FLogoutImage = ImageIndexOf(FForm->imgInfo);
    FLogoutPrevText = FForm->btnPrevCategory->text();
    FLogoutNextText = FForm->btnNextCategory->text();
    // Mirrors the controller's logout: no customer, no prices, the active canteen back to the
    // terminal's configured one, and the screen back to browsing.
    Customer->Clear();
    FoodMenu->HidePrices();
    Canteens->SetActiveCode(Config->Canteen());
    FForm->NewOrder(false);
}

void tst_OrderForm::Touch(TFoodMenuItem *AItem)
{
    // A QVERIFY in this helper only leaves the helper; the failure is recorded and the calling
    // test goes on until its next own check.
    QVERIFY(AItem);
    // Only the dishes of the shown category have a tile.
    auto *tile = dynamic_cast<TFoodImageControl *>(AItem->ImageControl());
    QVERIFY2(tile && tile->Border,
             qPrintable(QStringLiteral("no tile on screen for %1").arg(AItem->FoodName())));
    // TapAt sends the press to the tile's border frame, the widget that takes touches on a tile.
    QVERIFY(TapAt(tile->Border));
}

TFoodMenuItem *tst_OrderForm::Dish(QChar ACategory, int AOrdinal) const
{
    int seen = 0;
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        TFoodMenuItem *item = FoodMenu->Items(i);
        // seen only counts matching available dishes, so AOrdinal 1 skips the first available dish
        // of the category and any sold-out ones in between.
        if (item->FoodCategory() == ACategory && item->Remains() != 0 && seen++ == AOrdinal)
            return item;
    }
    return nullptr;
}

CanteenServerFixture::Card tst_OrderForm::LimitedCard(const QString &AAccountType)
{
    // The first demo card with that account type and the terminal's canteen as home; a default
    // Card with an empty card string when none exists, which callers check.
    for (const CanteenServerFixture::Card &card : CanteenServerFixture::cards()) {
        if (card.accountType == AAccountType && card.canteen == Config->Canteen())
            return card;
    }
    return {};
}

int tst_OrderForm::OrderedNumber(QChar ACategory) const
{
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        const TFoodMenuItem *item = FoodMenu->Items(i);
        if (item->FoodCategory() == ACategory && item->Ordered())
            return item->FoodNumber();
    }
    return -1;
}

void tst_OrderForm::ArmDialogs(int AResult)
{
    // Every message dialog shown until Disarm() is recorded and closed with AResult, so a dialog
    // opened inside a tap does not block the test.
    FAnswerer.Arm([this, AResult](TfrmMsgDlg *ADialog) {
        FDialogs.append(SeenDialog(ADialog));
        ADialog->SetModalResult(AResult);
    });
}

void tst_OrderForm::FinishOrder()
{
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    // Stops also when the index goes negative, the state the screen uses once it shows the
    // recapitulation (-2 in the checks below).
    while (categories->ActiveIndex() >= 0 && categories->ActiveIndex() < categories->Count() - 1)
        QVERIFY(TapAt(FForm->btnNextCategory));
    // On the last category the next button has turned into the finish button with its own text and
    // picture; it is only shown while a dish is picked.
    QCOMPARE(FForm->btnNextCategory->text(), Texts::OrderBtnFinish);
    QCOMPARE(ImageIndexOf(FForm->btnNextCategory), int(TData::imgFinishOrder));
    QVERIFY(!FForm->btnNextCategory->isHidden());
    QVERIFY(TapAt(FForm->btnNextCategory));
}

QVariant tst_OrderForm::DbValue(const QString &ASql, const QVariantList &AValues) const
{
    QSqlQuery query(Db());
    query.prepare(ASql);
    for (const QVariant &value : AValues)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

bool tst_OrderForm::DbExec(const QString &ASql, const QVariantList &AValues)
{
    QSqlQuery query(Db());
    query.prepare(ASql);
    for (const QVariant &value : AValues)
        query.addBindValue(value);
    const bool ok = query.exec();
    if (!ok)
        qWarning().noquote() << "SQL failed:" << ASql << query.lastError().text();
    return ok;
}

QString tst_OrderForm::ActiveMealDate() const
{
    const TMealItem *meal = Meals->Items(Meals->ActiveIndex());
    // The date as yyyy-MM-dd, the format the meal table and the order request use; empty when no
    // meal period is active.
    return meal ? DateUtil::ToQDate(meal->Date()).toString(QStringLiteral("yyyy-MM-dd"))
                : QString();
}

qint64 tst_OrderForm::ActiveMealId() const
{
    const TMealItem *meal = Meals->Items(Meals->ActiveIndex());
    if (!meal)
        return -1;
    return DbValue(
               QStringLiteral("SELECT id FROM meal WHERE canteen = ? AND code = ? AND date = ?"),
               {Canteens->ActiveCode(), meal->Code(), ActiveMealDate()})
        .toLongLong();
}

// Makes the server report ADayCents left for the day and AMonthCents for the month; the limits are
// stored as totals, so each one is set to what was already spent plus the wanted remainder.
void tst_OrderForm::SetRemaining(const QString &APid, qint64 ADayCents, qint64 AMonthCents)
{
    const QString date = ActiveMealDate();
    // Both original limits are saved before any change, for every account type, so cleanup() can
    // restore them.
    FSavedLimits.append(
        {APid, DbValue(QStringLiteral("SELECT limit_day FROM customer WHERE pid = ?"), {APid}),
         DbValue(QStringLiteral("SELECT limit_month FROM customer WHERE pid = ?"), {APid})});
    // Spent today: prices of the customer's orders not cancelled for meals on the active date.
    // With 350 spent and ADayCents 500, limit_day becomes 850, leaving exactly 500.
    const qint64 daySpent =
        DbValue(QStringLiteral("SELECT COALESCE(SUM(o.price), 0) FROM orders o JOIN meal m"
                               " ON m.id = o.meal_id WHERE o.pid = ? AND o.storno = 0"
                               " AND m.date = ?"),
                {APid, date})
            .toLongLong();
    QVERIFY(DbExec(QStringLiteral("UPDATE customer SET limit_day = ? WHERE pid = ?"),
                   {daySpent + ADayCents, APid}));
    const QString type =
        DbValue(QStringLiteral("SELECT account_type FROM customer WHERE pid = ?"), {APid})
            .toString();
    // Type D is a prepaid account, so its month figure comes from the movements, not from
    // limit_month.
    if (type == QLatin1String("D")) {
        // A prepaid account's month figure is the money left on it.
        const qint64 balance = DbValue(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM"
                                                      " movement WHERE pid = ? AND storno = 0"),
                                       {APid})
                                   .toLongLong();
        QSqlQuery query(Db());
        query.prepare(QStringLiteral("INSERT INTO movement(pid, time, kind, kind_name, amount)"
                                     " VALUES(?, ?, 'TST', 'Test', ?)"));
        query.addBindValue(APid);
        query.addBindValue(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The inserted amount brings the sum of movements to AMonthCents: with a balance of 2000
        // and 1200 wanted, -800 is inserted.
        query.addBindValue(AMonthCents - balance);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        // The new row's id is kept so cleanup() removes it and the balance returns.
        FAddedMovements.append(query.lastInsertId().toLongLong());
    } else {
        // Other account types: spent in the month is summed over meal dates with the same yyyy-MM
        // prefix (date.left(7)), and limit_month is set to that plus AMonthCents.
        const qint64 monthSpent =
            DbValue(QStringLiteral("SELECT COALESCE(SUM(o.price), 0) FROM orders o JOIN meal m"
                                   " ON m.id = o.meal_id WHERE o.pid = ? AND o.storno = 0"
                                   " AND substr(m.date, 1, 7) = ?"),
                    {APid, date.left(7)})
                .toLongLong();
        QVERIFY(DbExec(QStringLiteral("UPDATE customer SET limit_month = ? WHERE pid = ?"),
                       {monthSpent + AMonthCents, APid}));
    }
}

int tst_OrderForm::OrderCount(const QString &APid, qint64 AMealId) const
{
    return DbValue(QStringLiteral("SELECT COUNT(*) FROM orders WHERE pid = ? AND meal_id = ?"
                                  " AND storno = 0"),
                   {APid, AMealId})
        .toInt();
}

// ---------------------------------------------------------------------------------------------
// Browsing

void tst_OrderForm::browsingWithoutCustomer()
{
    // Without a customer the notice asking for the card first covers the bottom strip.
    QVERIFY(FForm->InfoPanel->isVisible());
    QCOMPARE(FForm->InfoLabel->text(),
             QStringLiteral("Najprv priložte kartu až potom vyberte jedlo!"));
    // The notice covers the bottom strip with 5 px margins and lets touches through.
    QCOMPARE(FForm->InfoPanel->geometry(), FForm->BottomLayout->rect().adjusted(5, 5, -5, -5));
    // The notice ignores mouse events, so touches in that strip reach the widgets below it.
    QVERIFY(FForm->InfoPanel->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(FForm->InfoPanel->palette().color(QPalette::Window), QColor(0xFF, 0x6E, 0x00));

    QVERIFY(FForm->btnCanteen->isVisible());
    QCOMPARE(FForm->btnCanteen->text(), Canteens->ActiveName());
    QCOMPARE(Meals->ActiveIndex(), 0);
    QCOMPARE(FForm->btnCurrMeal->text(), Meals->Items(0)->DescriptionLong());
    QVERIFY(FForm->btnPrevMeal->isHidden());
    QCOMPARE(FForm->btnNextMeal->text(), Meals->Items(1)->DescriptionShort());
    QVERIFY(FForm->btnNextMeal->isVisible());

    // The first category's tiles, no limits and no total without a customer.
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    QCOMPARE(categories->ActiveIndex(), 0);
    QCOMPARE(FForm->lblCategoryName->text(), categories->ActiveCategoryName());
    QVERIFY(FForm->btnPrevCategory->isHidden());
    QCOMPARE(FForm->btnNextCategory->text(),
             QStringLiteral("Ďalej\r\n") + categories->NextCategoryName());
    QVERIFY(FForm->btnAllergens->isVisible());
    // A single space, not an empty text, is what the limit and price labels hold when there is
    // nothing to show.
    QCOMPARE(FForm->lblLimitDayValue->text(), QStringLiteral(" "));
    QCOMPARE(FForm->lblLimitMonthValue->text(), QStringLiteral(" "));
    QCOMPARE(FForm->lblPriceValue->text(), QStringLiteral(" "));
    QVERIFY(FoodMenu->CanteenOrderMandatory());
    const int shown = FoodMenu->ItemsCount(categories->ActiveCategoryCode());
    QVERIFY(shown > 0);
    // The grid prepared for the category has room for all its dishes.
    QCOMPARE(FForm->GridColumnCount() * FForm->GridRowCount() >= shown, true);
    // Tiles exist only with the factory set in initTestCase; then only the dishes of the shown
    // category own one, the rest have no image control.
    if (TFoodMenu::ImageControlFactory()) {
        QTRY_COMPARE(FForm->GridWidgets().size(), shown);
        for (int i = 0; i < FoodMenu->Count(); ++i) {
            const TFoodMenuItem *item = FoodMenu->Items(i);
            QCOMPARE(item->ImageControl() != nullptr,
                     item->FoodCategory() == categories->ActiveCategoryCode());
        }
    }

    // Moving through the categories shows the back button and, at the last one, no
    // finish button while nothing is ordered.
    QVERIFY(TapAt(FForm->btnNextCategory));
    QCOMPARE(categories->ActiveIndex(), 1);
    // Category buttons show a caption, a CRLF and the neighbouring category's name.
    QCOMPARE(FForm->btnPrevCategory->text(),
             QStringLiteral("Späť\r\n") + categories->CategoryName(categories->Items(0)->Code()));
    while (categories->ActiveIndex() < categories->Count() - 1)
        QVERIFY(TapAt(FForm->btnNextCategory));
    // At the last category with nothing picked there is nothing to finish, so the next button is
    // hidden rather than turned into the finish button.
    QVERIFY(FForm->btnNextCategory->isHidden());
    QVERIFY(!FForm->btnPrevCategory->isHidden());
    // Browsing alone never calls the login or card callbacks.
    QVERIFY2(FLogins == 0 && FCardRequests == 0, "browsing asks for no card");
}

void tst_OrderForm::maxRowsFollowsWindowHeight()
{
    {
        // The row count follows the parent's height: 769 px gives 5 rows, 768 px gives 4, so
        // anything taller than 768 allows one more row.
        QWidget tall;
        tall.resize(1024, 769);
        const TfrmOrder tallScreen(&tall);
        QCOMPARE(tallScreen.MaxRows(), 5);
        QWidget design;
        design.resize(1024, 768);
        const TfrmOrder designScreen(&design);
        QCOMPARE(designScreen.MaxRows(), 4);
    }
    // Each screen takes the menu's tiles and clicks; give them back to the test's screen.
    delete FHost;
    init();
    QCOMPARE(FoodMenu->ParentLayout(), FForm->ClientLayout);
}

void tst_OrderForm::gridLayout_data()
{
    // Expected grid shape per dish count: up to 3 dishes one row, 4 a 2 x 2 grid, from 5 on three
    // columns with as many rows as needed (17 needs 6); none keeps three columns and no rows.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << 0 << 3 << 0;
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("3") << 3 << 3 << 1;
    QTest::newRow("4") << 4 << 2 << 2;
    QTest::newRow("5") << 5 << 3 << 2;
    QTest::newRow("6") << 6 << 3 << 2;
    QTest::newRow("7") << 7 << 3 << 3;
    QTest::newRow("9") << 9 << 3 << 3;
    QTest::newRow("10") << 10 << 3 << 4;
    QTest::newRow("12") << 12 << 3 << 4;
    QTest::newRow("13") << 13 << 3 << 5;
    QTest::newRow("17") << 17 << 3 << 6;
}

void tst_OrderForm::gridLayout()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, rows);
    // With 768 px of height the grid shows 4 rows without scrolling, the figure the height checks
    // below divide by.
    QCOMPARE(FForm->MaxRows(), 4); // the host window is 768 high
    FForm->PrepareFoodItemsLayout(count);
    QCOMPARE(FForm->GridColumnCount(), columns);
    QCOMPARE(FForm->GridRowCount(), rows);
    for (int i = 0; i < count; ++i) {
        // Plain widgets created as children of the grid's parent stand in for tiles; the screen
        // places them as they appear, which the QTRY below waits for.
        auto *cell = new QWidget(FForm->ClientLayout);
        cell->setObjectName(QStringLiteral("cell%1").arg(i));
    }
    QTRY_COMPARE(FForm->GridWidgets().size(), count);
    QTRY_VERIFY(count == 0 || FForm->GridWidgets().constLast()->isVisible());

    const QWidget *viewport = FForm->VertScrollBox->viewport();
    const QSize grid = FForm->ClientLayout->size();
    // More rows than fit: the grid keeps the viewport's width and each row the height of an
    // unscrolled row, so 5 rows in a 600 px viewport make a 750 px grid and the scroll bar can
    // move.
    if (rows > FForm->MaxRows()) {
        // Taller than the scroll box: every row as high as an unscrolled row.
        QCOMPARE(grid.width(), viewport->width());
        QVERIFY2(qAbs(grid.height() - viewport->height() * rows / FForm->MaxRows()) <= 1,
                 qPrintable(QStringLiteral("grid height %1, viewport %2")
                                .arg(grid.height())
                                .arg(viewport->height())));
        QVERIFY(FForm->VertScrollBox->verticalScrollBar()->maximum() > 0);
    } else {
        QCOMPARE(grid, viewport->size());
    }
    const QList<QWidget *> cells = FForm->GridWidgets();
    // Cells are laid out row by row; each position and size is checked against the grid divided by
    // columns and rows, within 1 px for rounding.
    for (int i = 0; i < cells.size(); ++i) {
        const QRect cell = cells.at(i)->geometry();
        const int column = i % columns;
        const int row = i / columns;
        QVERIFY(qAbs(cell.x() - grid.width() * column / columns) <= 1);
        QVERIFY(qAbs(cell.y() - grid.height() * row / rows) <= 1);
        QVERIFY(qAbs(cell.width() - grid.width() / columns) <= 1);
        QVERIFY(qAbs(cell.height() - grid.height() / rows) <= 1);
    }
}

void tst_OrderForm::cardFirstRule()
{
    TFoodMenuItem *dish = Dish(FoodMenu->FoodCategories()->ActiveCategoryCode());
    Touch(dish);
    QCOMPARE(FLogins, 1);
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QVERIFY(!dish->Ordered());
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
    QVERIFY(FForm->InfoPanel->isVisible());

    // Once the card was accepted the same touch picks the dish.
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    QVERIFY(FForm->InfoPanel->isHidden());
    QCOMPARE(FForm->CustomerPid(), guest.pid);
    // After the card is accepted the notice is gone and a touch picks without asking for a login
    // again.
    Touch(Dish(FoodMenu->FoodCategories()->ActiveCategoryCode()));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);
    QCOMPARE(FLogins, 1);
}

void tst_OrderForm::mealNavigation()
{
    // Changing the meal period as a passer-by restarts the screen saver timer once and starts no
    // inactivity countdown.
    const int saverStarts = FScreenSaverStarts;
    QVERIFY(TapAt(FForm->btnNextMeal));
    QCOMPARE(Meals->ActiveIndex(), 1);
    QCOMPARE(FForm->ActiveMealIndex(), 1);
    QCOMPARE(FForm->btnCurrMeal->text(), Meals->Items(1)->DescriptionLong());
    QCOMPARE(FForm->btnPrevMeal->text(), Meals->Items(0)->DescriptionShort());
    QVERIFY(FForm->btnPrevMeal->isVisible());
    QVERIFY(FForm->btnCurrMeal->isEnabled() && FForm->btnCanteen->isEnabled());
    QCOMPARE(FScreenSaverStarts, saverStarts + 1);
    QVERIFY2(!FAutoCancelRunning, "a passer-by's browsing runs no inactivity countdown");

    // The lunch of the demo canteen carries a two-line notice: the strip grows with it.
    QVERIFY(FoodMenu->Notice().contains(QStringLiteral("Obedy vydávame")));
    QCOMPARE(FForm->lblInfo->text(), FoodMenu->Notice());
    // The notice label grows past its one-line height of 45 px, to at least the height its text
    // needs at its width.
    QTRY_VERIFY(FForm->lblInfo->height() > 45);
    QVERIFY(FForm->lblInfo->height() >= FForm->lblInfo->heightForWidth(FForm->lblInfo->width()));

    QVERIFY(TapAt(FForm->btnPrevMeal));
    QCOMPARE(Meals->ActiveIndex(), 0);
    QVERIFY(FForm->btnPrevMeal->isHidden());
    // No tap reaches the hidden button; its handler must refuse on its own as well.
    FForm->btnPrevMealClick();
    QCOMPARE(Meals->ActiveIndex(), 0);
}

void tst_OrderForm::noFoodAvailable()
{
    // A canteen code for which the server sends no meals but a refusal text; the screen then shows
    // the no-food text and hides every navigation button.
    FForm->LoadMeals(QStringLiteral("XX"), true);
    QCOMPARE(Meals->Count(), 0);
    QVERIFY2(!FShown.isEmpty(), "the server's refusal text is shown");
    QCOMPARE(FForm->lblInfo->text(), QStringLiteral("Žiadne jedlo nie je v ponuke."));
    QVERIFY(FForm->btnAllergens->isHidden());
    QVERIFY(FForm->btnPrevCategory->isHidden());
    QVERIFY(FForm->btnNextCategory->isHidden());
    QVERIFY(FForm->btnPrevMeal->isHidden() && FForm->btnNextMeal->isHidden());
    QVERIFY(FForm->btnCurrMeal->isHidden());
    QVERIFY(FForm->lblCategoryName->text().isEmpty());
    QCOMPARE(FForm->GridWidgets().size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Picking

void tst_OrderForm::limitChecks_data()
{
    // Offsets are added to the sum of the two picks: 0 leaves exactly enough, -1 one cent too
    // little. plenty (100000 cents) keeps the other limit out of play.
    QTest::addColumn<QString>("accountType");
    QTest::addColumn<qint64>("dayOffset");
    QTest::addColumn<qint64>("monthOffset");
    QTest::addColumn<QString>("refusal");
    const qint64 plenty = 100000;
    QTest::newRow("K day equal") << "K" << qint64(0) << plenty << QString();
    QTest::newRow("K day one cent over")
        << "K" << qint64(-1) << plenty << QStringLiteral("Prekročený denný limit!");
    QTest::newRow("K month equal") << "K" << plenty << qint64(0) << QString();
    QTest::newRow("K month one cent over")
        << "K" << plenty << qint64(-1) << QStringLiteral("Prekročený mesačný limit!");
    // A prepaid account short in the month gets the lack-of-funds refusal instead of the
    // month-limit one.
    QTest::newRow("D day one cent over")
        << "D" << qint64(-1) << plenty << QStringLiteral("Prekročený denný limit!");
    QTest::newRow("D month equal") << "D" << plenty << qint64(0) << QString();
    QTest::newRow("D month one cent over")
        << "D" << plenty << qint64(-1) << QStringLiteral("Nedostatok prostriedkov!");
}

void tst_OrderForm::limitChecks()
{
    QFETCH(QString, accountType);
    QFETCH(qint64, dayOffset);
    QFETCH(qint64, monthOffset);
    QFETCH(QString, refusal);

    // The card must belong to the terminal's canteen, where the screen applies limits
    // (ActiveMandatory).
    const CanteenServerFixture::Card card = LimitedCard(accountType);
    QVERIFY(!card.card.isEmpty());
    QVERIFY(PresentCard(card.card));
    QVERIFY(Canteens->ActiveMandatory());
    // The two picks: the first dish of the first category and of the second category, at
    // the customer's own prices from the "menu" answer.
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    const QChar first = categories->Items(0)->Code();
    const QChar second = categories->Items(1)->Code();
    // Example: picks of 120 and 250 cents give sum 370; with dayOffset -1 the day has 369 left, so
    // the first pick fits and the second is refused.
    const qint64 sum = Cents(Dish(first)->Price()) + Cents(Dish(second)->Price());
    Logout();

    SetRemaining(card.pid, sum + dayOffset, sum + monthOffset);
    QVERIFY(PresentCard(card.card));
    QCOMPARE(Cents(FoodMenu->LimitAmountDay()), sum + dayOffset);
    QCOMPARE(Cents(FoodMenu->LimitAmountMonth()), sum + monthOffset);
    QCOMPARE(FForm->lblLimitDayValue->text(), FormatPrice(FoodMenu->LimitAmountDay()));
    QCOMPARE(FForm->lblLimitMonthValue->text(), FormatPrice(FoodMenu->LimitAmountMonth()));
    QCOMPARE(FForm->lblLimitDay->text(), QStringLiteral("Deň"));

    // No dialog is expected for the first pick; arming here also records one raised by the second.
    ArmDialogs(mrOk);
    Touch(Dish(first));
    QCOMPARE(FDialogs.size(), 0);
    // A successful pick moves on to the next category by itself.
    QCOMPARE(categories->ActiveIndex(), 1);
    QCOMPARE(FForm->lblPriceValue->text(), FormatPrice(Dish(first)->Price()));
    TFoodMenuItem *secondDish = Dish(second);
    Touch(secondDish);
    FAnswerer.Disarm();

    if (refusal.isEmpty()) {
        QCOMPARE(FDialogs.size(), 0);
        QVERIFY(secondDish->Ordered());
        QCOMPARE(Cents(FoodMenu->OrderTotalPrice()), sum);
        QCOMPARE(FForm->lblPriceValue->text(), FormatPrice(FoodMenu->OrderTotalPrice()));
        QCOMPARE(categories->ActiveIndex(), 2);
    } else {
        QCOMPARE(FDialogs.size(), 1);
        const TSeenDialog &dialog = FDialogs.constFirst();
        QCOMPARE(dialog.Kind, mdkColumns);
        QCOMPARE(dialog.Icon, int(TData::imgNedostatokPenazi));
        QCOMPARE(dialog.Info, refusal);
        // In every refusing row the order would cost sum and the exceeded limit leaves sum - 1,
        // which the dialog shows as its second and fourth text.
        QCOMPARE(dialog.Text2, FormatPrice(Currency::FromRaw(sum * 100)));
        QCOMPARE(dialog.Text4, FormatPrice(Currency::FromRaw((sum - 1) * 100)));
        QVERIFY(!secondDish->Ordered());
        QVERIFY2(Dish(first)->Ordered(), "the pick of the other category stays");
        QCOMPARE(FForm->lblPriceValue->text(), FormatPrice(Dish(first)->Price()));
        QCOMPARE(categories->ActiveIndex(), 1);
    }
    // The countdown is stopped while a pick is checked and started again afterwards, whether the
    // pick was taken or refused.
    QVERIFY2(FAutoCancelRunning, "the countdown runs again after the check");
}

void tst_OrderForm::secondPickReplacesFirst()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    const QChar first = categories->Items(0)->Code();
    TFoodMenuItem *one = Dish(first, 0);
    TFoodMenuItem *two = Dish(first, 1);
    QVERIFY(one && two);

    // The pick moves to the second category; going back and touching another dish of the first
    // category replaces the pick, so the category still holds one.
    Touch(one);
    QCOMPARE(categories->ActiveIndex(), 1);
    QVERIFY(TapAt(FForm->btnPrevCategory));
    QCOMPARE(categories->ActiveIndex(), 0);
    Touch(two);
    QVERIFY(!one->Ordered());
    QVERIFY(two->Ordered());
    QCOMPARE(FoodMenu->OrderedCount(first), 1);
    QCOMPARE(FForm->lblPriceValue->text(), FormatPrice(two->Price()));
    QCOMPARE(FForm->lblPrice->text(), QStringLiteral("Cena"));
    QCOMPARE(categories->ActiveIndex(), 1);

    // Touching the picked dish again unpicks it and stays on the category.
    QVERIFY(TapAt(FForm->btnPrevCategory));
    Touch(two);
    QVERIFY(!two->Ordered());
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QCOMPARE(categories->ActiveIndex(), 0);
    QCOMPARE(FForm->lblPriceValue->text(), QStringLiteral(" "));
}

void tst_OrderForm::refusedReplacementLeavesTheCategoryEmpty()
{
    const CanteenServerFixture::Card card = LimitedCard(QStringLiteral("K"));
    QVERIFY(PresentCard(card.card));
    const QChar first = FoodMenu->FoodCategories()->Items(0)->Code();
    // The cheaper of two dishes fits the day exactly, the dearer one does not.
    TFoodMenuItem *a = Dish(first, 0);
    TFoodMenuItem *b = Dish(first, 1);
    // The two dishes must differ in price, otherwise the dearer one would fit too.
    const bool aCheaper = a->Price() < b->Price();
    // The dishes are kept by index and fetched again after the second login, so the pointers used
    // for the touches come from the menu as loaded for that login.
    const int cheapIndex = (aCheaper ? a : b)->Index();
    const int dearIndex = (aCheaper ? b : a)->Index();
    QVERIFY(a->Price() != b->Price());
    const qint64 cheapCents = Cents(FoodMenu->Items(cheapIndex)->Price());
    Logout();
    // The day has exactly the cheap dish's price left; the month plenty.
    SetRemaining(card.pid, cheapCents, 100000);
    QVERIFY(PresentCard(card.card));

    TFoodMenuItem *cheap = FoodMenu->Items(cheapIndex);
    TFoodMenuItem *dear = FoodMenu->Items(dearIndex);
    Touch(cheap);
    QVERIFY(cheap->Ordered());
    QVERIFY(TapAt(FForm->btnPrevCategory));
    ArmDialogs(mrOk);
    Touch(dear);
    FAnswerer.Disarm();
    QCOMPARE(FDialogs.size(), 1);
    QCOMPARE(FDialogs.constFirst().Info, QStringLiteral("Prekročený denný limit!"));
    // The refused replacement leaves neither dish picked, the category empty and the price blank,
    // while the day limit shown is unchanged.
    QVERIFY(!dear->Ordered());
    // No dish of the category remains ordered, and the screen shows what remains: no total.
    QVERIFY(!cheap->Ordered());
    QCOMPARE(FoodMenu->OrderedCount(first), 0);
    QCOMPARE(FForm->lblPriceValue->text(), QStringLiteral(" "));
    QCOMPARE(FForm->lblLimitDayValue->text(), FormatPrice(FoodMenu->LimitAmountDay()));
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
}

void tst_OrderForm::changeMealWithOrder_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("changes");
    // No keeps the period and the pick; Yes moves to the next period and clears the order.
    QTest::newRow("Nie keeps the order") << int(mrNo) << false;
    QTest::newRow("Áno drops it and moves") << int(mrYes) << true;
}

void tst_OrderForm::changeMealWithOrder()
{
    QFETCH(int, answer);
    QFETCH(bool, changes);
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);

    ArmDialogs(answer);
    // With a dish picked, changing the meal period first asks whether to cancel the order.
    QVERIFY(TapAt(FForm->btnNextMeal));
    FAnswerer.Disarm();
    QCOMPARE(FDialogs.size(), 1);
    QCOMPARE(FDialogs.constFirst().Text, QStringLiteral("Zrušiť objednávku?"));
    QCOMPARE(FDialogs.constFirst().Icon, int(TData::imgCancelOrder));
    QCOMPARE(Meals->ActiveIndex(), changes ? 1 : 0);
    QCOMPARE(FoodMenu->OrderedCount(QChar()), changes ? 0 : 1);
    // The countdown runs after the question whatever the answer was.
    QVERIFY(FAutoCancelRunning);
    if (changes)
        QCOMPARE(FForm->lblPriceValue->text(), QStringLiteral(" "));
}

// ---------------------------------------------------------------------------------------------
// Recapitulation and confirmation

void tst_OrderForm::recapitulation()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    // The second available dish of the first category, so the recapitulation shows a dish other
    // than the default first one.
    TFoodMenuItem *main = Dish(categories->Items(0)->Code(), 1);
    Touch(main);
    TFoodMenuItem *second = Dish(categories->Items(1)->Code());
    Touch(second);
    FinishOrder();

    // -2 marks the recapitulation; finishing also asks for the card once to confirm.
    QCOMPARE(categories->ActiveIndex(), -2);
    QVERIFY(FForm->OrderSaving());
    QCOMPARE(FCardRequests, 1);
    // Two columns, a header row and one row per picked dish: two dishes give 3 rows and 6 cells.
    QCOMPARE(FForm->GridColumnCount(), 2);
    QCOMPARE(FForm->GridRowCount(), 3);
    const QList<QWidget *> cells = FForm->GridWidgets();
    QCOMPARE(cells.size(), 6);
    const auto text = [&cells](int AIndex) {
        return qobject_cast<QLabel *>(cells.at(AIndex))->text();
    };
    QVERIFY(text(0).isEmpty() && text(1).isEmpty());
    QCOMPARE(text(2), categories->CategoryName(main->FoodCategory()));
    // Each dish row reads number - name (formatted price).
    QCOMPARE(text(3), QStringLiteral("%1 - %2 (%3)")
                          .arg(main->FoodNumber())
                          .arg(main->FoodName(), FormatPrice(main->Price())));
    QCOMPARE(text(4), categories->CategoryName(second->FoodCategory()));
    QCOMPARE(text(5), QStringLiteral("%1 - %2 (%3)")
                          .arg(second->FoodNumber())
                          .arg(second->FoodName(), FormatPrice(second->Price())));
    // A header row of 100 px, then 50 px per dish; columns of 30 % and 70 %.
    const int width = FForm->ClientLayout->width();
    QCOMPARE(cells.at(0)->geometry(), QRect(0, 0, qRound(width * 0.3), 100));
    QCOMPARE(cells.at(2)->geometry(), QRect(0, 100, qRound(width * 0.3), 50));
    QCOMPARE(cells.at(5)->geometry(),
             QRect(qRound(width * 0.3), 150, width - qRound(width * 0.3), 50));
    // Text cells ignore the mouse, and the category cells are indented 80 px from the left.
    QVERIFY(cells.at(3)->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(cells.at(2)->contentsMargins().left(), 80);

    // The saving state: the next button asks for the card again.
    QVERIFY(TapAt(FForm->btnNextCategory));
    QCOMPARE(FCardRequests, 2);
}

void tst_OrderForm::emptyRecapitulation()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    while (categories->ActiveIndex() < categories->Count() - 1)
        QVERIFY(TapAt(FForm->btnNextCategory));
    // Without a dish there is no finish button to tap; the handler's own branch is checked.
    QVERIFY(!FForm->btnNextCategory->isVisible());
    // Without a picked dish the finish button is not shown, so the handler is called directly to
    // check that branch.
    FForm->btnNextCategoryClick();
    // The recapitulation is entered but no card is asked for; it reports the empty order with the
    // limit picture.
    QCOMPARE(categories->ActiveIndex(), -2);
    QCOMPARE(FCardRequests, 0);
    QCOMPARE(FForm->lblCategoryName->text(), QStringLiteral("Prázdna objednávka..."));
    QCOMPARE(ImageIndexOf(FForm->imgInfo), int(TData::imgPrekrocenyLimit));
    // The back button leads to the last category.
    QCOMPARE(FForm->btnPrevCategory->text(),
             QStringLiteral("Späť\r\n") +
                 categories->CategoryName(categories->Items(categories->Count() - 1)->Code()));
    // Nothing follows the recapitulation: "Ďalej" stays, disabled.
    QVERIFY(!FForm->btnNextCategory->isHidden());
    QVERIFY(!FForm->btnNextCategory->isEnabled());
    QCOMPARE(FForm->btnNextCategory->text(), QStringLiteral("Ďalej\r\n"));
}

void tst_OrderForm::confirmationSendsOrder()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    const qint64 mealId = ActiveMealId();
    QVERIFY(mealId > 0);
    QCOMPARE(OrderCount(guest.pid, mealId), 0);
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    const QChar first = categories->Items(0)->Code();
    const QChar second = categories->Items(1)->Code();

    // The second category is picked first; the request still lists the dishes in menu order.
    QVERIFY(TapAt(FForm->btnNextCategory));
    // Picks in the second category first, then returns to the first category and picks its third
    // available dish.
    Touch(Dish(second));
    while (categories->ActiveIndex() > 0)
        QVERIFY(TapAt(FForm->btnPrevCategory));
    Touch(Dish(first, 2));
    const int firstNumber = OrderedNumber(first);
    const int secondNumber = OrderedNumber(second);
    const Currency total = FoodMenu->OrderTotalPrice();
    FinishOrder();
    QCOMPARE(FCardRequests, 1);

    // Presenting the card in the saving state sends the order; on success the screen logs out,
    // which the Logout snapshot records.
    QVERIFY(PresentCard(guest.card));
    QCOMPARE(FLogouts, 1);
    QCOMPARE(FLogoutCategoryText,
             QStringLiteral("Ďakujeme za Vašu objednávku a prajeme dobrú chuť."));
    QCOMPARE(FLogoutImage, int(TData::imgFinishOrder));
    // The thank-you screen shows no category buttons and no server message was shown.
    QVERIFY2(FLogoutPrevText.isEmpty() && FLogoutNextText.isEmpty(),
             "the thank-you shows no category buttons");
    QVERIFY(FShown.isEmpty());
    // Back to browsing.
    QVERIFY(!FForm->OrderSaving());
    QVERIFY(Customer->Pid().isEmpty());
    QVERIFY(FForm->InfoPanel->isVisible());
    QVERIFY(FScreenSaverStarts > 0);

    // Exactly one order for the meal, carrying the total in cents and the card used.
    QCOMPARE(OrderCount(guest.pid, mealId), 1);
    const qint64 orderId =
        DbValue(
            QStringLiteral("SELECT id FROM orders WHERE pid = ? AND meal_id = ? AND storno = 0"),
            {guest.pid, mealId})
            .toLongLong();
    QCOMPARE(
        DbValue(QStringLiteral("SELECT price FROM orders WHERE id = ?"), {orderId}).toLongLong(),
        Cents(total));
    QCOMPARE(DbValue(QStringLiteral("SELECT card FROM orders WHERE id = ?"), {orderId}).toString(),
             guest.card);
    // The order's rows, sorted by category, hold one dish number per picked category.
    QSqlQuery rows(Db());
    rows.prepare(QStringLiteral("SELECT category, number FROM order_row WHERE order_id = ?"
                                " ORDER BY category"));
    rows.addBindValue(orderId);
    QVERIFY(rows.exec());
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QString(first));
    QCOMPARE(rows.value(1).toInt(), firstNumber);
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), QString(second));
    QCOMPARE(rows.value(1).toInt(), secondNumber);
    QVERIFY(!rows.next());

    // The logged request lists the dishes in menu order though they were picked the other way
    // round: p plus the lowercase category code carries the dish number. The price is escaped
    // because its formatted text may contain characters special in a pattern.
    const QRegularExpression request(
        QStringLiteral(
            "order\\.new\\?client=[^ &]*&pswd=[^ &]*&date=%1&pid=%2&card=%3&canteen=J01&meal=[A-Z]+"
            "&price=%4&p%5=%6&p%7=%8&_ver=")
            .arg(ActiveMealDate(), guest.pid, guest.card,
                 QRegularExpression::escape(FormatPriceREST(total)), QString(first.toLower()),
                 QString::number(firstNumber), QString(second.toLower()),
                 QString::number(secondNumber)));
    // On failure the last 2000 characters of the server log are printed.
    QVERIFY2(request.match(FServer.log()).hasMatch(), qPrintable(FServer.log().right(2000)));
}

void tst_OrderForm::anotherPersonsCard()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    const CanteenServerFixture::Card other = CanteenServerFixture::cardOfType(QStringLiteral("K"));
    QVERIFY(PresentCard(guest.card));
    const qint64 mealId = ActiveMealId();
    // Order counts before the attempt, so the check below shows that neither customer gained an
    // order.
    const int guestOrders = OrderCount(guest.pid, mealId);
    const int otherOrders = OrderCount(other.pid, mealId);
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    FinishOrder();
    ArmDialogs(mrOk);
    // The confirming card belongs to another customer: one dialog about it, the order dropped and
    // a logout; the logout snapshot still shows the saving state's cancel and retry buttons.
    QVERIFY(PresentCard(other.card));
    FAnswerer.Disarm();
    QCOMPARE(FDialogs.size(), 1);
    QCOMPARE(FDialogs.constFirst().Text,
             QStringLiteral("Objednávka bola vytvorená pre iného zákazníka."));
    QCOMPARE(FDialogs.constFirst().Icon, int(TData::imgPrekrocenyLimit));
    QCOMPARE(FLogouts, 1);
    QCOMPARE(FLogoutPrevText, QStringLiteral("Zrušiť objednávku"));
    QCOMPARE(FLogoutNextText, QStringLiteral("Opakovať načítanie karty"));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QCOMPARE(OrderCount(guest.pid, mealId), guestOrders);
    QCOMPARE(OrderCount(other.pid, mealId), otherOrders);
}

void tst_OrderForm::orderingSelfNotAllowed()
{
    // The demo holder who may not order for herself.
    CanteenServerFixture::Card card;
    // The loop keeps the last demo card whose customer has ordering_self at 0.
    for (const CanteenServerFixture::Card &candidate : CanteenServerFixture::cards()) {
        if (DbValue(QStringLiteral("SELECT ordering_self FROM customer WHERE pid = ?"),
                    {candidate.pid})
                .toInt() == 0)
            card = candidate;
    }
    QVERIFY(!card.card.isEmpty());
    QVERIFY(PresentCard(card.card));
    QVERIFY(!Customer->OrderingSelf());
    const qint64 mealId = ActiveMealId();
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    FinishOrder();
    // Confirming is refused by the screen: the saving state stays with cancel and retry buttons,
    // nothing reaches the database and no logout happens.
    QVERIFY(PresentCard(card.card));

    QCOMPARE(FForm->lblCategoryName->text(), QStringLiteral("Objednávanie nie je povolené!"));
    QCOMPARE(ImageIndexOf(FForm->imgInfo), int(TData::imgPrekrocenyLimit));
    QVERIFY(FForm->OrderSaving());
    QCOMPARE(FForm->btnPrevCategory->text(), QStringLiteral("Zrušiť objednávku"));
    QCOMPARE(ImageIndexOf(FForm->btnPrevCategory), int(TData::imgCancelOrder));
    QCOMPARE(FForm->btnNextCategory->text(), QStringLiteral("Opakovať načítanie karty"));
    QCOMPARE(ImageIndexOf(FForm->btnNextCategory), int(TData::imgCardRefresh));
    QVERIFY(FForm->btnPrevCategory->isVisible() && FForm->btnNextCategory->isVisible());
    QVERIFY(FForm->btnNextCategory->isEnabled());
    QCOMPARE(OrderCount(card.pid, mealId), 0);
    QCOMPARE(FLogouts, 0);

    const int requests = FCardRequests;
    // Retry asks for the card again.
    QVERIFY(TapAt(FForm->btnNextCategory));
    QCOMPARE(FCardRequests, requests + 1);

    // "Zrušiť objednávku" drops the order; the customer stays and orders afresh.
    QVERIFY(TapAt(FForm->btnPrevCategory));
    QVERIFY(!FForm->OrderSaving());
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QCOMPARE(Customer->Pid(), card.pid);
    QVERIFY(FForm->InfoPanel->isHidden());
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
    QCOMPARE(FForm->lblLimitDay->text(), QStringLiteral("Deň"));
    QVERIFY(FAutoCancelRunning);
}

void tst_OrderForm::refusedOrderAndRetry()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    // The guest has no home canteen: the meal period a passer-by chose stays.
    QVERIFY(TapAt(FForm->btnNextMeal));
    QCOMPARE(Meals->ActiveIndex(), 1);
    QVERIFY(PresentCard(guest.card));
    QCOMPARE(Meals->ActiveIndex(), 1);
    const qint64 mealId = ActiveMealId();
    QVERIFY(mealId > 0);
    // An order the server already holds makes it refuse a second one for this period.
    QSqlQuery insert(Db());
    insert.prepare(QStringLiteral("INSERT INTO orders(pid, card, meal_id, price, created)"
                                  " VALUES(?, ?, ?, 100, '2000-01-01 00:00:00')"));
    insert.addBindValue(guest.pid);
    insert.addBindValue(guest.card);
    insert.addBindValue(mealId);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    const qint64 blocking = insert.lastInsertId().toLongLong();

    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    const int number = OrderedNumber(FoodMenu->FoodCategories()->Items(0)->Code());
    FinishOrder();
    QVERIFY(PresentCard(guest.card));
    // The server's refusal text is shown once and the screen keeps the order in the saving state
    // without logging out.
    QCOMPARE(FShown.size(), 1);
    QCOMPARE(FShown.constFirst(), QStringLiteral("Na tento výdaj už máte objednávku."));
    QCOMPARE(FForm->lblCategoryName->text(), QStringLiteral("Objednávku nie je možné dokončiť!"));
    QCOMPARE(ImageIndexOf(FForm->imgInfo), int(TData::imgPrekrocenyLimit));
    QVERIFY(FForm->OrderSaving());
    QCOMPARE(FForm->btnNextCategory->text(), QStringLiteral("Opakovať načítanie karty"));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);
    QCOMPARE(FLogouts, 0);
    QVERIFY(FAutoCancelRunning);

    // Cancelling the blocking order lets the retry succeed: the card is asked for again, the order
    // is saved and the screen logs out.
    QVERIFY(DbExec(QStringLiteral("UPDATE orders SET storno = 1 WHERE id = ?"), {blocking}));
    const int requests = FCardRequests;
    QVERIFY(TapAt(FForm->btnNextCategory));
    QCOMPARE(FCardRequests, requests + 1);
    QVERIFY(PresentCard(guest.card));
    QCOMPARE(FLogouts, 1);
    QCOMPARE(OrderCount(guest.pid, mealId), 1);
    // The order now held carries the dish number picked before the refusal.
    QCOMPARE(DbValue(QStringLiteral("SELECT r.number FROM order_row r JOIN orders o"
                                    " ON o.id = r.order_id WHERE o.pid = ? AND o.meal_id = ?"
                                    " AND o.storno = 0"),
                     {guest.pid, mealId})
                 .toInt(),
             number);
}

void tst_OrderForm::keptOrderKeepsShownCanteen()
{
    // A customer whose home canteen is not the terminal's.
    CanteenServerFixture::Card away;
    // The loop keeps the last demo card whose home canteen is set and is not the terminal's.
    for (const CanteenServerFixture::Card &candidate : CanteenServerFixture::cards()) {
        if (!candidate.canteen.isEmpty() && candidate.canteen != Config->Canteen())
            away = candidate;
    }
    QVERIFY(!away.card.isEmpty());
    QVERIFY(PresentCard(away.card));
    // Login switches the screen to the customer's home canteen.
    QCOMPARE(Canteens->ActiveCode(), away.canteen);
    const QString awayName = Canteens->ActiveName();
    QCOMPARE(FForm->btnCanteen->text(), awayName);
    const qint64 mealId = ActiveMealId();
    QVERIFY(mealId > 0);
    const int orders = OrderCount(away.pid, mealId);
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);

    // Tapping the canteen button with a pick asks to cancel the order; No keeps the order and the
    // canteen on screen.
    ArmDialogs(mrNo);
    QVERIFY(TapAt(FForm->btnCanteen));
    FAnswerer.Disarm();
    QCOMPARE(FDialogs.size(), 1);
    QCOMPARE(FDialogs.constFirst().Text, QStringLiteral("Zrušiť objednávku?"));
    QVERIFY2(Canteens->ActiveCode() == away.canteen,
             "the canteen on screen stays the active one when the order is kept");
    QCOMPARE(FForm->btnCanteen->text(), awayName);
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);

    // The kept order is then confirmed in that canteen and saved as one more order.
    FinishOrder();
    QVERIFY(PresentCard(away.card));
    QCOMPARE(FLogouts, 1);
    QCOMPARE(OrderCount(away.pid, mealId), orders + 1);
}

void tst_OrderForm::cardReadCancelled()
{
    // Without dishes the cancelled prompt changes nothing of the order.
    FForm->CardReadCancelled();
    QVERIFY(!FForm->OrderSaving());
    QCOMPARE(ImageIndexOf(FForm->btnPrevCategory), int(TData::imgArrowLeft));

    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    FinishOrder();
    // In the recapitulation a cancelled card read keeps the order and offers cancel and retry,
    // with the countdown running.
    FForm->CardReadCancelled();
    QVERIFY(FForm->OrderSaving());
    QCOMPARE(FForm->btnPrevCategory->text(), QStringLiteral("Zrušiť objednávku"));
    QCOMPARE(FForm->btnNextCategory->text(), QStringLiteral("Opakovať načítanie karty"));
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 1);
    QVERIFY(FAutoCancelRunning);
}

void tst_OrderForm::mealDialogClosedReloadsMenu()
{
    QVERIFY(TapAt(FForm->btnNextMeal));
    const int active = Meals->ActiveIndex();
    QCOMPARE(active, 1);
    bool seen = false;
    // Once the meal dialog is visible the callback closes it through its timeout, as if no choice
    // was made; seen proves the dialog appeared.
    WhenShown([&seen] {
        if (!frmMealSelect || !frmMealSelect->isVisible())
            return false;
        seen = true;
        frmMealSelect->AutoCancelTimeout();
        return true;
    });
    QVERIFY(TapAt(FForm->btnCurrMeal));
    QVERIFY(seen);
    // Closed without a choice: the same meal period with its menu again.
    QCOMPARE(Meals->ActiveIndex(), active);
    QCOMPARE(FForm->btnCurrMeal->text(), Meals->Items(active)->DescriptionLong());
    QVERIFY(FoodMenu->Count() > 0);
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 0);
    QVERIFY(FForm->btnCurrMeal->isEnabled() && FForm->btnNextMeal->isEnabled());
}

void tst_OrderForm::canteenDialog()
{
    // No delay before a row tap takes effect, so the choice happens within the tap.
    TfrmCanteenSelect::SetRowClickDelayMs(0);
    int overlays = 0;
    // Shows and hides of the overlay move this counter; 0 afterwards means every show was followed
    // by a hide.
    FForm->FShowOverlayProc = [&overlays] {
        ++overlays;
    };
    FForm->FHideOverlayProc = [&overlays] {
        --overlays;
    };
    // A passer-by taps the second canteen's row.
    WhenShown([] {
        if (!frmCanteenSelect || !frmCanteenSelect->isVisible())
            return false;
        QListWidget *list = frmCanteenSelect->lvCanteens;
        // When the tap does not land the dialog is closed by its timeout so the test goes on; the
        // canteen check below then fails.
        if (!TapAt(list->viewport(), list->visualItemRect(list->item(1)).center()))
            frmCanteenSelect->AutoCancelTimeout();
        return true;
    });
    QVERIFY(TapAt(FForm->btnCanteen));
    QCOMPARE(overlays, 0);
    const QString other = Canteens->Items(1)->Code();
    QCOMPARE(Canteens->ActiveCode(), other);
    QCOMPARE(FForm->btnCanteen->text(), Canteens->Items(1)->Name());
    QVERIFY(Meals->Count() > 0);
    QVERIFY(FoodMenu->Count() > 0);
    // Showing a canteen other than the terminal's starts the countdown back to it.
    QVERIFY2(FAutoCancelRunning, "another canteen than the terminal's runs the countdown home");

    // The dialog times out: the canteen on screen stays the active one.
    WhenShown([] {
        if (!frmCanteenSelect || !frmCanteenSelect->isVisible())
            return false;
        frmCanteenSelect->AutoCancelTimeout();
        return true;
    });
    QVERIFY(TapAt(FForm->btnCanteen));
    QCOMPARE(Canteens->ActiveCode(), other);
    QCOMPARE(FForm->btnCanteen->text(), Canteens->Items(1)->Name());
    // The callbacks capture the local counter by reference, which ends with this function, so they
    // are removed before it returns.
    FForm->FShowOverlayProc = nullptr;
    FForm->FHideOverlayProc = nullptr;
}

void tst_OrderForm::allergensViewer()
{
    // A small allergen page written to the environment's directory and set as the file the viewer
    // shows.
    const QString file = FEnv.FilePath(QStringLiteral("alergeny.html"));
    QFile html(file);
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write("<html><body><h1>1 Lepok</h1></body></html>");
    html.close();
    Config->SetAllergensFile(file);
    QString caption;
    const auto closeViewer = [this, &caption] {
        if (!frmHTMLView || !frmHTMLView->isVisible())
            return false;
        caption = frmHTMLView->lblCaption->text();
        // As the session controller does when the countdown runs out over the viewer.
        FAutoCancelRunning = false;
        frmHTMLView->AutoCancelTimeout();
        return true;
    };

    // A passer-by: the screen saver countdown runs again afterwards.
    const int saverStarts = FScreenSaverStarts;
    WhenShown(closeViewer);
    QVERIFY(TapAt(FForm->btnAllergens));
    QCOMPARE(caption, QStringLiteral("Alergény"));
    // For a passer-by the screen saver timer starts again after the viewer and no countdown runs.
    QCOMPARE(FScreenSaverStarts, saverStarts + 1);
    QVERIFY(!FAutoCancelRunning);

    // A customer: the inactivity countdown that ran before runs again.
    QVERIFY(PresentCard(CanteenServerFixture::cardOfType(QStringLiteral("H")).card));
    QVERIFY(FAutoCancelRunning);
    caption.clear();
    WhenShown(closeViewer);
    QVERIFY(TapAt(FForm->btnAllergens));
    QCOMPARE(caption, QStringLiteral("Alergény"));
    // For a logged-in customer the countdown runs again and the screen saver timer is not started.
    QVERIFY(FAutoCancelRunning);
    QCOMPARE(FScreenSaverStarts, saverStarts + 1);
}

void tst_OrderForm::inactivityLogsOut()
{
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    // The countdown running out with a dish picked logs the customer out, drops the pick and shows
    // the notice again.
    FForm->AutoCancelTimeout();
    QCOMPARE(FLogouts, 1);
    QVERIFY(Customer->Pid().isEmpty());
    QCOMPARE(FoodMenu->OrderedCount(QChar()), 0);
    QVERIFY(FForm->InfoPanel->isVisible());
}

void tst_OrderForm::waitKeepsTouchesQueued()
{
    // A 400 ms wait after a pick; the second wait time stays 0.
    TfrmOrder::SetWaitTimes(400, 0);
    const CanteenServerFixture::Card guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY(PresentCard(guest.card));
    // The tap itself lets events run once it is delivered, so the timer notes when it ran.
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 firedAt = -1;
    // A timer due after 100 ms shows whether events were processed during the wait.
    QTimer::singleShot(100, this, [&firedAt, &elapsed] { firedAt = elapsed.elapsed(); });
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    QVERIFY(elapsed.elapsed() >= 400);
    QTRY_VERIFY(firedAt >= 0);
    // It fires only after the 400 ms wait, so the wait processes no events and queued touches are
    // handled later.
    QVERIFY2(firedAt >= 400, "nothing runs during the wait after a pick");
    QCOMPARE(FoodMenu->FoodCategories()->ActiveIndex(), 1);
}

void tst_OrderForm::renderScreens()
{
    // Each step drawn in full (saved for a person when PLATEWISE_SNAPSHOT_DIR is set); the
    // orange card-first strip shows until a card is accepted.
    const QColor notice(0xFF, 0x6E, 0x00);
    // A point 2 px inside the notice, mapped to the host, where the pixel colour tells whether the
    // orange strip is drawn.
    const QPoint inNotice = FForm->InfoPanel->mapTo(FHost, QPoint(2, 2));
    QImage shot;
    // The 200 ms waits let the screen finish painting before it is rendered.
    QTest::qWait(200);
    QVERIFY(CheckRendered(FHost, QStringLiteral("orderform-browse"), &shot));
    QCOMPARE(shot.pixelColor(inNotice), notice);

    // A prepaid customer, so the login screen shows the limits.
    const CanteenServerFixture::Card card = CanteenServerFixture::cardOfType(QStringLiteral("D"));
    QVERIFY(PresentCard(card.card));
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code()));
    QTest::qWait(200);
    QVERIFY(CheckRendered(FHost, QStringLiteral("orderform-login"), &shot));
    QVERIFY(shot.pixelColor(inNotice) != notice);

    FinishOrder();
    QTest::qWait(200);
    QVERIFY(CheckRendered(FHost, QStringLiteral("orderform-recap")));

    // A later meal period with its notice, the three meal buttons and a guest's pick.
    Logout();
    QVERIFY(TapAt(FForm->btnNextMeal));
    QVERIFY(PresentCard(CanteenServerFixture::cardOfType(QStringLiteral("H")).card));
    Touch(Dish(FoodMenu->FoodCategories()->Items(0)->Code(), 3));
    QVERIFY(TapAt(FForm->btnPrevCategory));
    QTest::qWait(200);
    QVERIFY(CheckRendered(FHost, QStringLiteral("orderform-lunch")));
}

void tst_OrderForm::tapReachesWhatIsOnTop()
{
    QVERIFY(PresentCard(CanteenServerFixture::cardOfType(QStringLiteral("H")).card));
    TFoodMenuItem *dish = Dish(FoodMenu->FoodCategories()->ActiveCategoryCode());
    QVERIFY(dish);
    auto *tile = dynamic_cast<TFoodImageControl *>(dish->ImageControl());
    QVERIFY(tile && tile->Border);

    // A plain label lying over the tile takes the press, as an empty notice would on a screen.
    auto *cover = new QLabel(FHost);
    cover->setGeometry(QRect(tile->Border->mapTo(FHost, QPoint()), tile->Border->size()));
    cover->show();
    cover->raise();
    QCOMPARE(PlateWiseTest::WidgetAt(tile->Border), cover);
    // The tap is expected to log an info line ending with the QLabel it lands on; ignoreMessage
    // expects it and keeps it out of the output.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("lands on QLabel$")));
    QVERIFY(TapAt(tile->Border));
    // The press went to the cover, so the dish stays unpicked; the message names what lies on top.
    QVERIFY2(!dish->Ordered(), qPrintable(PlateWiseTest::WhatIsOnTop(tile->Border)));

    // With the cover gone the same tap reaches the tile and picks the dish.
    delete cover;
    QVERIFY(TapAt(tile->Border));
    QVERIFY2(dish->Ordered(), "without the cover the tap picks the dish");
}

// Creates the application object and runs every private slot of the class as a test function.
QTEST_MAIN(tst_OrderForm)
#include "tst_OrderForm.moc"
