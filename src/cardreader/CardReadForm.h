#pragma once

#include "core/Types.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// The borderless strip that asks for a card, laid over the bottom of the main window. It reads
// nothing itself: the card arrives at the main screen's card handler, which hides the strip.
// One instance lives for the whole run; it is shown and hidden, never freed in between.
class TfrmCardRead : public QWidget
{
    Q_OBJECT

public:
    // AMainWindow (not owned, may be null or set later) is the window the strip covers.
    explicit TfrmCardRead(QWidget *AMainWindow = nullptr);
    ~TfrmCardRead() override;

    void SetMainWindow(QWidget *AMainWindow) { FMainWindow = AMainWindow; }
    QWidget *MainWindow() const { return FMainWindow; }

    // Shows AText (the default prompt when empty) without blocking: the main screen stays
    // responsive and the card reader keeps delivering.
    void ShowCardReadDialog(const QString &AText);
    void HideCardReadDialog();
    // The inactivity countdown ran out while the strip was up.
    void AutoCancelTimeout();

    void SetAutoCancelStartProc(const TEventProc &A) { FAutoCancelStartProc = A; }
    void SetAutoCancelStopProc(const TEventProc &A) { FAutoCancelStopProc = A; }
    void SetCardReadCancelledProc(const TEventProc &A) { FCardReadCancelledProc = A; }

    static constexpr int DesignWidth = 650;
    static constexpr int DesignHeight = 170;
    // Gap between the strip's bottom edge and the main window's bottom edge.
    static constexpr int BottomGap = 18;

    QWidget *MainLayout = nullptr;
    QWidget *InfoLayout = nullptr;
    QFrame *recInfo = nullptr;
    QLabel *lblInfo = nullptr;
    QWidget *ButtomLayout = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void btnCancelClick();
    void PlaceOverMainWindow();

    QPointer<QWidget> FMainWindow;
    TEventProc FAutoCancelStartProc;
    TEventProc FAutoCancelStopProc;
    TEventProc FCardReadCancelledProc;
};

// The one card prompt, created at start-up; null before that and after it is destroyed.
extern QPointer<TfrmCardRead> frmCardRead;

// The card prompt calls of the main screen; they do nothing without frmCardRead.
void ShowCardReadDialog(const QString &AText);
void HideCardReadDialog();
bool CardReadDialogVisible();
