// The account statement screen on its own against the reference canteen server with its demo
// data: the four balances and the grid against sums taken from the server's database, the
// month buttons across a year boundary, a movement without a date, a month without movements,
// and failed statements, which must never leave figures of another month or customer on
// screen. A few lambdas stand in for the main screen's countdown.

#include "ScreenTestSupport.h"
#include "screens/CustomerTransactionsForm.h"
#include "ui/KioskGrid.h"

#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>

#include <stdexcept>

namespace {

// Each test function gets a fresh hosted statement screen logged in as the demo customer 1001. The
// screen's countdown hooks are replaced by lambdas that count their calls and record whether the
// month buttons were enabled when a load stopped the countdown. Expected figures are summed with
// SQL straight from the movement table over the shared database connection, so the screen is
// compared with figures it did not compute. Cleanup deletes the movements a test inserted,
// restarts a stopped server, clears injected faults and points the environment back at the live
// port, so the tests do not depend on their order.
const QString DbConnection = QStringLiteral("tst_CustomerTransactionsForm");
const QString JanPid = QStringLiteral("1001");   // credits and history
const QString PeterPid = QStringLiteral("1003"); // no movements at all

using namespace PlateWiseTest;

// A money amount as the screen shows it: "-12,50".
QString Money(qint64 ACents)
{
    // The sign is printed once, ahead of the magnitude's whole and hundredths parts. For example,
    // -1250 gives "-", 12 and "50", which is "-12,50". The hundredths are padded to two digits, so
    // 5 gives "0,05" and -5 gives "-0,05".
    const qint64 magnitude = ACents < 0 ? -ACents : ACents;
    return QStringLiteral("%1%2,%3")
        .arg(ACents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString ServerTime(const QDate &ADate)
{
    // Midnight of ADate in the text form of the movement table's time column; DbFigures uses it
    // for a month's lower and upper bounds.
    return QDateTime(ADate, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The month AOffset months away from today's, as (year, month).
QPair<int, int> MonthFromToday(int AOffset)
{
    // Moves to the first of the current month before adding months. For example, on the 15th of
    // January with AOffset -1, the first is the 1st of January, one month back lands in December,
    // and the result is (previous year, 12).
    const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    const QDate month = first.addMonths(AOffset);
    return {month.year(), month.month()};
}

} // namespace

// Every test slot starts from the state init builds: a newly hosted form, zeroed hook counters,
// Jan logged in and no statement loaded yet.
class tst_CustomerTransactionsForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutBeforeAndAfterLoading();
    void statementMatchesServer_data();
    void statementMatchesServer();
    void monthButtonsCrossYear_data();
    void monthButtonsCrossYear();
    void buttonsEnabledAfterFailedLoad();
    void movementWithoutDate();
    void failedStatementHidesBalances_data();
    void failedStatementHidesBalances();
    void countdown();
    void renderStatement();

private:
    // The sums and movements of one customer's month, from the server's database.
    struct TFigures
    {
        // All amounts are in cents. Payments holds the negated sum of the negative movements, so
        // it is zero or positive, which is how the screen's label shows it.
        qint64 Opening = 0;
        qint64 Credits = 0;
        qint64 Payments = 0;
        qint64 Closing = 0;
        struct TRow
        {
            // Invalid when the stored text does not parse in the yyyy-MM-dd HH:mm:ss form.
            QDateTime Time;
            QString Kind;
            QString Canteen;
            qint64 Amount = 0;
            // Storno rows are listed in Rows but are excluded from all four sums above.
            bool Storno = false;
        };
        QList<TRow> Rows;
    };

    // Identifies the customer's demo card at the server, as the main screen does on a card.
    bool Login(const QString &APid);
    // Builds the expected figures for APid's month [AYear-AMonth-01, first of the next month) from
    // the database, independently of the screen.
    TFigures DbFigures(const QString &APid, int AYear, int AMonth);
    // Returns the sum of amount over the rows matching AWhere, with AValues bound in order;
    // returns -1 if the query fails.
    qint64 DbSum(const QString &AWhere, const QVariantList &AValues);
    // Inserts a movement for Jan only, always with kind 'VKL', and records its id so cleanup can
    // delete it.
    void AddMovement(const QString &ATime, const QString &AKindName, qint64 AAmount);
    // Taps the month buttons until the screen shows AMonth of the current year.
    void GoToMonth(int AMonth);
    // The query of the last "account" request the server logged.
    QUrlQuery LastAccountQuery() const;
    // The four captions come first, then the four value labels; VerifyBalancesHidden depends on
    // this order when it takes mid(4).
    QList<QLabel *> BalanceLabels() const;
    // Checks the four shown amounts and the grid against AFigures.
    void VerifyStatement(const TFigures &AFigures);
    // Checks that no balance label is visible, the value labels are empty, the global Transactions
    // holds no rows and zero amounts, and the grid is empty.
    void VerifyBalancesHidden();

    CanteenServerFixture FServer;
    TScreenTestEnv FEnv;
    // A QPointer becomes null once its widget is deleted, so a check made after DropHost cannot
    // reach a freed widget.
    QPointer<QWidget> FHost;
    QPointer<TfrmCustomerTransactions> FForm;

    // Filled by the connection made once in initTestCase and cleared by init for each test.
    QStringList FShown;
    // Call counts of the start, stop and timeout hooks. FRunning follows the last start or stop.
    int FStarts = 0;
    int FStops = 0;
    int FTimeouts = 0;
    bool FRunning = false;
    // Whether the month buttons were enabled when the last load stopped the countdown.
    bool FButtonsEnabledInLoad = true;
    // Ids of the rows added by AddMovement, deleted in cleanup so the demo sums in later tests
    // stay unchanged.
    QList<qint64> FAddedMovements;
};

void tst_CustomerTransactionsForm::initTestCase()
{
    // Starts the test environment against the fixture server in its transactions mode; on failure
    // FEnv.Error() gives the reason.
    QVERIFY2(FEnv.Start(FServer, DbConnection, TScreenTestEnv::dmTransactions),
             qPrintable(FEnv.Error()));
    FEnv.SetHomeCanteen();
    // Connected only once for the whole run, so init only has to empty FShown.
    CollectServerMessages(FShown);
}

void tst_CustomerTransactionsForm::cleanupTestCase()
{
    FEnv.Stop();
}

void tst_CustomerTransactionsForm::init()
{
    FShown.clear();
    FStarts = FStops = FTimeouts = 0;
    FRunning = false;
    // Reset because the stop hook writes it; a test that checks it must see a load's stop hook
    // run.
    FButtonsEnabledInLoad = true;

    // Hosted as the main screen does: the screen's content moves into the host window.
    FForm = HostScreen<TfrmCustomerTransactions>(FHost);
    FHost->show();
    FForm->FAutoCancelStartProc = [this] {
        ++FStarts;
        FRunning = true;
    };
    // Records the button state at the moment a load stops the countdown. monthButtonsCrossYear
    // uses this to see that the buttons are disabled while a month loads.
    FForm->FAutoCancelStopProc = [this] {
        ++FStops;
        FRunning = false;
        FButtonsEnabledInLoad =
            FForm->btnPrevInterval->isEnabled() || FForm->btnNextInterval->isEnabled();
    };
    FForm->FAutoCancelCallbackProc = CountCalls(FTimeouts);
    // Taps are only made once the host window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(FHost));
    // Every test starts as Jan, whose demo data has credits and history.
    QVERIFY(Login(JanPid));
}

void tst_CustomerTransactionsForm::cleanup()
{
    DropHost(FHost);
    // A test may have stopped the server; it is restarted so the next test finds it running.
    if (!FServer.isRunning())
        QVERIFY2(FServer.restart(), qPrintable(FServer.errorString()));
    QVERIFY(FServer.resetFaults());
    // Undoes the redirection to a closed port made by failedStatementHidesBalances.
    FEnv.PointAtPort(FServer.port());
    // The result of the delete is not checked, and an id is only present if its insert succeeded.
    for (const qint64 id : std::as_const(FAddedMovements))
        QSqlQuery(QSqlDatabase::database(DbConnection))
            .exec(QStringLiteral("DELETE FROM movement WHERE id = %1").arg(id));
    FAddedMovements.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool tst_CustomerTransactionsForm::Login(const QString &APid)
{
    // Succeeds only if the card login works and the global customer then carries the requested
    // pid, so a card mapped to another customer fails the check.
    return LoginCustomer(CanteenServerFixture::cardOfPid(APid).card) && Customer->Pid() == APid;
}

qint64 tst_CustomerTransactionsForm::DbSum(const QString &AWhere, const QVariantList &AValues)
{
    QSqlQuery query(QSqlDatabase::database(DbConnection));
    // COALESCE turns a sum over no rows into 0 instead of NULL, so a month without movements gives
    // 0 for both credits and payments.
    query.prepare(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM movement WHERE ") + AWhere);
    for (const QVariant &value : AValues)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        qWarning() << "query failed:" << query.lastError().text();
        // The -1 then shows up as an expected amount, so a failed query makes the later
        // comparisons fail instead of passing silently.
        return -1;
    }
    return query.value(0).toLongLong();
}

tst_CustomerTransactionsForm::TFigures
tst_CustomerTransactionsForm::DbFigures(const QString &APid, int AYear, int AMonth)
{
    // The month's bounds are midnight of its first day and midnight of the next month's first day.
    // For month 12 of year Y, addMonths makes the upper bound the first of month 1 of Y+1.
    const QDate first(AYear, AMonth, 1);
    const QString from = ServerTime(first);
    const QString to = ServerTime(first.addMonths(1));
    TFigures figures;
    // The opening balance counts every non-storno movement before the month starts.
    figures.Opening = DbSum(QStringLiteral("pid = ? AND storno = 0 AND time < ?"), {APid, from});
    figures.Credits =
        DbSum(QStringLiteral("pid = ? AND storno = 0 AND amount > 0 AND time >= ? AND time < ?"),
              {APid, from, to});
    figures.Payments =
        -DbSum(QStringLiteral("pid = ? AND storno = 0 AND amount < 0 AND time >= ? AND time < ?"),
               {APid, from, to});
    // Summed on its own rather than derived from the three above.
    figures.Closing = DbSum(QStringLiteral("pid = ? AND storno = 0 AND time < ?"), {APid, to});

    QSqlQuery query(QSqlDatabase::database(DbConnection));
    // Unlike the sums, this query also lists storno rows. The LEFT JOIN keeps movements that have
    // no known canteen, with an empty name. Ordering by time and then id keeps insertion order for
    // rows with equal times, such as the two inserted by countdown.
    query.prepare(QStringLiteral("SELECT v.time, v.kind_name, COALESCE(c.name, ''), v.amount,"
                                 " v.storno FROM movement v"
                                 " LEFT JOIN canteen c ON c.code = v.canteen"
                                 " WHERE v.pid = ? AND v.time >= ? AND v.time < ?"
                                 " ORDER BY v.time, v.id"));
    query.addBindValue(APid);
    query.addBindValue(from);
    query.addBindValue(to);
    // If the query fails, Rows stays empty, and VerifyStatement then fails on the row count.
    if (!query.exec())
        qWarning() << "query failed:" << query.lastError().text();
    while (query.next())
        figures.Rows.append({QDateTime::fromString(query.value(0).toString(),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             query.value(1).toString(), query.value(2).toString(),
                             query.value(3).toLongLong(), query.value(4).toInt() != 0});
    return figures;
}

void tst_CustomerTransactionsForm::AddMovement(const QString &ATime, const QString &AKindName,
                                               qint64 AAmount)
{
    QSqlQuery query(QSqlDatabase::database(DbConnection));
    query.prepare(QStringLiteral("INSERT INTO movement(pid, time, kind, kind_name, amount)"
                                 " VALUES(?, ?, 'VKL', ?, ?)"));
    query.addBindValue(JanPid);
    query.addBindValue(ATime);
    query.addBindValue(AKindName);
    query.addBindValue(AAmount);
    // If the insert fails, QVERIFY marks the test failed and returns from this helper only,
    // without recording an id.
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    FAddedMovements.append(query.lastInsertId().toLongLong());
}

void tst_CustomerTransactionsForm::GoToMonth(int AMonth)
{
    const int year = QDate::currentDate().year();
    // Taps one month at a time towards AMonth, checking the year on each step, so the walk never
    // crosses a year boundary.
    while (FForm->Month() != AMonth) {
        QCOMPARE(FForm->Year(), year);
        QVERIFY(TapAt(FForm->Month() > AMonth ? FForm->btnPrevInterval : FForm->btnNextInterval));
    }
    QCOMPARE(FForm->Year(), year);
}

QUrlQuery tst_CustomerTransactionsForm::LastAccountQuery() const
{
    // Scans the server log from its newest line. A request line holds the path after a space and "
    // -> " after the URL; the text between them is parsed as a URL. Returns an empty query when no
    // line matches.
    const QStringList lines = FServer.log().split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const qsizetype start = it->indexOf(QLatin1String(" /velmora/food/account?"));
        const qsizetype end = it->indexOf(QLatin1String(" -> "));
        if (start >= 0 && end > start)
            return QUrlQuery(QUrl(it->mid(start + 1, end - start - 1)).query());
    }
    return {};
}

QList<QLabel *> tst_CustomerTransactionsForm::BalanceLabels() const
{
    return {FForm->lblOpeningBalance,
            FForm->lblCredits,
            FForm->lblPayments,
            FForm->lblClosingBalance,
            FForm->lblOpeningBalanceValue,
            FForm->lblCreditsValue,
            FForm->lblPaymentsValue,
            FForm->lblClosingBalanceValue};
}

void tst_CustomerTransactionsForm::VerifyStatement(const TFigures &AFigures)
{
    // Visibility is checked before text, so a hidden statement fails with the name of the hidden
    // label.
    for (QLabel *label : BalanceLabels())
        QVERIFY2(label->isVisible(), qPrintable(label->objectName() + " is hidden"));
    QCOMPARE(FForm->lblOpeningBalanceValue->text(), Money(AFigures.Opening));
    QCOMPARE(FForm->lblCreditsValue->text(), Money(AFigures.Credits));
    QCOMPARE(FForm->lblPaymentsValue->text(), Money(AFigures.Payments));
    QCOMPARE(FForm->lblClosingBalanceValue->text(), Money(AFigures.Closing));

    TKioskGrid *grid = FForm->Grid;
    QCOMPARE(grid->RowCount(), AFigures.Rows.size());
    // After a load, the first row is selected; a month without rows has no selection.
    QCOMPARE(grid->Selected(), AFigures.Rows.isEmpty() ? -1 : 0);
    // Indexed by dayOfWeek() - 1, where Qt numbers Monday as 1, so Monday uses index 0.
    static const QString days[] = {
        QStringLiteral("Pon"), QStringLiteral("Uto"), QStringLiteral("Str"), QStringLiteral("Štv"),
        QStringLiteral("Pia"), QStringLiteral("Sob"), QStringLiteral("Ned")};
    for (int row = 0; row < AFigures.Rows.size(); ++row) {
        const TFigures::TRow &expected = AFigures.Rows.at(row);
        QCOMPARE(grid->CellText(QStringLiteral("colDate"), row),
                 expected.Time.date().toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(grid->CellText(QStringLiteral("colDay"), row),
                 days[expected.Time.date().dayOfWeek() - 1]);
        // The time column stays empty for every row; layoutBeforeAndAfterLoading checks that it is
        // hidden.
        QCOMPARE(grid->CellText(QStringLiteral("colTime"), row), QString());
        QCOMPARE(grid->CellText(QStringLiteral("colKind"), row), expected.Kind);
        QCOMPARE(grid->CellText(QStringLiteral("colCanteen"), row), expected.Canteen);
        QCOMPARE(grid->CellText(QStringLiteral("colPrice"), row), Money(expected.Amount));
        QCOMPARE(grid->CellText(QStringLiteral("colStorno"), row),
                 expected.Storno ? QStringLiteral("Áno") : QString());
    }
}

void tst_CustomerTransactionsForm::VerifyBalancesHidden()
{
    for (QLabel *label : BalanceLabels())
        QVERIFY2(!label->isVisible(), qPrintable(label->objectName() + " is shown"));
    // Only the four value labels (indices 4 to 7) must be emptied; the captions keep their text.
    for (QLabel *label : BalanceLabels().mid(4))
        QVERIFY2(label->text().isEmpty(),
                 qPrintable(label->objectName() + " still holds " + label->text()));
    // The shared Transactions object must be cleared too, so that no later redraw can bring back
    // the earlier figures.
    QCOMPARE(Transactions->Count(), 0);
    for (const Currency amount : {Transactions->OpeningBalance, Transactions->Credits,
                                  Transactions->Payment, Transactions->ClosingBalance})
        QCOMPARE(amount.Raw(), 0);
    QCOMPARE(FForm->Grid->RowCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Tests

void tst_CustomerTransactionsForm::layoutBeforeAndAfterLoading()
{
    for (QLabel *label : BalanceLabels())
        QVERIFY2(!label->isVisible(), qPrintable(label->objectName() + " shown before loading"));
    QCOMPARE(FForm->lblOpeningBalance->text(), QStringLiteral("Počiatočný stav"));
    QCOMPARE(FForm->lblCredits->text(), QStringLiteral("Doplnenie účtu"));
    QCOMPARE(FForm->lblPayments->text(), QStringLiteral("Platby"));
    QCOMPARE(FForm->lblClosingBalance->text(), QStringLiteral("Aktuálny stav"));
    QCOMPARE(FForm->btnPrevInterval->text(), QStringLiteral("Predchádzajúce\nobdobie"));
    QCOMPARE(FForm->btnNextInterval->text(), QStringLiteral("Nasledujúce\nobdobie"));
    QCOMPARE(FForm->btnPrevInterval->property("imageIndex").toInt(), 0);
    QCOMPARE(FForm->btnNextInterval->property("imageIndex").toInt(), 1);
    QVERIFY(!FForm->btnPrevInterval->icon().isNull());

    QVERIFY(FForm->LoadData(true));
    // Posted layout events are applied before any geometry is measured.
    QCoreApplication::sendPostedEvents();
    for (QLabel *label : BalanceLabels())
        QVERIFY2(label->isVisible(), qPrintable(label->objectName() + " hidden after loading"));

    // Geometry in the host window (1024 x 768).
    const auto in = [this](QWidget *AWidget) {
        return QRect(AWidget->mapTo(FHost, QPoint(0, 0)), AWidget->size());
    };
    QCOMPARE(in(FForm->lblCaption).left(), 0);
    QCOMPARE(FForm->lblCaption->width(), 215);
    QCOMPARE(FForm->lblCaption->font().pixelSize(), 20);
    QVERIFY(FForm->lblCaption->font().bold());
    QCOMPARE(in(FForm->lblOpeningBalance).left(), 215);
    QCOMPARE(FForm->lblOpeningBalance->width(), 150);
    QCOMPARE(in(FForm->lblOpeningBalanceValue).left(), 365);
    QCOMPARE(FForm->lblOpeningBalanceValue->width(), 120);
    QVERIFY(FForm->lblClosingBalanceValue->alignment() & Qt::AlignRight);
    QCOMPARE(FForm->lblCredits->font().pixelSize(), 15);
    QCOMPARE(FForm->lblClosingBalance->font().pixelSize(), 20);
    QCOMPARE(FForm->lblClosingBalanceValue->font().pixelSize(), 20);
    const QRect prev = in(FForm->btnPrevInterval);
    const QRect next = in(FForm->btnNextInterval);
    QCOMPARE(prev.size(), QSize(185, 60));
    QCOMPARE(next.size(), QSize(185, 60));
    // The next button ends at the last pixel column of the 1024-wide window, and the previous
    // button touches it on the left.
    QCOMPARE(next.right(), 1023);
    QCOMPARE(prev.right() + 1, next.left());
    QVERIFY(prev.bottom() < 100);
    const QRect grid = in(FForm->Grid);
    // Gives (5, 105, 1014, 658): 5 px margins on the left and right, a top 5 px below the 100-px
    // header, and a bottom edge at 762, which leaves 5 px to the window's bottom.
    QCOMPARE(grid, QRect(5, 105, 1024 - 10, 768 - 100 - 10));
    QVERIFY(!FForm->Grid->ColumnVisible(QStringLiteral("colTime")));
    QCOMPARE(FForm->Grid->columnWidth(FForm->Grid->ColumnIndex(QStringLiteral("colKind"))), 200);
    // Texts are drawn whole, not cut with an ellipsis: the caption's lines and a date in its
    // 90 px column (the cell keeps a few pixels of padding on either side).
    const QFontMetrics caption(FForm->lblCaption->font());
    for (const QString &line : FForm->lblCaption->text().split(QLatin1Char('\n')))
        QVERIFY2(caption.horizontalAdvance(line) <= FForm->lblCaption->contentsRect().width(),
                 qPrintable(line));
    QVERIFY(FForm->Grid->RowCount() > 0);
    const QString date = FForm->Grid->CellText(QStringLiteral("colDate"), 0);
    const int dateWidth = QFontMetrics(FForm->Grid->font()).horizontalAdvance(date);
    // The date column is taken to be column 0 here, and 8 px covers the padding on both sides of
    // the cell.
    QVERIFY2(dateWidth + 8 <= FForm->Grid->columnWidth(0), qPrintable(date));
}

void tst_CustomerTransactionsForm::statementMatchesServer_data()
{
    QTest::addColumn<int>("offset"); // months from today's
    QTest::addColumn<bool>("empty"); // the month has no movements
    QTest::newRow("current month") << 0 << false;
    QTest::newRow("previous month") << -1 << false;
    // Every demo movement lies before now: the next month has balances and nothing else.
    QTest::newRow("next month, no movements") << 1 << true;
}

void tst_CustomerTransactionsForm::statementMatchesServer()
{
    QFETCH(int, offset);
    QFETCH(bool, empty);
    // The figures are taken before the screen loads anything, so both describe the same database
    // state.
    const auto [year, month] = MonthFromToday(offset);
    const TFigures figures = DbFigures(JanPid, year, month);
    // Checks the demo data's premise first, so a change in that data fails here instead of as a
    // puzzling mismatch later.
    QCOMPARE(figures.Rows.isEmpty(), empty);
    QVERIFY2(figures.Closing != 0, "the demo customer has money on the account");

    QVERIFY(FForm->LoadData(true));
    // One tap moves one month, so this slot supports offsets of -1, 0 and 1 only.
    if (offset != 0)
        QVERIFY(TapAt(offset < 0 ? FForm->btnPrevInterval : FForm->btnNextInterval));
    QCOMPARE(FForm->Year(), year);
    QCOMPARE(FForm->Month(), month);
    VerifyStatement(figures);
    // The countdown must still be running after the load and the tap, and no server message may
    // have been shown.
    QCOMPARE(FRunning, true);
    QVERIFY(FShown.isEmpty());
}

void tst_CustomerTransactionsForm::monthButtonsCrossYear_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("yearDelta");
    QTest::addColumn<QString>("monthName");
    QTest::newRow("January back to December") << 1 << false << 12 << -1 << "December";
    QTest::newRow("December on to January") << 12 << true << 1 << 1 << "Január";
}

void tst_CustomerTransactionsForm::monthButtonsCrossYear()
{
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(int, month);
    QFETCH(int, yearDelta);
    QFETCH(QString, monthName);
    // The expected year after crossing the boundary, relative to today's year, where GoToMonth
    // leaves the screen.
    const int year = QDate::currentDate().year() + yearDelta;

    QVERIFY(FForm->LoadData(true));
    GoToMonth(start);
    // Loads made during GoToMonth already set the flag, so it is reset here. The check at 446 then
    // depends only on the crossing tap's load calling the stop hook.
    FButtonsEnabledInLoad = true;
    QVERIFY(TapAt(forward ? FForm->btnNextInterval : FForm->btnPrevInterval));

    QCOMPARE(FForm->Year(), year);
    QCOMPARE(FForm->Month(), month);
    QCOMPARE(FForm->lblCaption->text(),
             QStringLiteral("Prehľad transakcií\nza %1 %2").arg(monthName).arg(year));
    // The server's log shows that the request for the new month carried the new year, not the old
    // one.
    const QUrlQuery query = LastAccountQuery();
    QCOMPARE(query.queryItemValue(QStringLiteral("pid")), JanPid);
    QCOMPARE(query.queryItemValue(QStringLiteral("year")), QString::number(year));
    QCOMPARE(query.queryItemValue(QStringLiteral("month")), QString::number(month));
    QVERIFY2(!FButtonsEnabledInLoad, "the month buttons stay disabled while a month loads");
    QVERIFY(FForm->btnPrevInterval->isEnabled());
    QVERIFY(FForm->btnNextInterval->isEnabled());
    VerifyStatement(DbFigures(JanPid, year, month));
}

void tst_CustomerTransactionsForm::buttonsEnabledAfterFailedLoad()
{
    QVERIFY(FForm->LoadData(true));
    // The replaced stop hook throws during the month load. The buttons must still be enabled after
    // the exception leaves the click handler.
    FForm->FAutoCancelStopProc = [] {
        throw std::runtime_error("countdown failed");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, FForm->btnNextIntervalClick());
    QVERIFY(FForm->btnPrevInterval->isEnabled());
    QVERIFY(FForm->btnNextInterval->isEnabled());
}

void tst_CustomerTransactionsForm::movementWithoutDate()
{
    // A time the kiosk cannot read, sorted by the server into the current month.
    const QDate today = QDate::currentDate();
    // The month is zero-padded, so the text has the same year-month prefix as the bounds that
    // ServerTime builds.
    const QString time =
        QStringLiteral("%1-%2-15 xx").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0'));
    const QString kind = QStringLiteral("Vklad bez dátumu");
    AddMovement(time, kind, 1234);

    QVERIFY(FForm->LoadData(true));
    const TFigures figures = DbFigures(JanPid, today.year(), today.month());
    // The expected credits come from the database, so they include the 1234 cents only as far as
    // the server's own sum does.
    QCOMPARE(FForm->lblCreditsValue->text(), Money(figures.Credits));
    int row = -1;
    // Finds the added row by its kind text; if several rows match, the last one wins.
    for (int i = 0; i < FForm->Grid->RowCount(); ++i) {
        if (FForm->Grid->CellText(QStringLiteral("colKind"), i) == kind)
            row = i;
    }
    QVERIFY2(row >= 0, "the movement is listed");
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colDate"), row), QString());
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colDay"), row), QString());
    // 1234 cents are shown as "12,34", so the amount is still shown even though the date cannot be
    // read.
    QCOMPARE(FForm->Grid->CellText(QStringLiteral("colPrice"), row), QStringLiteral("12,34"));
}

void tst_CustomerTransactionsForm::failedStatementHidesBalances_data()
{
    QTest::addColumn<QString>("nextPid"); // empty: the same customer taps the previous month
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("outage");   // the data module is left in its connect-error state
    QTest::addColumn<QString>("shown"); // what the customer is told, empty when not checked
    // The "none" rows are controls: the second statement succeeds and must show its own figures,
    // not Jan's.
    QTest::newRow("previous month, answered") << QString() << "none" << false << QString();
    QTest::newRow("previous month, server stopped") << QString() << "stopped" << true << QString();
    QTest::newRow("previous month, connection closed")
        << QString() << "closed" << false << QString();
    QTest::newRow("next customer, answered") << PeterPid << "none" << false << QString();
    QTest::newRow("next customer, closed port") << PeterPid << "closed port" << true << QString();
    // A customer the server no longer knows: a status 500 with its text.
    QTest::newRow("next customer, refused")
        << QStringLiteral("5555") << "refused" << false << QStringLiteral("Neznámy zákazník.");
}

void tst_CustomerTransactionsForm::failedStatementHidesBalances()
{
    QFETCH(QString, nextPid);
    QFETCH(QString, failure);
    QFETCH(bool, outage);
    QFETCH(QString, shown);

    // Jan's statement is shown first, so hidden empty labels later prove that his figures were
    // removed.
    QVERIFY(FForm->LoadData(true));
    const QString janClosing = FForm->lblClosingBalanceValue->text();
    QVERIFY2(FForm->lblClosingBalanceValue->isVisible() && !janClosing.isEmpty(),
             "the first customer's statement is shown");
    if (nextPid == PeterPid)
        QVERIFY(Login(PeterPid));
    else if (!nextPid.isEmpty())
        Customer->SetValues(nextPid, QStringLiteral("Neznámy"), QString(), QStringLiteral("D"),
                            QStringLiteral("true"), QStringLiteral("false"), QString(), QString());

    // Injects the failure before the second statement: the server is stopped, a fault is set on
    // the account request, or the environment is pointed at a port with no listener.
    if (failure == QLatin1String("stopped")) {
        FServer.stop();
    } else if (failure == QLatin1String("closed")) {
        QVERIFY(FServer.setFault(QStringLiteral("account"), QStringLiteral("close-before"), 2));
    } else if (failure == QLatin1String("closed port")) {
        const quint16 port = ClosedPort();
        QVERIFY(port != 0);
        FEnv.PointAtPort(port);
    }
    // The same customer taps the previous month; a new customer loads the current month.
    if (nextPid.isEmpty())
        QVERIFY(TapAt(FForm->btnPrevInterval));
    else
        QVERIFY(FForm->LoadData(true));
    // The screen must move to the requested month even when the statement fails.
    const auto [year, month] = MonthFromToday(nextPid.isEmpty() ? -1 : 0);
    QCOMPARE(FForm->Year(), year);
    QCOMPARE(FForm->Month(), month);

    if (failure == QLatin1String("none")) {
        VerifyStatement(DbFigures(Customer->Pid(), year, month));
        QVERIFY(FShown.isEmpty());
        return;
    }
    VerifyBalancesHidden();
    QVERIFY2(!FShown.isEmpty(), "the customer is told the statement failed");
    if (!shown.isEmpty())
        QCOMPARE(FShown.last(), shown);
    QVERIFY(FForm->btnPrevInterval->isEnabled());
    QVERIFY(FForm->btnNextInterval->isEnabled());
    // Only the rows where no connection can be made (stopped server, closed port) leave the
    // connect-error state set. A closed connection or a status 500 does not set it.
    QCOMPARE(RESTSynchro->ConnectError(), outage);

    // Once the server answers again, the same month shows its own figures.
    if (failure == QLatin1String("refused"))
        return;
    if (!FServer.isRunning())
        QVERIFY2(FServer.restart(), qPrintable(FServer.errorString()));
    QVERIFY(FServer.resetFaults());
    FEnv.PointAtPort(FServer.port());
    if (outage) {
        // The first answer after an outage only ends the connect-error state and is not
        // applied: a status 200 alone must not show the cleared amounts as figures.
        QVERIFY(FForm->LoadData(false));
        QVERIFY(!RESTSynchro->ConnectError());
        VerifyBalancesHidden();
    }
    // Customer->Pid() makes the expected figures follow whichever customer is now logged in.
    QVERIFY(FForm->LoadData(false));
    VerifyStatement(DbFigures(Customer->Pid(), year, month));
}

void tst_CustomerTransactionsForm::countdown()
{
    // Two movements at least, so that a tap can move the selection.
    const QDate today = QDate::currentDate();
    // Two added rows on the first of the current month give the grid at least two rows.
    AddMovement(ServerTime(QDate(today.year(), today.month(), 1)), QStringLiteral("Vklad"), 100);
    AddMovement(ServerTime(QDate(today.year(), today.month(), 1)), QStringLiteral("Vklad"), 200);

    QVERIFY(FForm->LoadData(true));
    QVERIFY(FForm->Grid->RowCount() >= 2);
    QCOMPARE(FForm->Grid->Selected(), 0);
    QVERIFY(FRunning);

    int starts = FStarts;
    int stops = FStops;
    QVERIFY(TapAt(FForm->Grid->viewport(), FForm->Grid->RowRect(1).center()));
    QCOMPARE(FForm->Grid->Selected(), 1);
    QCOMPARE(FStops, stops + 1);   // restarted by the new selection
    QCOMPARE(FStarts, starts + 2); // and again by the tap
    QVERIFY(FRunning);

    starts = FStarts;
    stops = FStops;
    // A tap on the row that is already selected restarts the countdown once, without stopping it
    // first.
    QVERIFY(TapAt(FForm->Grid->viewport(), FForm->Grid->RowRect(1).center()));
    QCOMPARE(FStops, stops);
    QCOMPARE(FStarts, starts + 1);

    // Leaving the tab clears the statement without touching the countdown.
    starts = FStarts;
    FForm->ClearData();
    QCOMPARE(FStarts, starts);
    VerifyBalancesHidden();
    QCOMPARE(FForm->Grid->Selected(), -1);

    QCOMPARE(FTimeouts, 0);
    // Calling the timeout directly must forward it to the callback hook exactly once.
    FForm->AutoCancelTimeout();
    QCOMPARE(FTimeouts, 1);
}

void tst_CustomerTransactionsForm::renderStatement()
{
    QVERIFY(FForm->LoadData(true));
    QCoreApplication::sendPostedEvents();
    // Pending events are processed so painting has finished before the host is compared under the
    // name "account".
    QCoreApplication::processEvents();
    QVERIFY(CheckRendered(FHost, QStringLiteral("account")));
}

QTEST_MAIN(tst_CustomerTransactionsForm)
#include "tst_CustomerTransactionsForm.moc"
