#pragma once

#include "core/Types.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ERESTError;
class TRESTBase;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class TfrmCustomerOrders;
class TfrmCustomerTransactions;
class TfrmExchange;
class TfrmOrder;
class TTapGuard;

// The kiosk's only top-level window and the owner of the customer session: it creates the
// process-wide domain objects, hosts the tab screens, turns cards into a logged-in customer,
// runs the session timers and handles a lost server connection.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *AParent = nullptr);
    ~TfrmMain() override;

    void StartFoodBrowsing();
    void PerformCustomerLogout();
    bool CustomerLogin();
    void CustomerLogout();
    void RequestCustomerData();
    void ReturnToOrderTab();
    void StartAutoCancelTimer();
    void StopAutoCancelTimer();
    bool IsAutoCancelRunning() const;
    void StartScreenSaverTimer();
    void StopScreenSaverTimer();
    void ShowOverlay();
    void HideOverlay();
    void ShowNotice(const QString &AText);
    void StartTimeoutProgress(int AMax);
    void StopTimeoutProgress();
    bool LoadCustomerData(const QString &ACardNumber);
    // Receives the raw text of the card reader.
    void CardNumberReady(const QString &AText);
    void RESTRequestException(const ERESTError &E, const QString &AText, bool AConnectError);
    void RESTRestoreConnection();
    void InitApp(bool AGetFiles);
    // Asks the server for the upgrade packages; a newer one is downloaded.
    void AppUpgradeCheck();
    // Installs the downloaded package when the kiosk is idle, starts the update script and
    // closes; otherwise logs and leaves it pending.
    void PerformAppUpgrade();

    // Logs an exception that escaped an event handler; nothing is shown to the customer.
    void AppException(const QString &ASenderClass, const QString &AMessage);

    // Seconds to a timer interval: 0 < s < 2^31-1 gives s * 1000, anything else 0 (never fires).
    static int TimerIntervalMs(qint64 ASeconds);

    TfrmOrder *frmOrder() const { return FOrder; }
    TfrmExchange *frmExchange() const { return FExchange; }
    TfrmCustomerOrders *frmCustomerOrders() const { return FCustOrders; }
    TfrmCustomerTransactions *frmCustomerTransactions() const { return FCustTransactions; }
    bool IsClosing() const { return FIsClosing; }

    // Timers, visible for tests and the operator screen.
    QTimer *AutoStartTimer = nullptr;
    QTimer *AutoCancelTimer = nullptr;
    QTimer *ProgressBarUpdateTimer = nullptr;
    QTimer *ScreenSaverTimer = nullptr;
    QTimer *ReconnectTimer = nullptr;
    QTimer *PictureSyncingTimer = nullptr;
    QTimer *AdvertSyncingTimer = nullptr;
    QTimer *AppUpgradeTimer = nullptr;
    QTimer *RestPingTimer = nullptr;

    QLabel *Logo = nullptr;
    QLabel *imgLogin = nullptr;
    QLabel *lblCustomerPid = nullptr;
    QLabel *lblCustomerName = nullptr;
    QPushButton *btnOrder = nullptr;
    QPushButton *btnExchange = nullptr;
    QPushButton *btnCustOrders = nullptr;
    QPushButton *btnCustTransactions = nullptr;
    QPushButton *btnSurvey = nullptr;
    QPushButton *btnHelp = nullptr;
    QLabel *lblNotice = nullptr;
    QStackedWidget *TabControl = nullptr;
    QWidget *tabOrder = nullptr;
    QWidget *tabExchange = nullptr;
    QWidget *tabCustOrders = nullptr;
    QWidget *tabCustTransactions = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *lblTerminalCode = nullptr;
    QFrame *Overlay = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormCreate();
    void BuildLayout();
    void FormShow();
    // The data, advert, picture and upgrade modules that exist (the ping is apart: its failures
    // touch no connection state).
    static QList<TRESTBase *> RequestModules();
    void FormClose();
    void LoadStyle();
    // Keeps the notice over the middle area, where the tab control lies.
    void PlaceNotice();
    void StartApp();
    bool LoadInfo();
    // True when there are questions to show: loaded now, or held from before.
    bool LoadSurvey();
    void ShowCustomerInfo();
    void HideCustomerInfo();
    void SelectTabButton(QPushButton *AButton);
    void EnableTabButtons();
    void DisableTabButtons();
    void DisableOtherTabButtons(QPushButton *AButton);
    QList<QPushButton *> TabButtons() const;
    void CustomerInfoLayoutClick();
    void HandleCardReadCancelled();
    void StartConnectErrorTimer();
    void StopConnectErrorTimer();
    void ShowAdvert();
    // The tiles on the screen look for their picture again.
    void RefreshShownPictures();
    // Whenever nothing is in front: a logged-in customer's countdown runs, and without a
    // customer (and no countdown) the screen saver is armed.
    void EnsureSessionTimers();
    bool CustomerLoggedIn() const;
    void LogoDblClick();
    // After the operator saved the configuration: the timer intervals and server address anew.
    void ApplyConfig();
    // The session and ping timers' intervals from Config.
    void ReadTimerIntervals();
    void OverlayClick(const QPoint &AGlobalPos);

    void AutoStartTimerTimer();
    void AutoCancelTimerTimer();
    void ProgressBarUpdateTimerTimer();
    void ScreenSaverTimerTimer();
    void ReconnectTimerTimer();
    void PictureSyncingTimerTimer();
    void AdvertSyncingTimerTimer();
    void AppUpgradeTimerTimer();
    void RestPingTimerTimer();

    void btnOrderClick();
    void btnExchangeClick();
    void btnCustOrdersClick();
    void btnCustTransactionsClick();
    void btnSurveyClick();
    void btnHelpClick();
    // Shows a tab screen with its data; back to food browsing when it cannot load.
    void OpenTab(QPushButton *AButton, QWidget *ATab, const std::function<void()> &AClear,
                 const std::function<bool()> &ALoad);

    bool OrderTabActive() const;
    void AppUpgradeFileListAvailable();
    void AppUpgradeGetFile();
    void AppUpgradeProc(bool ASaved);
    // Runs PerformAppUpgrade from the event loop, once however often asked.
    void QueueAppUpgrade();
    // No customer, no picked dish, no dialog but the slideshow, the order tab shown.
    bool UpgradeIdle() const;
    QString UpgradeExeName() const;

    bool FIsClosing = false;
    bool FUpgradeQueued = false;
    bool FShown = false;
    bool FClosed = false;
    TfrmOrder *FOrder = nullptr;
    TfrmExchange *FExchange = nullptr;
    TfrmCustomerOrders *FCustOrders = nullptr;
    TfrmCustomerTransactions *FCustTransactions = nullptr;
    TTapGuard *FTapGuard = nullptr;
    QTimer *FPictureRefresh = nullptr;
    QObject *FSessionWatch = nullptr;
    QWidget *FTopBar = nullptr;
    QWidget *FClient = nullptr;
};

// The main window while it exists.
extern QPointer<TfrmMain> frmMain;
