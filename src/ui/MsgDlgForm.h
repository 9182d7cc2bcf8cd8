#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <initializer_list>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// Kind of a message dialog: decides the caption, the icon and the info line.
enum TMsgDlgKind : quint8 {
    mdkInformation = 0,
    mdkQuestion = 1,
    mdkWarning = 2,
    mdkError = 3,
    mdkIconWarning = 4,
    mdkColumns = 5
};

// One button of the dialog; the value is its bit in TMsgDlgButtons and also the number
// used to name the default button.
enum TMsgDlgBtn : int { mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3 };

// Any default other than mbYes, mbNo or mbOK means "no default button".
inline constexpr int mbNoDefault = -1;

// Modal results of the terminal's dialogs.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The set of buttons of a dialog, one bit per TMsgDlgBtn: ShowMsgDlg(..., {mbYes, mbNo}, mbNo).
class TMsgDlgButtons
{
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> AButtons)
    {
        for (const TMsgDlgBtn b : AButtons)
            FBits |= Bit(b);
    }
    // Bits above the four buttons are dropped.
    static constexpr TMsgDlgButtons FromBits(quint8 ABits)
    {
        TMsgDlgButtons s;
        s.FBits = ABits & 0x0F;
        return s;
    }

    constexpr bool Contains(TMsgDlgBtn AButton) const { return (FBits & Bit(AButton)) != 0; }
    constexpr quint8 Bits() const { return FBits; }
    int Count() const;

private:
    static constexpr quint8 Bit(TMsgDlgBtn AButton)
    {
        return (AButton >= mbYes && AButton <= mbCancel) ? quint8(1u << AButton) : quint8(0);
    }
    quint8 FBits = 0;
};

// The kiosk's modal message dialog (500 x 200, no border, centred over the main screen).
// It answers itself with its default result after FAutoCancelTimerInterval seconds, so that
// an abandoned question never blocks the unattended terminal. It frees itself on closing.
class TfrmMsgDlg : public QDialog
{
    Q_OBJECT

public:
    // No owner: the dialog is top-level and deletes itself when closed.
    TfrmMsgDlg();
    ~TfrmMsgDlg() override;

    // Seconds until the dialog answers itself; 5 unless set. A value below 1 keeps the
    // dialog answering itself after the default 5 seconds.
    int AutoCancelTimerInterval() const { return FAutoCancelTimerInterval; }
    void SetAutoCancelTimerInterval(int ASeconds);
    // Interval in milliseconds, overriding the seconds (for callers that need a finer step);
    // applied at once when the dialog is already showing.
    void SetAutoCancelIntervalMs(int AMilliseconds);
    int EffectiveAutoCancelMs() const;

    // The result returned when the dialog answers itself (mrCancel at creation).
    int DefaultModalResult() const { return FDefaultModulResult; }
    TMsgDlgKind Kind() const { return FKind; }
    // Index of the shown icon (dialog list for kinds 0-3, shared list for 4-5), -1 for none.
    int IconIndex() const { return FIconIndex; }
    // The buttons present, left to right.
    QList<QPushButton *> Buttons() const { return FButtons; }

    // Sets the modal result; any value but mrNone closes the dialog.
    void SetModalResult(int AResult);

    // The dialog's own image list: 0 "info-64", 1 "question-64", 2 "warning-64",
    // 3 "error-64", each 64 x 64; a null pixmap for any other index.
    static QPixmap DialogImage(int AIndex);
    static QString DialogImageName(int AIndex);
    static constexpr int DialogImageCount = 4;

    // Components.
    QFrame *MsgDlgRectangle = nullptr;
    QFrame *CaptionRectangle = nullptr;
    QLabel *lblCaption = nullptr;
    QLabel *imgIcon = nullptr;
    QLabel *lblMsgInfo = nullptr;
    QLabel *lblMsgText = nullptr;
    QWidget *ColumnsLayout = nullptr;
    QLabel *lblMsgText1 = nullptr;
    QLabel *lblMsgText2 = nullptr;
    QLabel *lblMsgText3 = nullptr;
    QLabel *lblMsgText4 = nullptr;
    QWidget *BottomLayout = nullptr;
    QWidget *ButtonsLayout = nullptr;
    QTimer *AutoCancelTimer = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void keyReleaseEvent(QKeyEvent *AEvent) override;

private:
    friend TfrmMsgDlg *CreateMsgDlg(const QString &AMsg, const QString &AInfo, int AIconIndex,
                                    TMsgDlgKind AKind, TMsgDlgButtons AButtons, int ADefault);

    void FormCreate();
    void BuildLayout();
    void ApplyKind(TMsgDlgKind AKind, const QString &AInfo, int AIconIndex);
    void SetDefaultButton(TMsgDlgButtons AButtons, int ADefault);
    void CreateButtons(TMsgDlgButtons AButtons);
    void ButtonClick(int ATag);
    void AutoCancelTimerTimer();
    void CentreOverMainScreen();

    int FAutoCancelTimerInterval = 5;
    int FAutoCancelIntervalMs = 0;
    int FDefaultModulResult = mrCancel;
    int FIconIndex = -1;
    TMsgDlgKind FKind = mdkInformation;
    QList<QPushButton *> FButtons;
    // Keys whose press this dialog received; a release answers only after its own press.
    QSet<int> FPressedKeys;
};

// Builds a dialog, not yet shown. Kinds 4 and 5 take AIconIndex from the shared image list;
// a negative index shows no icon. ADefault: mbYes, mbNo, mbOK, anything else for none.
TfrmMsgDlg *CreateMsgDlg(const QString &AMsg, const QString &AInfo, int AIconIndex,
                         TMsgDlgKind AKind, TMsgDlgButtons AButtons, int ADefault);

// The show functions run the dialog modally and return its modal result (TModalResult).
int ShowMsgDlg(const QString &AMsg, TMsgDlgKind AKind, TMsgDlgButtons AButtons, int ADefault);
// OK only, no default button; answers mrCancel by itself after ASeconds.
int ShowMsgDlgTimed(const QString &AMsg, TMsgDlgKind AKind, int ASeconds);
int ShowMsgDlgIcon(const QString &AMsg, int AIconIndex, TMsgDlgButtons AButtons, int ADefault);
// Two rows of label and value, e.g. a text and an amount per row, under the info line.
int ShowMsgDlgColumns(const QString &AText1, const QString &AText2, const QString &AText3,
                      const QString &AText4, int AIconIndex, const QString &AInfo,
                      TMsgDlgButtons AButtons, int ADefault);
