/*
 * Tests the message dialog TfrmMsgDlg through its factory functions: CreateMsgDlg builds one
 * without showing it, while ShowMsgDlg, ShowMsgDlgTimed, ShowMsgDlgIcon and ShowMsgDlgColumns show
 * it modally and return its modal result. Because those calls block, WithModalDialog first arms a
 * polling timer that finds the active modal dialog and runs a test action on it, such as tapping a
 * button or pressing a key. The tests cover the button set type, the result an unanswered dialog
 * gives when its auto-cancel interval runs out, keys, captions and icons for each kind, the
 * columns layout, geometry and colours, and that the dialog frees itself however it is closed. The
 * TData module is created once and must become the global Data.
 */
#include "../common/TapAt.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

// Registers the kind enum so it can be a QTest data column in captionsAndIcons_data.
Q_DECLARE_METATYPE(TMsgDlgKind)

using PlateWiseTest::TapAt;

namespace {

// Runs AAction on the modal dialog once it is up; the show function blocks meanwhile.
void WithModalDialog(const std::function<void(TfrmMsgDlg *)> &AAction)
{
    // A timer object rather than a self-rescheduling lambda: nothing keeps itself alive.
    auto *poll = new QTimer(qApp);
    // Polls every 10 ms for the dialog.
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, AAction, tries = 0]() mutable {
        // qobject_cast gives null for any other modal widget, and that case just waits for the
        // next poll.
        auto *dlg = qobject_cast<TfrmMsgDlg *>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            // Stopping before the action matters because actions that process events would
            // otherwise let the timer fire again and act twice.
            poll->stop();
            // The timer is freed later by the event loop rather than inside its own timeout.
            poll->deleteLater();
            AAction(dlg);
            return;
        }
        // Gives up after 200 polls, about 2 seconds, so a dialog that never shows leaves no timer
        // behind; the test's own checks then fail.
        if (++tries >= 200) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// Returns null when no button has the caption, and callers such as clickButton check for that.
QPushButton *ButtonByCaption(TfrmMsgDlg *ADlg, const QString &ACaption)
{
    const QList<QPushButton *> buttons = ADlg->Buttons();
    for (QPushButton *b : buttons) {
        if (b->text() == ACaption)
            return b;
    }
    return nullptr;
}

// Captions of the visible buttons, as they read from left to right on screen.
QStringList CaptionsLeftToRight(TfrmMsgDlg *ADlg)
{
    // findChildren also returns hidden buttons, so the list is sorted by x position first and
    // filtered by visibility after.
    QList<QPushButton *> buttons = ADlg->ButtonsLayout->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton *b : buttons) {
        if (b->isVisible())
            captions << b->text();
    }
    return captions;
}

TMsgDlgButtons Set(int ABits)
{
    // Only the low byte survives the cast; the rows below use bit 0 for Yes, bit 1 for No, bit 2
    // for OK and bit 3 for Cancel, so 0xC is OK and Cancel.
    return TMsgDlgButtons::FromBits(quint8(ABits));
}

// Yes and No.
const int YesNo = 0x3;
// OK alone.
const int OKOnly = 0x4;
// All four buttons.
const int All = 0xF;

} // namespace

class tst_MsgDlgForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonSet();
    void defaultResult_data();
    void defaultResult();
    void autoAnswerReturnsDefault_data();
    void autoAnswerReturnsDefault();
    void questionAnswersNoAfterFiveSeconds();
    void clickButton_data();
    void clickButton();
    void keys_data();
    void keys();
    void releaseWithoutPressIsIgnored();
    void otherKeysDoNothing();
    void timedClosesItself();
    void timedOkClick();
    void timedNonPositiveKeepsDefaultWait_data();
    void timedNonPositiveKeepsDefaultWait();
    void captionsAndIcons_data();
    void captionsAndIcons();
    void unknownKind();
    void iconKind_data();
    void iconKind();
    void iconKindWithoutImageModule();
    void columns();
    void columnLabelsEmptyOutsideColumnsKind();
    void buttonOrder_data();
    void buttonOrder();
    void layout();
    void centredOverMainScreen();
    void messageIsPlainText();
    void freesItselfAfterClosing();
    void closedFromOutsideCountsAsCancel();
    void snapshots();

private:
    // Parented to the test object, so it is freed together with it.
    TData *FData = nullptr;
};

void tst_MsgDlgForm::initTestCase()
{
    FData = new TData(this);
    // Constructing the module sets the global Data to it.
    QCOMPARE(Data, FData);
}

void tst_MsgDlgForm::buttonSet()
{
    const TMsgDlgButtons yesNo{mbYes, mbNo};
    QVERIFY(yesNo.Contains(mbYes));
    QVERIFY(yesNo.Contains(mbNo));
    QVERIFY(!yesNo.Contains(mbOK));
    QCOMPARE(yesNo.Count(), 2);
    // Yes and No set bits 0 and 1, giving 0x3.
    QCOMPARE(int(yesNo.Bits()), 0x3);
    QCOMPARE(TMsgDlgButtons{}.Count(), 0);
    // Only the four known buttons are counted, so 0xFF gives 4.
    QCOMPARE(TMsgDlgButtons::FromBits(0xFF).Count(), 4);
    // A value past the known buttons is never reported as contained.
    QVERIFY(!TMsgDlgButtons{mbOK}.Contains(TMsgDlgBtn(7)));
}

void tst_MsgDlgForm::defaultResult_data()
{
    // The rule checked: the default result belongs to the default button only if that button is in
    // the set; mbNoDefault, a button outside the set, an unknown value such as 42, or an empty set
    // all give mrCancel.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("expected");

    QTest::newRow("yes/no, default no") << YesNo << int(mbNo) << int(mrNo);
    QTest::newRow("yes/no, default yes") << YesNo << int(mbYes) << int(mrYes);
    QTest::newRow("yes/no, no default") << YesNo << mbNoDefault << int(mrCancel);
    QTest::newRow("ok, no default") << OKOnly << mbNoDefault << int(mrCancel);
    QTest::newRow("ok, default ok") << OKOnly << int(mbOK) << int(mrOk);
    QTest::newRow("ok, default yes not in set") << OKOnly << int(mbYes) << int(mrCancel);
    QTest::newRow("yes/no, default ok not in set") << YesNo << int(mbOK) << int(mrCancel);
    // Here mrCancel comes from the Cancel button itself, not from the fallback.
    QTest::newRow("all, default cancel") << All << int(mbCancel) << int(mrCancel);
    QTest::newRow("all, default ok") << All << int(mbOK) << int(mrOk);
    QTest::newRow("all, default 42") << All << 42 << int(mrCancel);
    QTest::newRow("empty set, default yes") << 0 << int(mbYes) << int(mrCancel);
}

void tst_MsgDlgForm::defaultResult()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, expected);
    TfrmMsgDlg *dlg =
        CreateMsgDlg(QStringLiteral("?"), QString(), -1, mdkQuestion, Set(buttons), defaultButton);
    QCOMPARE(dlg->DefaultModalResult(), expected);
    // The interval is reported as 5 before the dialog is shown, while the timer is still inactive.
    QCOMPARE(dlg->AutoCancelTimerInterval(), 5);
    QVERIFY2(!dlg->AutoCancelTimer->isActive(), "the timer waits until the dialog shows");
    delete dlg;
}

void tst_MsgDlgForm::autoAnswerReturnsDefault_data()
{
    // Reuses the same rows, so the auto-answer must equal the default result in every case.
    defaultResult_data();
}

void tst_MsgDlgForm::autoAnswerReturnsDefault()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, expected);
    TfrmMsgDlg *dlg = CreateMsgDlg(QStringLiteral("Nikto neodpovedá"), QString(), -1, mdkQuestion,
                                   Set(buttons), defaultButton);
    // Shortens the wait to 200 ms so exec returns quickly with the default result.
    dlg->SetAutoCancelIntervalMs(200);
    QElapsedTimer clock;
    clock.start();
    const int result = dlg->exec();
    QCOMPARE(result, expected);
    // 190 rather than 200 leaves room for timer inaccuracy.
    QVERIFY2(clock.elapsed() >= 190, "answered only when the interval ran out");
}

void tst_MsgDlgForm::questionAnswersNoAfterFiveSeconds()
{
    QElapsedTimer clock;
    clock.start();
    const int result = ShowMsgDlg(QStringLiteral("Stornovať označenú objednávku?"), mdkQuestion,
                                  {mbYes, mbNo}, mbNo);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result, int(mrNo));
    // The default wait is five seconds; the upper bound of 9000 allows for slow machines while
    // still catching a dialog that never answers.
    QVERIFY2(elapsed >= 4900 && elapsed < 9000, qPrintable(QString::number(elapsed)));
}

void tst_MsgDlgForm::clickButton_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("expected");
    // Each row is named after the caption it taps, so the captions come from the shared texts.
    QTest::newRow("Áno") << Texts::MsgDlgButtonYes << int(mrYes);
    QTest::newRow("Nie") << Texts::MsgDlgButtonNo << int(mrNo);
    QTest::newRow("OK") << Texts::MsgDlgButtonOK << int(mrOk);
    QTest::newRow("Zrušiť") << Texts::MsgDlgButtonCancel << int(mrCancel);
}

void tst_MsgDlgForm::clickButton()
{
    QFETCH(QString, caption);
    QFETCH(int, expected);
    bool clicked = false;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        QPushButton *button = ButtonByCaption(ADlg, caption);
        // If the caption is not found, clicked stays false and the check after ShowMsgDlg fails.
        if (!button)
            return;
        // The default (Yes) must not win over the touched button.
        QVERIFY(TapAt(button));
        clicked = true;
    });
    QElapsedTimer clock;
    clock.start();
    const int result =
        ShowMsgDlg(QStringLiteral("Vyberte"), mdkQuestion, {mbYes, mbNo, mbOK, mbCancel}, mbYes);
    QVERIFY2(clicked, "the button was found and clicked");
    QCOMPARE(result, expected);
    // Staying under 4000 ms shows the tap answered before the five-second timer could.
    QVERIFY2(clock.elapsed() < 4000, "answered by the tap, not by the timer");
}

void tst_MsgDlgForm::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("expected");
    // Return and keypad Enter both give mrOk, even when the set has no OK button, and Escape gives
    // mrCancel.
    QTest::newRow("Return in yes/no") << int(Qt::Key_Return) << YesNo << int(mrOk);
    QTest::newRow("keypad Enter in yes/no") << int(Qt::Key_Enter) << YesNo << int(mrOk);
    QTest::newRow("Escape in yes/no") << int(Qt::Key_Escape) << YesNo << int(mrCancel);
    QTest::newRow("Return with OK") << int(Qt::Key_Return) << OKOnly << int(mrOk);
    QTest::newRow("Escape with OK") << int(Qt::Key_Escape) << OKOnly << int(mrCancel);
}

void tst_MsgDlgForm::keys()
{
    QFETCH(int, key);
    QFETCH(int, buttons);
    QFETCH(int, expected);
    // The key is captured by value because the callback runs after this frame has moved into
    // ShowMsgDlg.
    WithModalDialog([key](TfrmMsgDlg *ADlg) { QTest::keyClick(ADlg, Qt::Key(key)); });
    QElapsedTimer clock;
    clock.start();
    const int result = ShowMsgDlg(QStringLiteral("Kláves"), mdkQuestion, Set(buttons), mbNo);
    QCOMPARE(result, expected);
    QVERIFY2(clock.elapsed() < 4000, "answered by the key, not by the timer");
}

void tst_MsgDlgForm::releaseWithoutPressIsIgnored()
{
    // The Enter that opened the dialog elsewhere must not answer it with its release.
    bool stillOpen = false;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        QPointer<TfrmMsgDlg> guard(ADlg);
        // These are releases without a prior press, and they must not answer the dialog.
        QTest::keyRelease(ADlg, Qt::Key_Return);
        QTest::keyRelease(ADlg, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // The guard stays valid only if the dialog neither closed nor freed itself.
        stillOpen = guard && guard->isVisible();
        if (guard)
            QVERIFY(TapAt(ButtonByCaption(guard, Texts::MsgDlgButtonYes)));
    });
    const int result = ShowMsgDlg(QStringLiteral("Kláves"), mdkQuestion, {mbYes, mbNo}, mbNo);
    QVERIFY(stillOpen);
    QCOMPARE(result, int(mrYes));
}

void tst_MsgDlgForm::otherKeysDoNothing()
{
    bool stillOpen = false;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        QPointer<TfrmMsgDlg> guard(ADlg);
        // Space and letter keys, including Y, do not answer the dialog.
        QTest::keyClick(ADlg, Qt::Key_Space);
        QTest::keyClick(ADlg, Qt::Key_A);
        QTest::keyClick(ADlg, Qt::Key_Y);
        QCoreApplication::processEvents();
        stillOpen = guard && guard->isVisible();
        if (guard)
            QVERIFY(TapAt(ButtonByCaption(guard, Texts::MsgDlgButtonNo)));
    });
    const int result = ShowMsgDlg(QStringLiteral("Kláves"), mdkQuestion, {mbYes, mbNo}, mbYes);
    QVERIFY(stillOpen);
    QCOMPARE(result, int(mrNo));
}

void tst_MsgDlgForm::timedClosesItself()
{
    QStringList captions;
    int interval = 0;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        captions = CaptionsLeftToRight(ADlg);
        interval = ADlg->AutoCancelTimer->interval();
    });
    QElapsedTimer clock;
    clock.start();
    // A one-second timed notice closes itself with mrCancel and shows only the OK button.
    const int result =
        ShowMsgDlgTimed(QStringLiteral("Objednávka bola stornovaná."), mdkInformation, 1);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result, int(mrCancel));
    QCOMPARE(interval, 1000);
    // 950 ms allows for timer slack below the nominal 1000 ms.
    QVERIFY2(elapsed >= 950 && elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(captions, QStringList{Texts::MsgDlgButtonOK});
}

void tst_MsgDlgForm::timedOkClick()
{
    WithModalDialog(
        [](TfrmMsgDlg *ADlg) { QVERIFY(TapAt(ButtonByCaption(ADlg, Texts::MsgDlgButtonOK))); });
    // A 30-second notice answered by a tap returns mrOk well before its time runs out.
    QCOMPARE(ShowMsgDlgTimed(QStringLiteral("Hotovo"), mdkInformation, 30), int(mrOk));
}

void tst_MsgDlgForm::timedNonPositiveKeepsDefaultWait_data()
{
    QTest::addColumn<int>("seconds");
    QTest::newRow("0") << 0;
    QTest::newRow("-3") << -3;
}

void tst_MsgDlgForm::timedNonPositiveKeepsDefaultWait()
{
    // A nonsense time must neither close the dialog at once nor leave it open for good.
    QFETCH(int, seconds);
    bool running = false;
    int interval = 0;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        running = ADlg->AutoCancelTimer->isActive();
        interval = ADlg->AutoCancelTimer->interval();
        QVERIFY(TapAt(ButtonByCaption(ADlg, Texts::MsgDlgButtonOK)));
    });
    QCOMPARE(ShowMsgDlgTimed(QStringLiteral("Hotovo"), mdkInformation, seconds), int(mrOk));
    QVERIFY(running);
    // Zero and negative seconds fall back to the 5000 ms default with the timer running.
    QCOMPARE(interval, 5000);
}

void tst_MsgDlgForm::captionsAndIcons_data()
{
    QTest::addColumn<TMsgDlgKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    // The icon column is the dialog's own image index for each kind, from 0 to 3.
    QTest::newRow("information") << mdkInformation << "Oznam" << 0;
    QTest::newRow("question") << mdkQuestion << "Otázka" << 1;
    QTest::newRow("warning") << mdkWarning << "UPOZORNENIE" << 2;
    QTest::newRow("error") << mdkError << "CHYBA" << 3;
}

void tst_MsgDlgForm::captionsAndIcons()
{
    QFETCH(TMsgDlgKind, kind);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    // The info text and the index 18 are passed but have no effect for these kinds.
    TfrmMsgDlg *dlg = CreateMsgDlg(QStringLiteral("Správa"), QStringLiteral("info"), 18, kind,
                                   {mbOK}, mbNoDefault);
    QCOMPARE(dlg->lblCaption->text(), caption);
    QCOMPARE(dlg->Kind(), kind);
    QCOMPARE(dlg->IconIndex(), icon);
    const QPixmap shown = dlg->imgIcon->pixmap();
    QCOMPARE(shown.size(), QSize(64, 64));
    // The pixmap must equal the class's own image for that index, at 64 by 64.
    QCOMPARE(shown.toImage(), TfrmMsgDlg::DialogImage(icon).toImage());
    QVERIFY2(dlg->lblMsgInfo->isHidden(), "the info line belongs to the columns kind only");
    QCOMPARE(dlg->lblMsgText->text(), QStringLiteral("Správa"));
    QVERIFY(dlg->lblMsgText->alignment() & Qt::AlignHCenter);
    delete dlg;
}

void tst_MsgDlgForm::unknownKind()
{
    TfrmMsgDlg *dlg =
        CreateMsgDlg(QStringLiteral("Správa"), QString(), 3, TMsgDlgKind(9), {mbOK}, mbNoDefault);
    QVERIFY(dlg->lblCaption->text().isEmpty());
    QCOMPARE(dlg->IconIndex(), -1);
    QVERIFY(dlg->imgIcon->pixmap().isNull());
    QVERIFY(dlg->lblMsgInfo->isHidden());
    WithModalDialog([](TfrmMsgDlg *ADlg) { QTest::keyClick(ADlg, Qt::Key_Return); });
    QCOMPARE(dlg->exec(), int(mrOk));
}

void tst_MsgDlgForm::iconKind_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("shown");
    // Indices into the data module's image list; the icon kinds show them at 32 by 32.
    QTest::newRow("prekroceny_limit") << int(TData::imgPrekrocenyLimit) << true;
    QTest::newRow("finish_order") << int(TData::imgFinishOrder) << true;
    QTest::newRow("wide picture") << int(TData::imgPrilozitCardReverse) << true;
    QTest::newRow("negative") << -1 << false;
    // 21 is expected to lie past the last image, so no icon is shown.
    QTest::newRow("beyond the list") << 21 << false;
}

void tst_MsgDlgForm::iconKind()
{
    QFETCH(int, icon);
    QFETCH(bool, shown);
    QString caption;
    QPixmap pixmap;
    // -2 differs from the -1 that means no icon, so a callback that never ran is caught.
    int iconIndex = -2;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        caption = ADlg->lblCaption->text();
        pixmap = ADlg->imgIcon->pixmap();
        iconIndex = ADlg->IconIndex();
        QVERIFY(TapAt(ButtonByCaption(ADlg, Texts::MsgDlgButtonOK)));
    });
    const int result =
        ShowMsgDlgIcon(QStringLiteral("Neznáma karta (123)."), icon, {mbOK}, mbNoDefault);
    QCOMPARE(result, int(mrOk));
    // The icon kind always takes the warning caption, whether or not the image exists.
    QCOMPARE(caption, Texts::MsgDlgCaptionWarning);
    if (shown) {
        QCOMPARE(iconIndex, icon);
        QCOMPARE(pixmap.size(), QSize(32, 32));
        // The shown pixmap must equal what the data module renders for the same index and size.
        QCOMPARE(pixmap.toImage(), FData->Image(icon, QSize(32, 32)).toImage());
    } else {
        QCOMPARE(iconIndex, -1);
        QVERIFY(pixmap.isNull());
    }
}

void tst_MsgDlgForm::iconKindWithoutImageModule()
{
    // Before the image module exists (or after it is gone) the dialog still shows, iconless.
    TData *saved = Data;
    // Data is cleared only while the dialog is built, and restored before any check so that a
    // failing check cannot leave later tests without it.
    Data = nullptr;
    TfrmMsgDlg *dlg = CreateMsgDlg(QStringLiteral("Bez obrázka"), QString(), TData::imgOk,
                                   mdkIconWarning, {mbOK}, mbNoDefault);
    Data = saved;
    // Without the data module the icon index falls back to -1 and no pixmap is set.
    QCOMPARE(dlg->IconIndex(), -1);
    QVERIFY(dlg->imgIcon->pixmap().isNull());
    delete dlg;
}

void tst_MsgDlgForm::columns()
{
    QStringList texts;
    QString info;
    bool infoVisible = false;
    QString message;
    Qt::Alignment messageAlignment;
    QRect r1, r2, r3, r4, text, infoRect;
    QString caption;
    int iconIndex = -2;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        texts = QStringList{ADlg->lblMsgText1->text(), ADlg->lblMsgText2->text(),
                            ADlg->lblMsgText3->text(), ADlg->lblMsgText4->text()};
        info = ADlg->lblMsgInfo->text();
        infoVisible = ADlg->lblMsgInfo->isVisible();
        message = ADlg->lblMsgText->text();
        messageAlignment = ADlg->lblMsgText->alignment();
        caption = ADlg->lblCaption->text();
        iconIndex = ADlg->IconIndex();
        // Maps each label into dialog coordinates, so rows can be compared across nested layouts.
        auto geo = [ADlg](QWidget *w) {
            return QRect(w->mapTo(ADlg, QPoint(0, 0)), w->size());
        };
        r1 = geo(ADlg->lblMsgText1);
        r2 = geo(ADlg->lblMsgText2);
        r3 = geo(ADlg->lblMsgText3);
        r4 = geo(ADlg->lblMsgText4);
        infoRect = geo(ADlg->lblMsgInfo);
        QVERIFY(TapAt(ButtonByCaption(ADlg, Texts::MsgDlgButtonOK)));
    });
    // The arguments are two label and value pairs, the icon index, the info line, the buttons and
    // the default.
    const int result = ShowMsgDlgColumns(
        QStringLiteral("Suma objednávky:"), QStringLiteral("4,20"),
        QStringLiteral("Zostávajúci limit:"), QStringLiteral("3,00"), TData::imgNedostatokPenazi,
        QStringLiteral("Prekročený denný limit!"), {mbOK}, mbNoDefault);
    QCOMPARE(result, int(mrOk));
    QCOMPARE(texts, (QStringList{"Suma objednávky:", "4,20", "Zostávajúci limit:", "3,00"}));
    QCOMPARE(caption, Texts::MsgDlgCaptionWarning);
    QCOMPARE(iconIndex, int(TData::imgNedostatokPenazi));
    QVERIFY(infoVisible);
    QCOMPARE(info, QStringLiteral("Prekročený denný limit!"));
    // The single message label stays empty in this kind, and its alignment is left instead of
    // centred.
    QVERIFY(message.isEmpty());
    QVERIFY(messageAlignment & Qt::AlignLeft);

    // Two rows of two: labels on the left, 80-wide values on the right, 30 high each.
    QCOMPARE(r2.width(), 80);
    QCOMPARE(r4.width(), 80);
    for (const QRect &r : {r1, r2, r3, r4})
        QCOMPARE(r.height(), 30);
    QCOMPARE(r1.top(), r2.top());
    QCOMPARE(r3.top(), r4.top());
    // QRect's bottom is top + height - 1, so a row at top 60 with height 30 ends at 89 and the
    // next row must start at 90.
    QCOMPARE(r3.top(), r1.bottom() + 1);
    QVERIFY(r2.left() > r1.right());
    QCOMPARE(r1.left(), r3.left());
    QVERIFY2(r1.top() >= infoRect.bottom(), "the rows sit below the info line");
    // 200 is the dialog height and 60 the button strip, so the rows must end above y = 140.
    QVERIFY2(r3.bottom() < 200 - 60, "and above the button strip");
}

void tst_MsgDlgForm::columnLabelsEmptyOutsideColumnsKind()
{
    // Neither the info text nor the index 17 fills the column labels outside the columns kind.
    TfrmMsgDlg *dlg = CreateMsgDlg(QStringLiteral("Text"), QStringLiteral("ignored"), 17,
                                   mdkIconWarning, {mbOK}, mbNoDefault);
    for (QLabel *l : {dlg->lblMsgText1, dlg->lblMsgText2, dlg->lblMsgText3, dlg->lblMsgText4})
        QVERIFY(l->text().isEmpty());
    QVERIFY(dlg->lblMsgInfo->isHidden());
    QVERIFY(dlg->lblMsgInfo->text().isEmpty());
    delete dlg;
}

void tst_MsgDlgForm::buttonOrder_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("captions");
    const QString yes = QStringLiteral("Áno");
    const QString no = QStringLiteral("Nie");
    const QString ok = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Zrušiť");
    // The order on screen is always Yes, No, OK, Cancel, whatever subset is chosen.
    QTest::newRow("all") << All << QStringList{yes, no, ok, cancel};
    QTest::newRow("yes/no") << YesNo << QStringList{yes, no};
    QTest::newRow("ok") << OKOnly << QStringList{ok};
    QTest::newRow("ok/cancel") << 0xC << QStringList{ok, cancel};
    QTest::newRow("yes/cancel") << 0x9 << QStringList{yes, cancel};
    QTest::newRow("no/ok") << 0x6 << QStringList{no, ok};
    // With no buttons the row is empty and zero wide.
    QTest::newRow("none") << 0 << QStringList{};
}

void tst_MsgDlgForm::buttonOrder()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, captions);
    TfrmMsgDlg *dlg = CreateMsgDlg(QStringLiteral("Poradie"), QString(), -1, mdkQuestion,
                                   Set(buttons), mbNoDefault);
    QPointer<TfrmMsgDlg> guard(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QCOMPARE(CaptionsLeftToRight(dlg), captions);
    QCOMPARE(dlg->Buttons().size(), captions.size());

    // The row is 120 per button, centred in the bottom strip; each button 100 x 50.
    QCOMPARE(dlg->ButtonsLayout->width(), 120 * captions.size());
    QCOMPARE(dlg->ButtonsLayout->height(), 50);
    const int rowCentre = dlg->ButtonsLayout->geometry().center().x();
    const int stripCentre = dlg->BottomLayout->rect().center().x();
    // A tolerance of 5 pixels absorbs rounding when the row is centred.
    QVERIFY2(qAbs(rowCentre - stripCentre) <= 5,
             qPrintable(
                 QStringLiteral("row centre %1, strip centre %2").arg(rowCentre).arg(stripCentre)));
    const QList<QPushButton *> list = dlg->Buttons();
    for (QPushButton *b : list) {
        QCOMPARE(b->size(), QSize(100, 50));
        QVERIFY(!b->autoDefault());
        const QRect inRow = b->geometry();
        QVERIFY(inRow.left() >= 0 && inRow.right() < dlg->ButtonsLayout->width());
    }
    // Setting the result closes the dialog, and QTRY_VERIFY waits for its deferred self-deletion.
    dlg->SetModalResult(mrCancel);
    QTRY_VERIFY(guard.isNull());
}

void tst_MsgDlgForm::layout()
{
    TfrmMsgDlg *dlg =
        CreateMsgDlg(QStringLiteral("Rozloženie"), QString(), -1, mdkWarning, {mbYes, mbNo}, mbNo);
    QPointer<TfrmMsgDlg> guard(dlg);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QCOMPARE(dlg->size(), QSize(500, 200));
    QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dlg->MsgDlgRectangle->geometry(), dlg->rect());

    const QRect caption(dlg->CaptionRectangle->mapTo(dlg, QPoint(0, 0)),
                        dlg->CaptionRectangle->size());
    // A one-pixel border surrounds the caption strip: it starts at (1, 1) and is 498 wide inside
    // the 500-wide dialog.
    QCOMPARE(caption, QRect(1, 1, 498, 25));
    QVERIFY(dlg->lblCaption->font().bold());
    QCOMPARE(dlg->lblCaption->font().pixelSize(), 14);
    QCOMPARE(dlg->lblMsgText->font().pixelSize(), 18);
    QVERIFY(dlg->lblMsgText->wordWrap());

    const QRect strip(dlg->BottomLayout->mapTo(dlg, QPoint(0, 0)), dlg->BottomLayout->size());
    // The button strip sits 2 pixels inside the edges and is 60 high, so it starts at y = 200 - 2
    // - 60 = 138.
    QCOMPARE(strip, QRect(2, 200 - 2 - 60, 496, 60));
    QCOMPARE(dlg->imgIcon->width(), 65);
    QCOMPARE(dlg->imgIcon->mapTo(dlg, QPoint(0, 0)).x(), 20);

    // The colours of the kiosk: blue body, dark caption strip.
    const QImage shot = dlg->grab().toImage();
    // The samples are taken at the body centre, the top-left corner and near the right end of the
    // caption strip.
    QCOMPARE(shot.pixelColor(250, 100).name(), QStringLiteral("#0076a8"));
    QCOMPARE(shot.pixelColor(0, 0).name(), QStringLiteral("#0076a8"));
    QCOMPARE(shot.pixelColor(490, 10).name(), QStringLiteral("#1e2336"));

    // Showing starts the timer, unlike CreateMsgDlg on its own, which leaves it idle.
    QVERIFY2(dlg->AutoCancelTimer->isActive(), "showing starts the auto-answer");
    QCOMPARE(dlg->AutoCancelTimer->interval(), 5000);
    dlg->SetModalResult(mrNo);
    QTRY_VERIFY(guard.isNull());
}

void tst_MsgDlgForm::centredOverMainScreen()
{
    QWidget main;
    // The test names this widget frmMain and places it off the origin, then expects the dialog
    // centred over it rather than over the screen.
    main.setObjectName(QStringLiteral("frmMain"));
    main.setWindowFlags(Qt::FramelessWindowHint);
    main.setGeometry(40, 30, 1024, 768);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    QPoint centre;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        centre = ADlg->frameGeometry().center();
        ADlg->SetModalResult(mrOk);
    });
    QCOMPARE(ShowMsgDlg(QStringLiteral("Stred"), mdkInformation, {mbOK}, mbNoDefault), int(mrOk));
    const QPoint expected = main.frameGeometry().center();
    // Up to 2 pixels of Manhattan distance are allowed for rounding in the frame geometry.
    QVERIFY2((centre - expected).manhattanLength() <= 2,
             qPrintable(QStringLiteral("dialog centre %1,%2; main screen centre %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

void tst_MsgDlgForm::messageIsPlainText()
{
    // A server's error page shown as a message stays text: no markup, links or images.
    const QString html = QStringLiteral("<html><b>500</b><img src=\"file:///etc/x.png\"></html>");
    // The same markup goes into both the message and the info line; the columns kind shows the
    // info line.
    TfrmMsgDlg *dlg = CreateMsgDlg(html, html, -1, mdkColumns, {mbOK}, mbNoDefault);
    for (QLabel *l : dlg->findChildren<QLabel *>()) {
        // The icon label holds a pixmap, so its text format does not matter.
        if (l != dlg->imgIcon)
            QCOMPARE(l->textFormat(), Qt::PlainText);
    }
    QCOMPARE(dlg->lblMsgText->text(), html);
    QCOMPARE(dlg->lblMsgInfo->text(), html);
    delete dlg;
}

void tst_MsgDlgForm::freesItselfAfterClosing()
{
    QPointer<TfrmMsgDlg> seen;
    WithModalDialog([&](TfrmMsgDlg *ADlg) {
        seen = ADlg;
        QTest::keyClick(ADlg, Qt::Key_Escape);
    });
    QCOMPARE(ShowMsgDlg(QStringLiteral("Preč"), mdkInformation, {mbOK}, mbNoDefault),
             int(mrCancel));
    // After the modal call returns the dialog is already gone, so the QPointer is null.
    QVERIFY2(seen.isNull(), "the dialog is gone once its show function returns");

    // Shown without a nested loop it frees itself too, once it is answered.
    TfrmMsgDlg *dlg =
        CreateMsgDlg(QStringLiteral("Preč"), QString(), -1, mdkInformation, {mbOK}, mbNoDefault);
    QPointer<TfrmMsgDlg> guard(dlg);
    // A 50 ms auto-answer closes the dialog without exec, and QTRY_VERIFY waits for it to be
    // freed.
    dlg->SetAutoCancelIntervalMs(50);
    dlg->show();
    QTRY_VERIFY(guard.isNull());
}

void tst_MsgDlgForm::closedFromOutsideCountsAsCancel()
{
    // Closing the window without choosing a button gives mrCancel, even though Yes is the default.
    WithModalDialog([](TfrmMsgDlg *ADlg) { ADlg->close(); });
    QCOMPARE(ShowMsgDlg(QStringLiteral("Zavrieť"), mdkQuestion, {mbYes, mbNo}, mbYes),
             int(mrCancel));
    // Deleting the dialog while it is modal still lets ShowMsgDlg return mrCancel.
    WithModalDialog([](TfrmMsgDlg *ADlg) { ADlg->deleteLater(); });
    QCOMPARE(ShowMsgDlg(QStringLiteral("Zmazať"), mdkQuestion, {mbYes, mbNo}, mbYes),
             int(mrCancel));
}

void tst_MsgDlgForm::snapshots()
{
    // Pictures of each kind for a person to look at; written only when asked for.
    const QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
    // The test is skipped unless a target folder is given in the environment.
    if (dir.isEmpty())
        QSKIP("set PLATEWISE_SNAPSHOT_DIR to write the dialog pictures");
    struct TShot
    {
        const char *File;
        TfrmMsgDlg *Dlg;
    };
    // Every dialog is built first, then shown, grabbed and deleted one at a time.
    const TShot shots[] = {
        {"msgdlg-information.png",
         CreateMsgDlg(QStringLiteral("Konfigurácia bola uložená."), QString(), -1, mdkInformation,
                      {mbOK}, mbNoDefault)},
        {"msgdlg-question.png", CreateMsgDlg(QStringLiteral("Stornovať označenú objednávku?"),
                                             QString(), -1, mdkQuestion, {mbYes, mbNo}, mbNo)},
        {"msgdlg-warning.png",
         CreateMsgDlg(QStringLiteral("Neznáma cena pre zvolenú položku!\r\nKontaktujte správcu "
                                     "systému."),
                      QString(), -1, mdkWarning, {mbOK}, mbNoDefault)},
        {"msgdlg-error.png", CreateMsgDlg(QStringLiteral("Chyba pri odosielaní údajov."), QString(),
                                          -1, mdkError, {mbOK, mbCancel}, mbNoDefault)},
        {"msgdlg-iconwarning.png",
         CreateMsgDlg(QStringLiteral("Neznáma karta (0012345678)."), QString(),
                      TData::imgPrekrocenyLimit, mdkIconWarning, {mbOK}, mbNoDefault)},
        {"msgdlg-all-buttons.png",
         CreateMsgDlg(QStringLiteral("Zrušiť objednávku?"), QString(), TData::imgCancelOrder,
                      mdkIconWarning, {mbYes, mbNo, mbOK, mbCancel}, mbNo)},
    };
    for (const TShot &s : shots) {
        s.Dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.Dlg));
        QVERIFY(s.Dlg->grab().save(QDir(dir).filePath(QLatin1String(s.File))));
        delete s.Dlg;
    }
    // The four column labels are filled in by hand here, since CreateMsgDlg takes no column
    // values.
    TfrmMsgDlg *columns = CreateMsgDlg(QString(), QStringLiteral("Prekročený denný limit!"),
                                       TData::imgNedostatokPenazi, mdkColumns, {mbOK}, mbNoDefault);
    columns->lblMsgText1->setText(QStringLiteral("Suma objednávky:"));
    columns->lblMsgText2->setText(QStringLiteral("4,20"));
    columns->lblMsgText3->setText(QStringLiteral("Zostávajúci limit:"));
    columns->lblMsgText4->setText(QStringLiteral("3,00"));
    columns->show();
    QVERIFY(QTest::qWaitForWindowExposed(columns));
    QVERIFY(columns->grab().save(QDir(dir).filePath(QStringLiteral("msgdlg-columns.png"))));
    delete columns;
}

QTEST_MAIN(tst_MsgDlgForm)
#include "tst_MsgDlgForm.moc"
