/*
 * Exercises the meal and canteen selection dialogs on a shown main window, filling the global
 * Meals and Canteens lists before each dialog is created. Each test builds a dialog with new and
 * registers a WhenShown callback. The callback inspects the open dialog and then ends it by a tap,
 * the Escape key or AutoCancelTimeout. Only then does the test call SelectMeal or SelectCanteen,
 * and it checks the return value and the in/out index afterwards. CountCalls counts the injected
 * countdown and overlay callbacks. init and cleanup empty the lists and check that frmMealSelect
 * and frmCanteenSelect are cleared after each test.
 */
#include "../common/TapAt.h"
#include "DialogTestSupport.h"
#include "core/General.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "screens/CanteenSelectForm.h"
#include "screens/MealSelectForm.h"
#include "ui/DataModule.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using PlateWiseTest::CheckRendered;
using PlateWiseTest::TapAt;

namespace {

// Adds a meal dated ADate in yyyy-MM-dd form to the global Meals list. The three literal flags and
// four empty strings fill AddItem's remaining parameters the same way for every test, so only
// code, name and date vary between meals.
void AddMeal(const QString &ACode, const QString &AName, const QString &ADate)
{
    Meals->AddItem(ACode, AName, ADate, QStringLiteral("true"), QStringLiteral("false"),
                   QStringLiteral("false"), QString(), QString(), QString(), QString());
}

} // namespace

// QTest runs the private slots as test functions. A slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class tst_SelectForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mealBlocksByDate();
    void mealSameDateLaterStartsNewBlock();
    void mealButtonChoosesIndex();
    void mealCloseKeepsIndex_data();
    void mealCloseKeepsIndex();
    void mealEmptyList();
    void mealButtonsFlowIntoRows();
    void mealCountdownAndRegistration();
    void canteenRowChoosesIndex();
    void canteenTimeoutChangesNothing();
    void canteenOverlayAndCountdown_data();
    void canteenOverlayAndCountdown();
    void canteenEmptyList();

private:
    // init recreates this main window for every test. It is the parent of every dialog and the
    // reference for the placement checks.
    std::unique_ptr<QWidget> FMain;
    // Created before the lists in initTestCase and destroyed after them in cleanupTestCase.
    std::unique_ptr<TData> FData;
};

void tst_SelectForms::initTestCase()
{
    // Created once for the whole run; init only empties the lists, so the same objects serve every
    // test.
    FData = std::make_unique<TData>();
    Meals = new TMeals;
    Canteens = new TCanteens;
    // A tapped canteen row ends its dialog only after this delay. canteenRowChoosesIndex checks
    // that at least 100 ms pass, and canteenTimeoutChangesNothing fires a timeout inside the
    // delay.
    TfrmCanteenSelect::SetRowClickDelayMs(100);
}

void tst_SelectForms::init()
{
    // Empties both global lists so that no items carry over from a previous test; each test adds
    // exactly what it needs.
    Meals->Init();
    Canteens->Init();
    FMain = ShowMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void tst_SelectForms::cleanup()
{
    // The dialogs free themselves with deleteLater. Delivering the pending deletes first lets
    // their destruction clear the global registration before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!frmMealSelect && !frmCanteenSelect, "no dialog stays registered");
    FMain.reset();
}

void tst_SelectForms::cleanupTestCase()
{
    // Each global is deleted and then set to nullptr so nothing afterwards sees a dangling
    // pointer.
    delete Meals;
    Meals = nullptr;
    delete Canteens;
    Canteens = nullptr;
    FData.reset();
}

void tst_SelectForms::mealBlocksByDate()
{
    Canteens->AddItem(QStringLiteral("J1"), QStringLiteral("Jedáleň Centrum"), QStringLiteral("1"));
    Canteens->SetActiveIndex(0);
    AddMeal(QStringLiteral("R"), QStringLiteral("Raňajky"), QStringLiteral("2024-03-05"));
    AddMeal(QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-05"));
    AddMeal(QStringLiteral("V"), QStringLiteral("Večera pre zamestnancov nočnej zmeny"),
            QStringLiteral("2024-03-05"));
    AddMeal(QStringLiteral("R"), QStringLiteral("Raňajky"), QStringLiteral("2024-03-06"));
    AddMeal(QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-06"));
    QCOMPARE(Meals->Count(), 5);

    // SelectMeal reads index as the period shown now and writes back the chosen one. Closing
    // leaves it unchanged, so 1 both marks button 1 as pressed and is the expected result.
    int index = 1;
    bool checked = false;
    auto *dialog = new TfrmMealSelect(FMain.get());
    QPointer<TfrmMealSelect> guard(dialog);
    const QRect mainArea = FMain->geometry();
    WhenShown<TfrmMealSelect>([&checked, mainArea](TfrmMealSelect *ADlg) {
        // The dialog covers the main window except for its bottom 20 px.
        QCOMPARE(ADlg->geometry(), mainArea.adjusted(0, 0, 0, -20));
        QCOMPARE(ADlg->lblCanteen->text(), QStringLiteral("Jedáleň Centrum"));
        QCOMPARE(ADlg->lblCaption->text(), QStringLiteral("Výber jedálneho lístka"));
        QCOMPARE(ADlg->btnClose->text(), QStringLiteral("Zatvoriť"));
        QCOMPARE(ADlg->btnClose->size(), QSize(130, 60));
        QVERIFY(!ADlg->btnClose->icon().isNull());
        const QList<QWidget *> blocks = ADlg->DateBlocks();
        QCOMPARE(blocks.size(), 2);
        const QList<QPushButton *> buttons = ADlg->MealButtons();
        QCOMPARE(buttons.size(), 5);
        for (int i = 0; i < buttons.size(); ++i) {
            // Meals 0 to 2 share 2024-03-05 and fall into block 0; meals 3 and 4 fall into block
            // 1. Button order follows the Meals order.
            QCOMPARE(buttons.at(i)->parentWidget(), blocks.at(i < 3 ? 0 : 1));
            QCOMPARE(buttons.at(i)->size(), QSize(140, 65));
            QCOMPARE(TfrmMealSelect::MealButtonText(buttons.at(i)), Meals->Items(i)->Name());
            // Only the period shown now stays pressed.
            QCOMPARE(buttons.at(i)->isChecked(), i == 1);
        }
        const QLabel *date = blocks.at(0)->findChild<QLabel *>(QStringLiteral("lblDate"));
        QVERIFY(date);
        QCOMPARE(date->text(), QStringLiteral("05.03.2024\nUtorok"));
        QCOMPARE(date->width(), 100);
        QCOMPARE(blocks.at(1)->findChild<QLabel *>(QStringLiteral("lblDate"))->text(),
                 QStringLiteral("06.03.2024\nStreda"));
        // Each block is as high as its buttons, one row here; blocks do not overlap.
        QCOMPARE(blocks.at(0)->height(), 65);
        // One row of 65 px buttons makes each block 65 px high.
        QCOMPARE(blocks.at(1)->height(), 65);
        // QRect::bottom is the last pixel row, so this demands at least 10 px between consecutive
        // blocks.
        QVERIFY(blocks.at(1)->y() >= blocks.at(0)->geometry().bottom() + 10);
        QVERIFY(CheckRendered(ADlg, QStringLiteral("mealselect")));
        checked = true;
        // Ending the dialog from inside the callback is what lets SelectMeal return.
        QVERIFY(TapAt(ADlg->btnClose));
    });
    // Returns true even though the dialog was only closed; index is checked to be unchanged below.
    QVERIFY(dialog->SelectMeal(index));
    QVERIFY(checked);
    QCOMPARE(index, 1);
    // Delivering the deferred delete lets the QPointer guard show that the dialog deleted itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(guard.isNull(), "the dialog frees itself");
}

void tst_SelectForms::mealSameDateLaterStartsNewBlock()
{
    // The dates run 05, 06, 05. A block starts whenever the date differs from the previous meal,
    // so the second 05 gets a third block instead of joining the first.
    AddMeal(QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-05"));
    AddMeal(QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-06"));
    AddMeal(QStringLiteral("V"), QStringLiteral("Večera"), QStringLiteral("2024-03-05"));
    int blocks = -1;
    int index = 0;
    WhenShown<TfrmMealSelect>([&blocks](TfrmMealSelect *ADlg) {
        blocks = ADlg->DateBlocks().size();
        ADlg->AutoCancelTimeout();
    });
    QVERIFY((new TfrmMealSelect(FMain.get()))->SelectMeal(index));
    QCOMPARE(blocks, 3);
}

void tst_SelectForms::mealButtonChoosesIndex()
{
    // Six meals in date order, R and O for days 5, 6 and 7, so item 3 is the O of 2024-03-06.
    for (int day = 5; day <= 7; ++day) {
        AddMeal(QStringLiteral("R"), QStringLiteral("Raňajky"),
                QStringLiteral("2024-03-0%1").arg(day));
        AddMeal(QStringLiteral("O"), QStringLiteral("Obed"),
                QStringLiteral("2024-03-0%1").arg(day));
    }
    int index = 0;
    WhenShown<TfrmMealSelect>(
        [](TfrmMealSelect *ADlg) { QVERIFY(TapAt(ADlg->MealButtons().at(3))); });
    QVERIFY((new TfrmMealSelect(FMain.get()))->SelectMeal(index));
    QCOMPARE(index, 3);
}

void tst_SelectForms::mealCloseKeepsIndex_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("inactivity timeout") << "timeout";
    QTest::newRow("escape key") << "escape";
}

void tst_SelectForms::mealCloseKeepsIndex()
{
    QFETCH(QString, how);
    AddMeal(QStringLiteral("R"), QStringLiteral("Raňajky"), QStringLiteral("2024-03-05"));
    AddMeal(QStringLiteral("O"), QStringLiteral("Obed"), QStringLiteral("2024-03-05"));
    int index = 1;
    // The timeout branch goes through the global frmMealSelect, which points at ADlg while the
    // dialog is open.
    WhenShown<TfrmMealSelect>([how](TfrmMealSelect *ADlg) {
        if (how == QLatin1String("button"))
            QVERIFY(TapAt(ADlg->btnClose));
        else if (how == QLatin1String("timeout"))
            frmMealSelect->AutoCancelTimeout();
        else
            QTest::keyClick(ADlg, Qt::Key_Escape);
    });
    QVERIFY((new TfrmMealSelect(FMain.get()))->SelectMeal(index));
    // All three ways of leaving keep the index that was passed in.
    QCOMPARE(index, 1);
}

void tst_SelectForms::mealEmptyList()
{
    // With no meals the dialog still opens and SelectMeal still returns true; index -1 is never
    // written.
    int index = -1;
    int blocks = -1;
    int buttons = -1;
    WhenShown<TfrmMealSelect>([&](TfrmMealSelect *ADlg) {
        blocks = ADlg->DateBlocks().size();
        buttons = ADlg->MealButtons().size();
        QCOMPARE(ADlg->ScrollContent->height(), 0);
        ADlg->AutoCancelTimeout();
    });
    QVERIFY((new TfrmMealSelect(FMain.get()))->SelectMeal(index));
    QCOMPARE(blocks, 0);
    QCOMPARE(buttons, 0);
    QCOMPARE(index, -1);
}

void tst_SelectForms::mealButtonsFlowIntoRows()
{
    // 700 px leave room for 3 buttons a row beside the date.
    FMain->setGeometry(0, 0, 700, 768);
    // Seven meals of one date at 700 px wide give rows of 3, 3 and 1 buttons.
    for (int i = 0; i < 7; ++i)
        AddMeal(QStringLiteral("M%1").arg(i), QStringLiteral("Výdaj %1").arg(i),
                QStringLiteral("2024-03-05"));
    int index = 0;
    WhenShown<TfrmMealSelect>([](TfrmMealSelect *ADlg) {
        const QList<QPushButton *> buttons = ADlg->MealButtons();
        QCOMPARE(ADlg->DateBlocks().size(), 1);
        // Buttons are 140 px wide with 10 px gaps, so the columns step by 150 px. Rows step by 65
        // + 10 = 75 px, and button 3 starts the second row under button 0.
        QCOMPARE(buttons.at(1)->x() - buttons.at(0)->x(), 150);
        QCOMPARE(buttons.at(3)->y() - buttons.at(0)->y(), 75);
        QCOMPARE(buttons.at(3)->x(), buttons.at(0)->x());
        // Three rows: the block ends at the bottom edge of the last button.
        QCOMPARE(ADlg->DateBlocks().at(0)->height(), 3 * 65 + 2 * 10);
        // bottom() is y + height - 1. The block is 215 px high, so the last button must end on
        // pixel row 214.
        QCOMPARE(buttons.last()->geometry().bottom() + 1, ADlg->DateBlocks().at(0)->height());
        ADlg->AutoCancelTimeout();
    });
    QVERIFY((new TfrmMealSelect(FMain.get()))->SelectMeal(index));
}

void tst_SelectForms::mealCountdownAndRegistration()
{
    // Forty-two meals over 14 days, enough to need a vertical scroll bar.
    for (int day = 1; day <= 14; ++day) {
        for (const char *name : {"Raňajky", "Obed", "Večera"})
            AddMeal(QStringLiteral("X"), QString::fromUtf8(name),
                    QStringLiteral("2024-04-%1").arg(day, 2, 10, QLatin1Char('0')));
    }
    int starts = 0;
    int stops = 0;
    int startsAfterScroll = -1;
    bool registered = false;
    auto *dialog = new TfrmMealSelect(FMain.get());
    // Both procs are set before SelectMeal shows the dialog, so the count includes the start made
    // on showing.
    dialog->FAutoCancelStartProc = CountCalls(starts);
    dialog->FAutoCancelStopProc = CountCalls(stops);
    WhenShown<TfrmMealSelect>([&](TfrmMealSelect *ADlg) {
        registered = frmMealSelect == ADlg;
        QCOMPARE(starts, 1);
        QScrollBar *bar = ADlg->ScrollBox->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "two weeks do not fit on one screen");
        // Moving the scroll bar counts as activity and restarts the countdown, taking starts to 2;
        // that value is checked after SelectMeal returns.
        bar->setValue(bar->maximum());
        startsAfterScroll = starts;
        // A tap on the viewport restarts the countdown once more without stopping it.
        QVERIFY(TapAt(ADlg->ScrollBox->viewport(), QPoint(2, 2)));
        QCOMPARE(starts, startsAfterScroll + 1);
        QCOMPARE(stops, 0);
        ADlg->AutoCancelTimeout();
    });
    int index = 4;
    QVERIFY(dialog->SelectMeal(index));
    QVERIFY(registered);
    QCOMPARE(startsAfterScroll, 2);
    // Only ending the dialog stops the countdown, exactly once.
    QCOMPARE(stops, 1);
    QVERIFY(!frmMealSelect);
}

void tst_SelectForms::canteenRowChoosesIndex()
{
    Canteens->AddItem(QStringLiteral("J1"), QStringLiteral("Jedáleň Centrum"), QStringLiteral("1"));
    Canteens->AddItem(QStringLiteral("J2"), QStringLiteral("Závodná jedáleň Sever"),
                      QStringLiteral("0"));
    Canteens->AddItem(QStringLiteral("J3"), QStringLiteral("Bufet Juh"), QStringLiteral("0"));
    // Index 0 preselects the first row; the tap on row 2 must change it.
    int index = 0;
    bool checked = false;
    const QRect mainArea = FMain->geometry();
    WhenShown<TfrmCanteenSelect>([&checked, mainArea](TfrmCanteenSelect *ADlg) {
        // The canteen dialog has a fixed 500 x 600 size and is centred on the main window, unlike
        // the meal dialog, which fills it.
        QCOMPARE(ADlg->size(), QSize(500, 600));
        QCOMPARE(ADlg->geometry().center(), mainArea.center());
        QCOMPARE(ADlg->lblCaption->text(), QStringLiteral("Výber jedálne"));
        QListWidget *list = ADlg->lvCanteens;
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 0);
        for (int i = 0; i < 3; ++i) {
            QWidget *row = list->itemWidget(list->item(i));
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("lblName"))->text(),
                     Canteens->Items(i)->Name());
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("lblCode"))->text(),
                     Canteens->Items(i)->Code());
            QCOMPARE(list->visualItemRect(list->item(i)).height(), 60);
        }
        QVERIFY(CheckRendered(ADlg, QStringLiteral("canteenselect")));
        checked = true;
        // Tapping row 2 highlights it at once. The dialog ends with that row only after the delay
        // set in initTestCase.
        QVERIFY(TapAt(list->viewport(), list->visualItemRect(list->item(2)).center()));
        // Still open while the touched row is shown highlighted.
        QVERIFY(ADlg->isVisible());
        QCOMPARE(list->currentRow(), 2);
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY((new TfrmCanteenSelect(FMain.get()))->SelectCanteen(index));
    QVERIFY(checked);
    QCOMPARE(index, 2);
    // The elapsed time covers the 100 ms row delay.
    QVERIFY(clock.elapsed() >= 100);
}

void tst_SelectForms::canteenTimeoutChangesNothing()
{
    Canteens->AddItem(QStringLiteral("J1"), QStringLiteral("Jedáleň Centrum"), QStringLiteral("1"));
    Canteens->AddItem(QStringLiteral("J2"), QStringLiteral("Bufet"), QStringLiteral("0"));
    int index = 1;
    WhenShown<TfrmCanteenSelect>(
        [](TfrmCanteenSelect *) { frmCanteenSelect->AutoCancelTimeout(); });
    // A timeout makes SelectCanteen return false and leaves index at 1.
    QVERIFY(!(new TfrmCanteenSelect(FMain.get()))->SelectCanteen(index));
    QCOMPARE(index, 1);

    // A timeout while the touched row is still highlighted wins.
    WhenShown<TfrmCanteenSelect>([](TfrmCanteenSelect *ADlg) {
        QListWidget *list = ADlg->lvCanteens;
        QVERIFY(TapAt(list->viewport(), list->visualItemRect(list->item(0)).center()));
        QCOMPARE(list->currentRow(), 0);
        // The timeout arrives before the 100 ms delay ends. SelectCanteen still returns false and
        // index stays 1, although row 0 was highlighted.
        ADlg->AutoCancelTimeout();
    });
    QVERIFY(!(new TfrmCanteenSelect(FMain.get()))->SelectCanteen(index));
    QCOMPARE(index, 1);
}

void tst_SelectForms::canteenOverlayAndCountdown_data()
{
    QTest::addColumn<bool>("withShow");
    QTest::addColumn<bool>("withHide");
    QTest::addColumn<int>("shows");
    QTest::addColumn<int>("hides");
    // Expected counts per row: the show callback is called only when a hide callback is set too,
    // while a hide callback alone is called once.
    QTest::newRow("both overlay callbacks") << true << true << 1 << 1;
    QTest::newRow("only the show callback") << true << false << 0 << 0;
    QTest::newRow("only the hide callback") << false << true << 0 << 1;
}

void tst_SelectForms::canteenOverlayAndCountdown()
{
    QFETCH(bool, withShow);
    QFETCH(bool, withHide);
    QFETCH(int, shows);
    QFETCH(int, hides);
    // Fifteen canteens overflow the list, so it can be scrolled.
    for (int i = 0; i < 15; ++i)
        Canteens->AddItem(QStringLiteral("J%1").arg(i), QStringLiteral("Jedáleň %1").arg(i),
                          QStringLiteral("0"));
    int showCount = 0;
    int hideCount = 0;
    int starts = 0;
    int stops = 0;
    auto *dialog = new TfrmCanteenSelect(FMain.get());
    if (withShow)
        dialog->FShowOverlayProc = CountCalls(showCount);
    if (withHide)
        dialog->FHideOverlayProc = CountCalls(hideCount);
    dialog->FAutoCancelStartProc = CountCalls(starts);
    dialog->FAutoCancelStopProc = CountCalls(stops);
    bool registered = false;
    WhenShown<TfrmCanteenSelect>([&](TfrmCanteenSelect *ADlg) {
        registered = frmCanteenSelect == ADlg;
        QCOMPARE(starts, 1);
        QScrollBar *bar = ADlg->lvCanteens->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Scrolling the list restarts the countdown, taking starts from 1 to 2.
        bar->setValue(bar->maximum() / 2);
        QCOMPARE(starts, 2);
        ADlg->AutoCancelTimeout();
    });
    int index = 0;
    // The dialog ends by timeout, so the result is false and index keeps 0.
    QVERIFY(!dialog->SelectCanteen(index));
    QVERIFY(registered);
    QCOMPARE(showCount, shows);
    QCOMPARE(hideCount, hides);
    QCOMPARE(stops, 1);
    QVERIFY(!frmCanteenSelect);
}

void tst_SelectForms::canteenEmptyList()
{
    // An empty list still shows the dialog, which returns false and leaves index at -1.
    int rows = -1;
    WhenShown<TfrmCanteenSelect>([&rows](TfrmCanteenSelect *ADlg) {
        rows = ADlg->lvCanteens->count();
        ADlg->AutoCancelTimeout();
    });
    int index = -1;
    QVERIFY(!(new TfrmCanteenSelect(FMain.get()))->SelectCanteen(index));
    QCOMPARE(rows, 0);
    QCOMPARE(index, -1);
}

QTEST_MAIN(tst_SelectForms)
#include "tst_SelectForms.moc"
