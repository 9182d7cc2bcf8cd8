/*
 * Builds and drives the ordering screen. The top strip holds the canteen, the limits, the running
 * total and meal-period navigation; below it come a notice line and a scrollable grid of dish
 * tiles. The bottom strip carries category navigation, the category line and the allergen button.
 * Loading runs LoadMeals, then LoadMenu and RequestMenu, filling the process-wide Meals and
 * FoodMenu through RESTSynchro before the active category's tiles are placed in a percentage grid.
 * A tile tap reaches FoodItemClick through the callback set in FormCreate; picks are checked, the
 * screen steps through categories to a recapitulation, and FOrderSaving waits for the card.
 * SendOrder and SaveOrder keep FPending so that an order of unknown fate is looked up on the
 * server before being sent again.
 */
#include "screens/OrderForm.h"

#include "cardreader/CardReadForm.h"
#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "screens/SelectDialogs.h"
#include "server/RESTSynchroModule.h"
#include "texts/Texts.h"
#include "ui/DataModule.h"
#include "ui/ElideLabel.h"
#include "ui/HTMLViewForm.h"
#include "ui/MsgDlgForm.h"
#include "ui/ScreenParts.h"
#include "ui/TapGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace ScreenParts;

namespace {

// Defaults for the pause after a pick and for the thank-you display. The globals below are shared
// by every instance and changed only through SetWaitTimes.
constexpr int DefaultPickWaitMs = 200;
constexpr int DefaultThankYouWaitMs = 3000;
int GPickWaitMs = DefaultPickWaitMs;
int GThankYouWaitMs = DefaultThankYouWaitMs;

// Height of the top and bottom strips; InfoStripHeight is the smallest height of the notice line.
constexpr int StripHeight = 70;
constexpr int InfoStripHeight = 45;
// Marks widgets of the dish grid that wait for their deferred deletion.
const char *const DiscardedProperty = "pwDiscarded";
// The shared image list entry the category image shows, for the style file and tests.
const char *const ImageIndexProperty = "imageIndex";

} // namespace

TfrmOrder::TfrmOrder(QWidget *AMainWindow)
    : QWidget(AMainWindow)
{
    setObjectName(QStringLiteral("frmOrder"));
    BuildLayout();
    // Used when neither a window nor a screen is available.
    int mainHeight = 768;
    if (AMainWindow)
        mainHeight = AMainWindow->window()->height();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        mainHeight = screen->geometry().height();
    // Rows that fit without scrolling: 4 on windows up to 768 px high, 5 above that (1080 px gives
    // 5). PrepareFoodItemsLayout compares its row count with this.
    FMaxRows = mainHeight <= 768 ? 4 : 5;
    FormCreate();
}

TfrmOrder::~TfrmOrder()
{
    // The dishes outlive this screen: take their tiles and the click route back first.
    if (FoodMenu && ClientLayout && FoodMenu->ParentLayout() == ClientLayout) {
        FoodMenu->DestroyImageControls();
        FoodMenu->SetParentLayout(nullptr);
        FoodMenu->SetItemClickProc({});
    }
}

void TfrmOrder::BuildLayout()
{
    FMainLayout = NewMainLayout(this);
    auto *main = NewColumn(FMainLayout);

    // Top strip: canteen, limits and total, meal period navigation.
    TopLayout = NewStrip(FMainLayout, QStringLiteral("TopLayout"), StripHeight);
    auto *top = NewRow(TopLayout);
    btnCanteen = NewStripButton(TopLayout, QStringLiteral("btnCanteen"), 200);
    top->addWidget(btnCanteen);
    top->addSpacing(30);

    // Price area: row 0 holds the captions and row 1 the values. Column 3 carries the total and
    // takes whatever width the fixed columns leave.
    PriceLayout = new QWidget(TopLayout);
    PriceLayout->setObjectName(QStringLiteral("PriceLayout"));
    auto *price = new QGridLayout(PriceLayout);
    price->setContentsMargins(0, 0, 4, 0);
    price->setHorizontalSpacing(0);
    price->setVerticalSpacing(0);
    const Qt::Alignment captionAlign = Qt::AlignLeft | Qt::AlignBottom;
    const Qt::Alignment valueAlign = Qt::AlignLeft | Qt::AlignVCenter;
    lblLimitDay = NewLabel(PriceLayout, QStringLiteral("lblLimitDay"), 13, captionAlign);
    lblLimitMonth = NewLabel(PriceLayout, QStringLiteral("lblLimitMonth"), 13, captionAlign);
    lblTransfer = NewLabel(PriceLayout, QStringLiteral("lblTransfer"), 13, captionAlign);
    // The total takes the room that remains and is cut with an ellipsis rather than pushing
    // the meal buttons off the screen.
    lblPrice = NewLabel<TElideLabel>(PriceLayout, QStringLiteral("lblPrice"), 20,
                                     Qt::AlignRight | Qt::AlignBottom);
    lblLimitDayValue = NewLabel(PriceLayout, QStringLiteral("lblLimitDayValue"), 16, valueAlign);
    lblLimitMonthValue =
        NewLabel(PriceLayout, QStringLiteral("lblLimitMonthValue"), 16, valueAlign);
    lblTransferValue = NewLabel(PriceLayout, QStringLiteral("lblTransferValue"), 16, valueAlign);
    lblPriceValue = NewLabel<TElideLabel>(PriceLayout, QStringLiteral("lblPriceValue"), 31,
                                          Qt::AlignRight | Qt::AlignVCenter);
    lblLimitDay->setFixedWidth(65);
    lblLimitDayValue->setFixedWidth(65);
    lblLimitMonth->setFixedWidth(65);
    lblLimitMonthValue->setFixedWidth(65);
    lblTransfer->setFixedWidth(50);
    lblTransferValue->setFixedWidth(50);
    price->addWidget(lblLimitDay, 0, 0);
    price->addWidget(lblLimitMonth, 0, 1);
    price->addWidget(lblTransfer, 0, 2);
    price->addWidget(lblPrice, 0, 3);
    price->addWidget(lblLimitDayValue, 1, 0);
    price->addWidget(lblLimitMonthValue, 1, 1);
    price->addWidget(lblTransferValue, 1, 2);
    price->addWidget(lblPriceValue, 1, 3);
    price->setColumnStretch(3, 1);
    // Row 1 takes the spare height, so the bottom-aligned captions stay just above their values.
    price->setRowStretch(1, 1);
    // Initial texts only; FormCreate immediately replaces them through HideLimitsInfo and
    // HideTotalPrice.
    lblLimitDayValue->setText(QStringLiteral("0,00"));
    lblLimitMonthValue->setText(QStringLiteral("0,00"));
    lblTransferValue->setText(QStringLiteral("0"));
    lblPriceValue->setText(QStringLiteral("0,00"));
    top->addWidget(PriceLayout, 1);

    btnPrevMeal = NewStripButton(TopLayout, QStringLiteral("btnPrevMeal"), 135);
    btnCurrMeal = NewStripButton(TopLayout, QStringLiteral("btnCurrMeal"), 275);
    btnNextMeal = NewStripButton(TopLayout, QStringLiteral("btnNextMeal"), 135);
    btnCurrMeal->setFont(PixelFont(18));
    btnCurrMeal->setProperty("buttonStyle", QStringLiteral("orange"));
    btnCurrMeal->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #FF6E00; color: white; border: 1px solid #C85600;"
        " border-radius: 6px; }"
        "QPushButton:pressed { background-color: #E06000; }"
        "QPushButton:disabled { background-color: #FFB27F; }"));
    // Right-to-left puts the icon to the right of the text, pointing forward.
    btnNextMeal->setLayoutDirection(Qt::RightToLeft);
    top->addWidget(btnPrevMeal);
    top->addWidget(btnCurrMeal);
    top->addWidget(btnNextMeal);
    main->addWidget(TopLayout);

    // Notice strip; its height follows the text.
    lblInfo = NewLabel(FMainLayout, QStringLiteral("lblInfo"), 20, Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    // Starts at the minimum; UpdateInfoHeight grows it to fit wrapped text.
    lblInfo->setFixedHeight(InfoStripHeight);
    // Resizes of the notice line recompute its height in eventFilter.
    lblInfo->installEventFilter(this);
    main->addWidget(lblInfo);

    // Dish grid inside a vertical scroll box.
    VertScrollBox = new QScrollArea(FMainLayout);
    VertScrollBox->setObjectName(QStringLiteral("VertScrollBox"));
    VertScrollBox->setFrameShape(QFrame::NoFrame);
    // Not resizable: UpdateGridGeometry sets ClientLayout's size, taller than the viewport when
    // the grid scrolls.
    VertScrollBox->setWidgetResizable(false);
    VertScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientLayout = new QWidget;
    ClientLayout->setObjectName(QStringLiteral("ClientLayout"));
    VertScrollBox->setWidget(ClientLayout);
    // ClientLayout's child additions, removals and resizes drive LayoutGrid; viewport resizes
    // drive UpdateGridGeometry.
    ClientLayout->installEventFilter(this);
    VertScrollBox->viewport()->installEventFilter(this);
    // Kinetic scrolling by dragging a finger over the grid.
    QScroller::grabGesture(VertScrollBox->viewport(), QScroller::TouchGesture);
    main->addWidget(VertScrollBox, 1);

    // Bottom strip: category navigation and the allergen button.
    BottomLayout = NewStrip(FMainLayout, QStringLiteral("BottomLayout"), StripHeight);
    auto *bottom = NewRow(BottomLayout);
    btnPrevCategory = NewStripButton(BottomLayout, QStringLiteral("btnPrevCategory"), 280);
    btnNextCategory = NewStripButton(BottomLayout, QStringLiteral("btnNextCategory"), 280);
    btnNextCategory->setLayoutDirection(Qt::RightToLeft);
    // The category line stays centred while either button is hidden.
    for (QPushButton *button : {btnPrevCategory, btnNextCategory}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }
    auto *middle = new QWidget(BottomLayout);
    middle->setObjectName(QStringLiteral("CategoryLayout"));
    auto *middleBox = new QVBoxLayout(middle);
    middleBox->setContentsMargins(4, 0, 4, 2);
    middleBox->setSpacing(0);
    auto *line = new QWidget(middle);
    line->setObjectName(QStringLiteral("CategoryLineLayout"));
    auto *lineBox = new QHBoxLayout(line);
    lineBox->setContentsMargins(0, 0, 0, 0);
    lineBox->setSpacing(4);
    imgInfo = new QLabel(line);
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    imgInfo->setFixedSize(40, 30);
    imgInfo->setAlignment(Qt::AlignCenter);
    lblCategoryName = NewLabel(line, QStringLiteral("lblCategoryName"), 16, Qt::AlignCenter);
    lblCategoryName->setWordWrap(true);
    lineBox->addStretch(1);
    lineBox->addWidget(imgInfo);
    lineBox->addWidget(lblCategoryName, 0);
    lineBox->addStretch(1);
    btnAllergens = NewButton(middle, QStringLiteral("btnAllergens"), Texts::OrderAllergens);
    btnAllergens->setFont(PixelFont(13));
    btnAllergens->setFixedSize(150, 25);
    middleBox->addWidget(line, 1);
    middleBox->addWidget(btnAllergens, 0, Qt::AlignHCenter);
    bottom->addWidget(btnPrevCategory);
    bottom->addWidget(middle, 1);
    bottom->addWidget(btnNextCategory);
    BottomLayout->installEventFilter(this);
    main->addWidget(BottomLayout);

    // The card notice lies over the whole bottom strip and lets touches through to it.
    InfoPanel = new QWidget(BottomLayout);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    InfoPanel->setAttribute(Qt::WA_StyledBackground);
    InfoPanel->setAutoFillBackground(true);
    QPalette orange = InfoPanel->palette();
    orange.setColor(QPalette::Window, QColor(0xFF, 0x6E, 0x00));
    InfoPanel->setPalette(orange);
    InfoPanel->setStyleSheet(QStringLiteral("#InfoPanel { background-color: #FF6E00; }"));
    auto *panelBox = new QVBoxLayout(InfoPanel);
    panelBox->setContentsMargins(0, 0, 0, 0);
    InfoLabel = NewLabel(InfoPanel, QStringLiteral("InfoLabel"), 32, Qt::AlignCenter);
    InfoLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    InfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    panelBox->addWidget(InfoLabel);
    PlaceInfoPanel();
    InfoPanel->raise();

    // Single-shot with a 150 ms interval (set in FormCreate). ShowActiveCategoryTiles restarts it,
    // so images load shortly after the tiles exist.
    RefreshImagesTimer = new QTimer(this);
    RefreshImagesTimer->setObjectName(QStringLiteral("RefreshImagesTimer"));
    RefreshImagesTimer->setSingleShot(true);

    connect(btnPrevMeal, &QPushButton::clicked, this, [this] { btnPrevMealClick(); });
    connect(btnCurrMeal, &QPushButton::clicked, this, [this] { btnCurrMealClick(); });
    connect(btnNextMeal, &QPushButton::clicked, this, [this] { btnNextMealClick(); });
    connect(btnCanteen, &QPushButton::clicked, this, [this] { btnCanteenClick(); });
    connect(btnPrevCategory, &QPushButton::clicked, this, [this] { btnPrevCategoryClick(); });
    connect(btnNextCategory, &QPushButton::clicked, this, [this] { btnNextCategoryClick(); });
    connect(btnAllergens, &QPushButton::clicked, this, [this] { btnAllergensClick(); });
    connect(RefreshImagesTimer, &QTimer::timeout, this, [this] { RefreshImagesTimerTimer(); });
}

void TfrmOrder::FormCreate()
{
    InfoLabel->setText(Texts::OrderCardFirst);
    if (FoodMenu) {
        FoodMenu->SetParentLayout(ClientLayout);
        // FoodMenu keeps this callback beyond the screen's life. Through the QPointer, a tap
        // arriving after the screen is gone does nothing.
        QPointer<TfrmOrder> self(this);
        FoodMenu->SetItemClickProc([self](const QString &AFoodCode, int AFoodIndex) {
            if (self)
                self->FoodItemClick(AFoodCode, AFoodIndex);
        });
    } else {
        LogDebug(QStringLiteral("!!frmOrder.FormCreate: no FoodMenu object"));
    }
    SetButtonImage(btnCanteen, TData::imgMenuJedalne);
    SetButtonImage(btnPrevMeal, TData::imgArrowLeft);
    SetButtonImage(btnCurrMeal, TData::imgCalendar);
    SetButtonImage(btnNextMeal, TData::imgArrorRight);
    SetButtonImage(btnPrevCategory, TData::imgArrowLeft);
    SetButtonImage(btnNextCategory, TData::imgArrorRight);
    // Hidden until NewOrder shows it with the active canteen's name.
    btnCanteen->hide();
    btnAllergens->hide();
    HideLimitsInfo();
    HideTotalPrice();
    // The first LoadMeals passes -1 to ActivateMealPeriod.
    FActiveMealIndex = -1;
    RefreshImagesTimer->setInterval(150);
    SetMealButtonsText();
    SetCategoryButtonsText();
}

// ---------------------------------------------------------------------------------------------
// Waits and countdowns

void TfrmOrder::SetWaitTimes(int APickWaitMs, int AThankYouWaitMs)
{
    // A negative value restores the default; 0 is kept and disables the pause, since both sleeps
    // are skipped at 0.
    GPickWaitMs = APickWaitMs < 0 ? DefaultPickWaitMs : APickWaitMs;
    GThankYouWaitMs = AThankYouWaitMs < 0 ? DefaultThankYouWaitMs : AThankYouWaitMs;
}

int TfrmOrder::PickWaitMs()
{
    return GPickWaitMs;
}

int TfrmOrder::ThankYouWaitMs()
{
    return GThankYouWaitMs;
}

// Runs on the GUI thread: the window stays frozen for the whole sleep.
void TfrmOrder::BlockingWait(int AMilliseconds)
{
    // Draw what changed, then block: touches that come meanwhile stay queued.
    QCoreApplication::processEvents();
    if (AMilliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(AMilliseconds));
}

void TfrmOrder::AutoCancelStart()
{
    if (FAutoCancelStartProc)
        FAutoCancelStartProc();
}

void TfrmOrder::AutoCancelStop()
{
    if (FAutoCancelStopProc)
        FAutoCancelStopProc();
}

void TfrmOrder::StartScreenSaverTimer()
{
    if (FScreenSaverStartTimerProc)
        FScreenSaverStartTimerProc();
}

// A customer counts as logged in only when a Customer object exists and its Pid is non-empty.
bool TfrmOrder::CustomerLoggedIn() const
{
    return Customer && !Customer->Pid().isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Entry points

void TfrmOrder::NewOrder(bool AClearCustomer)
{
    LogDebug(QStringLiteral("frmOrder.NewOrder"));
    // Each new order starts outside the saving state and with no pending order to check.
    FOrderSaving = false;
    FPending = TPendingOrder();
    btnCanteen->setText(Canteens ? Canteens->ActiveName() : QString());
    btnCanteen->show();
    SetButtonImage(btnPrevCategory, TData::imgArrowLeft);
    SetButtonImage(btnNextCategory, TData::imgArrorRight);
    // The countdown runs only for a customer who stays logged in.
    if (AClearCustomer || !CustomerLoggedIn())
        AutoCancelStop();
    else
        AutoCancelStart();
    HideButtons();
    HideLimitsInfo();
    HideTotalPrice();
    // Both lists are emptied before anything is loaded, so a failed load leaves an empty screen
    // rather than old dishes.
    if (Meals)
        Meals->Init();
    if (FoodMenu)
        FoodMenu->Init();
    ClearClientLayout();
    // Lets the emptied screen paint before the loading below starts.
    QCoreApplication::processEvents();

    // Without canteens the screen stays empty, with the navigation buttons hidden by HideButtons.
    if (!Canteens || Canteens->Count() == 0) {
        LogDebug(QStringLiteral("Canteens.Count=0"));
        ClearClientLayout();
        return;
    }
    // The card notice shows only while nobody is logged in.
    InfoPanel->setVisible(!CustomerLoggedIn());
    LoadMeals(Canteens->ActiveCode(), false);
    if (!Meals || Meals->Count() == 0) {
        LogDebug(QStringLiteral("Meals.Count=0"));
        ClearClientLayout();
        return;
    }
    // LoadMeals has just made a period active; its menu is loaded here.
    LoadMenu(Meals->ActiveIndex());
}

void TfrmOrder::CustomerAuthorised(const QString &ACustomerPid)
{
    LogDebug(QStringLiteral("frmOrder.CustomerAuthorised"));
    InfoPanel->hide();
    if (!FoodMenu || !Canteens || !Meals || !Customer)
        return;
    // First card of a session, before anything is picked. A later card only matters while
    // FOrderSaving waits for confirmation.
    if (FoodMenu->OrderedCount(QChar()) == 0) {
        // The customer starts an order, never in a saving state left behind by anybody before.
        FCustomerPid = ACustomerPid;
        FOrderSaving = false;
        // A customer with a home canteen is moved to it and restarted at the first period, with
        // menu and prices loaded for their pid. Otherwise only the current period's prices are
        // reloaded for the customer.
        if (!Customer->Canteen().isEmpty()) {
            HideButtons();
            Canteens->SetActiveCode(Customer->Canteen());
            LogDebug(QStringLiteral("Set active canteen (frmOrder.CustomerAuthorised): ") +
                     Canteens->ActiveCode());
            btnCanteen->setText(Canteens->ActiveName());
            LoadMeals(Canteens->ActiveCode(), true);
            LoadMenu(Meals->ActiveIndex());
        } else {
            LoadPrices(Meals->ActiveIndex());
            FoodMenu->ShowPrices();
        }
        ShowLimitsInfo();
        AutoCancelStart();
        return;
    }
    // A card read mid-order, outside the saving state, only hides the card notice.
    if (!FOrderSaving)
        return;
    // A different person's card cannot confirm the order. The retry buttons stay and the session
    // is ended through the logout callback.
    if (ACustomerPid != FCustomerPid) {
        AutoCancelStop();
        ShowMsgDlgIcon(Texts::OrderOtherCustomer, TData::imgPrekrocenyLimit, {mbOK}, mbNoDefault);
        ShowRetryButtons();
        if (FCustomerLogoutProc)
            FCustomerLogoutProc();
        return;
    }
    // Cleared before saving; OrderFailed sets it again, so the retry buttons keep working after a
    // failure.
    if (Customer->OrderingSelf()) {
        FOrderSaving = false;
        SaveOrder();
        return;
    }
    lblCategoryName->setText(Texts::OrderNotAllowed);
    SetImageInfo(TData::imgPrekrocenyLimit);
    ShowRetryButtons();
    AutoCancelStart();
}

void TfrmOrder::CardReadCancelled()
{
    LogDebug(QStringLiteral("frmOrder.CardReadCancelled"));
    // Nothing picked: the back arrow is restored, and the countdown resumes only while the back
    // button is visible.
    if (!FoodMenu || FoodMenu->OrderedCount(QChar()) == 0) {
        SetButtonImage(btnPrevCategory, TData::imgArrowLeft);
        if (!btnPrevCategory->isHidden())
            AutoCancelStart();
        return;
    }
    // With dishes picked, a cancelled card read leaves the order waiting, with retry and cancel
    // offered.
    FOrderSaving = true;
    ShowRetryButtons();
    AutoCancelStart();
}

void TfrmOrder::AutoCancelTimeout()
{
    LogDebug(QStringLiteral("frmOrder.AutoCancelTimeout"));
    // The timeout does no clean-up of its own; everything goes through the logout callback.
    if (FCustomerLogoutProc)
        FCustomerLogoutProc();
}

// ---------------------------------------------------------------------------------------------
// Loading

void TfrmOrder::LoadMeals(const QString &ACanteenCode, bool AResetActiveMealIndex)
{
    LogDebug(QStringLiteral("frmOrder.LoadMeals (CanteenCode=") + ACanteenCode +
             QStringLiteral(")"));
    if (!Meals || !FoodMenu)
        return;
    // Both lists are emptied first; the menu is not reloaded here, so callers follow with
    // LoadMenu.
    Meals->Init();
    FoodMenu->Init();
    // A reset makes ActivateMealPeriod start again from -1, as at creation.
    if (AResetActiveMealIndex)
        FActiveMealIndex = -1;
    if (RESTSynchro) {
        TRESTParams params;
        params.Add(QStringLiteral("canteen"), ACanteenCode);
        RESTSynchro->Request(QStringLiteral("meals.menu"), params, true);
    } else {
        LogDebug(QStringLiteral("!!frmOrder.LoadMeals: no data module"));
    }
    // When no period can be made active, the screen shows the no-food notice and keeps the meal
    // buttons' texts as NoFoodAvailable sets them.
    if (!ActivateMealPeriod(FActiveMealIndex)) {
        NoFoodAvailable();
        return;
    }
    SetMealButtonsText();
}

void TfrmOrder::RequestMenu(int AMealIndex)
{
    LogDebug(QStringLiteral("frmOrder.RequestMenu.Start (MealIndex=%1)").arg(AMealIndex));
    if (!Meals || !Canteens || !FoodMenu)
        return;
    // Null for an index outside Meals; then nothing is requested, but the mandatory flag is still
    // updated.
    const TMealItem *meal = Meals->Items(AMealIndex);
    // The canteen's mandatory flag reaches FoodMenu whether or not the request throws; the
    // exception is then passed on.
    try {
        if (meal && !Canteens->ActiveCode().isEmpty() && RESTSynchro) {
            TRESTParams params;
            params.Add(QStringLiteral("date"), meal->DateAsRequest());
            params.Add(QStringLiteral("canteen"), Canteens->ActiveCode());
            params.Add(QStringLiteral("meal"), meal->Code());
            // The pid is sent only for a logged-in customer.
            if (CustomerLoggedIn())
                params.Add(QStringLiteral("pid"), Customer->Pid());
            RESTSynchro->Request(QStringLiteral("menu"), params, true);
        }
    } catch (...) {
        FoodMenu->SetCanteenOrderMandatory(Canteens->ActiveMandatory());
        throw;
    }
    FoodMenu->SetCanteenOrderMandatory(Canteens->ActiveMandatory());
    LogDebug(QStringLiteral("frmOrder.RequestMenu.End"));
}

void TfrmOrder::LoadMenu(int AMealIndex)
{
    QElapsedTimer elapsed;
    elapsed.start();
    LogDebug(QStringLiteral("frmOrder.LoadMenu start (MealIndex=%1)").arg(AMealIndex));
    // Emptied before the request, so a failed request shows no food rather than the previous
    // period's dishes.
    if (FoodMenu)
        FoodMenu->Init();
    const TMealItem *meal = Meals ? Meals->Items(AMealIndex) : nullptr;
    if (!meal || !FoodMenu) {
        NoFoodAvailable();
    } else {
        btnCurrMeal->setText(meal->DescriptionLong());
        SetMealButtonsVisible();
        RequestMenu(AMealIndex);
        // An empty answer counts the same as no period at all.
        if (FoodMenu->Count() == 0) {
            NoFoodAvailable();
        } else {
            ShowLimitsInfo();
            // Called before the tiles are built, so the tiles, notice and category line show the
            // category this makes active.
            FoodMenu->NextFoodCategory();
            ShowInfoText(FoodMenu->Notice());
            ShowAllergensBtn();
            ShowActiveCategoryTiles();
            SetCategoryButtonsText();
        }
    }
    // Logs the duration as seconds and milliseconds: 1234 ms appears as "1.234".
    LogDebug(QStringLiteral("frmOrder.LoadMenu end (") +
             QTime(0, 0)
                 .addMSecs(static_cast<int>(elapsed.elapsed()))
                 .toString(QStringLiteral("s.zzz")) +
             QStringLiteral(")"));
}

void TfrmOrder::LoadPrices(int AMealIndex)
{
    LogDebug(QStringLiteral("frmOrder.LoadPrices (MealIndex=%1)").arg(AMealIndex));
    if (!FoodMenu)
        return;
    // The flag is set on FoodMenu before the request, so it is in place while the request runs.
    FoodMenu->SetUpdatePrices(true);
    RequestMenu(AMealIndex);
}

void TfrmOrder::NoFoodAvailable()
{
    LogDebug(QStringLiteral("frmOrder.NoFoodAvailable"));
    ShowInfoText(Texts::OrderNoFood);
    HideAllergensBtn();
    lblCategoryName->clear();
    // -1 clears the category image.
    SetImageInfo(-1);
    SetMealButtonsText();
    SetCategoryButtonsText();
    // Removes any tiles of the previous menu.
    ClearClientLayout();
}

void TfrmOrder::ShowActiveCategoryTiles()
{
    const TFoodCategories *categories = FoodMenu->FoodCategories();
    const QChar category = categories->ActiveCategoryCode();
    // Built while the grid is hidden: the tiles' elements then appear with the grid, all
    // at once, and the grid paints once instead of once per tile.
    const bool gridShown = !ClientLayout->isHidden();
    ClientLayout->hide();
    // The grid's bands must exist before the tiles are created; their ChildAdded events then place
    // them.
    PrepareFoodItemsLayout(FoodMenu->ItemsCount(category));
    FoodMenu->CreateImageControls(category);
    // A tile that has just appeared under the finger (the second tap of a double tap on the
    // category before) must not pick a dish.
    const QList<QWidget *> borders =
        ClientLayout->findChildren<QWidget *>(QStringLiteral("Border"));
    for (QWidget *border : borders)
        TTapGuard::MarkGuarded(border);
    LayoutGrid();
    // Shown again only if it was shown on entry.
    if (gridShown)
        ClientLayout->show();
    lblCategoryName->setText(categories->ActiveCategoryName());
    SetImageInfo(-1);
    // Restarted on each category change, so quick switches refresh images only once, for the
    // category active when it fires.
    RefreshImagesTimer->start();
}

void TfrmOrder::RefreshImagesTimerTimer()
{
    RefreshImagesTimer->stop();
    if (FoodMenu)
        FoodMenu->RefreshImages(FoodMenu->FoodCategories()->ActiveCategoryCode());
}

// ---------------------------------------------------------------------------------------------
// Dish grid

void TfrmOrder::PrepareFoodItemsLayout(int AItemsCount)
{
    // Cells per item count: 1–3 items give one row of that many columns, 4 gives 2×2, 5–6 give
    // 3×2, 7–9 give 3×3 and 10–12 give 3×4. Above 12 there are three columns and ceil(n/3) rows,
    // so 14 gives 5 rows. 0 or less gives no rows.
    int columns = 3;
    int rows = 0;
    if (AItemsCount >= 1 && AItemsCount <= 3) {
        columns = AItemsCount;
        rows = 1;
    } else if (AItemsCount == 4) {
        columns = 2;
        rows = 2;
    } else if (AItemsCount == 5 || AItemsCount == 6) {
        rows = 2;
    } else if (AItemsCount >= 7 && AItemsCount <= 9) {
        rows = 3;
    } else if (AItemsCount >= 10 && AItemsCount <= 12) {
        rows = 4;
    } else {
        const int count = qMax(0, AItemsCount);
        rows = count / 3 + (count % 3 > 0 ? 1 : 0);
    }

    // Updates stay off while the old cells go and the new bands are sized, so nothing paints in
    // between.
    ClientLayout->setUpdatesEnabled(false);
    ClearClientLayout();
    // Equal percentage bands: three columns of 33.33% each, or four rows of 25% each.
    FGridColumns = QVector<TGridBand>(columns, TGridBand{false, 100.0 / columns});
    FGridRows = QVector<TGridBand>(rows, TGridBand{false, rows > 0 ? 100.0 / rows : 0.0});
    // Example: 14 dishes make 5 rows; on a 768 px window FMaxRows is 4, so the grid scrolls.
    FGridScrolls = rows > FMaxRows;
    UpdateGridGeometry();
    ClientLayout->setUpdatesEnabled(true);
}

void TfrmOrder::ClearClientLayout()
{
    LogDebug(QStringLiteral("frmOrder.ClearClientLayout"));
    // A tile cannot outlive the cell it lives in.
    if (FoodMenu && FoodMenu->ParentLayout() == ClientLayout)
        FoodMenu->DestroyImageControls();
    // Deferred: this may run inside the click handler of a tile that is being removed.
    const QList<QWidget *> widgets = GridWidgets();
    for (QWidget *widget : widgets) {
        // Marked widgets are left out by GridWidgets, and so by LayoutGrid, until deleteLater
        // removes them.
        widget->setProperty(DiscardedProperty, true);
        widget->hide();
        widget->deleteLater();
    }
    // No bands remain, so any widget placed before new bands exist gets a zero geometry.
    FGridColumns.clear();
    FGridRows.clear();
    FGridScrolls = false;
    UpdateGridGeometry();
}

QList<QWidget *> TfrmOrder::GridWidgets() const
{
    QList<QWidget *> result;
    if (!ClientLayout)
        return result;
    // children() keeps creation order; LayoutGrid fills cells in this order, left to right and row
    // by row.
    for (QObject *child : ClientLayout->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Top-level windows and widgets awaiting deletion are not grid cells.
        if (!widget || widget->isWindow() || widget->property(DiscardedProperty).toBool())
            continue;
        result.append(widget);
    }
    return result;
}

void TfrmOrder::UpdateGridGeometry()
{
    if (!VertScrollBox || !ClientLayout)
        return;
    const QSize room = VertScrollBox->viewport()->size();
    // Example: a 600 px viewport, FMaxRows 4 and 5 rows make ClientLayout 750 px high, so each row
    // keeps 150 px.
    if (FGridScrolls && FMaxRows > 0) {
        // Every row keeps the height of an unscrolled row.
        const int height = static_cast<int>(
            std::lround(static_cast<double>(room.height()) / FMaxRows * FGridRows.size()));
        ClientLayout->resize(room.width(), height);
    } else {
        // Without scrolling, the bands share exactly the viewport.
        ClientLayout->resize(room);
    }
    LayoutGrid();
}

void TfrmOrder::LayoutGrid()
{
    if (!ClientLayout)
        return;
    // Absolute bands take their size in pixels; percentage bands share what is left in proportion
    // to their values.
    const auto sizes = [](const QVector<TGridBand> &ABands, int ATotal) {
        QVector<int> result(ABands.size(), 0);
        double fixed = 0;
        double percent = 0;
        for (const TGridBand &band : ABands) {
            if (band.Absolute)
                fixed += band.Size;
            else
                percent += band.Size;
        }
        const double room = qMax(0.0, ATotal - fixed);
        // Accumulated rounding keeps the cells edge to edge.
        double position = 0;
        int placed = 0;
        for (int i = 0; i < ABands.size(); ++i) {
            const TGridBand &band = ABands.at(i);
            position +=
                band.Absolute ? band.Size : (percent > 0 ? room * band.Size / percent : 0.0);
            const int edge = static_cast<int>(std::lround(position));
            result[i] = edge - placed;
            placed = edge;
        }
        return result;
    };
    const QVector<int> widths = sizes(FGridColumns, ClientLayout->width());
    const QVector<int> heights = sizes(FGridRows, ClientLayout->height());
    const QList<QWidget *> widgets = GridWidgets();
    const int columns = widths.size();
    int y = 0;
    int row = -1;
    int x = 0;
    for (int i = 0; i < widgets.size(); ++i) {
        QWidget *widget = widgets.at(i);
        // Widgets hidden by an explicit hide() are not placed. Widgets hidden only because they
        // were never shown are placed and then shown.
        if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        if (columns == 0) {
            widget->setGeometry(0, 0, 0, 0);
            continue;
        }
        const int column = i % columns;
        const int r = i / columns;
        // On a new row, y moves down by the height of the row just finished. Rows beyond the bands
        // reuse the last band's height.
        if (r != row) {
            if (row >= 0)
                y += row < heights.size() ? heights.at(row)
                                          : (heights.isEmpty() ? 0 : heights.last());
            row = r;
            x = 0;
        }
        const int height =
            row < heights.size() ? heights.at(row) : (heights.isEmpty() ? 0 : heights.last());
        widget->setGeometry(x, y, widths.at(column), height);
        x += widths.at(column);
        // A new widget is shown only after its geometry is set, so it never appears at its default
        // position.
        if (widget->isHidden())
            widget->show();
    }
}

bool TfrmOrder::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (ClientLayout && AWatched == ClientLayout) {
        switch (AEvent->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // Tiles add themselves to the grid; place them once they are complete.
            if (!FLayoutPending) {
                FLayoutPending = true;
                QCoreApplication::postEvent(ClientLayout, new QEvent(QEvent::LayoutRequest));
            }
            break;
        case QEvent::LayoutRequest:
            FLayoutPending = false;
            LayoutGrid();
            // Consumed here and not passed on.
            return true;
        case QEvent::Resize:
            LayoutGrid();
            break;
        default:
            break;
        }
    } else if (VertScrollBox && AWatched == VertScrollBox->viewport()) {
        if (AEvent->type() == QEvent::Resize)
            UpdateGridGeometry();
    } else if (BottomLayout && AWatched == BottomLayout) {
        if (AEvent->type() == QEvent::Resize)
            PlaceInfoPanel();
    } else if (lblInfo && AWatched == lblInfo) {
        if (AEvent->type() == QEvent::Resize)
            UpdateInfoHeight();
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmOrder::PlaceInfoPanel()
{
    if (InfoPanel && BottomLayout)
        InfoPanel->setGeometry(BottomLayout->rect().adjusted(5, 5, -5, -5));
}

void TfrmOrder::ShowInfoText(const QString &AText)
{
    lblInfo->setText(AText);
    UpdateInfoHeight();
}

void TfrmOrder::UpdateInfoHeight()
{
    int width = lblInfo->width();
    // Before the label has ever been resized and while it is not visible, 1024 px is assumed for
    // the wrap.
    if (!lblInfo->testAttribute(Qt::WA_Resized) && !lblInfo->isVisible())
        width = 1024;
    int height = InfoStripHeight;
    if (!lblInfo->text().isEmpty() && width > 0)
        height = qMax(InfoStripHeight, lblInfo->heightForWidth(width));
    // setFixedHeight sends a Resize that comes back here through eventFilter; changing only on a
    // difference ends that loop.
    if (lblInfo->height() != height || lblInfo->minimumHeight() != height)
        lblInfo->setFixedHeight(height);
}

// ---------------------------------------------------------------------------------------------
// Buttons and labels

void TfrmOrder::SetImageInfo(int AImageIndex)
{
    // Stored even when the image is cleared, so the property always tells which image is meant; -1
    // clears.
    imgInfo->setProperty(ImageIndexProperty, AImageIndex);
    if (!Data || AImageIndex < 0) {
        imgInfo->clear();
        return;
    }
    imgInfo->setPixmap(Data->Image(AImageIndex, imgInfo->size()));
}

void TfrmOrder::ShowTotalPrice()
{
    // With nothing ordered, the total shows blank.
    if (!FoodMenu || FoodMenu->OrderedCount(QChar()) == 0) {
        HideTotalPrice();
        return;
    }
    lblPrice->setText(Texts::OrderCaptionPrice);
    lblPriceValue->setText(FormatPrice(FoodMenu->OrderTotalPrice()));
}

void TfrmOrder::HideTotalPrice()
{
    lblPrice->setText(QStringLiteral(" "));
    lblPriceValue->setText(QStringLiteral(" "));
}

void TfrmOrder::ShowLimitsInfo()
{
    // Nothing is written for anonymous users; the labels keep their texts.
    if (!CustomerLoggedIn() || !FoodMenu)
        return;
    lblLimitDay->setText(Texts::OrderCaptionDay);
    lblLimitDayValue->setText(FormatPrice(FoodMenu->LimitAmountDay()));
    lblLimitMonth->setText(Texts::OrderCaptionMonth);
    lblLimitMonthValue->setText(FormatPrice(FoodMenu->LimitAmountMonth()));
    // The transfer pair appears only when FoodMenu says so; otherwise it is hidden.
    if (FoodMenu->ClaimTransferVisible()) {
        lblTransfer->setText(Texts::OrderCaptionTransfer);
        lblTransferValue->setText(QString::number(FoodMenu->ClaimTransfer()));
        lblTransfer->show();
        lblTransferValue->show();
    } else {
        lblTransfer->hide();
        lblTransferValue->hide();
    }
}

void TfrmOrder::HideLimitsInfo()
{
    lblLimitDay->setText(QStringLiteral(" "));
    lblLimitDayValue->setText(QStringLiteral(" "));
    lblLimitMonth->setText(QStringLiteral(" "));
    lblLimitMonthValue->setText(QStringLiteral(" "));
    lblTransfer->clear();
    lblTransferValue->clear();
}

void TfrmOrder::ShowAllergensBtn()
{
    btnAllergens->show();
}

void TfrmOrder::HideAllergensBtn()
{
    btnAllergens->hide();
}

void TfrmOrder::EnableMealButtons()
{
    SetMealButtonsEnabled(true);
}

void TfrmOrder::DisableMealButtons()
{
    SetMealButtonsEnabled(false);
}

void TfrmOrder::SetMealButtonsEnabled(bool AEnabled)
{
    // The canteen button counts as a meal button here, so it is locked during meal loads too.
    for (QPushButton *button : {btnPrevMeal, btnCurrMeal, btnNextMeal, btnCanteen})
        button->setEnabled(AEnabled);
}

void TfrmOrder::HideButtons()
{
    // The meal buttons come back through SetMealButtonsVisible and the category buttons through
    // SetCategoryButtonsVisible.
    btnPrevMeal->hide();
    btnCurrMeal->hide();
    btnNextMeal->hide();
    btnPrevCategory->hide();
    btnNextCategory->hide();
}

void TfrmOrder::SetMealButtonsText()
{
    // Orders go only to periods still open.
    ScreenParts::SetMealButtonsText(btnPrevMeal, btnCurrMeal, btnNextMeal, TMealSteps::OpenPeriods);
}

void TfrmOrder::SetMealButtonsVisible()
{
    ScreenParts::SetMealButtonsVisible(btnPrevMeal, btnCurrMeal, btnNextMeal);
}

void TfrmOrder::SetCategoryButtonsText()
{
    const TFoodCategories *categories = FoodMenu ? FoodMenu->FoodCategories() : nullptr;
    if (!categories || categories->Count() == 0) {
        btnPrevCategory->setText(QString());
        btnNextCategory->setText(QString());
    } else {
        const int active = categories->ActiveIndex();
        // Index -2 is the recapitulation set by btnNextCategoryClick: it always offers going back
        // to the previous category.
        if (active > 0 || active == -2) {
            btnPrevCategory->setText(Texts::OrderBtnBack + categories->PrevCategoryName());
            SetButtonImage(btnPrevCategory, TData::imgArrowLeft);
        } else {
            btnPrevCategory->setText(QString());
        }
        btnNextCategory->setEnabled(active != -2);
        // Example with three categories: at index 0 "next" names the second category. At index 2
        // with a dish picked it becomes the finish button; at index 2 with nothing picked it gets
        // no text and is hidden.
        if (active == -2) {
            // Nothing follows the recapitulation: the button stays, disabled.
            btnNextCategory->setText(Texts::OrderBtnNext);
            SetButtonImage(btnNextCategory, TData::imgArrorRight);
        } else if (active < categories->Count() - 1) {
            btnNextCategory->setText(Texts::OrderBtnNext + categories->NextCategoryName());
            SetButtonImage(btnNextCategory, TData::imgArrorRight);
        } else if (FoodMenu->OrderedCount(QChar()) > 0) {
            btnNextCategory->setText(Texts::OrderBtnFinish);
            SetButtonImage(btnNextCategory, TData::imgFinishOrder);
        } else {
            btnNextCategory->setText(QString());
        }
    }
    SetCategoryButtonsVisible();
}

void TfrmOrder::SetCategoryButtonsVisible()
{
    // A button is visible exactly when it has text; every text change above ends here.
    btnPrevCategory->setVisible(!btnPrevCategory->text().isEmpty());
    btnNextCategory->setVisible(!btnNextCategory->text().isEmpty());
}

void TfrmOrder::ShowRetryButtons()
{
    // While FOrderSaving is set, the back button cancels through NewOrder(false) and the next
    // button asks for the card again.
    btnPrevCategory->setText(Texts::OrderBtnCancelOrder);
    SetButtonImage(btnPrevCategory, TData::imgCancelOrder);
    btnNextCategory->setText(Texts::OrderBtnRetryCard);
    SetButtonImage(btnNextCategory, TData::imgCardRefresh);
    btnNextCategory->setEnabled(true);
    SetCategoryButtonsVisible();
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool TfrmOrder::InOrder()
{
    // Returns true when the caller must stop: a customer with picked dishes chose to keep them.
    // Anonymous users, an empty menu and no picks never see the question.
    if (!CustomerLoggedIn() || !FoodMenu || FoodMenu->Count() == 0 ||
        FoodMenu->OrderedCount(QChar()) == 0)
        return false;
    AutoCancelStop();
    const int answer =
        ShowMsgDlgIcon(Texts::OrderCancelQuestion, TData::imgCancelOrder, {mbYes, mbNo}, mbNo);
    if (answer == mrYes) {
        // Yes drops the picks by emptying FoodMenu, menu included, and lets the caller go on.
        FoodMenu->Init();
        FOrderSaving = false;
        HideTotalPrice();
        return false;
    }
    AutoCancelStart();
    return true;
}

void TfrmOrder::btnPrevMealClick()
{
    LogDebug(QStringLiteral("frmOrder.btnPrevMealClick (") + btnPrevMeal->text() +
             QStringLiteral(")"));
    StepMeal(false);
}

void TfrmOrder::btnNextMealClick()
{
    LogDebug(QStringLiteral("frmOrder.btnNextMealClick (") + btnNextMeal->text() +
             QStringLiteral(")"));
    StepMeal(true);
}

void TfrmOrder::StepMeal(bool AForward)
{
    if (InOrder() || !Meals)
        return;
    // Locked while loading so a second tap cannot start another load; unlocked at the end on every
    // path past InOrder.
    DisableMealButtons();
    // When there is no further open period, only the button texts are refreshed.
    if (AForward ? Meals->NextOpenMeal() : Meals->PrevOpenMeal()) {
        AutoCancelStop();
        FActiveMealIndex = Meals->ActiveIndex();
        LoadMenu(FActiveMealIndex);
        // A customer gets the countdown; an anonymous visitor gets the screensaver timer.
        if (CustomerLoggedIn())
            AutoCancelStart();
        else
            StartScreenSaverTimer();
    }
    SetMealButtonsText();
    EnableMealButtons();
}

void TfrmOrder::btnCurrMealClick()
{
    LogDebug(QStringLiteral("frmOrder.btnCurrMealClick (") + btnCurrMeal->text() +
             QStringLiteral(")"));
    if (InOrder() || !Meals || !Canteens)
        return;
    AutoCancelStop();
    DisableMealButtons();
    // The list is reloaded before the dialog, so the dialog offers the current periods, starting
    // at the active one.
    LoadMeals(Canteens->ActiveCode(), false);
    int mealIndex = Meals->ActiveIndex();
    if (SelectDialogs::AskMealPeriod(this, mealIndex)) {
        Meals->SetActiveIndex(mealIndex);
        FActiveMealIndex = mealIndex;
        LoadMenu(mealIndex);
        SetMealButtonsText();
    } else {
        // The meal list was reloaded and the menu with it: never leave the grid empty.
        LoadMenu(Meals->ActiveIndex());
        SetMealButtonsText();
    }
    // The countdown also runs while the back-category button shows, i.e. someone is past the first
    // category.
    if (CustomerLoggedIn() || !btnPrevCategory->isHidden())
        AutoCancelStart();
    else
        StartScreenSaverTimer();
    EnableMealButtons();
}

void TfrmOrder::btnCanteenClick()
{
    LogDebug(QStringLiteral("frmOrder.btnCanteenClick (") + btnCanteen->text() +
             QStringLiteral(")"));
    if (!Canteens)
        return;
    // LoadCanteens activates the configured canteen; the menu on screen (and so the order)
    // belongs to this one until another is chosen.
    const QString shownCode = Canteens->ActiveCode();
    // Captures shownCode by reference; it is called only within this function.
    const auto restoreShownCanteen = [this, &shownCode] {
        if (!shownCode.isEmpty() && Canteens->ActiveCode() != shownCode) {
            Canteens->SetActiveCode(shownCode);
            LogDebug(QStringLiteral("Set active canteen (frmOrder.btnCanteenClick): ") +
                     Canteens->ActiveCode());
        }
    };
    LoadCanteens();
    if (Canteens->Count() == 0)
        return;
    // Compared after InOrder: a drop from some dishes to none means Yes emptied the menu.
    const int dishesBefore = FoodMenu ? FoodMenu->Count() : 0;
    if (InOrder()) {
        restoreShownCanteen();
        return;
    }
    // "Áno" dropped the order with the menu: without a new choice the shown menu comes back.
    const bool menuDropped = dishesBefore > 0 && FoodMenu && FoodMenu->Count() == 0;
    int canteenIndex = Canteens->ActiveIndex();
    // A new canteen restarts at its first period and loads that menu.
    if (SelectDialogs::AskCanteen(this, canteenIndex)) {
        HideButtons();
        Canteens->SetActiveIndex(canteenIndex);
        LogDebug(QStringLiteral("Set active canteen (frmOrder.btnCanteenClick): ") +
                 Canteens->ActiveCode());
        btnCanteen->setText(Canteens->ActiveName());
        LoadMeals(Canteens->ActiveCode(), true);
        LoadMenu(Meals ? Meals->ActiveIndex() : -1);
    } else {
        restoreShownCanteen();
        if (menuDropped && Meals) {
            LoadMeals(Canteens->ActiveCode(), false);
            LoadMenu(Meals->ActiveIndex());
        }
    }
    if (CustomerLoggedIn() || !btnPrevCategory->isHidden())
        AutoCancelStart();
    else if (Config && Canteens->ActiveCode() == Config->Canteen())
        StartScreenSaverTimer();
    else
        AutoCancelStart();
}

void TfrmOrder::btnNextCategoryClick()
{
    LogDebug(QStringLiteral("frmOrder.btnNextCategoryClick (") + btnNextCategory->text() +
             QStringLiteral(")"));
    // In the saving state this button is "retry card" and asks for the customer's card again.
    if (FOrderSaving) {
        if (FRequestCustomerDataProc)
            FRequestCustomerDataProc();
        return;
    }
    if (!FoodMenu)
        return;
    if (FoodMenu->Count() == 0) {
        // A button left over from a dropped menu: there is nothing to recapitulate.
        SetCategoryButtonsText();
        return;
    }
    // The current tiles go before the category changes, so no tile outlives its category.
    FoodMenu->DestroyImageControls();
    if (FoodMenu->NextFoodCategory()) {
        // A category without dishes shows an empty grid instead of tiles.
        if (FoodMenu->ItemsCount(FoodMenu->FoodCategories()->ActiveCategoryCode()) > 0)
            ShowActiveCategoryTiles();
        else
            ClearClientLayout();
        SetCategoryButtonsText();
        AutoCancelStart();
        return;
    }
    // After the last category: the recapitulation.
    PrepareOrderRecapLayout();
    // From here on both category buttons act as card retry and cancel, and the category index is
    // -2.
    FOrderSaving = true;
    FoodMenu->FoodCategories()->SetActiveIndex(-2);
    // With picks, the card is requested to confirm; with none, the recap stays with only the back
    // button enabled.
    if (FoodMenu->OrderedCount(QChar()) > 0) {
        if (FRequestCustomerDataProc)
            FRequestCustomerDataProc();
    } else {
        lblCategoryName->setText(Texts::OrderEmpty);
        SetImageInfo(TData::imgPrekrocenyLimit);
        SetCategoryButtonsText();
        AutoCancelStart();
    }
}

void TfrmOrder::btnPrevCategoryClick()
{
    LogDebug(QStringLiteral("frmOrder.btnPrevCategoryClick (") + btnPrevCategory->text() +
             QStringLiteral(")"));
    if (FOrderSaving) {
        // Cancelling the waiting order keeps the customer and starts over.
        NewOrder(false);
        return;
    }
    if (!FoodMenu)
        return;
    // At the first category nothing changes, apart from the button texts and the timers.
    if (FoodMenu->PrevFoodCategory()) {
        FoodMenu->DestroyImageControls();
        if (FoodMenu->ItemsCount(FoodMenu->FoodCategories()->ActiveCategoryCode()) > 0)
            ShowActiveCategoryTiles();
        else
            ClearClientLayout();
    }
    SetCategoryButtonsText();
    // Anyone with picks, a login or a visible back button keeps the countdown; an idle anonymous
    // screen returns to the screensaver timer.
    if (CustomerLoggedIn() || !btnPrevCategory->isHidden() || FoodMenu->OrderedCount(QChar()) > 0) {
        AutoCancelStart();
    } else {
        AutoCancelStop();
        StartScreenSaverTimer();
    }
}

void TfrmOrder::btnAllergensClick()
{
    LogDebug(QStringLiteral("frmOrder.btnAllergensClick (") + btnAllergens->text() +
             QStringLiteral(")"));
    // Records whether the countdown ran, so it restarts afterwards only if it ran or a customer is
    // now logged in.
    const bool wasRunning = FAutoCancelQueryFunc ? FAutoCancelQueryFunc() : false;
    AutoCancelStop();
    auto *viewer = new TfrmHTMLView(window());
    frmHTMLView = viewer;
    // The countdown is lent to the viewer while it is open.
    LendCountdown(viewer, this);
    viewer->ShowFile(Config ? Config->AllergensFile() : QString(), Texts::OrderAllergens);
    // A card may have logged a customer in while the viewer was open: the session must end.
    if (wasRunning || CustomerLoggedIn())
        AutoCancelStart();
    else
        StartScreenSaverTimer();
}

// ---------------------------------------------------------------------------------------------
// Picking

void TfrmOrder::FoodItemClick(const QString &AFoodCode, int AFoodIndex)
{
    LogDebug(QStringLiteral("frmOrder.FoodItemClick (Code=%1, index=%2)")
                 .arg(AFoodCode)
                 .arg(AFoodIndex));
    if (!FoodMenu)
        return;
    // Tapping a dish while anonymous only triggers the login callback; no dish is changed.
    if (!CustomerLoggedIn()) {
        // Card first: nothing is picked before the customer is known.
        if (FCustomerLoginProc)
            FCustomerLoginProc();
        else
            LogDebug(QStringLiteral("!!frmOrder.FoodItemClick: no customer-login callback"));
        return;
    }
    TFoodMenuItem *item = FoodMenu->Items(AFoodIndex);
    // A stale tap whose index no longer matches the dish code is ignored.
    if (!item || item->FoodCode() != AFoodCode) {
        LogDebug(QStringLiteral("!!frmOrder.FoodItemClick: no such dish in the menu"));
        return;
    }
    const QChar category = item->FoodCategory();
    // A tap toggles the dish: an ordered dish is unordered. A newly picked dish goes through
    // UnselectCategory with its category, replacing another pick there.
    if (!item->Ordered()) {
        item->SetOrdered(true);
        FoodMenu->UnselectCategory(category, item);
    } else {
        item->SetOrdered(false);
    }
    if (!CheckOrderLimits(item)) {
        // A refused replacement leaves no dish of this category ordered; what is shown must
        // be what remains.
        ShowTotalPrice();
        ShowLimitsInfo();
        return;
    }
    ShowTotalPrice();
    // Only an accepted change moves the screen on.
    AdvanceAfterPick();
}

bool TfrmOrder::CheckOrderLimits(TFoodMenuItem *AItem)
{
    // A price below a default Currency is refused as unknown, and the dish is unordered again.
    if (AItem->Price() < Currency()) {
        AutoCancelStop();
        AItem->SetOrdered(false);
        ShowMsgDlg(Texts::OrderUnknownPrice, mdkWarning, {mbOK}, mbNoDefault);
        AutoCancelStart();
        return false;
    }
    const QString accountType = Customer ? Customer->AccountType() : QString();
    // Limits apply only to account types D and K, and only in a canteen marked mandatory.
    if (accountType != QLatin1String("D") && accountType != QLatin1String("K"))
        return true;
    if (!Canteens || !Canteens->ActiveMandatory())
        return true;
    const Currency total = FoodMenu->OrderTotalPrice();
    // The day limit is checked first. Example: day limit 5,00 and a new total of 6,20 is refused
    // with the day message even if the month limit allows it.
    if (total > FoodMenu->LimitAmountDay())
        return RefuseOverLimit(AItem, FoodMenu->LimitAmountDay(), Texts::OrderDayLimitExceeded);
    if (total > FoodMenu->LimitAmountMonth())
        return RefuseOverLimit(AItem, FoodMenu->LimitAmountMonth(),
                               accountType == QLatin1String("D") ? Texts::OrderNoFunds
                                                                 : Texts::OrderMonthLimitExceeded);
    return true;
}

bool TfrmOrder::RefuseOverLimit(TFoodMenuItem *AItem, Currency ALimit, const QString &AInfo)
{
    AutoCancelStop();
    // The dialog shows the total that includes the refused dish, next to the limit, before the
    // dish is unordered.
    ShowMsgDlgColumns(Texts::OrderTotalCaption, FormatPrice(FoodMenu->OrderTotalPrice()),
                      Texts::OrderRemainingLimitCaption, FormatPrice(ALimit),
                      TData::imgNedostatokPenazi, AInfo, {mbOK}, mbNoDefault);
    AItem->SetOrdered(false);
    AutoCancelStart();
    return false;
}

void TfrmOrder::AdvanceAfterPick()
{
    // The pause lets the tile's new state show before the category changes.
    BlockingWait(GPickWaitMs);
    AutoCancelStart();
    // Moves on only when the active category now has an ordered dish; unpicking the last one stays
    // on the category.
    if (FoodMenu && FoodMenu->OrderedCount(FoodMenu->FoodCategories()->ActiveCategoryCode()) > 0)
        btnNextCategoryClick();
}

void TfrmOrder::PrepareOrderRecapLayout()
{
    LogDebug(QStringLiteral("frmOrder.PrepareOrderRecapLayout"));
    ClientLayout->setUpdatesEnabled(false);
    ClearClientLayout();
    // Two columns of 30% and 70%. Rows are absolute: 100 px for the header and 50 px per dish, so
    // two dishes need 200 px.
    FGridColumns = {TGridBand{false, 30}, TGridBand{false, 70}};
    FGridRows = {TGridBand{true, 100}};
    // Each call adds one cell; pairs fill the two columns row by row, in the order GridWidgets
    // returns them.
    const auto addLabel = [this](const QString &AName, const QString &AText, int ALeftMargin) {
        QLabel *label = NewLabel(ClientLayout, AName, 14, Qt::AlignLeft | Qt::AlignVCenter);
        label->setProperty("recap", true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setContentsMargins(ALeftMargin, 0, 5, 0);
        label->setText(AText);
        return label;
    };
    addLabel(QStringLiteral("lblRecapHeader1"), QString(), 80);
    addLabel(QStringLiteral("lblRecapHeader2"), QString(), 0);
    int row = 0;
    if (FoodMenu) {
        const TFoodCategories *categories = FoodMenu->FoodCategories();
        for (int i = 0; i < FoodMenu->Count(); ++i) {
            const TFoodMenuItem *item = FoodMenu->Items(i);
            if (!item->Ordered())
                continue;
            ++row;
            FGridRows.append(TGridBand{true, 50});
            addLabel(QStringLiteral("lblRecapCategory%1").arg(row),
                     categories->CategoryName(item->FoodCategory()), 80);
            addLabel(QStringLiteral("lblRecapFood%1").arg(row),
                     QStringLiteral("%1 - %2 (%3)")
                         .arg(item->FoodNumber())
                         .arg(item->FoodName(), FormatPrice(item->Price())),
                     0);
        }
    }
    // The recap never scrolls; the absolute rows keep their pixel heights whatever the viewport.
    FGridScrolls = false;
    UpdateGridGeometry();
    ClientLayout->setUpdatesEnabled(true);
}

TfrmOrder::TPendingOrder TfrmOrder::CurrentOrder() const
{
    TPendingOrder order;
    // Empty when any shared object is missing, which CheckOrderStored and SendOrder treat as
    // nothing to do.
    if (!FoodMenu || !Meals || !Canteens || !Customer)
        return order;
    const TMealItem *meal = Meals->Items(Meals->ActiveIndex());
    order.Pid = Customer->Pid();
    order.Date = meal ? meal->DateAsRequest() : QString();
    order.Canteen = Canteens->ActiveCode();
    order.Meal = meal ? meal->Code() : QString();
    // Dishes follow FoodMenu's order, so two snapshots of the same picks compare equal in
    // SaveOrder.
    for (int i = 0; i < FoodMenu->Count(); ++i) {
        const TFoodMenuItem *item = FoodMenu->Items(i);
        if (item->Ordered())
            order.Dishes.append({item->FoodCategory(), item->FoodNumber()});
    }
    return order;
}

void TfrmOrder::ConnectionLost()
{
    // Records once, only while the card is awaited with dishes picked and nothing already pending.
    if (!FPending.IsEmpty() || !FOrderSaving || !FoodMenu || FoodMenu->OrderedCount(QChar()) == 0)
        return;
    // The customer was confirming: the order never left, and must be told so.
    FPending = CurrentOrder();
    // The pid of the customer who started the order wins over whoever is logged in now.
    if (!FCustomerPid.isEmpty())
        FPending.Pid = FCustomerPid;
    FPending.Sent = false;
    LogDebug(
        QStringLiteral("frmOrder.ConnectionLost: the order waiting for its card was not sent"));
}

TfrmOrder::TPendingOrder TfrmOrder::TakePendingOrder()
{
    // Hands the pending order to the caller and leaves none behind.
    return std::exchange(FPending, TPendingOrder());
}

// Returns 1 when the server holds the order, 0 when it does not, and -1 when that cannot be told
// (missing objects, an empty order or a reload without a 200 answer).
int TfrmOrder::CheckOrderStored(const TPendingOrder &AOrder)
{
    if (!RESTSynchro || !Orders || AOrder.IsEmpty())
        return -1;
    TRESTParams params;
    params.Add(QStringLiteral("pid"), AOrder.Pid);
    if (RESTSynchro->Reload(QStringLiteral("orders.actual"), params, [] { Orders->Init(); }) !=
        200) {
        LogDebug(QStringLiteral("!!frmOrder.CheckOrderStored: no answer"));
        return -1;
    }
    // Both lists are sorted, so the server's row order does not matter: (B,3),(A,1) matches rows
    // (A,1),(B,3).
    auto wanted = AOrder.Dishes;
    std::sort(wanted.begin(), wanted.end());
    for (int i = 0; i < Orders->Count(); ++i) {
        const TOrderItem *order = Orders->Items(i);
        // Cancelled orders and those of another date, meal or canteen are skipped; the reload
        // already asked for this pid.
        if (order->Storno() || FormatRESTDate(order->Date()) != AOrder.Date ||
            order->MealCode() != AOrder.Meal || order->CanteenCode() != AOrder.Canteen)
            continue;
        QList<QPair<QChar, int>> dishes;
        for (int r = 0; r < order->Rows()->Count(); ++r)
            dishes.append(
                {order->Rows()->Items(r)->FoodCategory(), order->Rows()->Items(r)->FoodNumber()});
        std::sort(dishes.begin(), dishes.end());
        if (dishes == wanted) {
            LogDebug(QStringLiteral("frmOrder.CheckOrderStored: found as order ") + order->Id());
            return 1;
        }
    }
    LogDebug(QStringLiteral("frmOrder.CheckOrderStored: not stored"));
    return 0;
}

bool TfrmOrder::SendOrder(const TPendingOrder &AOrder)
{
    if (!RESTSynchro || !Customer || !FoodMenu)
        return false;
    TRESTParams params;
    params.Add(QStringLiteral("date"), AOrder.Date);
    params.Add(QStringLiteral("pid"), Customer->Pid());
    params.Add(QStringLiteral("card"), Customer->Card());
    params.Add(QStringLiteral("canteen"), AOrder.Canteen);
    params.Add(QStringLiteral("meal"), AOrder.Meal);
    params.Add(QStringLiteral("price"), FormatPriceREST(FoodMenu->OrderTotalPrice()));
    for (const auto &dish : AOrder.Dishes) {
        // Dishes whose category is not a letter are left out of the request.
        if (!dish.first.isLetter()) {
            LogDebug(QStringLiteral("!!frmOrder.SaveOrder: dish %1 has no category letter")
                         .arg(dish.second));
            continue;
        }
        // One parameter per dish, named p plus the lower-case category letter: category A, number
        // 12 gives pa=12.
        params.Add(QStringLiteral("p") + dish.first.toLower(), QString::number(dish.second));
    }
    // From here on the server may hold the order, whatever becomes of the answer.
    FPending = AOrder;
    FPending.Sent = true;
    const int status = RESTSynchro->Request(QStringLiteral("order.new"), params, true);
    if (status == 200) {
        FPending = TPendingOrder();
        return true;
    }
    switch (RESTSynchro->LastOutcome()) {
    case TRESTOutcome::Answered:
        FPending = TPendingOrder(); // refused: nothing stored
        return false;
    case TRESTOutcome::NotSent:
        // Nothing went out, so a retry may send again without asking the server.
        FPending.Sent = false;
        return false;
    case TRESTOutcome::Unknown:
        break;
    }
    // Closed, reset or too late after the request went out: the server alone knows. An outage
    // (time-out) leaves the question to the recovery; otherwise ask now.
    if (RESTSynchro->ConnectError())
        return false;
    switch (CheckOrderStored(FPending)) {
    case 1:
        LogDebug(QStringLiteral("frmOrder.SaveOrder: the order was stored, found by the check"));
        FPending = TPendingOrder();
        return true;
    case 0:
        FPending = TPendingOrder();
        return false;
    default:
        return false; // still unknown: the next attempt asks first
    }
}

void TfrmOrder::SaveOrder()
{
    LogDebug(QStringLiteral("frmOrder.SaveOrder"));
    HideCardReadDialog();
    // Compared field by field with the pending order; the same picks for the same pid, date,
    // canteen and meal count as a resend.
    const TPendingOrder order = CurrentOrder();
    if (FPending.Sent && FPending.Pid == order.Pid && FPending.Date == order.Date &&
        FPending.Canteen == order.Canteen && FPending.Meal == order.Meal &&
        FPending.Dishes == order.Dishes) {
        // The server may hold this very order already: ask before sending it a second time.
        switch (CheckOrderStored(FPending)) {
        case 1:
            LogDebug(
                QStringLiteral("frmOrder.SaveOrder: the order was stored, found by the check"));
            FPending = TPendingOrder();
            OrderThankYou();
            return;
        case 0:
            FPending = TPendingOrder();
            break;
        // The server's state is still unknown, so nothing is sent and the customer can retry.
        default:
            OrderFailed();
            return;
        }
    }
    if (SendOrder(order))
        OrderThankYou();
    else
        OrderFailed();
}

void TfrmOrder::OrderThankYou()
{
    AutoCancelStop();
    HideAllergensBtn();
    btnPrevCategory->setText(QString());
    btnNextCategory->setText(QString());
    lblCategoryName->setText(Texts::OrderThankYou);
    SetImageInfo(TData::imgFinishOrder);
    SetCategoryButtonsVisible();
    {
        // Taps made while the thank-you shows belong to nobody: dropped, never run inside the
        // logout. Card bytes wait for the next customer.
        const QScopedValueRollback<bool> shown(FThankYouShown, true);
        TInputBlocker blocker;
        // Socket notifiers are left out of this pass, so no network event is handled while the
        // thank-you is drawn.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        if (GThankYouWaitMs > 0)
            QThread::msleep(static_cast<unsigned long>(GThankYouWaitMs));
        blocker.Drain();
        if (FCustomerLogoutProc)
            FCustomerLogoutProc();
        // Drained again, after the logout callback has run.
        blocker.Drain();
    }
    // Only a menu on screen has allergens to show.
    if (FoodMenu && FoodMenu->Count() > 0)
        ShowAllergensBtn();
    // Ends with the screensaver timer, since the customer has been logged out.
    StartScreenSaverTimer();
}

void TfrmOrder::OrderFailed()
{
    lblCategoryName->setText(Texts::OrderCannotComplete);
    SetImageInfo(TData::imgPrekrocenyLimit);
    ShowRetryButtons();
    // Set so that the retry and cancel buttons act on this order: retry asks for the card, cancel
    // starts over.
    FOrderSaving = true;
    AutoCancelStart();
}
