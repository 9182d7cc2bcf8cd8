// The survey dialog against the reference canteen server and its demo questions (Q1 with five
// answers, Q2 with three, Q3 with two): the pictures per question type, choosing and taking
// back answers, sending the replies (checked in the server's database), closing, the
// inactivity timeout and a customer who changed while the survey was open.

#include "../server/LogCapture.h"
#include "ScreenTestSupport.h"
#include "core/General.h"
#include "screens/SurveyForm.h"
#include "texts/Texts.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using PlateWiseTest::CheckRendered;
using PlateWiseTest::ClosedPort;
using PlateWiseTest::CollectServerMessages;
using PlateWiseTest::RequestCustomer;
using PlateWiseTest::TapAt;
using PlateWiseTest::TMsgDlgAnswerer;
using PlateWiseTest::TScreenTestEnv;

namespace {

// The connection name given to FEnv.Start; RepliesSince and LastReplyId use it to read the
// server's reply table directly.
const QString DbConnection = QStringLiteral("tst_SurveyForm");

// What a message dialog showed before the test answered it.
struct TSeenDialog
{
    QString Text;
    TMsgDlgKind Kind = mdkInformation;
    // Records whether the survey's vote button was enabled when the message appeared; vote
    // requires false for every recorded dialog.
    bool VoteEnabled = true;
};

// One stored survey reply as read from the reply table: question code, chosen value and customer
// pid.
struct TReply
{
    QString Code;
    int Reply = 0;
    QString Pid;
};

// Field-wise equality and toString let QCOMPARE compare lists of TReply and print both sides of a
// mismatch as code=value (pid).
bool operator==(const TReply &A, const TReply &B)
{
    return A.Code == B.Code && A.Reply == B.Reply && A.Pid == B.Pid;
}

char *toString(const TReply &AReply)
{
    return QTest::toString(
        QStringLiteral("%1=%2 (%3)").arg(AReply.Code).arg(AReply.Reply).arg(AReply.Pid));
}

// Returns nullptr for a question index out of range or for a value that the question has no
// picture for.
TQuestionImage *ImageOf(TfrmSurvey *ADlg, int AQuestion, int AValue)
{
    const QList<TQuestionControl *> questions = ADlg->Questions();
    if (AQuestion < 0 || AQuestion >= questions.size())
        return nullptr;
    for (TQuestionImage *image : questions.at(AQuestion)->Images()) {
        if (image->Value() == AValue)
            return image;
    }
    return nullptr;
}

// Taps the picture of AValue of question AQuestion, scrolling it into view first.
bool Answer(TfrmSurvey *ADlg, int AQuestion, int AValue)
{
    TQuestionImage *image = ImageOf(ADlg, AQuestion, AValue);
    if (!image) {
        // qFail records the failure; returning false also lets the caller's QVERIFY leave the test
        // function.
        QTest::qFail("no such answer picture", __FILE__, __LINE__);
        return false;
    }
    // Scrolls with zero margins so that the picture is on screen before TapAt touches it.
    ADlg->ScrollBox->ensureWidgetVisible(image, 0, 0);
    return TapAt(image);
}

// The colour on screen at APoint of AWidget, with whatever lies behind or over it.
QColor PixelAt(QWidget *AWidget, QPoint APoint)
{
    QWidget *window = AWidget->window();
    // Grabs the whole window rather than AWidget, so the colour includes parents' backgrounds and
    // anything overlapping. The point is first mapped into window coordinates.
    return window->grab().toImage().pixelColor(AWidget->mapTo(window, APoint));
}

} // namespace

// Needed for QFETCH of QList<TReply> in failingReply.
Q_DECLARE_METATYPE(TReply)

class tst_SurveyForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pictures_data();
    void pictures();
    void layoutAndLook();
    void choosingAnswers_data();
    void choosingAnswers();
    void vote_data();
    void vote();
    void failingReply_data();
    void failingReply();
    void customerChanged_data();
    void customerChanged();
    void closing_data();
    void closing();
    void nothingToShow_data();
    void nothingToShow();

private:
    void LoadServerQuestions();
    // Answers the next message dialogs with AResults in turn and records what they showed;
    // AOnShown runs before each answer.
    void ArmDialogs(const QList<int> &AResults, const std::function<void()> &AOnShown = {});
    // The replies stored after id AId, in id order.
    QList<TReply> RepliesSince(qint64 AId) const;
    qint64 LastReplyId() const;

    // The reference server whose database RepliesSince and LastReplyId read.
    CanteenServerFixture FServer;
    TScreenTestEnv FEnv;
    std::unique_ptr<QWidget> FMain;
    // The first demo card; init logs its customer in before every test.
    CanteenServerFixture::Card FCard;

    TMsgDlgAnswerer FAnswerer;
    // Modal results still to hand out, taken front first by the handler set in ArmDialogs.
    QList<int> FResults;
    std::function<void()> FOnShown;
    QList<TSeenDialog> FDialogs;
    QStringList FServerMessages;
    // Countdown starts and stops counted through CountCalls when a test installs them.
    int FStarts = 0;
    int FStops = 0;
};

void tst_SurveyForm::initTestCase()
{
    // Starts the environment against FServer in survey mode; its error text becomes the failure
    // message.
    QVERIFY2(FEnv.Start(FServer, DbConnection, TScreenTestEnv::dmSurvey), qPrintable(FEnv.Error()));
    LogDebug(QStringLiteral("tst_SurveyForm.initTestCase"));

    // The kiosk's own look, so that the pictures show what a customer sees.
    QFile style(QStringLiteral(":/style/default.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly));
    // Applied application-wide, so the rendered images and pixel colours include the stylesheet;
    // cleanupTestCase removes it again.
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    // Server messages gathered during a test land in FServerMessages; vote requires that none
    // arrive.
    CollectServerMessages(FServerMessages);

    // value(0) yields a default Card with an empty pid when no card exists, which the next check
    // rejects.
    FCard = CanteenServerFixture::cards().value(0);
    QVERIFY(!FCard.pid.isEmpty());
}

void tst_SurveyForm::cleanupTestCase()
{
    qApp->setStyleSheet(QString());
    FEnv.Stop();
}

void tst_SurveyForm::init()
{
    // Each test starts with no recorded dialogs or messages, no queued results or handler, and
    // zeroed countdown counters.
    FDialogs.clear();
    FServerMessages.clear();
    FResults.clear();
    FOnShown = nullptr;
    FStarts = FStops = 0;
    // A fresh module: a test may have pointed it at a closed port and left it unreachable.
    Config->SetServerPort(QString::number(FServer.port()));
    FEnv.RenewSynchro();
    // Empties the questions; each test loads or adds its own.
    Survey->Init();
    // Logs in FCard's customer; 200 is the HTTP status expected from the request.
    QCOMPARE(RequestCustomer(FCard.card), 200);
    QCOMPARE(Customer->Pid(), FCard.pid);
    FMain = ShowMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
}

void tst_SurveyForm::cleanup()
{
    // Disarmed so that a later message dialog is not answered by this test's handler.
    FAnswerer.Disarm();
    // Delivering the deferred deletes lets the survey destroy itself and clear frmSurvey before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(!frmSurvey, "no survey stays registered");
    FMain.reset();
}

// ---------------------------------------------------------------------------------------------
// Helpers

void tst_SurveyForm::LoadServerQuestions()
{
    // Emptied first so that the server's questions are not appended to earlier ones.
    Survey->Init();
    TRESTParams params;
    // Loads the demo questions over REST. The checks pin their count and types (5, 3 and 2
    // answers), which other tests rely on when they answer by question index and value.
    QCOMPARE(RESTSynchro->Request(QStringLiteral("survey.questions"), params, true), 200);
    QCOMPARE(Survey->Count(), 3);
    QCOMPARE(Survey->Items(0)->TypInt, 5);
    QCOMPARE(Survey->Items(1)->TypInt, 3);
    QCOMPARE(Survey->Items(2)->TypInt, 2);
}

void tst_SurveyForm::ArmDialogs(const QList<int> &AResults, const std::function<void()> &AOnShown)
{
    FResults = AResults;
    FOnShown = AOnShown;
    FAnswerer.Arm([this](TfrmMsgDlg *ADialog) {
        TSeenDialog seen;
        seen.Text = ADialog->lblMsgText->text();
        seen.Kind = ADialog->Kind();
        // Read at the moment the message appears, while the vote is still being handled; false
        // when no survey is registered.
        seen.VoteEnabled = frmSurvey && frmSurvey->btnVote->isEnabled();
        FDialogs.append(seen);
        // FOnShown can change state, such as the logged-in customer, before the dialog gets its
        // result.
        if (FOnShown)
            FOnShown();
        // An unexpected dialog is answered as if it had timed out; the recorded list shows it.
        ADialog->SetModalResult(FResults.isEmpty() ? mrCancel : FResults.takeFirst());
    });
}

QList<TReply> tst_SurveyForm::RepliesSince(qint64 AId) const
{
    QSqlQuery query(QSqlDatabase::database(DbConnection));
    // Only rows with an id above AId count, so replies stored before the action under test are
    // ignored.
    query.prepare(QStringLiteral("SELECT code, reply, pid FROM reply WHERE id > ? ORDER BY id"));
    query.addBindValue(AId);
    QList<TReply> result;
    // On failure it logs a warning and returns an empty list.
    if (!query.exec()) {
        qWarning().noquote() << "SQL failed:" << query.lastError().text();
        return result;
    }
    while (query.next())
        result.append(
            {query.value(0).toString(), query.value(1).toInt(), query.value(2).toString()});
    return result;
}

qint64 tst_SurveyForm::LastReplyId() const
{
    QSqlQuery query(QSqlDatabase::database(DbConnection));
    // COALESCE makes an empty table give 0. A failed query gives -1, which vote rejects with its
    // lastReply >= 0 check.
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM reply")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void tst_SurveyForm::pictures_data()
{
    // typ is the type string given to the question, imageSize the side of each answer picture, and
    // pictureSize the side of the drawn smiley, 128 or 256. logged is a log text that must appear;
    // an empty one means no error line may appear.
    QTest::addColumn<QString>("typ");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QList<int>>("entries"); // smiley entry per value 1, 2, ...
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("pictureSize");
    QTest::addColumn<QString>("logged");

    // At 1024 px the pictures share 1024 - 50 - 2 x 10 = 954 px, at most 200 px each.
    QTest::newRow("2 answers") << "2" << 1024 << QList<int>{1, 3} << 200 << 256 << QString();
    QTest::newRow("3 answers") << "3" << 1024 << QList<int>{1, 2, 3} << 200 << 256 << QString();
    QTest::newRow("4 answers") << "4" << 1024 << QList<int>{0, 1, 2, 3} << 200 << 256 << QString();
    // 954 / 5 = 190.8 gives 190 px pictures; with 2 to 4 answers the share exceeds 200 px and is
    // capped.
    QTest::newRow("5 answers") << "5" << 1024 << QList<int>{0, 1, 2, 3, 4} << 190 << 256
                               << QString();
    // A type that is not a number falls back to three answers with entries 1, 2 and 3.
    QTest::newRow("not a number: 3 answers")
        << "x" << 1024 << QList<int>{1, 2, 3} << 200 << 256 << QString();
    // Zero and negative types show no pictures and log an error line starting with !!frmSurvey.
    QTest::newRow("0: no pictures, no division by zero")
        << "0" << 1024 << QList<int>{} << 0 << 0 << QStringLiteral("!!frmSurvey");
    QTest::newRow("negative: no pictures")
        << "-2" << 1024 << QList<int>{} << 0 << 0 << QStringLiteral("!!frmSurvey");
    // Sized by the seven the server asked for, capped at the five smileys there are.
    QTest::newRow("7: five pictures") << "7" << 1024 << QList<int>{0, 1, 2, 3, 4} << 136 << 128
                                      << QStringLiteral("!!frmSurvey.TQuestionControl: question "
                                                        "QT has type 7");
    // 140 px still come from the small list, 141 px from the large one.
    QTest::newRow("140 px pictures")
        << "5" << 770 << QList<int>{0, 1, 2, 3, 4} << 140 << 128 << QString();
    // 775 - 50 - 20 = 705 px shared by five gives 141 px, the first size drawn from the 256 px
    // list. 770 px gives 140 px and the 128 px list, as does type 7 at 954 / 7 = 136.
    QTest::newRow("141 px pictures")
        << "5" << 775 << QList<int>{0, 1, 2, 3, 4} << 141 << 256 << QString();
}

void tst_SurveyForm::pictures()
{
    QFETCH(QString, typ);
    QFETCH(int, windowWidth);
    QFETCH(QList<int>, entries);
    QFETCH(int, imageSize);
    QFETCH(int, pictureSize);
    QFETCH(QString, logged);

    // The window width drives the picture size; the height stays 768.
    FMain->setGeometry(0, 0, windowWidth, 768);
    Survey->AddItem(QStringLiteral("QT"), QStringLiteral("Test"), QStringLiteral("Otázka?"), typ);
    // Captures the log from here on for the check after ShowSurvey.
    const TLogCapture log;
    bool checked = false;
    auto *dialog = new TfrmSurvey(FMain.get());
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        QCOMPARE(ADlg->Questions().size(), 1);
        const TQuestionControl *question = ADlg->Questions().at(0);
        QCOMPARE(question->objectName(), QStringLiteral("QuestionControl0"));
        QCOMPARE(question->MainLayout()->objectName(),
                 QStringLiteral("MainLayout_QuestionControl0"));
        const QList<TQuestionImage *> images = question->Images();
        QCOMPARE(images.size(), entries.size());
        QCOMPARE(question->ImagesLayout()->height(), imageSize);
        // The pictures must come from the list of the expected size.
        const TSurveyImageList &list = pictureSize == 256 ? ADlg->ImageList256 : ADlg->ImageList128;
        for (int i = 0; i < images.size(); ++i) {
            const TQuestionImage *image = images.at(i);
            const int value = i + 1;
            // Values run from 1 in the order of the pictures.
            QCOMPARE(image->Value(), value);
            QCOMPARE(image->objectName(), QStringLiteral("QuestionImage_QT_%1").arg(value));
            QCOMPARE(image->size(), QSize(imageSize, imageSize));
            QVERIFY(!image->Selected());
            QCOMPARE(image->ImageIndex(), entries.at(i));
            const QPixmap picture = image->Image()->pixmap();
            QVERIFY2(!picture.isNull(), "the smiley drawing renders");
            QCOMPARE(picture.size(), QSize(pictureSize, pictureSize));
            // An equal cacheKey means the picture is the list's own pixmap, not a new rendering.
            QCOMPARE(picture.cacheKey(), list.Image(entries.at(i)).cacheKey());
            // The smiley sits 7 px inside the picture on every side, so a 190 px picture holds a
            // 176 px square at (7, 7).
            QCOMPARE(image->Image()->geometry(), QRect(7, 7, imageSize - 14, imageSize - 14));
            // A button named by its value for screen readers and test tools.
            QAccessibleInterface *accessible =
                QAccessible::queryAccessibleInterface(const_cast<TQuestionImage *>(image));
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::Button);
            QCOMPARE(accessible->text(QAccessible::Name), QString::number(value));
        }
        // The only question takes 90 % of the scroll box.
        QCOMPARE(question->MainLayout()->height(), ADlg->ScrollBox->height() * 9 / 10);
        checked = true;
        // Ends the dialog so that ShowSurvey returns mrCancel.
        ADlg->AutoCancelTimeout();
    });
    QCOMPARE(dialog->ShowSurvey(), int(mrCancel));
    QVERIFY(checked);
    // Error lines carry !!, so rows with an empty logged text must produce none.
    if (logged.isEmpty())
        QVERIFY2(!log.Contains(QStringLiteral("!!")), qPrintable(log.Text()));
    else
        QVERIFY2(log.Contains(logged), qPrintable(log.Text()));
}

void tst_SurveyForm::layoutAndLook()
{
    LoadServerQuestions();
    bool checked = false;
    const QRect mainArea = FMain->geometry();
    auto *dialog = new TfrmSurvey(FMain.get());
    // Countdown starts and stops are counted into FStarts and FStops.
    dialog->FAutoCancelStartProc = CountCalls(FStarts);
    dialog->FAutoCancelStopProc = CountCalls(FStops);
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        // The dialog is registered in frmSurvey while it is open.
        QCOMPARE(frmSurvey.data(), ADlg);
        QCOMPARE(ADlg->geometry(), mainArea.adjusted(0, 0, 0, -20));
        QCOMPARE(ADlg->TopLayout->geometry(), QRect(0, 0, 1024, 70));
        QCOMPARE(ADlg->lblCaption->text(), QStringLiteral("Anketa"));
        QCOMPARE(ADlg->lblCaption->font().pixelSize(), 20);
        QVERIFY(ADlg->lblCaption->font().bold());
        QCOMPARE(ADlg->lblQuestionsCount->font().pixelSize(), 14);
        QVERIFY(ADlg->lblQuestionsCount->geometry().top() >= ADlg->lblCaption->geometry().bottom());
        QCOMPARE(ADlg->lblQuestionsCount->text(), QStringLiteral("Zodpovedané otázky: 0 z 3"));
        QCOMPARE(ADlg->btnVote->text(), QStringLiteral("Hlasovať"));
        QCOMPARE(ADlg->btnClose->text(), QStringLiteral("Zatvoriť"));
        QCOMPARE(ADlg->btnVote->size(), QSize(130, 60));
        QCOMPARE(ADlg->btnClose->size(), QSize(130, 60));
        QVERIFY(ADlg->btnVote->x() < ADlg->btnClose->x());
        QVERIFY(ADlg->btnClose->mapTo(ADlg, QPoint(130, 0)).x() > 1000);
        QVERIFY(!ADlg->btnVote->icon().isNull());
        // The scroll box starts 10 px below the 70 px top strip and reaches the dialog's bottom at
        // 748 px.
        QCOMPARE(ADlg->ScrollBox->y(), 80);
        QCOMPARE(ADlg->ScrollBox->height(), 748 - 80);

        // The questions in Survey order, one under another, 10 px in from the sides.
        QWidget *content = ADlg->QuestionLayout;
        // The content is 50 px narrower than 1024 and centred in the viewport, within 1 px of
        // rounding.
        QCOMPARE(content->width(), 1024 - 50);
        const int viewport = ADlg->ScrollBox->viewport()->width();
        QVERIFY(qAbs(content->x() - (viewport - content->width()) / 2) <= 1);
        const QList<TQuestionControl *> questions = ADlg->Questions();
        QCOMPARE(questions.size(), 3);
        int top = 0;
        for (int n = 0; n < questions.size(); ++n) {
            const TQuestionControl *question = questions.at(n);
            QWidget *main = question->MainLayout();
            QCOMPARE(question->SurveyIndex(), n);
            // Each question is 20 px narrower than the content, 10 px in from each side, and
            // starts where the previous one ended.
            QCOMPARE(main->geometry(), QRect(10, top, 1024 - 50 - 20, main->height()));
            QLabel *label = question->QuestionLabel();
            QCOMPARE(label->text(), Survey->Items(n)->Text);
            QCOMPARE(label->font().pixelSize(), 30);
            QVERIFY(label->font().bold());
            QVERIFY(label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignCenter);
            QCOMPARE(label->geometry().topLeft(), QPoint(5, 5));
            QCOMPARE(label->width(), main->width() - 10);
            const int rect = question->QuestionRect()->height();
            // The coloured strip holds the label with 5 px above and below it.
            QCOMPARE(rect, 5 + label->height() + 5);
            QCOMPARE(question->QuestionRect()->geometry().topLeft(), QPoint(0, 0));
            // The strip is filled with the question colour.
            QCOMPARE(PixelAt(question->QuestionRect(), QPoint(2, 2)), QColor(0x46, 0x98, 0xCB));
            const int size = question->ImagesLayout()->height();
            QCOMPARE(size, 190);
            // All three questions use 190 px pictures here, although Q2 and Q3 have fewer answers.
            // A question's height is the strip, a 30 px top spacer, the pictures and a 50 px
            // bottom spacer.
            QCOMPARE(main->height(), rect + 30 + size + 50);
            QCOMPARE(question->ImagesSpacerBottom()->geometry(),
                     QRect(0, main->height() - 50, main->width(), 50));
            QCOMPARE(question->ImagesLayout()->y(), main->height() - 50 - size);
            QCOMPARE(question->ImagesSpacerTop()->height(), 30);
            top += main->height();
        }
        // The content is exactly as high as its questions together.
        QCOMPARE(content->height(), top);
        // The third question's text has two lines.
        QVERIFY(questions.at(2)->QuestionLabel()->height() >
                questions.at(0)->QuestionLabel()->height());
        QCOMPARE(ADlg->ScrollBox->verticalScrollBar()->value(), 0);

        // A chosen answer is filled with the question colour, the others stay transparent.
        QVERIFY(Answer(ADlg, 1, 2));
        // Answer scrolled down to the picture; resetting to the top gives the pixel checks and the
        // rendered image the starting position.
        ADlg->ScrollBox->verticalScrollBar()->setValue(0);
        // x = 3 lies in the 7 px border outside the smiley, so the pixel shows the picture's fill
        // rather than the drawing.
        QCOMPARE(PixelAt(ImageOf(ADlg, 1, 2), QPoint(3, 95)), QColor(0x46, 0x98, 0xCB));
        QCOMPARE(PixelAt(ImageOf(ADlg, 1, 1), QPoint(3, 95)), QColor(Qt::white));
        QCOMPARE(ADlg->lblQuestionsCount->text(), QStringLiteral("Zodpovedané otázky: 1 z 3"));
        QVERIFY(CheckRendered(ADlg, QStringLiteral("survey")));
        checked = true;
        ADlg->AutoCancelTimeout();
    });
    QCOMPARE(dialog->ShowSurvey(), int(mrCancel));
    QVERIFY(checked);
}

// ---------------------------------------------------------------------------------------------
// Choosing answers

void tst_SurveyForm::choosingAnswers_data()
{
    // serverQuestions picks either the three demo questions or a single question added locally.
    QTest::addColumn<bool>("serverQuestions");
    QTest::addColumn<QStringList>("countLines"); // at the start and after each tap below
    QTest::newRow("three questions") << true
                                     << QStringList{QStringLiteral("Zodpovedané otázky: 0 z 3"),
                                                    QStringLiteral("Zodpovedané otázky: 1 z 3"),
                                                    QStringLiteral("Zodpovedané otázky: 1 z 3"),
                                                    QStringLiteral("Zodpovedané otázky: 2 z 3"),
                                                    QStringLiteral("Zodpovedané otázky: 1 z 3")};
    // With a single question, the count line shows one space instead of a count.
    QTest::newRow("one question") << false
                                  << QStringList{QStringLiteral(" "), QStringLiteral(" "),
                                                 QStringLiteral(" "), QStringLiteral(" "),
                                                 QStringLiteral(" ")};
}

void tst_SurveyForm::choosingAnswers()
{
    QFETCH(bool, serverQuestions);
    QFETCH(QStringList, countLines);
    if (serverQuestions)
        LoadServerQuestions();
    else
        Survey->AddItem(QStringLiteral("Q1"), QStringLiteral("Chuť"),
                        QStringLiteral("Ako Vám chutilo?"), QStringLiteral("5"));
    bool checked = false;
    auto *dialog = new TfrmSurvey(FMain.get());
    dialog->FAutoCancelStartProc = CountCalls(FStarts);
    dialog->FAutoCancelStopProc = CountCalls(FStops);
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        const QList<TQuestionControl *> questions = ADlg->Questions();
        QCOMPARE(FStarts, 1);
        QCOMPARE(ADlg->lblQuestionsCount->text(), countLines.at(0));
        // An AnswerValue of 0 means the question is unanswered.
        QCOMPARE(questions.at(0)->AnswerValue(), 0);

        QVERIFY(Answer(ADlg, 0, 3));
        QVERIFY(ImageOf(ADlg, 0, 3)->Selected());
        QCOMPARE(questions.at(0)->AnswerValue(), 3);
        QCOMPARE(ADlg->lblQuestionsCount->text(), countLines.at(1));
        // Each answer tap restarts the countdown.
        QCOMPARE(FStarts, 2);

        // Another picture of the same question replaces the answer.
        QVERIFY(Answer(ADlg, 0, 5));
        QVERIFY(!ImageOf(ADlg, 0, 3)->Selected());
        QVERIFY(ImageOf(ADlg, 0, 5)->Selected());
        QCOMPARE(questions.at(0)->AnswerValue(), 5);
        QCOMPARE(ADlg->AnsweredCount(), 1);
        QCOMPARE(ADlg->lblQuestionsCount->text(), countLines.at(2));

        // Only with several questions is the second question answered.
        if (questions.size() > 1) {
            QVERIFY(Answer(ADlg, 1, 1));
            QCOMPARE(questions.at(1)->AnswerValue(), 1);
            QVERIFY2(ImageOf(ADlg, 0, 5)->Selected(), "another question's answer stays");
        }
        QCOMPARE(ADlg->lblQuestionsCount->text(), countLines.at(3));

        // Touching the chosen picture again takes the answer back.
        QVERIFY(Answer(ADlg, 0, 5));
        QVERIFY(!ImageOf(ADlg, 0, 5)->Selected());
        QCOMPARE(questions.at(0)->AnswerValue(), 0);
        // With three questions, Q2 keeps its answer, so one remains; with a single question, none
        // remains.
        QCOMPARE(ADlg->AnsweredCount(), questions.size() > 1 ? 1 : 0);
        QCOMPARE(ADlg->lblQuestionsCount->text(), countLines.at(4));

        // A touch on the question text and scrolling restart the countdown as well.
        const int starts = FStarts;
        QVERIFY(TapAt(questions.at(0)->QuestionLabel()));
        QCOMPARE(FStarts, starts + 1);
        if (serverQuestions) {
            QScrollBar *bar = ADlg->ScrollBox->verticalScrollBar();
            QVERIFY2(bar->maximum() > 0, "three questions do not fit on one screen");
            // Moves the bar to whichever end it is not at, so the value changes and restarts the
            // countdown.
            bar->setValue(bar->value() == 0 ? bar->maximum() : 0);
            QCOMPARE(FStarts, starts + 2);
        }
        QCOMPARE(FStops, 0);
        checked = true;
        ADlg->AutoCancelTimeout();
    });
    QCOMPARE(dialog->ShowSurvey(), int(mrCancel));
    QVERIFY(checked);
    // Ending by timeout stops the countdown exactly once.
    QCOMPARE(FStops, 1);
}

// ---------------------------------------------------------------------------------------------
// Sending

void tst_SurveyForm::vote_data()
{
    QTest::addColumn<QList<int>>("answers"); // per question, 0 for none
    QTest::addColumn<QList<int>>("dialogResults");
    QTest::addColumn<QStringList>("dialogTexts");
    QTest::addColumn<QList<int>>("sent"); // the stored replies in order of the questions
    QTest::addColumn<int>("result");      // of the survey, mrNone while it stays open

    // The not-all-answered question: mrYes goes on to send, while mrNo or mrCancel return to the
    // survey without sending.
    const QString notAll = Texts::SurveyNotAllAnswered;
    QTest::newRow("two of three, Nie") << QList<int>{4, 0, 2} << QList<int>{mrNo}
                                       << QStringList{notAll} << QList<int>{} << int(mrNone);
    QTest::newRow("two of three, Áno")
        << QList<int>{4, 0, 2} << QList<int>{mrYes, mrOk}
        << QStringList{notAll, QStringLiteral("Vaše odpovede boli odoslané. Ďakujeme.")}
        << QList<int>{4, 2} << int(mrOk);
    QTest::newRow("two of three, the question timed out")
        << QList<int>{4, 0, 2} << QList<int>{mrCancel} << QStringList{notAll} << QList<int>{}
        << int(mrNone);
    QTest::newRow("all three") << QList<int>{1, 3, 2} << QList<int>{mrOk}
                               << QStringList{QStringLiteral(
                                      "Vaše odpovede boli odoslané. Ďakujeme.")}
                               << QList<int>{1, 3, 2} << int(mrOk);
    // With nothing answered, only an information dialog appears and the survey stays open.
    QTest::newRow("none") << QList<int>{0, 0, 0} << QList<int>{mrOk}
                          << QStringList{QStringLiteral("Nie je zodpovedaná žiadna otázka.")}
                          << QList<int>{} << int(mrNone);
}

void tst_SurveyForm::vote()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<int>, dialogResults);
    QFETCH(QStringList, dialogTexts);
    QFETCH(QList<int>, sent);
    QFETCH(int, result);
    LoadServerQuestions();
    // Only replies stored after this id are compared.
    const qint64 lastReply = LastReplyId();
    QVERIFY(lastReply >= 0);
    // The fixture's request count before the vote. The difference afterwards must equal the number
    // of stored replies, one request per answer.
    const int requests = FServer.requestCount(QStringLiteral("survey.reply"));
    bool checked = false;
    auto *dialog = new TfrmSurvey(FMain.get());
    dialog->FAutoCancelStartProc = CountCalls(FStarts);
    dialog->FAutoCancelStopProc = CountCalls(FStops);
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        for (int n = 0; n < answers.size(); ++n) {
            if (answers.at(n) > 0)
                QVERIFY(Answer(ADlg, n, answers.at(n)));
        }
        // Armed after the answers, so that only dialogs raised by the vote are recorded.
        ArmDialogs(dialogResults);
        const int starts = FStarts;
        QVERIFY(TapAt(ADlg->btnVote));
        // mrNone marks rows where the survey stays open. The test then ends it by timeout, which
        // is why ShowSurvey returns mrCancel for them.
        if (result == mrNone) {
            // Back to answering: the vote open again and the countdown running.
            QVERIFY(ADlg->isVisible());
            QVERIFY(ADlg->btnVote->isEnabled());
            QCOMPARE(FStarts, starts + 1);
            ADlg->AutoCancelTimeout();
        }
        checked = true;
    });
    QCOMPARE(dialog->ShowSurvey(), result == mrNone ? int(mrCancel) : result);
    QVERIFY(checked);
    QCOMPARE(FDialogs.size(), dialogTexts.size());
    for (int i = 0; i < FDialogs.size(); ++i) {
        QCOMPARE(FDialogs.at(i).Text, dialogTexts.at(i));
        // Only the not-all-answered message is a question; the others, including the confirmation
        // after sending, are information.
        QCOMPARE(FDialogs.at(i).Kind, i == 0 && dialogTexts.at(i) == Texts::SurveyNotAllAnswered
                                          ? mdkQuestion
                                          : mdkInformation);
        QVERIFY2(!FDialogs.at(i).VoteEnabled, "no second vote while one is under way");
    }
    QList<TReply> expected;
    const QStringList codes{QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3")};
    int next = 0;
    // Pairs each answered question, in order, with the next value of sent; an empty sent list
    // yields no expected replies.
    for (int n = 0; n < answers.size() && next < sent.size(); ++n) {
        if (answers.at(n) > 0)
            expected.append({codes.at(n), sent.at(next++), FCard.pid});
    }
    QCOMPARE(RepliesSince(lastReply), expected);
    QCOMPARE(FServer.requestCount(QStringLiteral("survey.reply")) - requests, sent.size());
    // The server must have reported nothing during the vote.
    QVERIFY2(FServerMessages.isEmpty(), qPrintable(FServerMessages.join(QLatin1Char('\n'))));
}

void tst_SurveyForm::failingReply_data()
{
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QList<TReply>>("stored");
    QTest::addColumn<int>("requests");

    // Q1 goes out and stays stored; the unknown QX is refused; Q3 after it is never sent.
    QTest::newRow("a question code the server refuses")
        << false << QList<TReply>{{QStringLiteral("Q1"), 5, QString()}} << 2;
    // With a closed port no request reaches the server, so it counts none and stores nothing.
    QTest::newRow("the server cannot be reached") << true << QList<TReply>{} << 0;
}

void tst_SurveyForm::failingReply()
{
    QFETCH(bool, serverDown);
    QFETCH(QList<TReply>, stored);
    QFETCH(int, requests);
    Survey->AddItem(QStringLiteral("Q1"), QStringLiteral("Chuť"), QStringLiteral("Chutilo?"),
                    QStringLiteral("5"));
    Survey->AddItem(QStringLiteral("QX"), QStringLiteral("Neznáma"), QStringLiteral("Otázka?"),
                    QStringLiteral("3"));
    Survey->AddItem(QStringLiteral("Q3"), QStringLiteral("Prostredie"),
                    QStringLiteral("Prostredie?"), QStringLiteral("2"));
    if (serverDown) {
        // A local port with no listener; 0 means that no such port was found.
        const quint16 port = ClosedPort();
        QVERIFY(port != 0);
        FEnv.PointAtPort(port);
    }
    // The data rows leave the pid empty; it is filled in here from FCard.
    for (TReply &reply : stored)
        reply.Pid = FCard.pid;
    const qint64 lastReply = LastReplyId();
    const int before = FServer.requestCount(QStringLiteral("survey.reply"));
    const TLogCapture log;
    auto *dialog = new TfrmSurvey(FMain.get());
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        QVERIFY(Answer(ADlg, 0, 5));
        QVERIFY(Answer(ADlg, 1, 1));
        QVERIFY(Answer(ADlg, 2, 2));
        // Only the error message is expected; it is answered with mrOk.
        ArmDialogs({mrOk});
        QVERIFY(TapAt(ADlg->btnVote));
    });
    // After the error the survey ends with no further action in the callback, and ShowSurvey
    // returns mrCancel.
    QCOMPARE(dialog->ShowSurvey(), int(mrCancel));
    QCOMPARE(FDialogs.size(), 1);
    QCOMPARE(FDialogs.at(0).Text, QStringLiteral("Chyba pri odosielaní údajov."));
    QCOMPARE(FDialogs.at(0).Kind, mdkError);
    // The failure is logged as well as shown.
    QVERIFY(log.Contains(QStringLiteral("Error sending survey reply data")));
    QCOMPARE(RepliesSince(lastReply), stored);
    // Two requests when the code is refused, for Q1 and QX; Q3 is never sent.
    QCOMPARE(FServer.requestCount(QStringLiteral("survey.reply")) - before, requests);
}

void tst_SurveyForm::customerChanged_data()
{
    QTest::addColumn<bool>("duringQuestion");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("dialogTexts");

    // Cards are read while the question waits for its answer.
    QTest::newRow("another card while the question is up")
        << true << QList<int>{4, 0, 2} << QStringList{Texts::SurveyNotAllAnswered};
    // No dialog at all is expected when the customer is logged out before the vote.
    QTest::newRow("logged out before the vote") << false << QList<int>{1, 3, 2} << QStringList{};
}

void tst_SurveyForm::customerChanged()
{
    QFETCH(bool, duringQuestion);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, dialogTexts);
    LoadServerQuestions();
    const CanteenServerFixture::Card other = CanteenServerFixture::cards().value(1);
    QVERIFY(!other.pid.isEmpty() && other.pid != FCard.pid);
    const qint64 lastReply = LastReplyId();
    const int before = FServer.requestCount(QStringLiteral("survey.reply"));
    const TLogCapture log;
    auto *dialog = new TfrmSurvey(FMain.get());
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        for (int n = 0; n < answers.size(); ++n) {
            if (answers.at(n) > 0)
                QVERIFY(Answer(ADlg, n, answers.at(n)));
        }
        if (duringQuestion) {
            // While the not-all-answered question is up, another card is logged in, and only then
            // is the answer Yes given.
            ArmDialogs({mrYes}, [other] {
                TRESTParams params;
                params.Add(QStringLiteral("card"), other.card);
                QCOMPARE(RESTSynchro->Request(QStringLiteral("customer"), params, true), 200);
                // The customer now differs from the one who answered.
                QCOMPARE(Customer->Pid(), other.pid);
            });
        } else {
            Customer->Clear();
            // With no results queued, any dialog would be answered mrCancel and recorded, failing
            // the empty dialogTexts check.
            ArmDialogs({});
        }
        QVERIFY(TapAt(ADlg->btnVote));
    });
    QCOMPARE(dialog->ShowSurvey(), int(mrCancel));
    QStringList texts;
    for (const TSeenDialog &seen : std::as_const(FDialogs))
        texts.append(seen.Text);
    QCOMPARE(texts, dialogTexts);
    // In both cases the vote handler logs an error and nothing is sent.
    QVERIFY(log.Contains(QStringLiteral("!!frmSurvey.btnVoteClick")));
    QCOMPARE(RepliesSince(lastReply), QList<TReply>{});
    QCOMPARE(FServer.requestCount(QStringLiteral("survey.reply")), before);
}

// ---------------------------------------------------------------------------------------------
// Closing

void tst_SurveyForm::closing_data()
{
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<int>("answer"); // to question 1, 0 for none
    QTest::addColumn<QList<int>>("dialogResults");
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("nothing answered") << false << 0 << QList<int>{} << false;
    QTest::newRow("answered, Nie") << false << 2 << QList<int>{mrNo} << false;
    // Answering Yes, or letting the question time out, keeps the survey open; answering No closes
    // it.
    QTest::newRow("answered, Áno") << false << 2 << QList<int>{mrYes} << true;
    QTest::newRow("answered, the question timed out") << false << 2 << QList<int>{mrCancel} << true;
    // The inactivity timeout closes the survey at once without asking, even with an answer given.
    QTest::newRow("inactivity timeout") << true << 2 << QList<int>{} << false;
}

void tst_SurveyForm::closing()
{
    QFETCH(bool, timeout);
    QFETCH(int, answer);
    QFETCH(QList<int>, dialogResults);
    QFETCH(bool, staysOpen);
    LoadServerQuestions();
    const qint64 lastReply = LastReplyId();
    const int before = FServer.requestCount(QStringLiteral("survey.reply"));
    bool stayed = false;
    auto *dialog = new TfrmSurvey(FMain.get());
    dialog->FAutoCancelStartProc = CountCalls(FStarts);
    dialog->FAutoCancelStopProc = CountCalls(FStops);
    WhenShown<TfrmSurvey>([&](TfrmSurvey *ADlg) {
        if (answer > 0)
            QVERIFY(Answer(ADlg, 0, answer));
        ArmDialogs(dialogResults);
        const int starts = FStarts;
        if (timeout)
            ADlg->AutoCancelTimeout();
        else
            QVERIFY(TapAt(ADlg->btnClose));
        // A survey that stays open restarts the countdown and keeps the answer; the test then ends
        // it by timeout.
        stayed = ADlg->isVisible();
        if (stayed) {
            QCOMPARE(FStarts, starts + 1);
            QCOMPARE(ADlg->Questions().at(0)->AnswerValue(), answer);
            ADlg->AutoCancelTimeout();
        }
    });
    QCOMPARE(dialog->ShowSurvey(), int(mrCancel));
    QCOMPARE(stayed, staysOpen);
    QCOMPARE(FDialogs.size(), dialogResults.size());
    // Only the first dialog is checked; it asks whether to go on because answers are still unsent.
    if (!FDialogs.isEmpty()) {
        QCOMPARE(FDialogs.at(0).Text, QStringLiteral("Zodpovedané otázky ešte neboli odoslané.\r\n"
                                                     "Prajete si pokračovať v ankete?"));
        QCOMPARE(FDialogs.at(0).Kind, mdkQuestion);
    }
    // At least one stop; rows that stay open also end with a second timeout.
    QVERIFY(FStops >= 1);
    QCOMPARE(RepliesSince(lastReply), QList<TReply>{});
    QCOMPARE(FServer.requestCount(QStringLiteral("survey.reply")), before);
}

void tst_SurveyForm::nothingToShow_data()
{
    QTest::addColumn<bool>("questions");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QStringList>("dialogTexts");

    QTest::newRow("no questions") << false << true
                                  << QStringList{QStringLiteral(
                                         "Nie sú definované žiadne anketové otázky.")};
    QTest::newRow("the questions could not be loaded") << false << false << QStringList{};
    QTest::newRow("not loaded, earlier questions held") << true << false << QStringList{};
}

void tst_SurveyForm::nothingToShow()
{
    QFETCH(bool, questions);
    QFETCH(bool, loaded);
    QFETCH(QStringList, dialogTexts);
    if (questions)
        LoadServerQuestions();
    // One mrOk for the information dialog shown when no questions are defined.
    ArmDialogs({mrOk});
    auto *dialog = new TfrmSurvey(FMain.get());
    const QPointer<TfrmSurvey> guard(dialog);
    // Shown by mistake, it closes at once rather than blocking the test.
    dialog->FAutoCancelStartProc = [this, dialog] {
        ++FStarts;
        // A zero-delay timer runs the timeout from the event loop after the start call returns.
        QTimer::singleShot(0, dialog, [dialog] { dialog->AutoCancelTimeout(); });
    };
    // The dialog is registered in frmSurvey from its construction, before ShowSurvey is called.
    QCOMPARE(frmSurvey.data(), dialog);
    // loaded tells ShowSurvey whether the questions were loaded. When they were not, no message
    // appears, even if earlier questions are held.
    QCOMPARE(dialog->ShowSurvey(loaded), int(mrCancel));
    QCOMPARE(FStarts, 0); // never shown
    QStringList texts;
    for (const TSeenDialog &seen : std::as_const(FDialogs)) {
        texts.append(seen.Text);
        // Every message shown here is information.
        QCOMPARE(seen.Kind, mdkInformation);
    }
    QCOMPARE(texts, dialogTexts);
    // The registration is gone once ShowSurvey returns.
    QVERIFY(!frmSurvey);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(guard.isNull(), "the dialog frees itself");
}

QTEST_MAIN(tst_SurveyForm)
#include "tst_SurveyForm.moc"
