/*
 * Tests the card-read prompt TfrmCardRead, a non-modal strip over the bottom of the main window.
 * It is driven mostly through ShowCardReadDialog, HideCardReadDialog and CardReadDialogVisible,
 * which reach the form through the global frmCardRead. initTestCase sets the global Data for the
 * whole run. init builds a fresh frameless 1024 x 768 main widget and a form parented to it for
 * each test. It wires the three callbacks to append "start", "stop" or "cancelled" to FCalls, so
 * tests can check which callbacks ran and in what order.
 */
#include "../common/TapAt.h"
#include "cardreader/CardReadForm.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using PlateWiseTest::TapAt;

class tst_CardReadForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void showsPromptText_data();
    void showsPromptText();
    void layoutAndLook();
    void placedOverTheBottomOfTheMainWindow();
    void showStartsTheCountdown();
    void hideOnlyWhenVisible();
    void cancelButtonHidesAndReports();
    void cancelWithoutCallbacksOnlyHides();
    void autoCancelTimeoutHides();
    void closingStopsTheCountdownAndKeepsTheForm();
    void freeFunctionsWithoutPromptDoNothing();
    void rendersPrompt();

private:
    std::unique_ptr<TData> FData;
    std::unique_ptr<QWidget> FMain;
    std::unique_ptr<TfrmCardRead> FForm;
    // Callback names recorded since init or the test's last clear, in call order.
    QStringList FCalls;
};

void tst_CardReadForm::initTestCase()
{
    FData = std::make_unique<TData>();
    // The fixture owns the TData and only lends the global pointer to the code under test.
    Data = FData.get();
}

void tst_CardReadForm::cleanupTestCase()
{
    // Cleared first, so the global never points at a destroyed TData.
    Data = nullptr;
    FData.reset();
}

void tst_CardReadForm::init()
{
    FMain = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    FMain->setGeometry(40, 30, 1024, 768);
    FMain->show();
    FForm = std::make_unique<TfrmCardRead>(FMain.get());
    frmCardRead = FForm.get();
    FCalls.clear();
    FForm->SetAutoCancelStartProc([this] { FCalls << QStringLiteral("start"); });
    FForm->SetAutoCancelStopProc([this] { FCalls << QStringLiteral("stop"); });
    FForm->SetCardReadCancelledProc([this] { FCalls << QStringLiteral("cancelled"); });
}

void tst_CardReadForm::cleanup()
{
    // The form goes first, which takes it out of FMain's children; destroying FMain first would
    // delete the form while the unique_ptr still owns it.
    FForm.reset();
    FMain.reset();
}

void tst_CardReadForm::showsPromptText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty gives the default") << QString() << QStringLiteral("Priložte kartu...");
    QTest::newRow("login") << Texts::CardReadPromptLogin
                           << QStringLiteral("Priložte kartu a potom vyberte jedlo.");
    QTest::newRow("confirm order") << Texts::CardReadPromptConfirmOrder
                                   << QStringLiteral("Na potvrdenie objednávky priložte kartu.");
}

void tst_CardReadForm::showsPromptText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    ShowCardReadDialog(text);
    QVERIFY(CardReadDialogVisible());
    QCOMPARE(FForm->lblInfo->text(), shown);
    // Neither the form nor any other widget becomes modal, so the main screen keeps taking taps.
    QVERIFY2(!FForm->isModal() && !QApplication::activeModalWidget(), "the prompt never blocks");
}

void tst_CardReadForm::layoutAndLook()
{
    ShowCardReadDialog(QString());
    QVERIFY(FForm->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(FForm->height(), 170);
    QCOMPARE(FForm->ButtomLayout->height(), 75);
    // The 75-pixel bottom area ends on the form's last row, y 169 of 170.
    QCOMPARE(FForm->ButtomLayout->geometry().bottom(), FForm->height() - 1);

    QPushButton *btn = FForm->btnCancel;
    QCOMPARE(btn->text(), QStringLiteral("Zrušiť načítanie karty"));
    QCOMPARE(btn->size(), QSize(270, 60));
    QCOMPARE(btn->focusPolicy(), Qt::NoFocus);
    QVERIFY2(!btn->icon().isNull(), "the cancel_card glyph");
    // Right-aligned: 5 from the right edge, 10 from the top of the bottom area.
    const QRect inStrip(btn->mapTo(FForm.get(), QPoint(0, 0)), btn->size());
    QCOMPARE(inStrip.right(), FForm->width() - 1 - 5);
    QCOMPARE(inStrip.top(), FForm->ButtomLayout->y() + 10);

    // The blue rectangle fills the info area less 5, 5, 5, 10; the label sits 15 in.
    const QRect info = FForm->InfoLayout->geometry();
    const QRect rec(FForm->recInfo->mapTo(FForm.get(), QPoint(0, 0)), FForm->recInfo->size());
    QCOMPARE(rec, info.adjusted(5, 5, -5, -10));
    const QRect lbl(FForm->lblInfo->mapTo(FForm.get(), QPoint(0, 0)), FForm->lblInfo->size());
    QCOMPARE(lbl, info.adjusted(15, 15, -15, -15));
    QCOMPARE(FForm->lblInfo->alignment(), Qt::AlignCenter);
    QCOMPARE(FForm->lblInfo->font().pixelSize(), 24);

    const QImage image = FForm->grab().toImage();
    // Sampled on a grab of the form, 2 pixels inside the left edge of the blue rectangle, at its
    // vertical middle.
    QCOMPARE(image.pixelColor(rec.left() + 2, rec.center().y()), QColor(0x46, 0x98, 0xCB));
}

void tst_CardReadForm::placedOverTheBottomOfTheMainWindow()
{
    ShowCardReadDialog(QString());
    const QRect main = FMain->geometry();
    QCOMPARE(FForm->x(), main.left());
    QCOMPARE(FForm->width(), main.width());
    // With the main widget at y 30 and 768 high, the top is 30 + 768 - 170 - 18 = 610, leaving 18
    // pixels below the strip.
    QCOMPARE(FForm->y(), main.top() + main.height() - 170 - 18);

    // A moved main window moves the strip at its next showing.
    HideCardReadDialog();
    FMain->setGeometry(0, 0, 800, 600);
    ShowCardReadDialog(QString());
    // 800 x 600 at the origin gives y = 600 - 188 = 412.
    QCOMPARE(FForm->geometry(), QRect(0, 600 - 170 - 18, 800, 170));
}

void tst_CardReadForm::showStartsTheCountdown()
{
    ShowCardReadDialog(QStringLiteral("a"));
    QCOMPARE(FCalls, QStringList{"start"});
    // Already up: a new text, no second start.
    ShowCardReadDialog(QStringLiteral("b"));
    QCOMPARE(FCalls, QStringList{"start"});
    QCOMPARE(FForm->lblInfo->text(), QStringLiteral("b"));
    // Once hidden, the next showing counts as new and starts the countdown again.
    HideCardReadDialog();
    ShowCardReadDialog(QString());
    QCOMPARE(FCalls, (QStringList{"start", "start"}));
}

void tst_CardReadForm::hideOnlyWhenVisible()
{
    HideCardReadDialog();
    QVERIFY(!FForm->isVisible());
    ShowCardReadDialog(QString());
    HideCardReadDialog();
    QVERIFY(!CardReadDialogVisible());
    // HideCardReadDialog runs neither the stop nor the cancelled callback, so only the start from
    // the show is recorded.
    QCOMPARE(FCalls, QStringList{"start"});
}

void tst_CardReadForm::cancelButtonHidesAndReports()
{
    ShowCardReadDialog(QString());
    FCalls.clear();
    QVERIFY(TapAt(FForm->btnCancel));
    QVERIFY(!FForm->isVisible());
    // The button stops the countdown before reporting the cancellation.
    QCOMPARE(FCalls, (QStringList{"stop", "cancelled"}));
}

void tst_CardReadForm::cancelWithoutCallbacksOnlyHides()
{
    // Null callbacks are accepted; the cancel button then only hides the form.
    FForm->SetAutoCancelStartProc(nullptr);
    FForm->SetAutoCancelStopProc(nullptr);
    FForm->SetCardReadCancelledProc(nullptr);
    ShowCardReadDialog(QString());
    QVERIFY(TapAt(FForm->btnCancel));
    QVERIFY(!FForm->isVisible());
    QVERIFY(FCalls.isEmpty());
}

void tst_CardReadForm::autoCancelTimeoutHides()
{
    ShowCardReadDialog(QString());
    FCalls.clear();
    // Called directly rather than waited for; it hides the form without running any callback.
    FForm->AutoCancelTimeout();
    QVERIFY(!FForm->isVisible());
    QVERIFY2(FCalls.isEmpty(), "the main screen reports the cancellation itself");
}

void tst_CardReadForm::closingStopsTheCountdownAndKeepsTheForm()
{
    ShowCardReadDialog(QString());
    FCalls.clear();
    // close() succeeds and runs the stop callback, yet the form and the global survive and can be
    // shown again.
    QVERIFY(FForm->close());
    QVERIFY(!FForm->isVisible());
    QCOMPARE(FCalls, QStringList{"stop"});
    QVERIFY2(frmCardRead, "closing only hides the prompt");
    ShowCardReadDialog(QString());
    QVERIFY(FForm->isVisible());
}

void tst_CardReadForm::freeFunctionsWithoutPromptDoNothing()
{
    FForm.reset();
    // Destroying the form leaves frmCardRead null, and the free functions must then do nothing.
    QVERIFY(!frmCardRead);
    ShowCardReadDialog(QStringLiteral("x"));
    HideCardReadDialog();
    QVERIFY(!CardReadDialogVisible());
}

void tst_CardReadForm::rendersPrompt()
{
    ShowCardReadDialog(Texts::CardReadPromptLogin);
    QVERIFY(PlateWiseTest::CheckRendered(FForm.get(), QStringLiteral("cardread")));
}

QTEST_MAIN(tst_CardReadForm)
#include "tst_CardReadForm.moc"
