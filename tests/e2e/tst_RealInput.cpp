#include "RealKiosk.h"

#include <QtTest>

#include <algorithm>

// The built kiosk under its own X server, touched where a person would touch it: a widget
// lying over a target takes the tap here as it would on the real screen.
class tst_RealInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void orderingFlowWithRealTaps();
    void viewerClosedRestartsCountdown_data();
    void viewerClosedRestartsCountdown();
    void windowNeverExceedsScreen_data();
    void windowNeverExceedsScreen();
    void doubleTapActsOnce();
    void tapsDuringThankYouAreDropped();
    void orderNotSentIsTold();
    void noticeIsReadable();
    void unknownCardReArmsScreenSaver_data();
    void unknownCardReArmsScreenSaver();

private:
    // Each test starts from an idle kiosk showing the first open meal period: nothing a test
    // leaves behind (a customer, a meal period, an outage) can reach the next one.
    bool startKiosk(const TRealKiosk::Options &AOptions = TRealKiosk::Options());
    bool login(const CanteenServerFixture::Card &ACustomer);
    bool loginGuest() { return login(CanteenServerFixture::cardOfType(QStringLiteral("H"))); }
    // Taps the first tile with portions left and waits until the screen moved on from
    // the category shown; returns its dish number, 0 on failure.
    int pickFirstTile();
    // Taps the next-category button and waits for the next category or the card prompt.
    std::optional<TRealKiosk::Widget> tapNextCategory();
    // Picks the first dish of the first ADishes categories that show one and moves on with
    // the next-category button until the recapitulation asks for the card.
    bool toRecapitulation(int ADishes, QList<TRealKiosk::Widget> *APicked = nullptr);
    int countOrders(const QString &APid);
    bool fail(const QString &AWhy);

    TRealKiosk FKiosk;
    QString FWhy;
};

namespace {

const QString MainWindow = QStringLiteral("frmMain");
const QString CardPrompt = QStringLiteral("frmCardRead");
const QString Viewer = QStringLiteral("frmHTMLView");
const QString MessageDialog = QStringLiteral("frmMsgDlg");
const QString LoginPrompt = QStringLiteral("Priložte kartu a potom vyberte jedlo.");
const QString ConfirmPrompt = QStringLiteral("Na potvrdenie objednávky priložte kartu.");
const QString ThankYou = QStringLiteral("Ďakujeme za Vašu objednávku a prajeme dobrú chuť.");
const QString CardFirst = QStringLiteral("Najprv priložte kartu až potom vyberte jedlo!");
const QString FinishOrder = QStringLiteral("Ukončenie objednávky");

QString PromptText(const TRealKiosk::Map &AMap)
{
    return AMap.HasWindow(CardPrompt) ? AMap.Text(CardPrompt, QStringLiteral("lblInfo"))
                                      : QString();
}

QString MainText(const TRealKiosk::Map &AMap, const QString &AObject)
{
    return AMap.Text(MainWindow, AObject);
}

bool LoggedOut(const TRealKiosk::Map &AMap)
{
    return MainText(AMap, QStringLiteral("lblCustomerName")).trimmed().isEmpty();
}

// The second line of a two-line caption ("Ďalej" over the category name).
QString SecondLine(const QString &AText)
{
    const QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r?\n")));
    return lines.size() > 1 ? lines.last() : QString();
}

int LineIndex(const QStringList &ALines, const QString &AText, int AFrom = 0)
{
    for (int i = qMax(0, AFrom); i < ALines.size(); ++i)
        if (ALines.at(i).contains(AText))
            return i;
    return -1;
}

} // namespace

void tst_RealInput::initTestCase()
{
    const QStringList missing = TRealKiosk::MissingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("real-input test needs %1 (scripts/setup installs them)")
                             .arg(missing.join(QStringLiteral(", ")))));
    QVERIFY2(FKiosk.StartDisplay(), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.StartServer(), qPrintable(FKiosk.Error()));
}

void tst_RealInput::init()
{
    // The customers the tests log in start without open orders: the server never refuses an
    // order as a second one for the same meal period, and the whole day limit is left.
    for (const QString &type : {QStringLiteral("H"), QStringLiteral("D")}) {
        const QString pid = CanteenServerFixture::cardOfType(type).pid;
        QVERIFY(FKiosk.Sql(QStringLiteral("UPDATE orders SET storno=1 WHERE pid='%1'").arg(pid)) !=
                QLatin1String("!error"));
    }
    FWhy.clear();
}

void tst_RealInput::cleanup()
{
    FKiosk.StopKiosk();
    // A test that failed during an outage must not leave the server down for the next one.
    if (!FKiosk.ServerRunning())
        QVERIFY2(FKiosk.RestartServer(), qPrintable(FKiosk.Error()));
}

bool tst_RealInput::fail(const QString &AWhy)
{
    FWhy = AWhy;
    return false;
}

bool tst_RealInput::startKiosk(const TRealKiosk::Options &AOptions)
{
    return FKiosk.StartKiosk(AOptions) || fail(FKiosk.Error());
}

bool tst_RealInput::login(const CanteenServerFixture::Card &ACustomer)
{
    if (!FKiosk.PresentCard(ACustomer.card))
        return fail(FKiosk.Error());
    const bool in = FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("lblCustomerName")) == ACustomer.name &&
               !AMap.HasWindow(CardPrompt) &&
               !AMap.Find(TRealKiosk::ByObject(QStringLiteral("InfoLabel"), MainWindow));
    });
    return in || fail(FKiosk.Error());
}

int tst_RealInput::countOrders(const QString &APid)
{
    return FKiosk
        .Sql(QStringLiteral("SELECT count(*) FROM orders WHERE pid='%1' AND storno=0").arg(APid))
        .toInt();
}

int tst_RealInput::pickFirstTile()
{
    const TRealKiosk::Map before = FKiosk.ReadMap();
    const QString category = MainText(before, QStringLiteral("lblCategoryName"));
    const auto tapped = FKiosk.Tap(TRealKiosk::FirstTile());
    if (!tapped) {
        fail(FKiosk.Error());
        return 0;
    }
    const bool movedOn = FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
        return PromptText(AMap) == ConfirmPrompt ||
               (MainText(AMap, QStringLiteral("lblCategoryName")) != category &&
                !AMap.Find(TRealKiosk::TileOfDish(tapped->DishNumber())));
    });
    if (!movedOn) {
        fail(FKiosk.Error());
        return 0;
    }
    return tapped->DishNumber();
}

std::optional<TRealKiosk::Widget> tst_RealInput::tapNextCategory()
{
    const QString category = MainText(FKiosk.ReadMap(), QStringLiteral("lblCategoryName"));
    const auto next =
        FKiosk.Tap(TRealKiosk::ByObject(QStringLiteral("btnNextCategory"), MainWindow));
    if (!next) {
        fail(FKiosk.Error());
        return std::nullopt;
    }
    if (!next->Text.startsWith(QStringLiteral("Ďalej")) && next->Text != FinishOrder) {
        fail(QStringLiteral("the next-category button reads \"%1\"").arg(next->Text));
        return std::nullopt;
    }
    if (!FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
            return PromptText(AMap) == ConfirmPrompt ||
                   MainText(AMap, QStringLiteral("lblCategoryName")) != category;
        })) {
        fail(FKiosk.Error());
        return std::nullopt;
    }
    return next;
}

bool tst_RealInput::toRecapitulation(int ADishes, QList<TRealKiosk::Widget> *APicked)
{
    int picked = 0;
    for (int step = 0; step < 12 && PromptText(FKiosk.ReadMap()) != ConfirmPrompt; ++step) {
        const TRealKiosk::Map map = FKiosk.ReadMap();
        if (picked < ADishes && !map.Tiles().isEmpty()) {
            const auto first = map.Find(TRealKiosk::FirstTile());
            if (!first)
                return fail(QStringLiteral("no dish with portions left in a shown category"));
            const int number = pickFirstTile();
            if (number != first->DishNumber())
                return fail(QStringLiteral("picked dish %1 instead of %2\n%3")
                                .arg(number)
                                .arg(first->DishNumber())
                                .arg(FWhy));
            if (APicked)
                APicked->append(*first);
            ++picked;
            continue;
        }
        if (!tapNextCategory())
            return false;
    }
    if (picked == 0)
        return fail(QStringLiteral("no dish was picked"));
    return FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        return PromptText(AMap) == ConfirmPrompt;
    }) || fail(FKiosk.Error());
}

void tst_RealInput::orderingFlowWithRealTaps()
{
    QVERIFY2(startKiosk(), qPrintable(FWhy));
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QCOMPARE(guest.card, QStringLiteral("3456789012"));
    QCOMPARE(countOrders(guest.pid), 0);

    // Nobody logged in: a tap on a dish asks for the card first and picks nothing.
    TRealKiosk::Map map = FKiosk.ReadMap();
    QCOMPARE(MainText(map, QStringLiteral("InfoLabel")), CardFirst);
    QVERIFY2(FKiosk.Tap(TRealKiosk::FirstTile()), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap(
                 [](const TRealKiosk::Map &AMap) { return PromptText(AMap) == LoginPrompt; }),
             qPrintable(FKiosk.Error()));

    // The guest's card logs him in and closes the prompt.
    QVERIFY2(loginGuest(), qPrintable(FWhy));
    map = FKiosk.ReadMap();
    for (const TRealKiosk::Widget &tile : map.Tiles())
        QVERIFY2(!tile.Tile.value(QStringLiteral("ordered")).toBool(), qPrintable(tile.Describe()));

    // A dish in each of the first two categories that show tiles, then on to the
    // recapitulation with the next-category button.
    QList<TRealKiosk::Widget> picked;
    QVERIFY2(toRecapitulation(2, &picked), qPrintable(FWhy));

    // The recapitulation lists the picked dishes and asks for the card again.
    map = FKiosk.ReadMap();
    QList<int> numbers;
    for (int i = 0; i < picked.size(); ++i) {
        const QString row = MainText(map, QStringLiteral("lblRecapFood%1").arg(i + 1)).trimmed();
        QVERIFY2(row.startsWith(QString::number(picked.at(i).DishNumber()) + QStringLiteral(" - ")),
                 qPrintable(row));
        numbers << picked.at(i).DishNumber();
    }
    QVERIFY(FKiosk.Screenshot(QStringLiteral("real-recap")).endsWith(QLatin1String(".png")));

    // The same card confirms: thanks, then the customer is logged out.
    QVERIFY2(FKiosk.PresentCard(guest.card), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("lblCategoryName")) == ThankYou;
    }),
             qPrintable(FKiosk.Error()));
    QVERIFY(FKiosk.Screenshot(QStringLiteral("real-thankyou")).endsWith(QLatin1String(".png")));
    QVERIFY2(FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        return LoggedOut(AMap) && MainText(AMap, QStringLiteral("InfoLabel")) == CardFirst;
    }),
             qPrintable(FKiosk.Error()));

    // Exactly one new order, with the picked dishes.
    QCOMPARE(countOrders(guest.pid), 1);
    const QString order = FKiosk.Sql(
        QStringLiteral("SELECT id FROM orders WHERE pid='%1' AND storno=0").arg(guest.pid));
    std::sort(numbers.begin(), numbers.end());
    QStringList expected;
    for (int number : std::as_const(numbers))
        expected << QString::number(number);
    QCOMPARE(FKiosk.Sql(QStringLiteral("SELECT group_concat(number) FROM "
                                       "(SELECT number FROM order_row WHERE order_id=%1 "
                                       "ORDER BY number)")
                            .arg(order)),
             expected.join(QLatin1Char(',')));

    // The picks came through the tiles' own click handling.
    const QString log = FKiosk.LogLines().join(QLatin1Char('\n'));
    for (const TRealKiosk::Widget &tile : std::as_const(picked)) {
        const QString code = tile.Tile.value(QStringLiteral("code")).toString();
        QVERIFY2(log.contains(QStringLiteral("frmOrder.FoodItemClick (Code=%1,").arg(code)),
                 qPrintable(code));
    }
}

void tst_RealInput::viewerClosedRestartsCountdown_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("help") << QStringLiteral("btnHelp");
    QTest::newRow("allergens") << QStringLiteral("btnAllergens");
}

void tst_RealInput::viewerClosedRestartsCountdown()
{
    QFETCH(QString, button);
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    // Short enough to see the logout, long enough for the steps before the close.
    TRealKiosk::Options options;
    options.AutoCloseSeconds = 4;
    QVERIFY2(startKiosk(options), qPrintable(FWhy));

    QVERIFY2(FKiosk.Tap(TRealKiosk::ByObject(button, MainWindow)), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForWidget(TRealKiosk::ByText(QStringLiteral("Zatvoriť"), Viewer)),
             qPrintable(FKiosk.Error()));

    // The card logs the guest in behind the viewer.
    QVERIFY2(FKiosk.PresentCard(guest.card), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
        return AMap.HasWindow(Viewer) &&
               MainText(AMap, QStringLiteral("lblCustomerName")) == guest.name;
    }),
             qPrintable(FKiosk.Error()));

    QVERIFY2(FKiosk.Tap(TRealKiosk::ByText(QStringLiteral("Zatvoriť"), Viewer)),
             qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap(
                 [](const TRealKiosk::Map &AMap) {
                     return !AMap.HasWindow(Viewer) &&
                            AMap.Find(
                                TRealKiosk::ByObject(QStringLiteral("ProgressBar"), MainWindow));
                 },
                 3000),
             qPrintable(QStringLiteral("the countdown bar is not shown after the close\n") +
                        FKiosk.Error()));
    // Nobody touches the kiosk: the countdown ends the session.
    QVERIFY2(FKiosk.WaitForMap(LoggedOut, 10000), qPrintable(FKiosk.Error()));
}

void tst_RealInput::windowNeverExceedsScreen_data()
{
    QTest::addColumn<QString>("accountType");
    QTest::addColumn<bool>("transferShown");
    QTest::newRow("guest") << QStringLiteral("H") << false;
    // The prepaid account's claim transfer takes another column of the top strip.
    QTest::newRow("claim transfer shown") << QStringLiteral("D") << true;
}

void tst_RealInput::windowNeverExceedsScreen()
{
    QFETCH(QString, accountType);
    QFETCH(bool, transferShown);
    QVERIFY2(startKiosk(), qPrintable(FWhy));
    QVERIFY2(login(CanteenServerFixture::cardOfType(accountType)), qPrintable(FWhy));

    // The next meal period brings the previous-meal button, a pick the total: the top strip
    // then holds the most it ever holds.
    const QString meal = MainText(FKiosk.ReadMap(), QStringLiteral("btnCurrMeal"));
    QVERIFY2(FKiosk.Tap(TRealKiosk::ByObject(QStringLiteral("btnNextMeal"), MainWindow)),
             qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("btnCurrMeal")) != meal &&
               AMap.Find(TRealKiosk::ByObject(QStringLiteral("btnPrevMeal"), MainWindow)) &&
               !AMap.Tiles().isEmpty();
    }),
             qPrintable(FKiosk.Error()));
    QVERIFY2(pickFirstTile() > 0, qPrintable(FWhy));
    QVERIFY2(FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("lblPrice")) == QStringLiteral("Cena") &&
               !MainText(AMap, QStringLiteral("lblPriceValue")).trimmed().isEmpty() &&
               !AMap.Tiles().isEmpty();
    }),
             qPrintable(FKiosk.Error()));
    // A window that grows does so on the next layout pass.
    TRealKiosk::Sleep(300);

    QVERIFY(!FKiosk.Screenshot(QStringLiteral("real-top-strip-") + accountType).isEmpty());
    const TRealKiosk::Map map = FKiosk.ReadMap();
    QCOMPARE(map.Find(TRealKiosk::ByObject(QStringLiteral("lblTransfer"), MainWindow)).has_value(),
             transferShown);
    const auto window =
        std::find_if(map.Windows.cbegin(), map.Windows.cend(),
                     [](const TRealKiosk::Window &w) { return w.Object == MainWindow; });
    QVERIFY(window != map.Windows.cend());
    QCOMPARE(window->Rect, QRect(0, 0, 1024, 768));
    const QRect screen(0, 0, 1024, 768);
    int checked = 0;
    for (const TRealKiosk::Widget &w : map.Widgets) {
        if (w.Window != MainWindow || w.Visible.isEmpty())
            continue;
        QVERIFY2(w.Visible.left() >= 0 && w.Visible.right() < screen.width(),
                 qPrintable(w.Describe()));
        ++checked;
    }
    QVERIFY(checked > 0);
    // What sits towards the right edge is whole across, not cut by the screen.
    QList<TRealKiosk::Widget> edge = map.FindAll([](const TRealKiosk::Widget &w) {
        return w.Window == MainWindow && w.Object == QLatin1String("LabelPrice") &&
               !w.Visible.isEmpty();
    });
    QVERIFY2(!edge.isEmpty(), qPrintable(map.Summary()));
    for (const QString &object : {QStringLiteral("btnHelp"), QStringLiteral("btnNextMeal"),
                                  QStringLiteral("btnPrevMeal"), QStringLiteral("lblPriceValue")}) {
        const auto w = map.Find(TRealKiosk::ByObject(object, MainWindow));
        QVERIFY2(w, qPrintable(object));
        edge << *w;
    }
    for (const TRealKiosk::Widget &w : std::as_const(edge))
        QVERIFY2(w.Rect.left() >= 0 && w.Rect.right() < screen.width() &&
                     w.Visible.width() == w.Rect.width(),
                 qPrintable(w.Describe()));
}

void tst_RealInput::doubleTapActsOnce()
{
    QVERIFY2(startKiosk(), qPrintable(FWhy));

    // Where the card prompt's cancel button shows: a tap on a dish asks for the card first.
    QVERIFY2(FKiosk.Tap(TRealKiosk::FirstTile()), qPrintable(FKiosk.Error()));
    const auto cancel = FKiosk.WaitForWidget(
        TRealKiosk::ByText(QStringLiteral("Zrušiť načítanie karty"), CardPrompt));
    QVERIFY2(cancel, qPrintable(FKiosk.Error()));
    QVERIFY2(loginGuest(), qPrintable(FWhy));

    // A double tap on "Ďalej" moves on by one category.
    TRealKiosk::Map map = FKiosk.ReadMap();
    const QString first = MainText(map, QStringLiteral("lblCategoryName"));
    const QString second = SecondLine(MainText(map, QStringLiteral("btnNextCategory")));
    QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(map.Summary()));
    int logFrom = FKiosk.LogLines().size();
    QVERIFY2(FKiosk.DoubleTap(TRealKiosk::ByObject(QStringLiteral("btnNextCategory"), MainWindow)),
             qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("lblCategoryName")) != first;
    }),
             qPrintable(FKiosk.Error()));
    // A second move would follow within moments.
    QVERIFY2(!FKiosk.WaitForMap(
                 [&](const TRealKiosk::Map &AMap) {
                     return MainText(AMap, QStringLiteral("lblCategoryName")) != second;
                 },
                 1000),
             qPrintable(MainText(FKiosk.ReadMap(), QStringLiteral("lblCategoryName"))));
    map = FKiosk.ReadMap();
    QCOMPARE(SecondLine(MainText(map, QStringLiteral("btnPrevCategory"))), first);
    const QStringList log = FKiosk.LogLines().mid(logFrom);
    QCOMPARE(log.filter(QStringLiteral("frmOrder.btnNextCategoryClick")).size(), 1);

    // Back, a dish, then on to the last category, where the button finishes the order.
    QVERIFY2(FKiosk.Tap(TRealKiosk::ByObject(QStringLiteral("btnPrevCategory"), MainWindow)),
             qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([&](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("lblCategoryName")) == first &&
               !AMap.Tiles().isEmpty();
    }),
             qPrintable(FKiosk.Error()));
    QVERIFY2(pickFirstTile() > 0, qPrintable(FWhy));
    for (int step = 0; step < 12; ++step) {
        map = FKiosk.ReadMap();
        if (MainText(map, QStringLiteral("btnNextCategory")) == FinishOrder)
            break;
        QVERIFY2(tapNextCategory(), qPrintable(FWhy));
    }
    const auto finish = FKiosk.WaitForWidget(TRealKiosk::ByText(FinishOrder, MainWindow));
    QVERIFY2(finish, qPrintable(FKiosk.Error()));
    // The finger rests long enough for the first tap to count.
    TRealKiosk::Sleep(TRealKiosk::SettleMs);

    // The first tap opens the card prompt; the second lands on its cancel button that has
    // just appeared under the finger. The two points lie too far apart for a double click, so
    // only the button's young age keeps the tap from acting.
    const QPoint onCancel = cancel->Visible.center();
    logFrom = FKiosk.LogLines().size();
    QVERIFY2(FKiosk.TapTwice(finish->Visible.topLeft() + QPoint(20, 20), onCancel),
             qPrintable(FKiosk.Error()));
    QVERIFY2(
        FKiosk.WaitForMap(
            [](const TRealKiosk::Map &AMap) { return PromptText(AMap) == ConfirmPrompt; }, 5000),
        qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForLog(QStringLiteral("TapGuard: press ignored on btnCancel"), logFrom,
                               3000) >= 0,
             qPrintable(FKiosk.Error()));
    QVERIFY2(
        !FKiosk.WaitForMap(
            [](const TRealKiosk::Map &AMap) { return PromptText(AMap) != ConfirmPrompt; }, 1000),
        qPrintable(FKiosk.ReadMap().Summary()));
}

void tst_RealInput::tapsDuringThankYouAreDropped()
{
    QVERIFY2(startKiosk(), qPrintable(FWhy));
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    TRealKiosk::Map map = FKiosk.ReadMap();
    const QString meal = MainText(map, QStringLiteral("btnCurrMeal"));
    const auto nextMeal = map.Find(TRealKiosk::ByObject(QStringLiteral("btnNextMeal"), MainWindow));
    QVERIFY2(nextMeal && !meal.isEmpty(), qPrintable(map.Summary()));

    QVERIFY2(loginGuest(), qPrintable(FWhy));
    QVERIFY2(toRecapitulation(1), qPrintable(FWhy));
    QVERIFY2(FKiosk.PresentCard(guest.card), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        return MainText(AMap, QStringLiteral("lblCategoryName")) == ThankYou;
    }),
             qPrintable(FKiosk.Error()));
    const int thanked = FKiosk.LogLines().size();

    // Two taps on the next meal period while the thanks show.
    QVERIFY2(FKiosk.TapAt(nextMeal->Visible.center()), qPrintable(FKiosk.Error()));
    TRealKiosk::Sleep(300);
    QVERIFY2(FKiosk.TapAt(nextMeal->Visible.center()), qPrintable(FKiosk.Error()));

    QVERIFY2(FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        return LoggedOut(AMap) && MainText(AMap, QStringLiteral("InfoLabel")) == CardFirst;
    }),
             qPrintable(FKiosk.Error()));
    // Taps that slipped through would switch the meal period within moments.
    QVERIFY2(!FKiosk.WaitForMap(
                 [&](const TRealKiosk::Map &AMap) {
                     return MainText(AMap, QStringLiteral("btnCurrMeal")) != meal;
                 },
                 1000),
             qPrintable(MainText(FKiosk.ReadMap(), QStringLiteral("btnCurrMeal"))));
    QCOMPARE(MainText(FKiosk.ReadMap(), QStringLiteral("btnCurrMeal")), meal);
    const QStringList log = FKiosk.LogLines();
    QVERIFY2(LineIndex(log, QStringLiteral("frmOrder.btnNextMealClick"), thanked) < 0,
             qPrintable(log.mid(thanked).join(QLatin1Char('\n'))));
    QCOMPARE(countOrders(guest.pid), 1);
}

void tst_RealInput::orderNotSentIsTold()
{
    QVERIFY2(startKiosk(), qPrintable(FWhy));
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    QVERIFY2(loginGuest(), qPrintable(FWhy));
    QVERIFY2(toRecapitulation(1), qPrintable(FWhy));

    // The confirming card meets a server that has gone away.
    FKiosk.StopServer();
    QVERIFY2(FKiosk.PresentCard(guest.card), qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForMap([](const TRealKiosk::Map &AMap) {
        const QString notice = MainText(AMap, QStringLiteral("lblNotice"));
        return notice == QStringLiteral("CHYBA PRIPOJENIA...") ||
               notice == QStringLiteral("ČAKÁ SA NA OBNOVENIE PRIPOJENIA...");
    }),
             qPrintable(FKiosk.Error()));

    // Once the server is back, the customer learns the order did not go through.
    QVERIFY2(FKiosk.RestartServer(), qPrintable(FKiosk.Error()));
    const auto message = FKiosk.WaitForWidget(
        TRealKiosk::ByObject(QStringLiteral("lblMsgText"), MessageDialog), 10000);
    QVERIFY2(message, qPrintable(FKiosk.Error()));
    QCOMPARE(message->Text, QStringLiteral("Objednávka nebola prijatá, spojenie so serverom sa "
                                           "prerušilo. Objednajte si, prosím, znova."));
    QCOMPARE(countOrders(guest.pid), 0);
}

void tst_RealInput::noticeIsReadable()
{
    QVERIFY2(startKiosk(), qPrintable(FWhy));
    const auto guest = CanteenServerFixture::cardOfType(QStringLiteral("H"));
    FKiosk.StopServer();
    QVERIFY2(FKiosk.PresentCard(guest.card), qPrintable(FKiosk.Error()));
    const auto notice = FKiosk.WaitForWidget([](const TRealKiosk::Widget &w) {
        return w.Window == MainWindow && w.Object == QLatin1String("lblNotice") &&
               !w.Text.isEmpty();
    });
    QVERIFY2(notice, qPrintable(FKiosk.Error()));

    // Under the 80 % white veil nothing is darker than about 200; the notice above it is drawn
    // near black. The shot counts once the veil is painted over the whole notice area.
    const auto light = [](const QColor &c) {
        return c.red() >= 200 && c.green() >= 200 && c.blue() >= 200;
    };
    const auto dark = [](const QColor &c) {
        return c.red() < 80 && c.green() < 80 && c.blue() < 80;
    };
    const qint64 area = qint64(notice->Visible.width()) * notice->Visible.height();
    QImage shot;
    int lightCount = 0;
    const bool veiled = TRealKiosk::WaitUntil(
        [&] {
            shot = FKiosk.ScreenImage(QStringLiteral("real-notice"));
            lightCount = TRealKiosk::CountPixels(shot, notice->Visible, light);
            return lightCount >= area * 95 / 100;
        },
        5000);
    QVERIFY2(veiled, qPrintable(QStringLiteral("%1 of %2 pixels light: %3")
                                    .arg(lightCount)
                                    .arg(area)
                                    .arg(FKiosk.Error())));
    const int darkCount = TRealKiosk::CountPixels(shot, notice->Visible, dark);
    QVERIFY2(darkCount >= 50, qPrintable(QStringLiteral("\"%1\": %2 dark pixels in %3")
                                             .arg(notice->Text)
                                             .arg(darkCount)
                                             .arg(notice->Describe())));
}

void tst_RealInput::unknownCardReArmsScreenSaver_data()
{
    QTest::addColumn<bool>("tapOk");
    QTest::newRow("OK tapped") << true;
    QTest::newRow("closes by itself") << false;
}

void tst_RealInput::unknownCardReArmsScreenSaver()
{
    QFETCH(bool, tapOk);
    QVERIFY2(startKiosk(), qPrintable(FWhy));
    const QString card = CanteenServerFixture::unknownCard();
    QCOMPARE(card, QStringLiteral("9999999999"));
    QVERIFY2(FKiosk.PresentCard(card), qPrintable(FKiosk.Error()));
    const auto message =
        FKiosk.WaitForWidget(TRealKiosk::ByObject(QStringLiteral("lblMsgText"), MessageDialog));
    QVERIFY2(message, qPrintable(FKiosk.Error()));
    QCOMPARE(message->Text, QStringLiteral("Neznáma karta (9999999999)."));

    // The log line that marks the close: the tap, or the dialog's own time-out.
    int closed = FKiosk.LogLines().size() - 1;
    if (tapOk) {
        QVERIFY2(FKiosk.Tap(TRealKiosk::ByObject(QStringLiteral("btnOK"), MessageDialog)),
                 qPrintable(FKiosk.Error()));
    } else {
        closed =
            FKiosk.WaitForLog(QStringLiteral("frmMsgDlg.AutoCancelTimerTimer"), closed + 1, 10000);
        QVERIFY2(closed >= 0, qPrintable(FKiosk.Error()));
    }
    QVERIFY2(FKiosk.WaitForMap(
                 [](const TRealKiosk::Map &AMap) { return !AMap.HasWindow(MessageDialog); }),
             qPrintable(FKiosk.Error()));
    QVERIFY2(FKiosk.WaitForLog(QStringLiteral("frmMain.StartScreenSaverTimer"), closed + 1, 3000) >
                 closed,
             qPrintable(FKiosk.Error()));
    QVERIFY(LoggedOut(FKiosk.ReadMap()));
}

QTEST_GUILESS_MAIN(tst_RealInput)
#include "tst_RealInput.moc"
