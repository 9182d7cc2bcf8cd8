/*
 * Shows the customer survey as a kiosk dialog: one strip per question, each with a row of smiley
 * pictures that act as answer buttons, stacked in a scroll box, and sends each chosen answer to
 * the server as "survey.reply". TSurveyImageList renders the smiley drawings once per size through
 * QPixmapCache. TQuestionControl builds one question's widgets under the dialog's QuestionLayout
 * and reads back the selected value. TfrmSurvey owns the controls and rebuilds them in FormShow,
 * after the question layout's width is fixed, because the questions measure their text against
 * that width. Every pick, scroll and touch restarts the inactivity countdown. Voting sends only
 * answered questions, and only while the customer is still the one the survey was opened for.
 */
#include "screens/SurveyForm.h"

#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "server/RESTParams.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/MsgDlgForm.h"
#include "ui/ScreenParts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Set by RegisterCurrent in the constructor; as a QPointer it reads null once the dialog is
// deleted.
QPointer<TfrmSurvey> frmSurvey;

using ScreenParts::PixelFont;

namespace {

// The same blue as the question strip's stylesheet background (#4698CB), so a selected picture
// sits on a square of the strip's colour.
const QColor SelectedColor(0x46, 0x98, 0xCB);
// Inset of the picture inside its button on every side; a 100 px button shows an 86 px picture.
constexpr int ImageMargin = 7;
// Pictures larger than this come from the 256 px list, smaller ones from the 128 px list.
constexpr int LargeImageFrom = 141;
constexpr int MainLayoutSideMargin = 10;
constexpr int LabelMargin = 5;
// The label has no bottom margin; the strip adds this much under it.
constexpr int RectBottomPadding = 5;
constexpr int ImagesSpacerTopHeight = 30;
constexpr int ImagesSpacerBottomHeight = 50;
constexpr int QuestionLayoutSideRoom = 50;
constexpr int ScrollBoxTopMargin = 10;
constexpr int ButtonWidth = 130;
constexpr int ButtonHeight = 60;

// Resource path of a smiley drawing, e.g. index 0 gives ":/icons/smiley1.svg".
QString SmileyFileName(int AIndex)
{
    return QStringLiteral(":/icons/") + TSurveyImageList::Name(AIndex) + QStringLiteral(".svg");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSurveyImageList

TSurveyImageList::TSurveyImageList(int ASize)
    : FSize(ASize)
{
    // FImages ends with exactly Count entries, one per index, so Image(i) always matches Name(i).
    FImages.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        // Every survey is a new dialog: render each drawing once, not once per dialog.
        const QString key = QStringLiteral("PlateWise.survey.%1.%2").arg(Name(i)).arg(ASize);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = TData::RenderSvg(SmileyFileName(i), QSize(ASize, ASize));
            // A failed render is not cached, so a later dialog tries again; the null pixmap is
            // still appended to keep the indexes aligned.
            if (!pixmap.isNull())
                QPixmapCache::insert(key, pixmap);
        }
        FImages.append(pixmap);
    }
}

// Names are 1-based: index 0 is "smiley1", index 2 is "smiley3"; an index outside 0..Count-1 gives
// an empty name.
QString TSurveyImageList::Name(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count)
        return QString();
    return QStringLiteral("smiley%1").arg(AIndex + 1);
}

QPixmap TSurveyImageList::Image(int AIndex) const
{
    // An out-of-range index, including the -1 that ImageIndexFor returns, is logged and yields a
    // null pixmap, so the button shows no picture.
    if (AIndex < 0 || AIndex >= FImages.size()) {
        LogDebug(QStringLiteral("!!frmSurvey.ImageList invalid index=%1").arg(AIndex));
        return QPixmap();
    }
    return FImages.at(AIndex);
}

// ---------------------------------------------------------------------------------------------
// TQuestionImage

TQuestionImage::TQuestionImage(QWidget *AParent, const QString &AQuestionCode, int AValue,
                               int ASize, int AImageIndex, const QPixmap &APicture)
    : QAbstractButton(AParent)
    , FValue(AValue)
    , FImageIndex(AImageIndex)
{
    // E.g. question code "A" with value 3 gives "QuestionImage_A_3".
    setObjectName(QStringLiteral("QuestionImage_") + AQuestionCode + QLatin1Char('_') +
                  QString::number(AValue));
    // A button to the accessibility interface, named by the value it gives.
    setAccessibleName(QString::number(AValue));
    // The picture never takes keyboard focus, so a pick comes from a touch or click rather than
    // from tabbing.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(ASize, ASize);

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("Image"));
    // The label passes touches through to the button beneath it, so touching the picture clicks
    // the button.
    FImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    FImage->setScaledContents(true);
    FImage->setPixmap(APicture);
    // qMax keeps the geometry non-negative when the button is smaller than both margins, as with
    // an image size of 0.
    FImage->setGeometry(ImageMargin, ImageMargin, qMax(0, ASize - 2 * ImageMargin),
                        qMax(0, ASize - 2 * ImageMargin));
}

void TQuestionImage::SetSelected(bool ASelected)
{
    // Skips the repaint when the state does not change.
    if (FSelected == ASelected)
        return;
    FSelected = ASelected;
    update();
}

// The child label paints over this fill, so a selected answer shows as its picture on a blue
// square with an ImageMargin-wide blue border.
void TQuestionImage::paintEvent(QPaintEvent *)
{
    // Unselected pictures stay transparent over the question's background.
    if (!FSelected)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), SelectedColor);
}

// ---------------------------------------------------------------------------------------------
// TQuestionControl

TQuestionControl::TQuestionControl(int ASurveyIndex, int AQuestionsCount, int AMaxAnswers,
                                   int AClientHeight, const TSurveyImageList &AImages128,
                                   const TSurveyImageList &AImages256, QWidget *AOwner)
    : FSurveyIndex(ASurveyIndex)
{
    // Set first because FMainLayout's object name is derived from it.
    setObjectName(QStringLiteral("QuestionControl%1").arg(ASurveyIndex));
    // With no Survey or no item, the code stays empty, the question text is empty and the question
    // gets no answers.
    const TSurveyItem *item = Survey ? Survey->Items(ASurveyIndex) : nullptr;
    if (item)
        FCode = item->Code;
    // Matches QuestionLayout's side margins: an owner 1000 px wide leaves 980 px for the strip.
    const int width = qMax(0, AOwner->width() - 2 * MainLayoutSideMargin);

    FMainLayout = new QWidget(AOwner);
    FMainLayout->setObjectName(QStringLiteral("MainLayout_") + objectName());
    auto *column = new QVBoxLayout(FMainLayout);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FQuestionRect = new QFrame(FMainLayout);
    FQuestionRect->setObjectName(QStringLiteral("QuestionRect"));
    FQuestionRect->setFrameShape(QFrame::NoFrame);
    FQuestionRect->setAttribute(Qt::WA_StyledBackground);
    FQuestionRect->setStyleSheet(
        QStringLiteral("#QuestionRect { background-color: #4698CB; border: none; }"));
    FQuestionLabel = new QLabel(item ? item->Text : QString(), FQuestionRect);
    FQuestionLabel->setObjectName(QStringLiteral("QuestionLabel"));
    FQuestionLabel->setFont(PixelFont(30, true));
    FQuestionLabel->setAlignment(Qt::AlignCenter);
    FQuestionLabel->setWordWrap(true);
    FQuestionLabel->setTextFormat(Qt::PlainText);
    // Sized to its text at the strip's width.
    const int labelWidth = qMax(1, width - 2 * LabelMargin);
    // The word-wrapped height at that width, but at least one font line so an empty question still
    // gets a row; with a 72 px label, rectHeight = 5 + 72 + 5 = 82.
    const int labelHeight =
        qMax(FQuestionLabel->heightForWidth(labelWidth), FQuestionLabel->fontMetrics().height());
    FQuestionLabel->setGeometry(LabelMargin, LabelMargin, labelWidth, labelHeight);
    const int rectHeight = LabelMargin + labelHeight + RectBottomPadding;
    FQuestionRect->setFixedHeight(rectHeight);
    column->addWidget(FQuestionRect);
    column->addStretch(1);

    // TypInt is the number of answer pictures, clamped into 0..MaxAnswers.
    int answers = item ? item->TypInt : 0;
    if (answers > MaxAnswers) {
        LogDebug(QStringLiteral("!!frmSurvey.TQuestionControl: question %1 has type %2, only %3 "
                                "answers are shown")
                     .arg(FCode)
                     .arg(answers)
                     .arg(MaxAnswers));
        answers = MaxAnswers;
    } else if (answers <= 0) {
        LogDebug(QStringLiteral("!!frmSurvey.TQuestionControl: question %1 has type %2, no "
                                "answers are shown")
                     .arg(FCode)
                     .arg(item ? item->TypInt : 0));
        answers = 0;
    }
    // A survey whose every question has no answers has nothing to size by.
    const int imageSize = AMaxAnswers > 0 ? qMin(MaxImageSize, width / AMaxAnswers) : 0;

    // Stacked from the bottom up under the question.
    FImagesSpacerBottom = new QWidget(FMainLayout);
    FImagesSpacerBottom->setObjectName(QStringLiteral("ImagesSpacerBottom"));
    FImagesSpacerBottom->setFixedHeight(ImagesSpacerBottomHeight);
    // Only as tall as one picture, so every picture lies in a single row.
    FImagesLayout = new QWidget(FMainLayout);
    FImagesLayout->setObjectName(QStringLiteral("ImagesLayout"));
    FImagesLayout->setFixedHeight(imageSize);
    FImagesSpacerTop = new QWidget(FMainLayout);
    FImagesSpacerTop->setObjectName(QStringLiteral("ImagesSpacerTop"));
    FImagesSpacerTop->setFixedHeight(ImagesSpacerTopHeight);
    // Added after the stretch, so when a lone question is taller than its content the pictures sit
    // at the bottom of the strip.
    column->addWidget(FImagesSpacerTop);
    column->addWidget(FImagesLayout);
    column->addWidget(FImagesSpacerBottom);

    // Touches on the empty room around the pictures go on to what lies below.
    FImageButtonsLayout = new QWidget(FImagesLayout);
    FImageButtonsLayout->setObjectName(QStringLiteral("ImageButtonsLayout"));
    auto *holder = new QVBoxLayout(FImagesLayout);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(FImageButtonsLayout);
    // One grid row whose columns stretch equally, so each picture is centred in width/answers of
    // the strip.
    auto *row = new QGridLayout(FImageButtonsLayout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // E.g. width 980 and AMaxAnswers 5 give 196 px (unless MaxImageSize is smaller), which is at
    // least 141, so the 256 px pictures are used; width 600 gives 120 px and the 128 px pictures.
    const TSurveyImageList &pictures = imageSize >= LargeImageFrom ? AImages256 : AImages128;
    for (int value = 1; value <= answers; ++value) {
        // Answer values are 1-based; ImageIndexFor picks which smiley each value shows.
        const int index = ImageIndexFor(answers, value);
        auto *image = new TQuestionImage(FImageButtonsLayout, FCode, value, imageSize, index,
                                         pictures.Image(index));
        row->setColumnStretch(value - 1, 1);
        row->addWidget(image, 0, value - 1, Qt::AlignCenter);
        FImages.append(image);
    }

    // A lone question fills at least AClientHeight (90% of the scroll box); otherwise the height
    // is the content, e.g. 82 + 30 + 196 + 50 = 358.
    const int height =
        AQuestionsCount == 1
            ? qMax(AClientHeight,
                   rectHeight + ImagesSpacerTopHeight + imageSize + ImagesSpacerBottomHeight)
            : rectHeight + ImagesSpacerTopHeight + imageSize + ImagesSpacerBottomHeight;
    FMainLayout->setFixedHeight(height);
    // Appended to the owner's box layout when it has one, in the order the questions are built.
    if (auto *questions = qobject_cast<QBoxLayout *>(AOwner->layout()))
        questions->addWidget(FMainLayout);
    FMainLayout->show();
}

// FMainLayout is a QPointer, so if the owner has already deleted the widget this deletes null,
// which does nothing.
TQuestionControl::~TQuestionControl()
{
    delete FMainLayout.data();
}

// Type 2 maps values 1,2 to images 1,3; type 3 maps 1,2,3 to images 1,2,3; every other type maps
// value v to image v-1. An index outside the list gives -1.
int TQuestionControl::ImageIndexFor(int ATypInt, int AValue)
{
    int offset = 0;
    int step = 1;
    if (ATypInt == 2) {
        offset = 1;
        step = 2;
    } else if (ATypInt == 3) {
        offset = 1;
    }
    const int index = offset + step * (AValue - 1);
    return index >= 0 && index < TSurveyImageList::Count ? index : -1;
}

// QuestionImageClick keeps at most one picture selected, so this returns that picture's value;
// since values start at 1, 0 means unanswered.
int TQuestionControl::AnswerValue() const
{
    for (const TQuestionImage *image : FImages) {
        if (image->Selected())
            return image->Value();
    }
    return 0;
}

int TQuestionControl::Height() const
{
    return FMainLayout ? FMainLayout->height() : 0;
}

// ---------------------------------------------------------------------------------------------
// TfrmSurvey

TfrmSurvey::TfrmSurvey(QWidget *AMainWindow)
    : TKioskDialog(AMainWindow, QStringLiteral("frmSurvey"))
{
    // Builds only the frame; the questions are built in FormShow, once the width is known.
    BuildLayout();
    RegisterCurrent(frmSurvey);
}

TfrmSurvey::~TfrmSurvey()
{
    // The questions delete their widgets while the question layout still exists.
    FQuestionList.clear();
}

void TfrmSurvey::BuildLayout()
{
    setWindowTitle(Texts::SurveyCaption);
    setStyleSheet(
        QStringLiteral("#frmSurvey { background-color: #FFFFFF; }"
                       "#TopLayout { background-color: #FFFFFF; border-bottom: 1px solid #B9C3D3; }"
                       "#ScrollBox, #QuestionLayout { background: transparent; }"
                       "#QuestionLabel { color: #1E2336; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // NewTopBar provides the caption and the close button; the caption is then moved into a column
    // together with the count line.
    TopLayout = NewTopBar(lblCaption, btnClose);
    lblCaption->setText(Texts::SurveyCaption);
    lblCaption->setFont(PixelFont(20, true));
    lblQuestionsCount = new QLabel(QStringLiteral(" "));
    lblQuestionsCount->setObjectName(QStringLiteral("lblQuestionsCount"));
    lblQuestionsCount->setFont(PixelFont(14, false));
    // The count line sits under the caption.
    auto *bar = static_cast<QBoxLayout *>(TopLayout->layout());
    bar->removeWidget(lblCaption);
    auto *captionColumn = new QWidget(TopLayout);
    captionColumn->setObjectName(QStringLiteral("CaptionLayout"));
    auto *captionLines = new QVBoxLayout(captionColumn);
    captionLines->setContentsMargins(0, 0, 0, 0);
    captionLines->setSpacing(2);
    captionLines->addStretch(1);
    captionLines->addWidget(lblCaption);
    captionLines->addWidget(lblQuestionsCount);
    captionLines->addStretch(1);
    // Inserted at index 0 with stretch 1, so the caption column takes the room on the left.
    bar->insertWidget(0, captionColumn, 1);

    btnVote = new QPushButton(Texts::SurveyBtnVote, TopLayout);
    btnVote->setObjectName(QStringLiteral("btnVote"));
    btnVote->setFixedSize(ButtonWidth, ButtonHeight);
    btnVote->setFocusPolicy(Qt::NoFocus);
    if (Data) {
        btnVote->setIcon(Data->Icon(TData::imgOk));
        btnVote->setIconSize(Data->ImageSize(TData::imgOk));
    }
    // Puts the vote button immediately before the close button.
    bar->insertWidget(bar->indexOf(btnClose), btnVote);
    connect(btnVote, &QPushButton::clicked, this, &TfrmSurvey::btnVoteClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSurvey::btnCloseClick);
    root->addWidget(TopLayout);
    root->addSpacing(ScrollBoxTopMargin);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // QuestionLayout is sized by hand (width in FormShow, height in BuildQuestions), so the scroll
    // range follows the sum of the question heights.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    QuestionLayout = new QWidget;
    QuestionLayout->setObjectName(QStringLiteral("QuestionLayout"));
    auto *questions = new QVBoxLayout(QuestionLayout);
    questions->setContentsMargins(MainLayoutSideMargin, 0, MainLayoutSideMargin, 0);
    questions->setSpacing(0);
    ScrollBox->setWidget(QuestionLayout);
    // The dialog's background shows through around the questions and unselected pictures.
    ScrollBox->viewport()->setAutoFillBackground(false);
    // Reading the questions is activity.
    RestartCountdownOnScroll(ScrollBox, Qt::Vertical);
    root->addWidget(ScrollBox, 1);
}

// Remembers the customer's PID so btnVoteClick can check that the session has not changed. Returns
// exec's result, or mrCancel when nothing is shown. The dialog schedules its own deletion on every
// path, so the caller must not use it afterwards.
int TfrmSurvey::ShowSurvey(bool AQuestionsLoaded)
{
    LogDebug(QStringLiteral("frmSurvey.ShowSurvey"));
    FCustomerPid = Customer ? Customer->Pid() : QString();
    int result = mrCancel;
    if (!AQuestionsLoaded) {
        // "No questions defined" would be wrong: there may be some the kiosk could not load.
        LogDebug(QStringLiteral("!!frmSurvey.ShowSurvey: the questions were not loaded, nothing "
                                "is shown"));
        done(mrCancel);
    } else if (!Survey || Survey->Count() == 0) {
        ShowMsgDlg(Texts::SurveyNoQuestions, mdkInformation, {mbOK}, mbNoDefault);
        done(mrCancel);
    } else {
        result = exec();
    }
    deleteLater();
    return result;
}

void TfrmSurvey::BuildQuestions()
{
    // Drops the controls of any earlier build before making new ones.
    FQuestionList.clear();
    FQuestionsCount = Survey ? Survey->Count() : 0;
    ShowAnsweredCount();
    const int maxAnswers = Survey ? Survey->MaxAnswers() : 0;
    // E.g. a 600 px scroll box gives 540 px, the minimum height of a lone question.
    const int clientHeight = ScrollBox->height() * 9 / 10;
    int height = 0;
    for (int n = 0; n < FQuestionsCount; ++n) {
        auto control =
            std::make_unique<TQuestionControl>(n, FQuestionsCount, maxAnswers, clientHeight,
                                               ImageList128, ImageList256, QuestionLayout);
        // Each picture reports itself, so the click handler knows which question and value were
        // touched.
        for (TQuestionImage *image : control->Images())
            connect(image, &QAbstractButton::clicked, this,
                    [this, image] { QuestionImageClick(image); });
        height += control->Height();
        FQuestionList.push_back(std::move(control));
    }
    // The width set in FormShow is kept; the height is the sum of the question heights, e.g. two
    // of 358 px give 716.
    QuestionLayout->resize(QuestionLayout->width(), height);
    QuestionLayout->update();
    // Each build starts scrolled to the first question.
    ScrollBox->verticalScrollBar()->setValue(0);
}

int TfrmSurvey::AnsweredCount() const
{
    int answered = 0;
    for (const auto &question : FQuestionList) {
        if (question->AnswerValue() > 0)
            ++answered;
    }
    return answered;
}

QList<TQuestionControl *> TfrmSurvey::Questions() const
{
    QList<TQuestionControl *> result;
    for (const auto &question : FQuestionList)
        result.append(question.get());
    return result;
}

// With fewer than two questions, no "answered of total" count is shown; the line holds a single
// space instead.
void TfrmSurvey::ShowAnsweredCount()
{
    if (FQuestionsCount < 2)
        lblQuestionsCount->setText(QStringLiteral(" "));
    else
        lblQuestionsCount->setText(
            Texts::SurveyAnsweredCount.arg(AnsweredCount()).arg(FQuestionsCount));
}

// Ignored once Closed() is true.
void TfrmSurvey::QuestionImageClick(TQuestionImage *AImage)
{
    if (Closed())
        return;
    LogDebug(QStringLiteral("frmSurvey.QuestionImageClick (") + AImage->objectName() +
             QStringLiteral(")"));
    // Finds the question that owns the picture and updates only that question's row.
    for (const auto &question : FQuestionList) {
        const QList<TQuestionImage *> images = question->Images();
        if (!images.contains(AImage))
            continue;
        // One answer per question; touching the chosen one again takes it back.
        for (TQuestionImage *image : images)
            image->SetSelected(image == AImage ? !image->Selected() : false);
        // A picture belongs to exactly one question, so the search ends here.
        break;
    }
    ShowAnsweredCount();
    // A pick counts as activity and restarts the countdown.
    AutoCancelStart();
}

void TfrmSurvey::ResumeVoting()
{
    btnVote->setEnabled(true);
    AutoCancelStart();
}

// The countdown stops and the button is disabled while message boxes and requests are running;
// ResumeVoting undoes both when the customer goes back to answering.
void TfrmSurvey::btnVoteClick()
{
    if (Closed())
        return;
    AutoCancelStop();
    LogDebug(QStringLiteral("frmSurvey.btnVoteClick"));
    btnVote->setEnabled(false);
    const int answered = AnsweredCount();
    if (answered == 0) {
        ShowMsgDlg(Texts::SurveyNoAnswer, mdkInformation, {mbOK}, mbNoDefault);
        ResumeVoting();
        return;
    }
    // A partial survey is sent only after an explicit Yes.
    if (answered < static_cast<int>(FQuestionList.size()) &&
        ShowMsgDlg(Texts::SurveyNotAllAnswered, mdkQuestion, {mbYes, mbNo}, mbNoDefault) != mrYes) {
        ResumeVoting();
        return;
    }
    // Timers and cards run during the question: the dialog may be gone, or the session another.
    if (Closed())
        return;
    // A different or absent customer means the answers belong to another session, so nothing is
    // sent.
    if (!Customer || Customer->Pid() != FCustomerPid) {
        LogDebug(QStringLiteral("!!frmSurvey.btnVoteClick: the customer is no longer the one the "
                                "survey was opened for (") +
                 FCustomerPid + QStringLiteral("), nothing is sent"));
        done(mrCancel);
        return;
    }
    // Unanswered questions are skipped. The first failure closes the dialog, and replies already
    // sent stay sent.
    for (const auto &question : FQuestionList) {
        const int value = question->AnswerValue();
        if (value == 0)
            continue;
        TRESTParams params;
        params.Add(QStringLiteral("code"), question->Code());
        params.Add(QStringLiteral("reply"), QString::number(value));
        params.Add(QStringLiteral("pid"), FCustomerPid);
        // With no RESTSynchro the status is 0, which counts as a failure.
        const int status =
            RESTSynchro ? RESTSynchro->Request(QStringLiteral("survey.reply"), params, true) : 0;
        if (status != 200) {
            LogDebug(QStringLiteral("Error sending survey reply data"));
            ShowMsgDlg(Texts::SurveySendError, mdkError, {mbOK}, mbNoDefault);
            done(mrCancel);
            return;
        }
    }
    ShowMsgDlg(Texts::SurveySent, mdkInformation, {mbOK}, mbNoDefault);
    done(mrOk);
}

// With no answers the dialog closes at once. Otherwise the customer is asked, No discards the
// answers, and any other reply keeps the dialog open with the countdown restarted.
void TfrmSurvey::btnCloseClick()
{
    if (Closed())
        return;
    AutoCancelStop();
    LogDebug(QStringLiteral("frmSurvey.btnCloseClick"));
    if (AnsweredCount() == 0) {
        done(mrCancel);
        return;
    }
    const int answer = ShowMsgDlg(Texts::SurveyNotSent, mdkQuestion, {mbYes, mbNo}, mbNoDefault);
    // The dialog may have been closed while the message box was open.
    if (Closed())
        return;
    if (answer == mrNo) {
        done(mrCancel);
        return;
    }
    AutoCancelStart();
}

// The answers are dropped without being sent.
void TfrmSurvey::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmSurvey.AutoCancelTimeout"));
    done(mrCancel);
}

void TfrmSurvey::reject()
{
    // Escape is the close button.
    btnCloseClick();
}

void TfrmSurvey::FormShow()
{
    // E.g. a 1024 px wide dialog gives a 974 px question layout and 954 px question strips.
    AlignWithMainWindow();
    // The question layout's width must be final before the questions measure their text.
    if (layout())
        layout()->activate();
    QuestionLayout->resize(qMax(0, width() - QuestionLayoutSideRoom), QuestionLayout->height());
    BuildQuestions();
    AutoCancelStart();
}

void TfrmSurvey::FormClose()
{
    AutoCancelStop();
}

// A touch anywhere on the dialog counts as activity.
void TfrmSurvey::FormMouseDown()
{
    AutoCancelStart();
}

void TfrmSurvey::mousePressEvent(QMouseEvent *AEvent)
{
    FormMouseDown();
    // The base handler still gets the press after the countdown restarts.
    QDialog::mousePressEvent(AEvent);
}
