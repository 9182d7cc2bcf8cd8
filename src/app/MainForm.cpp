/*
 * Runs the kiosk's main window. It builds the top bar, the stack of tab screens, the footer
 * countdown and a white veil with a notice, then drives the session through its timers: start-up
 * requests, card login, the auto-cancel countdown, the screen saver slideshow, the
 * connection-error notice with reconnect probes, and periodic picture, advert and upgrade
 * downloads. The screens and request modules reach back into the window only through the callback
 * fields that FormShow fills. The window shares global objects such as Config, RESTSynchro,
 * Customer and FoodMenu with the rest of the program. The order of calls is fixed: the constructor
 * builds the widgets and models, the first show wires everything and starts AutoStartTimer, which
 * runs InitApp, and FormClose stops timers and aborts replies before it frees the models.
 */
#include "app/MainForm.h"

#include "cardreader/COMPort.h"
#include "cardreader/CardNumberDecoding.h"
#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "screens/AdminForm.h"
#include "screens/AdvertForm.h"
#include "screens/CanteenSelectForm.h"
#include "screens/CustomerOrdersForm.h"
#include "screens/CustomerTransactionsForm.h"
#include "screens/ExchangeForm.h"
#include "screens/MealSelectForm.h"
#include "screens/OrderForm.h"
#include "screens/SurveyForm.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/RESTPictureSyncingModule.h"
#include "server/RESTPingModule.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/FoodImageControl.h"
#include "ui/HTMLViewForm.h"
#include "ui/MsgDlgForm.h"
#include "ui/TapGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Set by the constructor. Being a QPointer, it reads as null once the window is destroyed, so code
// elsewhere can test it before use.
QPointer<TfrmMain> frmMain;

namespace {

// The timer belongs to AOwner and is deleted with it. It is never started here, and an interval of
// 0 marks a timer whose interval ReadTimerIntervals fills in from the configuration.
QTimer *NewTimer(QObject *AOwner, int AInterval, const char *AName)
{
    auto *timer = new QTimer(AOwner);
    timer->setObjectName(QString::fromLatin1(AName));
    timer->setInterval(AInterval);
    return timer;
}

// Integer division truncates, so 1500 ms is logged as "1 sec." and 900000 ms as "900 sec.".
QString IntervalSeconds(const QTimer *ATimer)
{
    return QString::number(ATimer->interval() / 1000) + QStringLiteral(" sec.");
}

// Keeps the notice painted before the blocking work that follows it.
void ProcessPendingMessages()
{
    // Paint and input events are handled, but socket activity is left for the event loop, so a
    // network reply is not handled inside the step that called this.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

// Notices the main screen when a dialog or viewer window goes away, so the session timers can
// be put right once the code that opened it has finished.
class TSessionWatch : public QObject
{
public:
    // Filters the whole application, so the Hide event of every top-level window passes through
    // here, not only windows owned by the main screen.
    TSessionWatch(QObject *AParent, std::function<void()> AOnWindowClosed)
        : QObject(AParent)
        , FOnWindowClosed(std::move(AOnWindowClosed))
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter on destruction means the application never calls into a freed filter
    // object.
    ~TSessionWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // Only top-level windows other than the main window count. The call is queued, so the
        // callback runs after the code that hid the window has returned (for example after exec()
        // has come back). The filter returns false so the hide itself goes on.
        if (AEvent->type() == QEvent::Hide && AWatched->isWidgetType() &&
            static_cast<QWidget *>(AWatched)->isWindow() && AWatched != parent())
            QMetaObject::invokeMethod(this, FOnWindowClosed, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> FOnWindowClosed;
};

// Builds one checkable top-bar button. "\r\n" in the caption text becomes "\n" so the button
// breaks the line. With NoFocus, a tap never moves keyboard focus. The icon is set only when Data
// exists.
QPushButton *NewTabButton(QWidget *AParent, const char *AName, const QString &AText, int AImage)
{
    QString caption = AText;
    caption.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    auto *button = new QPushButton(caption, AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setFixedSize(130, 60);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (Data) {
        button->setIcon(Data->Icon(AImage));
        button->setIconSize(Data->ImageSize(AImage));
    }
    return button;
}

// Tells the customer what became of the order that was being confirmed when the connection
// was lost: it never left, the server stored it, or it did not.
void ReportPendingOrder(TfrmOrder *AOrder, const TfrmOrder::TPendingOrder &APending)
{
    // The default outcome is a warning that the order was not placed. It is shown when the order
    // was never sent, or when the check says it was not stored.
    QString text = Texts::OrderNotPlaced;
    TMsgDlgKind kind = mdkWarning;
    if (!APending.Sent) {
        LogDebug(QStringLiteral("frmMain.ReportPendingOrder: the order was not sent"));
    } else {
        // A result of 1 means the order was found on the server and 0 means it was not. Any other
        // value counts as unknown.
        switch (TfrmOrder::CheckOrderStored(APending)) {
        case 1:
            LogDebug(QStringLiteral(
                "frmMain.ReportPendingOrder: the order was stored, found by the check"));
            text = Texts::OrderPlacedAfterOutage;
            kind = mdkInformation;
            break;
        case 0:
            LogDebug(QStringLiteral("frmMain.ReportPendingOrder: the order was not stored"));
            break;
        default:
            // When the check itself hit a connection error, the pending order goes back to the
            // order screen and nothing is shown. The next recovery reports it.
            if (RESTSynchro && RESTSynchro->ConnectError()) {
                AOrder->RestorePendingOrder(APending);
                return;
            }
            LogDebug(QStringLiteral("!!frmMain.ReportPendingOrder: the outcome is unknown"));
            text = Texts::OrderOutcomeUnknown;
            break;
        }
    }
    // Every outcome that does not return early ends in one timed dialog, with 10 passed as its
    // time limit.
    ShowMsgDlgTimed(text, kind, 10);
}

} // namespace

// frmMain is set before BuildLayout and FormCreate, so code reached from them already finds the
// window. The session watch calls EnsureSessionTimers each time another window hides.
TfrmMain::TfrmMain(QWidget *AParent)
    : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("PlateWise Terminal"));
    frmMain = this;
    BuildLayout();
    FormCreate();
    FTapGuard = new TTapGuard(this);
    FSessionWatch = new TSessionWatch(this, [this] { EnsureSessionTimers(); });
}

// FormClose returns at once if closeEvent has already run it. LogClose comes last so the closing
// log line is still written.
TfrmMain::~TfrmMain()
{
    FormClose();
    LogClose();
}

// Turns configured seconds into a timer interval. For example, 60 becomes 60000 ms, while 0 or a
// negative value becomes 0, which the start methods treat as switched off. With 3000000 s the
// product of 3e9 ms is cut to 2147483647.
int TfrmMain::TimerIntervalMs(qint64 ASeconds)
{
    if (ASeconds > 0 && ASeconds < 2147483647LL) {
        const qint64 ms = ASeconds * 1000;
        // QTimer holds an int; longer intervals are capped, they never fire in a kiosk day.
        return static_cast<int>(qMin<qint64>(ms, std::numeric_limits<int>::max()));
    }
    return 0;
}

// Builds every widget with fixed pixel sizes for a 1024x768 screen. In the top bar only the
// customer area stretches; the logo is 160 wide, the login glyph 70, the tab group 590 and help
// 40.
void TfrmMain::BuildLayout()
{
    resize(1024, 768);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The window keeps the screen's size whatever its content asks for; content that wants
    // more room is squeezed, never pushed off the screen.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // Top bar: logo, login glyph, customer, tab buttons, survey, help.
    FTopBar = new QWidget(this);
    FTopBar->setObjectName(QStringLiteral("TopBar"));
    FTopBar->setFixedHeight(65);
    auto *top = new QHBoxLayout(FTopBar);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    Logo = new QLabel(FTopBar);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setFixedWidth(160);
    Logo->setAlignment(Qt::AlignCenter);
    // The filter on the logo turns a double click into the operator screen.
    Logo->installEventFilter(this);
    top->addWidget(Logo);

    imgLogin = new QLabel(FTopBar);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setFixedWidth(70);
    imgLogin->setAlignment(Qt::AlignCenter);
    // A release on the login glyph or on the customer area toggles login and logout through
    // eventFilter.
    imgLogin->installEventFilter(this);
    top->addWidget(imgLogin);

    auto *customer = new QWidget(FTopBar);
    customer->setObjectName(QStringLiteral("CustomerInfoLayout"));
    customer->installEventFilter(this);
    auto *customerLayout = new QVBoxLayout(customer);
    customerLayout->setContentsMargins(6, 2, 6, 2);
    customerLayout->setSpacing(0);
    lblCustomerPid = new QLabel(customer);
    lblCustomerPid->setObjectName(QStringLiteral("lblCustomerPid"));
    QFont pidFont = lblCustomerPid->font();
    pidFont.setPixelSize(14);
    pidFont.setBold(true);
    lblCustomerPid->setFont(pidFont);
    // Both labels let presses through, so the release lands on the customer widget whose filter
    // handles it.
    lblCustomerPid->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblCustomerName = new QLabel(QStringLiteral(" "), customer);
    lblCustomerName->setObjectName(QStringLiteral("lblCustomerName"));
    QFont nameFont = lblCustomerName->font();
    nameFont.setPixelSize(16);
    nameFont.setBold(true);
    lblCustomerName->setFont(nameFont);
    lblCustomerName->setWordWrap(true);
    lblCustomerName->setAttribute(Qt::WA_TransparentForMouseEvents);
    customerLayout->addWidget(lblCustomerPid);
    // The name label takes the spare height and wraps long names.
    customerLayout->addWidget(lblCustomerName, 1);
    top->addWidget(customer, 1);

    auto *tabs = new QWidget(FTopBar);
    tabs->setObjectName(QStringLiteral("TabButtonsLayout"));
    tabs->setFixedWidth(590);
    auto *tabsLayout = new QHBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 2, 0, 3);
    tabsLayout->setSpacing(2);
    // The stretch before the buttons keeps them against the right edge of the group.
    tabsLayout->addStretch(1);
    btnOrder = NewTabButton(tabs, "btnOrder", Texts::MainBtnOrder, TData::imgOrder);
    btnExchange = NewTabButton(tabs, "btnExchange", Texts::MainBtnExchange, TData::imgBurza);
    btnCustOrders =
        NewTabButton(tabs, "btnCustOrders", Texts::MainBtnCustOrders, TData::imgPrehlad);
    btnCustTransactions =
        NewTabButton(tabs, "btnCustTransactions", Texts::MainBtnCustTransactions, TData::imgMyAcc);
    btnSurvey = new QPushButton(QString(QChar(0x263A)), tabs);
    btnSurvey->setObjectName(QStringLiteral("btnSurvey"));
    btnSurvey->setFixedSize(40, 60);
    btnSurvey->setFocusPolicy(Qt::NoFocus);
    QFont smiley = btnSurvey->font();
    smiley.setPixelSize(34);
    btnSurvey->setFont(smiley);
    // Buttons are added in the same order that TabButtons returns.
    for (QPushButton *b : {btnOrder, btnExchange, btnCustOrders, btnCustTransactions, btnSurvey})
        tabsLayout->addWidget(b);
    top->addWidget(tabs);

    btnHelp = new QPushButton(FTopBar);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setFixedSize(40, 60);
    btnHelp->setFocusPolicy(Qt::NoFocus);
    if (Data) {
        btnHelp->setIcon(Data->Icon(TData::imgQuestionMark32));
        btnHelp->setIconSize(Data->ImageSize(TData::imgQuestionMark32));
    }
    top->addWidget(btnHelp);
    root->addWidget(FTopBar);

    // Middle: the tab control. The notice that replaces it while the overlay is up is placed
    // over this area later, above the overlay.
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("ClientArea"));
    // Each tab gets an empty vertical layout here. FormShow later adds the matching screen into
    // tab->layout(), which must therefore exist.
    auto *client = new QGridLayout(FClient);
    client->setContentsMargins(0, 0, 0, 0);
    TabControl = new QStackedWidget(FClient);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    tabOrder = new QWidget(TabControl);
    tabOrder->setObjectName(QStringLiteral("tabOrder"));
    tabExchange = new QWidget(TabControl);
    tabExchange->setObjectName(QStringLiteral("tabExchange"));
    tabCustOrders = new QWidget(TabControl);
    tabCustOrders->setObjectName(QStringLiteral("tabCustOrders"));
    tabCustTransactions = new QWidget(TabControl);
    tabCustTransactions->setObjectName(QStringLiteral("tabCustTransactions"));
    for (QWidget *tab : {tabOrder, tabExchange, tabCustOrders, tabCustTransactions}) {
        auto *l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        TabControl->addWidget(tab);
    }
    client->addWidget(TabControl, 0, 0);
    root->addWidget(FClient, 1);
    // Moves and resizes of the client area reposition the notice label through eventFilter.
    FClient->installEventFilter(this);

    // Footer: the countdown bar and the terminal code take turns.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("Footer"));
    footer->setFixedHeight(18);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 4, 0);
    // The countdown bar and the terminal code share the footer: StartTimeoutProgress shows the bar
    // and hides the code, and StopTimeoutProgress does the reverse.
    ProgressBar = new QProgressBar(footer);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimum(0);
    footerLayout->addWidget(ProgressBar, 1);
    lblTerminalCode = new QLabel(footer);
    lblTerminalCode->setObjectName(QStringLiteral("lblTerminalCode"));
    lblTerminalCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont codeFont = lblTerminalCode->font();
    codeFont.setPixelSize(10);
    lblTerminalCode->setFont(codeFont);
    footerLayout->addWidget(lblTerminalCode, 1);
    root->addWidget(footer);

    // White veil over the whole client area while a notice is shown.
    Overlay = new QFrame(this);
    Overlay->setObjectName(QStringLiteral("Overlay"));
    // An alpha of 204 out of 255 gives a white layer at about 80% opacity.
    Overlay->setStyleSheet(QStringLiteral("#Overlay { background-color: rgba(255,255,255,204); }"));
    // The filter on the veil lets a tap over the logo area still reach the operator screen while a
    // notice is up. Every other tap on the veil is swallowed.
    Overlay->installEventFilter(this);
    Overlay->hide();

    // The notice lies above the veil at full contrast and lets every press through to it, so
    // nothing it covers can swallow a tap; it is shown and hidden with the overlay.
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setAlignment(Qt::AlignCenter);
    lblNotice->setWordWrap(true);
    lblNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont noticeFont = lblNotice->font();
    noticeFont.setPixelSize(26);
    noticeFont.setBold(true);
    lblNotice->setFont(noticeFont);
    lblNotice->hide();

    // Intervals: start-up after 20 ms, a countdown tick every 1020 ms, reconnect probes after 2 s,
    // picture sync every 15 min, advert sync every 30 min and an upgrade check every 5 min. The
    // zero intervals come from the configuration. None of these timers is single-shot, so the
    // handlers that must run once stop their own timer.
    AutoStartTimer = NewTimer(this, 20, "AutoStartTimer");
    AutoCancelTimer = NewTimer(this, 0, "AutoCancelTimer");
    ProgressBarUpdateTimer = NewTimer(this, 1020, "ProgressBarUpdateTimer");
    ScreenSaverTimer = NewTimer(this, 0, "ScreenSaverTimer");
    ReconnectTimer = NewTimer(this, 2000, "ReconnectTimer");
    PictureSyncingTimer = NewTimer(this, 900000, "PictureSyncingTimer");
    AdvertSyncingTimer = NewTimer(this, 1800000, "AdvertSyncingTimer");
    AppUpgradeTimer = NewTimer(this, 300000, "AppUpgradeTimer");
    RestPingTimer = NewTimer(this, 0, "RestPingTimer");

    // The four timers set from the configuration only fire once started with a non-zero interval.
    // The three sync and upgrade timers keep repeating once InitApp starts them.
    connect(AutoStartTimer, &QTimer::timeout, this, &TfrmMain::AutoStartTimerTimer);
    connect(AutoCancelTimer, &QTimer::timeout, this, &TfrmMain::AutoCancelTimerTimer);
    connect(ProgressBarUpdateTimer, &QTimer::timeout, this, &TfrmMain::ProgressBarUpdateTimerTimer);
    connect(ScreenSaverTimer, &QTimer::timeout, this, &TfrmMain::ScreenSaverTimerTimer);
    connect(ReconnectTimer, &QTimer::timeout, this, &TfrmMain::ReconnectTimerTimer);
    connect(PictureSyncingTimer, &QTimer::timeout, this, &TfrmMain::PictureSyncingTimerTimer);
    connect(AdvertSyncingTimer, &QTimer::timeout, this, &TfrmMain::AdvertSyncingTimerTimer);
    connect(AppUpgradeTimer, &QTimer::timeout, this, &TfrmMain::AppUpgradeTimerTimer);
    connect(RestPingTimer, &QTimer::timeout, this, &TfrmMain::RestPingTimerTimer);

    connect(btnOrder, &QPushButton::clicked, this, &TfrmMain::btnOrderClick);
    connect(btnExchange, &QPushButton::clicked, this, &TfrmMain::btnExchangeClick);
    connect(btnCustOrders, &QPushButton::clicked, this, &TfrmMain::btnCustOrdersClick);
    connect(btnCustTransactions, &QPushButton::clicked, this, &TfrmMain::btnCustTransactionsClick);
    connect(btnSurvey, &QPushButton::clicked, this, &TfrmMain::btnSurveyClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmMain::btnHelpClick);
}

// Runs once from the constructor. The debug log opens first so later lines are recorded. Exchange
// stays hidden until LoadInfo reads the configuration, and the tab buttons stay disabled until a
// customer logs in. The models created here are globals that FormClose frees.
void TfrmMain::FormCreate()
{
    if (Config && Config->DebugLog())
        LogOpen();
    FIsClosing = false;
    ProgressBar->hide();
    btnExchange->hide();
    lblTerminalCode->setText(Config ? Config->TerminalCode() : QString());
    DisableTabButtons();
    LoadStyle();
    if (Config) {
        const QString logo = Config->AppDir() + QStringLiteral("logo.png");
        QPixmap pixmap;
        // The logo is scaled to the label's 160 px width and the bar's 65 px height, keeping its
        // aspect ratio. A missing or unreadable file leaves the label empty.
        if (QFileInfo::exists(logo) && pixmap.load(logo))
            Logo->setPixmap(
                pixmap.scaled(Logo->width(), 65, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Interval reads need Config, so without it the three configured timers keep interval 0
        // and never run.
        ReadTimerIntervals();
    }
    HideCustomerInfo();

    Info = new TInfo();
    Customer = new TCustomer();
    Canteens = new TCanteens();
    Meals = new TMeals();
    FoodMenu = new TFoodMenu(Config);
    // The image-control factory is registered after the menu exists and before any screen builds
    // dish tiles.
    TFoodImageControl::RegisterFactory();
    Orders = new TOrders();
    Transactions = new TTransactions();
    Survey = new TSurvey();
    AdvertFiles = new TFolderFiles();
    PictureFiles = new TFolderFiles();
    UpgradeFiles = new TFolderFiles();
    AppUpgrade = new TAppUpgrade();
    AdvertSyncing = new TAdvertSyncingController(Config);
    PictureSyncing = new TPictureSyncingController(Config);
    // A picture that arrives while its dish is on the screen shows at once (on a first start
    // the folder is empty and the tiles are drawn before the pictures come).
    FPictureRefresh = new QTimer(this);
    // Each saved file restarts the 200 ms single shot, so a burst of saves gives one refresh 200
    // ms after the last one instead of one refresh per file.
    FPictureRefresh->setSingleShot(true);
    FPictureRefresh->setInterval(200);
    connect(PictureSyncing, &TFolderSyncController::FileSaved, FPictureRefresh,
            qOverload<>(&QTimer::start));
    connect(FPictureRefresh, &QTimer::timeout, this, &TfrmMain::RefreshShownPictures);

    if (Config) {
        // mkpath creates missing parent folders and does nothing when the folder already exists.
        QDir().mkpath(Config->PictureDir());
        QDir().mkpath(Config->AdvertDir());
    }
}

// The built-in sheet is read first. A readable PlateWise.style in the application folder replaces
// it whole rather than adding to it, and if neither can be read an empty sheet is applied.
void TfrmMain::LoadStyle()
{
    QString style;
    QFile builtIn(QStringLiteral(":/style/default.qss"));
    if (builtIn.open(QIODevice::ReadOnly))
        style = QString::fromUtf8(builtIn.readAll());
    if (Config) {
        QFile custom(Config->AppDir() + QStringLiteral("PlateWise.style"));
        if (custom.exists() && custom.open(QIODevice::ReadOnly)) {
            style = QString::fromUtf8(custom.readAll());
            LogDebug(QStringLiteral("frmMain.LoadStyle (") + custom.fileName() + QLatin1Char(')'));
        }
    }
    if (qApp)
        qApp->setStyleSheet(style);
}

// FShown makes FormShow run on the first show only. EnsureSessionTimers also stays idle until it
// is set.
void TfrmMain::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // The kiosk fills its screen again whenever it comes back to the front.
    if (AEvent->type() == QEvent::ActivationChange && isActiveWindow() && !FIsClosing &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            if (geometry() != screen->geometry())
                setGeometry(screen->geometry());
    }
}

void TfrmMain::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The veil always covers the whole window, while the notice covers only the client area.
    Overlay->setGeometry(rect());
    PlaceNotice();
}

// Collects the request modules that exist, in a fixed order, for FormShow and ApplyConfig. The
// ping module is not among them.
QList<TRESTBase *> TfrmMain::RequestModules()
{
    QList<TRESTBase *> modules;
    for (TRESTBase *module : std::initializer_list<TRESTBase *>{
             RESTSynchro, RESTAdvertSyncing, RESTPictureSyncing, RESTAppUpgrade}) {
        if (module)
            modules << module;
    }
    return modules;
}

// Wires everything that needs the shown window. Each request module gets its base URL and
// callbacks for connection failure and restore. The ping module gets only its URL, so a failed
// ping never raises the connection notice.
void TfrmMain::FormShow()
{
    for (TRESTBase *module : RequestModules()) {
        module->SetBaseURL();
        module->FOnException = [this](const ERESTError &E, const QString &AText,
                                      bool AConnectError) {
            RESTRequestException(E, AText, AConnectError);
        };
        module->FOnRestoreConnection = [this] {
            RESTRestoreConnection();
        };
    }
    if (RESTPing)
        RESTPing->SetBaseURL();
    // Texts the server sends for the customer (status 500) appear in the message dialog.
    TRESTBase::SetShowMessageProc([](const QString &AText, TRESTMessageKind AKind) {
        ShowMsgDlg(AText, AKind == TRESTMessageKind::Warning ? mdkWarning : mdkInformation, {mbOK},
                   mbOK);
    });

    // Each screen is created hidden and only its MainLayout widget is put into the tab, so the
    // screen object stays a separate owner of its logic. The callbacks give it the overlay, the
    // countdown, login and the screen saver.
    FOrder = new TfrmOrder(this);
    FOrder->hide();
    tabOrder->layout()->addWidget(FOrder->MainLayout());
    FOrder->FRequestCustomerDataProc = [this] {
        RequestCustomerData();
    };
    FOrder->FShowOverlayProc = [this] {
        ShowOverlay();
    };
    FOrder->FHideOverlayProc = [this] {
        HideOverlay();
    };
    FOrder->FAutoCancelStartProc = [this] {
        StartAutoCancelTimer();
    };
    FOrder->FAutoCancelStopProc = [this] {
        StopAutoCancelTimer();
    };
    FOrder->FAutoCancelQueryFunc = [this] {
        return IsAutoCancelRunning();
    };
    FOrder->FCustomerLoginProc = [this] {
        return CustomerLogin();
    };
    FOrder->FCustomerLogoutProc = [this] {
        CustomerLogout();
    };
    FOrder->FScreenSaverStartTimerProc = [this] {
        StartScreenSaverTimer();
    };
    FOrder->FScreenSaverStopTimerProc = [this] {
        StopScreenSaverTimer();
    };

    // The account screens: each hands a timeout back to the order tab.
    const auto countdown = [this](auto *AScreen) {
        AScreen->FAutoCancelCallbackProc = [this] {
            ReturnToOrderTab();
        };
        AScreen->FAutoCancelStartProc = [this] {
            StartAutoCancelTimer();
        };
        AScreen->FAutoCancelStopProc = [this] {
            StopAutoCancelTimer();
        };
    };
    FExchange = new TfrmExchange(this);
    FExchange->hide();
    tabExchange->layout()->addWidget(FExchange->MainLayout());
    countdown(FExchange);
    FExchange->FShowOverlayProc = [this] {
        ShowOverlay();
    };
    FExchange->FHideOverlayProc = [this] {
        HideOverlay();
    };
    FCustOrders = new TfrmCustomerOrders(this);
    FCustOrders->hide();
    tabCustOrders->layout()->addWidget(FCustOrders->MainLayout());
    countdown(FCustOrders);
    FCustOrders->FCustomerLogoutProc = [this] {
        CustomerLogout();
    };
    FCustTransactions = new TfrmCustomerTransactions(this);
    FCustTransactions->hide();
    tabCustTransactions->layout()->addWidget(FCustTransactions->MainLayout());
    countdown(FCustTransactions);

    // The card prompt is wired only if it exists. Its cancel and timeout go through
    // HandleCardReadCancelled.
    if (frmCardRead) {
        frmCardRead->SetMainWindow(this);
        frmCardRead->SetAutoCancelStartProc([this] { StartAutoCancelTimer(); });
        frmCardRead->SetAutoCancelStopProc([this] { StopAutoCancelTimer(); });
        frmCardRead->SetCardReadCancelledProc([this] { HandleCardReadCancelled(); });
    }
    // Start-up waits 20 ms so it runs from the event loop after the window has been shown and
    // painted.
    AutoStartTimer->start();
}

void TfrmMain::AutoStartTimerTimer()
{
    // The timer repeats, so it is stopped first. The connecting notice is painted before StartApp
    // blocks on requests.
    AutoStartTimer->stop();
    ShowNotice(Texts::MainConnecting);
    StartApp();
}

void TfrmMain::StartApp()
{
    LogDebug(QStringLiteral("frmMain.StartApp (") + (Config ? Config->AppVerStr() : QString()) +
             QLatin1Char(')'));
    InitApp(true);
}

// Brings the terminal to its idle state. AGetFiles is true only at start-up; after a reconnect or
// the operator screen, file lists wait for their timers. If LoadInfo leaves a connection error, it
// returns with the notice still shown, and the recovery path calls it again. With no canteens, no
// order screen is started and only the screen saver runs.
void TfrmMain::InitApp(bool AGetFiles)
{
    LogDebug(QStringLiteral("frmMain.InitApp"));
    LogDebug(QStringLiteral("AppUpgradeTimer.Interval=") + IntervalSeconds(AppUpgradeTimer));
    LogDebug(QStringLiteral("PictureSyncingTimer.Interval=") +
             IntervalSeconds(PictureSyncingTimer));
    LogDebug(QStringLiteral("AdvertSyncingTimer.Interval=") + IntervalSeconds(AdvertSyncingTimer));
    PerformCustomerLogout();
    // The card reader is started on every run of InitApp, since the operator screen stops it. Each
    // decoded card then goes to CardNumberReady.
    StartCardReader([this](const QString &AText) { CardNumberReady(AText); }, this);
    Meals->Init();
    FoodMenu->Init();
    if (PictureSyncing)
        PictureSyncing->PictureSyncingDownloadListClear();
    LoadInfo();
    if (RESTSynchro && RESTSynchro->ConnectError())
        return;
    ShowNotice(QString());
    LoadSurvey();
    LoadCanteens();
    if (Canteens->Count() == 0) {
        LogDebug(QStringLiteral("Canteens.Count=0"));
        StartScreenSaverTimer();
    } else {
        StartFoodBrowsing();
    }
    if (AppUpgrade && AppUpgrade->Available)
        QueueAppUpgrade();
    if (AGetFiles && AdvertSyncing)
        AdvertSyncing->GetFileList();
    // start() on a running timer restarts it, so every run of InitApp resets the full sync and
    // upgrade periods.
    AdvertSyncingTimer->start();
    if (AGetFiles && PictureSyncing)
        PictureSyncing->GetFileList();
    PictureSyncingTimer->start();
    AppUpgradeTimer->start();
    if (RestPingTimer->interval() > 0)
        RestPingTimer->start();
}

// Returns true only for HTTP 200, and false when there is no request module. The Exchange button's
// visibility is taken from Config on every call, whatever the status.
bool TfrmMain::LoadInfo()
{
    int status = 0;
    if (RESTSynchro) {
        TRESTParams params;
        status = RESTSynchro->Request(QStringLiteral("info"), params, true);
    }
    btnExchange->setVisible(Config && Config->ExchangeEnabled());
    return status == 200;
}

bool TfrmMain::LoadSurvey()
{
    // Replaced only by a readable answer, so a failed reload keeps the questions held.
    int status = 0;
    if (RESTSynchro) {
        TRESTParams params;
        status =
            RESTSynchro->Reload(QStringLiteral("survey.questions"), params, [] { Survey->Init(); });
    } else {
        Survey->Init();
    }
    LogDebug(QStringLiteral("frmMain.LoadSurvey (loaded count=%1)").arg(Survey->Count()));
    // A failed reload still counts as success when questions are held. For example, a status of 0
    // with 3 questions held returns true.
    return status == 200 || Survey->Count() > 0;
}

// Always lands on the order tab with a fresh order and the screen saver countdown running. The
// NewOrder argument false is passed as it stands.
void TfrmMain::StartFoodBrowsing()
{
    LogDebug(QStringLiteral("frmMain.StartFoodBrowsing"));
    SelectTabButton(btnOrder);
    TabControl->setCurrentWidget(tabOrder);
    StartScreenSaverTimer();
    if (FOrder)
        FOrder->NewOrder(false);
    // The order screen is reset first, so a postponed or failed install leaves it usable.
    if (AppUpgrade && AppUpgrade->Available)
        QueueAppUpgrade();
}

void TfrmMain::PerformCustomerLogout()
{
    LogDebug(QStringLiteral("frmMain.PerformCustomerLogout"));
    HideCustomerInfo();
    DisableTabButtons();
    FoodMenu->HidePrices();
    // The cleared bar is painted before the caller goes on to slow requests.
    ProcessPendingMessages();
    // A canteen fixed in the configuration becomes active again after every logout, undoing any
    // choice the customer made.
    if (Config && !Config->Canteen().isEmpty()) {
        Canteens->SetActiveCode(Config->Canteen());
        LogDebug(QStringLiteral("Set active canteen (frmMain.PerformCustomerLogout): ") +
                 Canteens->ActiveCode());
    }
}

void TfrmMain::CustomerLogout()
{
    PerformCustomerLogout();
    StartFoodBrowsing();
}

void TfrmMain::HideCustomerInfo()
{
    if (Customer)
        Customer->Clear();
    if (Data)
        imgLogin->setPixmap(Data->Image(TData::imgPrilozitCardReverse));
    lblCustomerPid->setText(QString());
    lblCustomerName->setText(QStringLiteral(" "));
}

void TfrmMain::ShowCustomerInfo()
{
    if (Data)
        imgLogin->setPixmap(Data->Image(TData::imgExit));
    lblCustomerPid->setText(Customer->Pid());
    lblCustomerName->setText(Customer->Name());
}

// With an empty number it only opens the card prompt and returns false; the lookup happens when a
// card arrives through CardNumberReady. The prompt asks to confirm the order while one is being
// saved, and to log in otherwise.
bool TfrmMain::LoadCustomerData(const QString &ACardNumber)
{
    if (ACardNumber.isEmpty()) {
        const bool saving = OrderTabActive() && FOrder && FOrder->OrderSaving();
        ShowCardReadDialog(saving ? Texts::CardReadPromptConfirmOrder : Texts::CardReadPromptLogin);
        return false;
    }
    if (!RESTSynchro) {
        Customer->Clear();
        return false;
    }
    // A card that could not be looked up leaves whoever is logged in as they are.
    TRESTParams params;
    params.Add(QStringLiteral("card"), ACardNumber);
    if (RESTSynchro->Reload(QStringLiteral("customer"), params, [] { Customer->Clear(); }) != 200)
        return false;
    // A 200 reply with an empty Pid means the server does not know the card: the session is ended
    // and the number shown. The card is stored so a later read of the same card can be recognised.
    if (!Customer->Pid().isEmpty()) {
        Customer->SetCard(ACardNumber);
        ShowCustomerInfo();
        return true;
    }
    CustomerLogout();
    ShowMsgDlgIcon(Texts::UnknownCard.arg(ACardNumber), TData::imgPrekrocenyLimit, {mbOK},
                   mbNoDefault);
    return false;
}

// With a customer already known it returns false and shows nothing. Otherwise it asks for a card
// through LoadCustomerData.
bool TfrmMain::CustomerLogin()
{
    if (!Customer->Pid().isEmpty())
        return false;
    const bool result = LoadCustomerData(QString());
    if (result) {
        EnableTabButtons();
        StopScreenSaverTimer();
    }
    return result;
}

void TfrmMain::RequestCustomerData()
{
    LoadCustomerData(QString());
}

// Handles every decoded card read. The number is decoded by the configured reader type before any
// lookup. During a connection error the card is dropped after the prompt and slideshow have
// closed.
void TfrmMain::CardNumberReady(const QString &AText)
{
    HideCardReadDialog();
    LogDebug(QStringLiteral("frmMain.CardNumberReady: ") + AText);
    // A card ends the slideshow; it is then handled as on the screen below.
    if (frmAdvert)
        frmAdvert->CloseAdvert();
    if (RESTSynchro && RESTSynchro->ConnectError())
        return;
    const QString card = DecodeCardNumber(AText, Config ? Config->CardReaderType() : QString());
    // The other tabs are open only to a logged-in customer: a card there changes nothing.
    if (!OrderTabActive()) {
        if (CustomerLoggedIn())
            EnableTabButtons();
        return;
    }
    StartAutoCancelTimer();
    // The tab buttons open only once the card holder is known: a failed lookup must not leave
    // them open with nobody logged in.
    if (FoodMenu->OrderedCount(QChar()) > 0) {
        if (card == Customer->Card() || (FOrder && FOrder->OrderSaving())) {
            if (LoadCustomerData(card)) {
                EnableTabButtons();
                if (FOrder)
                    FOrder->CustomerAuthorised(Customer->Pid());
            }
        }
        return;
    }
    // With an empty basket, any known card logs in and replaces the current customer.
    if (LoadCustomerData(card)) {
        EnableTabButtons();
        ShowCustomerInfo();
        if (FOrder)
            FOrder->CustomerAuthorised(Customer->Pid());
    }
}

// A tap on the customer area logs out a known customer and stops the footer countdown first. With
// nobody logged in, it asks for a card.
void TfrmMain::CustomerInfoLayoutClick()
{
    LogDebug(QStringLiteral("frmMain.CustomerInfoLayoutClick"));
    if (!Customer->Pid().isEmpty()) {
        StopTimeoutProgress();
        CustomerLogout();
    } else {
        CustomerLogin();
    }
}

QList<QPushButton *> TfrmMain::TabButtons() const
{
    // The survey button is included, so login and logout also enable and disable it.
    return {btnOrder, btnExchange, btnCustOrders, btnCustTransactions, btnSurvey};
}

// Marks one button as current. A non-order current button lets taps through, so tapping it again
// does not reload its tab. The order button stays tappable, and the other buttons get taps back
// without their enabled state changing.
void TfrmMain::SelectTabButton(QPushButton *AButton)
{
    for (QPushButton *b : TabButtons()) {
        if (b == AButton)
            continue;
        b->setChecked(false);
        b->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    AButton->setChecked(true);
    AButton->setAttribute(Qt::WA_TransparentForMouseEvents, AButton != btnOrder);
}

void TfrmMain::EnableTabButtons()
{
    for (QPushButton *b : TabButtons()) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        b->setEnabled(true);
    }
}

// Used at start-up and logout: nothing in the bar except help answers until a customer is known.
void TfrmMain::DisableTabButtons()
{
    for (QPushButton *b : TabButtons()) {
        b->setChecked(false);
        b->setEnabled(false);
        b->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}

void TfrmMain::DisableOtherTabButtons(QPushButton *AButton)
{
    for (QPushButton *b : TabButtons()) {
        if (b == AButton)
            continue;
        b->setChecked(false);
        b->setEnabled(false);
        b->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}

bool TfrmMain::OrderTabActive() const
{
    return TabControl->currentWidget() == tabOrder;
}

// A checkable button unchecks itself when tapped while checked, so on the order tab it is only
// checked again. From any other tab it restarts food browsing.
void TfrmMain::btnOrderClick()
{
    LogDebug(QStringLiteral("frmMain.btnOrderClick"));
    if (OrderTabActive())
        SelectTabButton(btnOrder);
    else
        StartFoodBrowsing();
}

// Order of steps: mark the button, lock the other buttons during the load, clear old data, show
// the tab and paint it, then load. Success unlocks the bar; failure returns to a fresh order tab.
void TfrmMain::OpenTab(QPushButton *AButton, QWidget *ATab, const std::function<void()> &AClear,
                       const std::function<bool()> &ALoad)
{
    SelectTabButton(AButton);
    DisableOtherTabButtons(AButton);
    AClear();
    TabControl->setCurrentWidget(ATab);
    ProcessPendingMessages();
    if (ALoad())
        EnableTabButtons();
    else
        StartFoodBrowsing();
}

void TfrmMain::btnExchangeClick()
{
    LogDebug(QStringLiteral("frmMain.btnExchangeClick"));
    if (!FExchange)
        return;
    OpenTab(
        btnExchange, tabExchange, [this] { FExchange->ClearData(); },
        [this] { return FExchange->LoadData(); });
}

void TfrmMain::btnCustOrdersClick()
{
    LogDebug(QStringLiteral("frmMain.btnCustOrdersClick"));
    if (!FCustOrders)
        return;
    OpenTab(
        btnCustOrders, tabCustOrders, [this] { FCustOrders->ClearData(); },
        [this] { return FCustOrders->LoadData(); });
}

void TfrmMain::btnCustTransactionsClick()
{
    LogDebug(QStringLiteral("frmMain.btnCustTransactionsClick"));
    if (!FCustTransactions)
        return;
    OpenTab(
        btnCustTransactions, tabCustTransactions, [this] { FCustTransactions->ClearData(); },
        [this] { return FCustTransactions->LoadData(true); });
}

// The countdown is held while the questions reload and the survey window is open. The survey may
// run even when loading failed; ShowSurvey is told through its argument.
void TfrmMain::btnSurveyClick()
{
    LogDebug(QStringLiteral("frmMain.btnSurveyClick"));
    const bool wasRunning = IsAutoCancelRunning();
    StopAutoCancelTimer();
    const bool loaded = LoadSurvey();
    auto *survey = new TfrmSurvey(this);
    survey->FAutoCancelStartProc = [this] {
        StartAutoCancelTimer();
    };
    survey->FAutoCancelStopProc = [this] {
        StopAutoCancelTimer();
    };
    survey->ShowSurvey(loaded);
    // A card may have changed the session behind the survey; a logged-in customer's
    // countdown runs again in any case.
    if (wasRunning || CustomerLoggedIn())
        StartAutoCancelTimer();
}

// Same pattern as the survey: the countdown pauses while the help viewer is open and comes back
// afterwards if it was running or someone is logged in.
void TfrmMain::btnHelpClick()
{
    LogDebug(QStringLiteral("frmMain.btnHelpClick"));
    const bool wasRunning = IsAutoCancelRunning();
    StopAutoCancelTimer();
    auto *viewer = new TfrmHTMLView(this);
    viewer->FAutoCancelStartProc = [this] {
        StartAutoCancelTimer();
    };
    viewer->FAutoCancelStopProc = [this] {
        StopAutoCancelTimer();
    };
    viewer->ShowFile(Config ? Config->HelpFile() : QString(), Texts::HelpCaption);
    // A card may have logged a customer in behind the viewer: that session must end too.
    if (wasRunning || CustomerLoggedIn())
        StartAutoCancelTimer();
}

// The timeout callback of the account screens: back to a fresh order.
void TfrmMain::ReturnToOrderTab()
{
    SelectTabButton(btnOrder);
    TabControl->setCurrentWidget(tabOrder);
    StartFoodBrowsing();
}

// Always restarts the countdown from its full length. An interval of 0 disables it, showing
// neither countdown nor bar. The bar's length is in whole seconds: 60000 ms gives 60.
void TfrmMain::StartAutoCancelTimer()
{
    // Under the connection-error notice nothing counts down: its expiry would log out and load
    // a menu in the middle of the failing request; the recovery ends the session anyway.
    if (RESTSynchro && RESTSynchro->ConnectError()) {
        StopAutoCancelTimer();
        return;
    }
    if (AutoCancelTimer->isActive())
        StopAutoCancelTimer();
    if (AutoCancelTimer->interval() != 0) {
        AutoCancelTimer->start();
        StartTimeoutProgress(AutoCancelTimer->interval() / 1000);
    }
}

void TfrmMain::StopAutoCancelTimer()
{
    if (AutoCancelTimer->isActive())
        AutoCancelTimer->stop();
    StopTimeoutProgress();
}

// True only while the countdown runs. The screens use it through FAutoCancelQueryFunc to know
// whether a session is being timed.
bool TfrmMain::IsAutoCancelRunning() const
{
    return AutoCancelTimer->isActive();
}

// Example: AMax 60 sets the maximum and value to 59, and each 1020 ms tick takes one off until the
// bar reaches 0. AMax of 0 or less leaves the bar hidden.
void TfrmMain::StartTimeoutProgress(int AMax)
{
    StopTimeoutProgress();
    if (AMax <= 0)
        return;
    ProgressBar->setMaximum(AMax - 1);
    ProgressBar->setValue(AMax - 1);
    lblTerminalCode->hide();
    ProgressBar->show();
    ProgressBarUpdateTimer->start();
}

void TfrmMain::StopTimeoutProgress()
{
    ProgressBarUpdateTimer->stop();
    ProgressBar->setValue(0);
    ProgressBar->hide();
    lblTerminalCode->show();
}

void TfrmMain::ProgressBarUpdateTimerTimer()
{
    // The value is held at the minimum, so extra ticks never go below 0.
    ProgressBar->setValue(qMax(ProgressBar->minimum(), ProgressBar->value() - 1));
}

// Gives the timeout to the one thing in front. The card prompt comes first, then the operator,
// help, survey, canteen and meal windows, whose global pointers are set only while they exist.
// Failing all of those, the timeout goes to the screen on the current tab. Only the first match is
// told.
void TfrmMain::AutoCancelTimerTimer()
{
    StopAutoCancelTimer();
    if (CardReadDialogVisible()) {
        HandleCardReadCancelled();
        if (frmCardRead)
            frmCardRead->AutoCancelTimeout();
        return;
    }
    if (frmAdmin) {
        frmAdmin->AutoCancelTimeout();
        return;
    }
    if (frmHTMLView) {
        frmHTMLView->AutoCancelTimeout();
        return;
    }
    if (frmSurvey) {
        frmSurvey->AutoCancelTimeout();
        return;
    }
    if (frmCanteenSelect) {
        frmCanteenSelect->AutoCancelTimeout();
        return;
    }
    if (frmMealSelect) {
        frmMealSelect->AutoCancelTimeout();
        return;
    }
    QWidget *tab = TabControl->currentWidget();
    if (tab == tabOrder && FOrder)
        FOrder->AutoCancelTimeout();
    else if (tab == tabExchange && FExchange)
        FExchange->AutoCancelTimeout();
    else if (tab == tabCustOrders && FCustOrders)
        FCustOrders->AutoCancelTimeout();
    else if (tab == tabCustTransactions && FCustTransactions)
        FCustTransactions->AutoCancelTimeout();
}

bool TfrmMain::CustomerLoggedIn() const
{
    return Customer && !Customer->Pid().isEmpty();
}

// Reached, queued, after any other window hides. A logged-in customer gets the countdown back if
// it stopped. Without a customer, the screen saver starts when neither timer runs. Nothing happens
// while closing, before the first show, or during a connection error.
void TfrmMain::EnsureSessionTimers()
{
    if (FIsClosing || !FShown || (RESTSynchro && RESTSynchro->ConnectError()))
        return;
    // Something still in front keeps its own countdown; its closing comes back here.
    if (QApplication::activeModalWidget() || CardReadDialogVisible() ||
        (FOrder && FOrder->ThankYouShown()))
        return;
    if (CustomerLoggedIn()) {
        if (!AutoCancelTimer->isActive() && AutoCancelTimer->interval() != 0) {
            LogDebug(QStringLiteral("frmMain.EnsureSessionTimers: countdown restarted"));
            StartAutoCancelTimer();
        }
    } else if (!AutoCancelTimer->isActive() && !ScreenSaverTimer->isActive()) {
        StartScreenSaverTimer();
    }
}

void TfrmMain::HandleCardReadCancelled()
{
    if (OrderTabActive() && FOrder)
        FOrder->CardReadCancelled();
}

// Restarts the idle period from full. The saver never starts while the footer countdown ticks,
// since a session is then being timed. An interval of 0 disables the slideshow.
void TfrmMain::StartScreenSaverTimer()
{
    StopScreenSaverTimer();
    if (ProgressBarUpdateTimer->isActive())
        return;
    if (ScreenSaverTimer->interval() != 0) {
        ScreenSaverTimer->start();
        LogDebug(QStringLiteral("frmMain.StartScreenSaverTimer"));
    }
}

void TfrmMain::StopScreenSaverTimer()
{
    if (ScreenSaverTimer->isActive()) {
        ScreenSaverTimer->stop();
        LogDebug(QStringLiteral("frmMain.StopScreenSaverTimer"));
    }
}

void TfrmMain::ScreenSaverTimerTimer()
{
    StopScreenSaverTimer();
    // Never over the operator's screen; its closing starts the session anew.
    if (ProgressBarUpdateTimer->isActive() || frmAdmin)
        return;
    LogDebug(QStringLiteral("frmMain.ScreenSaverTimer event"));
    ShowAdvert();
}

// Only tiles that show a picture are refreshed. Clearing the file name makes the tile look up its
// picture again, so one that has just been saved appears.
void TfrmMain::RefreshShownPictures()
{
    if (!FoodMenu || FIsClosing)
        return;
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        TFoodImageControlBase *tile = FoodMenu->Items(i)->ImageControl();
        if (!tile || !tile->ImageVisible())
            continue;
        tile->SetImageFileName(QString());
        tile->RefreshImage();
    }
}

// With no images the slideshow is closed at once. Otherwise exec() blocks until a card or tap
// closes it. The saver timer is then restarted, so the slideshow comes back after the next idle
// period.
void TfrmMain::ShowAdvert()
{
    LogDebug(QStringLiteral("frmMain.ShowAdvert"));
    auto *advert = new TfrmAdvert(this);
    if (advert->GetImagesList() == 0)
        advert->CloseAdvert();
    else
        advert->exec();
    StartScreenSaverTimer();
}

// Empty text lifts the veil, and any other text raises it. Either way the change is painted before
// the caller blocks.
void TfrmMain::ShowNotice(const QString &AText)
{
    lblNotice->setText(AText);
    if (AText.isEmpty())
        HideOverlay();
    else
        ShowOverlay();
    ProcessPendingMessages();
}

void TfrmMain::ShowOverlay()
{
    // The tab stack is hidden and the top bar disabled, so no tap reaches them. The veil is raised
    // above everything, and the notice is raised above the veil.
    TabControl->hide();
    FTopBar->setEnabled(false);
    Overlay->setGeometry(rect());
    Overlay->show();
    Overlay->raise();
    PlaceNotice();
    lblNotice->show();
    lblNotice->raise();
}

void TfrmMain::HideOverlay()
{
    lblNotice->hide();
    Overlay->hide();
    FTopBar->setEnabled(true);
    TabControl->show();
}

void TfrmMain::PlaceNotice()
{
    // Both widgets are children of the main window, so the client area's geometry can be used as
    // it is.
    lblNotice->setGeometry(FClient->geometry());
}

// Only a connection failure changes the window's state. Other request errors leave it as it was.
void TfrmMain::RESTRequestException(const ERESTError &E, const QString &AText, bool AConnectError)
{
    Q_UNUSED(E);
    Q_UNUSED(AText);
    if (AConnectError)
        StartConnectErrorTimer();
}

void TfrmMain::RESTRestoreConnection()
{
    StopConnectErrorTimer();
}

// Order matters: the countdown stops, the card prompt closes, the order screen is told so it can
// keep an order in flight, the notice goes up, and a probe follows after 2 s.
void TfrmMain::StartConnectErrorTimer()
{
    LogDebug(QStringLiteral("frmMain.BeginConnectError"));
    StopAutoCancelTimer();
    // Cards are ignored until the server answers again: no prompt may ask for one.
    HideCardReadDialog();
    if (FOrder)
        FOrder->ConnectionLost();
    ShowNotice(Texts::MainConnectError);
    ReconnectTimer->start();
}

// Ends the outage. The pending order is taken before InitApp, which starts a new order through
// StartFoodBrowsing. If InitApp fails again, the order goes back to the screen for the next
// recovery.
void TfrmMain::StopConnectErrorTimer()
{
    LogDebug(QStringLiteral("frmMain.EndConnectError"));
    ReconnectTimer->stop();
    ShowNotice(QString());
    const TfrmOrder::TPendingOrder pending =
        FOrder ? FOrder->TakePendingOrder() : TfrmOrder::TPendingOrder();
    InitApp(false);
    if (pending.IsEmpty())
        return;
    if (RESTSynchro && RESTSynchro->ConnectError()) {
        FOrder->RestorePendingOrder(pending); // still unreachable: the next recovery tells
        return;
    }
    // Outside the request that ended the outage, once the terminal has started again.
    QPointer<TfrmOrder> order(FOrder);
    // The report waits for the event loop. The order screen is held by a QPointer, so a screen
    // deleted in between gets no report; the pending order is copied into the lambda.
    QTimer::singleShot(0, this, [order, pending] {
        if (order)
            ReportPendingOrder(order, pending);
    });
}

// One probe per firing. If the module reports a connection error again, RESTRequestException shows
// the notice and restarts this timer, so probes repeat every 2 s until one succeeds.
void TfrmMain::ReconnectTimerTimer()
{
    LogDebug(QStringLiteral("frmMain.ReconnectTimer event"));
    ReconnectTimer->stop();
    ShowNotice(Texts::MainWaitingForConnection);
    // The request layer's restore notice has usually ended the error state (and re-run
    // InitApp) already; only a probe that still waits ends it here, so it runs once.
    if (LoadInfo() && lblNotice->text() == Texts::MainWaitingForConnection)
        StopConnectErrorTimer();
}

// A new list is not requested while downloads from the last one are still running. The timer keeps
// repeating, so the next period tries again.
void TfrmMain::PictureSyncingTimerTimer()
{
    if (!PictureSyncing)
        return;
    if (PictureSyncing->DownloadCount() > 0) {
        LogDebug(QStringLiteral("PictureSyncing still in progress, skipping..."));
        return;
    }
    LogDebug(QStringLiteral("frmMain.PictureSyncTimer event"));
    PictureSyncing->GetFileList();
}

void TfrmMain::AdvertSyncingTimerTimer()
{
    LogDebug(QStringLiteral("frmMain.AdvertSyncTimer event"));
    if (AdvertSyncing)
        AdvertSyncing->GetFileList();
}

void TfrmMain::AppUpgradeTimerTimer()
{
    LogDebug(QStringLiteral("frmMain.AppUgradeTimer event"));
    // No check during an outage, while the operator or meal selection is open, or while a customer
    // is logged in. The next period tries again.
    if (ReconnectTimer->isActive() || frmAdmin || frmMealSelect || CustomerLoggedIn())
        return;
    AppUpgradeCheck();
}

// Processes the result of an earlier install first, then requests the package list. The callback
// holds a QPointer, so a list arriving after the window is gone is dropped.
void TfrmMain::AppUpgradeCheck()
{
    LogDebug(QStringLiteral("frmMain.AppUpgradeCheck"));
    if (!RESTAppUpgrade || !Config)
        return;
    // A build that came up but still reports the old version is known only now.
    TAppUpgrade::ProcessUpgradeResult(Config->AppDir(), UpgradeExeName(), Config->AppVerMajor(),
                                      Config->AppVerMinor());
    const QPointer<TfrmMain> self(this);
    RESTAppUpgrade->RequestFileList([self] {
        if (self)
            self->AppUpgradeFileListAvailable();
    });
}

// The request's own timeout is stopped before the response is read. Nothing is downloaded unless
// the status is 200, the list holds files, a package newer than the running version and not
// refused is chosen, and no download is already running.
void TfrmMain::AppUpgradeFileListAvailable()
{
    if (!RESTAppUpgrade || !AppUpgrade || !UpgradeFiles || !Config || FIsClosing)
        return;
    RESTAppUpgrade->RequestTimeoutTimer->stop();
    LogDebug(QStringLiteral("frmMain.AppUpgradeFileListAvailable"));
    RESTAppUpgrade->GetResponse();
    if (RESTAppUpgrade->RESTResponse.StatusCode != 200 || UpgradeFiles->Count() == 0)
        return;
    const int index =
        TAppUpgrade::ChooseFile(*UpgradeFiles, Config->AppVerMajor(), Config->AppVerMinor(),
                                TAppUpgrade::RefusedPackages(Config->AppDir(), UpgradeExeName()));
    if (index < 0) {
        LogDebug(QStringLiteral("  New version NOT available."));
        return;
    }
    const TFolderFileItem *item = UpgradeFiles->GetItem(index);
    int major = 0;
    int minor = 0;
    TAppUpgrade::ParsePackageName(item->FileName, major, minor);
    if (RESTAppUpgrade->DownloadRunning())
        return;
    // The chosen package's version, size and time are kept for the download and for the size
    // passed to InstallPackage.
    AppUpgrade->SetValues(major, minor, item->Size, item->Time);
    LogDebug(QStringLiteral("  GetFile=True (%1.%2)").arg(major).arg(minor));
    AppUpgradeGetFile();
}

void TfrmMain::AppUpgradeGetFile()
{
    LogDebug(QStringLiteral("frmMain.AppUpgradeGetFile: ") + AppUpgrade->ZipFileName());
    // The package is saved in the temp folder under the name built from the recorded version.
    RESTAppUpgrade->FUpgradeFileName = Config->TempDir() + AppUpgrade->ZipFileName();
    const QPointer<TfrmMain> self(this);
    RESTAppUpgrade->RequestFile(AppUpgrade->ZipTimeStamp, [self](bool ASaved) {
        if (self)
            self->AppUpgradeProc(ASaved);
    });
}

// Marks the package as ready. It is installed at once only on an idle order tab; otherwise
// StartFoodBrowsing or InitApp queue it later because Available stays true.
void TfrmMain::AppUpgradeProc(bool ASaved)
{
    if (!AppUpgrade || !Config || FIsClosing)
        return;
    LogDebug(QStringLiteral("frmMain.AppUpgradeProc"));
    const QString path = Config->TempDir() + AppUpgrade->ZipFileName();
    // Only the file this download completed counts, never one left from before.
    if (!ASaved || !QFileInfo::exists(path)) {
        LogDebug(QStringLiteral(" File not found: ") + path);
        return;
    }
    AppUpgrade->Available = true;
    if (CustomerLoggedIn() || !OrderTabActive() || frmAdmin)
        LogDebug(QStringLiteral(" Customer logged, postponing upgrade..."));
    else
        QueueAppUpgrade();
}

QString TfrmMain::UpgradeExeName() const
{
    return Config ? QFileInfo(Config->ExePath()).fileName() : QString();
}

// True only when nothing is in progress: no customer, no other tab, operator screen, outage, card
// prompt, order being saved, thank-you screen or ordered dish. A modal window also blocks it,
// unless that window is the slideshow, which PerformAppUpgrade closes.
bool TfrmMain::UpgradeIdle() const
{
    if (FIsClosing || CustomerLoggedIn() || !OrderTabActive() || frmAdmin ||
        ReconnectTimer->isActive() || (RESTSynchro && RESTSynchro->ConnectError()) ||
        CardReadDialogVisible())
        return false;
    if (FOrder && (FOrder->OrderSaving() || FOrder->ThankYouShown()))
        return false;
    if (FoodMenu && FoodMenu->OrderedCount(QChar()) > 0)
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == frmAdvert;
}

// The flag merges repeated calls into one attempt. It is cleared before PerformAppUpgrade runs, so
// that run can queue another attempt itself.
void TfrmMain::QueueAppUpgrade()
{
    if (FUpgradeQueued)
        return;
    FUpgradeQueued = true;
    // Never inside the caller's handler: the state is checked again once it has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FUpgradeQueued = false;
            PerformAppUpgrade();
        },
        Qt::QueuedConnection);
}

// Installs a downloaded package and restarts through a script. A refused package is deleted and
// dropped for good. A failed unpack keeps Available, so the next idle point tries again. Only a
// launched script clears Available and closes the window.
void TfrmMain::PerformAppUpgrade()
{
    if (!AppUpgrade || !AppUpgrade->Available || !Config || FIsClosing)
        return;
    if (!UpgradeIdle()) {
        LogDebug(QStringLiteral(" Customer logged, postponing upgrade..."));
        return;
    }
    if (frmAdvert) {
        // The slideshow's own loop ends first; the install follows from the main loop.
        frmAdvert->CloseAdvert();
        // 100 ms gives the slideshow's exec() time to return before the install is queued again.
        QTimer::singleShot(100, this, [this] { QueueAppUpgrade(); });
        return;
    }
    const QString zip = AppUpgrade->ZipFileName();
    const QString path = Config->TempDir() + zip;
    const QString app = Config->AppDir();
    const QString exe = UpgradeExeName();
    LogDebug(QStringLiteral("frmMain.PerformAppUpgrade: ") + zip);
    if (!QFileInfo::exists(path)) {
        LogDebug(QStringLiteral("  PerformAppUpgrade: File \"") + path +
                 QStringLiteral("\" not available, cancelling upgrade."));
        AppUpgrade->Available = false;
        return;
    }
    LogDebug(QStringLiteral("  PerformAppUpgrade: Unzipping..."));
    const TAppUpgrade::TInstall install =
        TAppUpgrade::InstallPackage(path, app, exe, AppUpgrade->ZipSize);
    if (install.Refused) {
        LogDebug(QStringLiteral("!!PerformAppUpgrade: package ") + zip +
                 QStringLiteral(" refused: ") + install.Error);
        AppUpgrade->Available = false;
        QFile::remove(path);
        return;
    }
    if (!install.Ok) {
        LogDebug(QStringLiteral("  PerformAppUpgrade: Restoring previous version"));
        return;
    }
    LogDebug(QStringLiteral("  PerformAppUpgrade: Unzipping done, pause for 1 sec"));
    TAppUpgrade::TScript script;
    script.AppDir = app;
    script.ExeName = exe;
    script.Package = zip;
    // The script sits in the temp folder and is named after the executable. For example, an
    // executable named "kiosk" gives "kiosk_update.sh".
    script.ScriptPath =
        Config->TempDir() + QFileInfo(exe).completeBaseName() + QStringLiteral("_update.sh");
    script.OldPid = QCoreApplication::applicationPid();
    // The program name is dropped and the remaining command-line arguments are handed on
    // unchanged.
    script.Arguments = QCoreApplication::arguments().mid(1);
    LogDebug(QStringLiteral("  PerformAppUpgrade: Creating file \"") + script.ScriptPath +
             QLatin1Char('"'));
    bool launched = false;
    if (TAppUpgrade::WriteUpdateScript(script) && QFileInfo::exists(script.ScriptPath)) {
        LogDebug(QStringLiteral("  PerformAppUpgrade: Launching update command"));
        // A launch counts only when a launcher is set and reports success.
        launched = TAppUpgrade::LaunchProc && TAppUpgrade::LaunchProc(script);
    }
    if (!launched) {
        LogDebug(QStringLiteral("  PerformAppUpgrade: Restoring previous version"));
        QFile::remove(script.ScriptPath);
        // On a failed launch, the previous installation is restored and the work folders are
        // removed, so the running build stays as it was.
        TAppUpgrade::RestoreInstall(app, exe);
        TAppUpgrade::RemoveWorkFolders(app);
        return;
    }
    AppUpgrade->Available = false;
    close();
}

void TfrmMain::RestPingTimerTimer()
{
    if (RESTPing)
        RESTPing->SendPing();
}

// Opens the operator screen. The screen saver, card reader and reconnect probes stop first, and
// the card prompt and slideshow close, so nothing fires behind the screen. The session restarts
// through InitApp(false) afterwards, which also starts the card reader again.
void TfrmMain::LogoDblClick()
{
    LogDebug(QStringLiteral("frmMain.LogoDblClick"));
    // A double click also arrives as a tap on the overlay: one screen only.
    if (frmAdmin || FIsClosing)
        return;
    StopScreenSaverTimer();
    StopCardReader();
    ReconnectTimer->stop();
    // A card prompt is a window of its own and would float over the operator's screen.
    if (CardReadDialogVisible()) {
        HandleCardReadCancelled();
        HideCardReadDialog();
    }
    if (frmAdvert)
        frmAdvert->CloseAdvert();

    auto *admin = new TfrmAdmin(this);
    admin->FAutoCancelStartProc = [this] {
        StartAutoCancelTimer();
    };
    admin->FAutoCancelStopProc = [this] {
        StopAutoCancelTimer();
    };
    const int result = admin->exec(); // frees the screen
    StopAutoCancelTimer();
    LogDebug(QStringLiteral("frmMain.LogoDblClick: result=") + QString::number(result));
    // A close request from the operator ends the program with no restart of the session.
    if (result == TfrmAdmin::arCloseApp) {
        close();
        return;
    }
    if (result == TfrmAdmin::arConfigChanged && Config) {
        ApplyConfig();
    }
    lblTerminalCode->setText(Config ? Config->TerminalCode() : QString());
    InitApp(false);
}

// Needs Config: every caller checks it first.
void TfrmMain::ReadTimerIntervals()
{
    AutoCancelTimer->setInterval(TimerIntervalMs(Config->AutoCancelTimeout()));
    ScreenSaverTimer->setInterval(TimerIntervalMs(Config->ScreenSaverTime()));
    RestPingTimer->setInterval(TimerIntervalMs(Config->RestPingTime()));
}

// The ping timer is stopped here and restarted by the InitApp that follows, only if its new
// interval is not 0. Pings in flight are aborted before the ping URL changes.
void TfrmMain::ApplyConfig()
{
    RestPingTimer->stop();
    ReadTimerIntervals();
    if (RESTPing) {
        RESTPing->Abort();
        RESTPing->SetBaseURL();
    }
    for (TRESTBase *module : RequestModules())
        module->SetBaseURL();
}

// The logo's area is worked out in global coordinates, because the tap arrives on the veil, not on
// the logo.
void TfrmMain::OverlayClick(const QPoint &AGlobalPos)
{
    const QRect logo(Logo->mapToGlobal(QPoint(0, 0)), Logo->size());
    if (logo.contains(AGlobalPos))
        LogoDblClick();
}

// Resizes and moves of the client area are passed on after the notice is placed. A double click on
// the logo is consumed.
bool TfrmMain::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const auto type = AEvent->type();
    if (AWatched == FClient && (type == QEvent::Resize || type == QEvent::Move)) {
        PlaceNotice();
        return false;
    }
    if (AWatched == Logo && type == QEvent::MouseButtonDblClick) {
        LogoDblClick();
        return true;
    }
    // While the veil is up, a single release over the logo already opens the operator screen, and
    // every tap on the veil is consumed. A double click uses the cursor position, whatever the
    // event's class.
    if (AWatched == Overlay &&
        (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)) {
        const QPoint pos = type == QEvent::MouseButtonDblClick
                               ? QCursor::pos()
                               : static_cast<QMouseEvent *>(AEvent)->globalPosition().toPoint();
        OverlayClick(pos);
        return true;
    }
    // The customer area is matched by its object name, since no member points to it.
    if ((AWatched == imgLogin || AWatched->objectName() == QLatin1String("CustomerInfoLayout")) &&
        type == QEvent::MouseButtonRelease) {
        CustomerInfoLayoutClick();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmMain::AppException(const QString &ASenderClass, const QString &AMessage)
{
    // Exceptions during closing are not logged, while models and the log are being freed.
    if (FIsClosing)
        return;
    LogDebug(QStringLiteral("!!AppException (") + ASenderClass + QStringLiteral("): ") + AMessage);
}

// FormClose runs before the base class accepts the close. The later call from the destructor then
// returns at once.
void TfrmMain::closeEvent(QCloseEvent *AEvent)
{
    FormClose();
    QWidget::closeEvent(AEvent);
}

// Runs once. FIsClosing makes late callbacks, such as upgrade steps, picture refresh and session
// timers, return without acting. Timers stop and network replies are aborted before any controller
// or model is deleted.
void TfrmMain::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    FIsClosing = true;
    try {
        // Every timer stops first, so none can fire into an object being freed.
        for (QTimer *t : {ReconnectTimer, AutoCancelTimer, ScreenSaverTimer, AppUpgradeTimer,
                          AdvertSyncingTimer, PictureSyncingTimer, RestPingTimer,
                          ProgressBarUpdateTimer, AutoStartTimer})
            t->stop();
        StopCardReader();
        // Replies still running must not complete into freed objects.
        if (AdvertSyncing)
            AdvertSyncing->AbortAll();
        if (PictureSyncing)
            PictureSyncing->AbortAll();
        if (RESTPing)
            RESTPing->Abort();
        if (RESTAppUpgrade)
            RESTAppUpgrade->AbortDownload();
        delete AdvertSyncing;
        AdvertSyncing = nullptr;
        delete PictureSyncing;
        PictureSyncing = nullptr;
        delete AppUpgrade;
        AppUpgrade = nullptr;
        for (TFolderFiles **list : {&AdvertFiles, &PictureFiles, &UpgradeFiles}) {
            delete *list;
            *list = nullptr;
        }
        // Tile controls are destroyed while the menu still exists, before the menu itself is
        // deleted.
        if (FoodMenu)
            FoodMenu->DestroyImageControls();
        delete Survey;
        Survey = nullptr;
        delete Transactions;
        Transactions = nullptr;
        delete Orders;
        Orders = nullptr;
        delete FoodMenu;
        FoodMenu = nullptr;
        delete Meals;
        Meals = nullptr;
        delete Canteens;
        Canteens = nullptr;
        delete Customer;
        Customer = nullptr;
        delete Info;
        Info = nullptr;
        // Clearing the message handler means a server text arriving later opens no dialog on a
        // closing window.
        TRESTBase::SetShowMessageProc({});
        LogDebug(QStringLiteral("frmMain.CloseApp"));
    } catch (...) {
        // Closing never fails.
    }
}
