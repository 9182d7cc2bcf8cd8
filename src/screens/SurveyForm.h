#pragma once

#include "core/Types.h"
#include "ui/KioskDialog.h"

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

// One image list of the survey: the pictures smiley1 (very sad) .. smiley5 (very happy) drawn
// at one square size. The drawings are rendered once per process and size and then shared.
class TSurveyImageList
{
public:
    static constexpr int Count = 5;

    explicit TSurveyImageList(int ASize);

    int Size() const { return FSize; }
    // "smiley1" for entry 0; empty text for an invalid index.
    static QString Name(int AIndex);
    // A null pixmap for an invalid index.
    QPixmap Image(int AIndex) const;

private:
    int FSize;
    QVector<QPixmap> FImages;
};

// One answer of a question: a smiley worth Value() that the customer touches to pick it. The
// dialog reacts to clicked(); the picture itself takes no touches.
class TQuestionImage : public QAbstractButton
{
    Q_OBJECT

public:
    // APicture (may be null) is drawn into the ASize x ASize square with a 7 px margin;
    // AImageIndex is the smiley entry it comes from, -1 for none.
    TQuestionImage(QWidget *AParent, const QString &AQuestionCode, int AValue, int ASize,
                   int AImageIndex, const QPixmap &APicture);

    bool Selected() const { return FSelected; }
    void SetSelected(bool ASelected);
    int Value() const { return FValue; }
    int ImageIndex() const { return FImageIndex; }
    QLabel *Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    bool FSelected = false;
    QLabel *FImage = nullptr;
    int FValue = 0;
    int FImageIndex = -1;
};

// One question of Survey on the dialog: the question text on a blue strip and below it one
// row of answer pictures. Its widgets live in AOwner (the question layout) and are deleted with
// this object.
class TQuestionControl : public QObject
{
    Q_OBJECT

public:
    // Most answers a question shows: one per smiley.
    static constexpr int MaxAnswers = TSurveyImageList::Count;
    static constexpr int MaxImageSize = 200;

    // Builds question ASurveyIndex of Survey at the bottom of AOwner, whose width must already
    // be final. AMaxAnswers (Survey->MaxAnswers()) sizes the pictures; AClientHeight is the
    // height of the only question when AQuestionsCount is 1.
    TQuestionControl(int ASurveyIndex, int AQuestionsCount, int AMaxAnswers, int AClientHeight,
                     const TSurveyImageList &AImages128, const TSurveyImageList &AImages256,
                     QWidget *AOwner);
    ~TQuestionControl() override;

    // The value of the selected picture, 0 while none is.
    int AnswerValue() const;
    int SurveyIndex() const { return FSurveyIndex; }
    // The question's code, kept from its creation.
    QString Code() const { return FCode; }
    int Height() const;
    QList<TQuestionImage *> Images() const { return FImages; }

    // Entry of the smiley list showing value AValue (1-based) of a question with ATypInt
    // answers; -1 when that entry does not exist.
    static int ImageIndexFor(int ATypInt, int AValue);

    QWidget *MainLayout() const { return FMainLayout; }
    QFrame *QuestionRect() const { return FQuestionRect; }
    QLabel *QuestionLabel() const { return FQuestionLabel; }
    QWidget *ImagesSpacerTop() const { return FImagesSpacerTop; }
    QWidget *ImagesSpacerBottom() const { return FImagesSpacerBottom; }
    QWidget *ImagesLayout() const { return FImagesLayout; }
    QWidget *ImageButtonsLayout() const { return FImageButtonsLayout; }

private:
    int FSurveyIndex;
    QString FCode;
    QPointer<QWidget> FMainLayout;
    QFrame *FQuestionRect = nullptr;
    QLabel *FQuestionLabel = nullptr;
    QWidget *FImagesSpacerTop = nullptr;
    QWidget *FImagesSpacerBottom = nullptr;
    QWidget *FImagesLayout = nullptr;
    QWidget *FImageButtonsLayout = nullptr;
    QList<TQuestionImage *> FImages;
};

// The survey ("Anketa"): asks the logged-in customer the questions of Survey, each answered by
// touching one smiley, and sends one "survey.reply" per answered question. Created for one use
// over the main window: ShowSurvey frees it. While it exists it is the current instance in
// frmSurvey.
class TfrmSurvey : public TKioskDialog
{
    Q_OBJECT

public:
    // AMainWindow (may be null: the window named frmMain, else the primary screen) gives
    // the dialog's geometry.
    explicit TfrmSurvey(QWidget *AMainWindow = nullptr);
    ~TfrmSurvey() override;

    // Shows the questions modally for the customer logged in now and returns when the dialog
    // closes: mrOk once every answer was sent, else mrCancel. AQuestionsLoaded false (the
    // questions could not be loaded) shows nothing; no questions shows a notice. Frees the
    // dialog.
    int ShowSurvey(bool AQuestionsLoaded = true);
    // The inactivity timeout: closes with mrCancel, sending nothing.
    void AutoCancelTimeout() override;

    // Questions with a selected answer.
    int AnsweredCount() const;
    // The questions in Survey order.
    QList<TQuestionControl *> Questions() const;

    // Kept for the main screen's wiring; the survey never calls it.
    TEventProc FAutoCancelCallbackProc;

    // The dialog's two image lists, the same smileys at two sizes.
    const TSurveyImageList ImageList128{128};
    const TSurveyImageList ImageList256{256};

    // Components.
    QWidget *TopLayout = nullptr;
    QLabel *lblCaption = nullptr;
    QLabel *lblQuestionsCount = nullptr;
    QPushButton *btnVote = nullptr;
    QPushButton *btnClose = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QWidget *QuestionLayout = nullptr;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void FormClose() override;
    void mousePressEvent(QMouseEvent *AEvent) override;

private:
    void BuildLayout();
    void BuildQuestions();
    void ShowAnsweredCount();
    void QuestionImageClick(TQuestionImage *AImage);
    void btnVoteClick();
    void btnCloseClick();
    void FormMouseDown();
    // Re-opens the vote after a notice: the button and the countdown.
    void ResumeVoting();

    // The customer the survey was opened for; replies go out only for them.
    QString FCustomerPid;
    int FQuestionsCount = 0;
    std::vector<std::unique_ptr<TQuestionControl>> FQuestionList;
};

// The open survey dialog, null while none exists.
extern QPointer<TfrmSurvey> frmSurvey;
