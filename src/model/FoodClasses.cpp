/*
 * Data of the ordering screens, filled row by row from server answers. TMeals, TFoodMenu with its
 * TFoodCategories, TOrders with their TOrderRows, TTransactions and TSurvey are collections whose
 * AddItem methods turn server texts into typed fields, falling back to defaults when a conversion
 * fails. TMeals and TFoodCategories keep an active index that their Next/Prev methods move only
 * within bounds. Dishes own optional image tiles built by one process-wide factory, and the menu's
 * per-category limits decide which of a dish's two prices it reports. The five global pointers
 * start null.
 */
#include "model/FoodClasses.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "texts/Texts.h"

#include <exception>

// Process-wide collections, each null until assigned.
TMeals *Meals = nullptr;
TFoodMenu *FoodMenu = nullptr;
TOrders *Orders = nullptr;
TTransactions *Transactions = nullptr;
TSurvey *Survey = nullptr;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The category code is the first character of the server text, and an empty text gives a null
// QChar; "Bxy" gives 'B'.
QChar FirstChar(const QString &AText)
{
    return AText.isEmpty() ? QChar() : AText.at(0);
}

// A function-local static exists from its first use, whatever order the globals are initialised
// in.
TImageControlFactory &FactoryInstance()
{
    static TImageControlFactory factory;
    return factory;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TMealItem

QString TMealItem::DateAsRequest() const
{
    return FormatRESTDate(FDate);
}

QString TMealItem::DateAsText() const
{
    return FormatDisplayDate(false, FDate);
}

QString TMealItem::DescriptionLong() const
{
    // Date, two spaces and the long day name, then the meal name on a line of its own.
    return DateAsText() + QStringLiteral("  ") + DayNameLong(FDate) + CRLF + FName;
}

QString TMealItem::DescriptionShort() const
{
    return DateAsText() + CRLF + FName;
}

// ---------------------------------------------------------------------------------------------
// TMeals

TMealItem *TMeals::AddItem(const QString &ACode, const QString &AName, const QString &ADate,
                           const QString &AActual, const QString &AClosed, const QString &AFinished,
                           const QString &AMinutesStart, const QString &AMinutesEnd,
                           const QString &AMinutesClose, const QString &ADayClose)
{
    // Minute texts that do not convert fall back to -1, and a day close that does not convert
    // falls back to 0.
    TMealItem *item = Add();
    item->FCode = ACode;
    item->FName = AName;
    item->FDate = ParseRESTDate(ADate);
    item->FActual = TextToBool(AActual);
    item->FClosed = TextToBool(AClosed);
    item->FFinished = TextToBool(AFinished);
    item->FMinutesStart = TextToIntDef(AMinutesStart, -1);
    item->FMinutesEnd = TextToIntDef(AMinutesEnd, -1);
    item->FMinutesClose = TextToIntDef(AMinutesClose, -1);
    item->FDayClose = TextToIntDef(ADayClose, 0);
    return item;
}

void TMeals::Init()
{
    Clear();
    // -1 means no meal is active; NextMeal then steps to the first meal.
    FActiveIndex = -1;
}

bool TMeals::NextMealIndex(int &AMealIndex) const
{
    // With 3 meals, index -1 moves to 0 and index 2 stays put with false. An empty list or an
    // index below -1 never moves.
    if (Count() == 0 || AMealIndex < -1 || AMealIndex >= Count() - 1)
        return false;
    ++AMealIndex;
    return true;
}

bool TMeals::PrevMealIndex(int &AMealIndex) const
{
    // A stale position beyond the list must not step to another invalid one.
    if (AMealIndex <= 0 || !ValidIndex(AMealIndex - 1))
        return false;
    --AMealIndex;
    return true;
}

bool TMeals::NextOpenMealIndex(int &AMealIndex) const
{
    // Takes exactly the steps of NextMealIndex.
    return NextMealIndex(AMealIndex);
}

bool TMeals::PrevOpenMealIndex(int &AMealIndex) const
{
    return PrevMealIndex(AMealIndex);
}

// Moves the active meal in place and returns false when it stays.
bool TMeals::NextMeal()
{
    return NextMealIndex(FActiveIndex);
}

bool TMeals::PrevMeal()
{
    return PrevMealIndex(FActiveIndex);
}

bool TMeals::NextOpenMeal()
{
    return NextOpenMealIndex(FActiveIndex);
}

bool TMeals::PrevOpenMeal()
{
    return PrevOpenMealIndex(FActiveIndex);
}

bool TMeals::HasNextOpenMeal() const
{
    // Works on a copy so that the active meal does not move.
    int index = FActiveIndex;
    return NextOpenMealIndex(index);
}

bool TMeals::HasPrevOpenMeal() const
{
    int index = FActiveIndex;
    return PrevOpenMealIndex(index);
}

// ---------------------------------------------------------------------------------------------
// TFoodCategoryItem, TFoodCategories

QString TFoodCategoryItem::ItemDefaultName(QChar ACategoryValue)
{
    // Only the letters A to F have default names; any other code gives an empty name.
    switch (ACategoryValue.unicode()) {
    case 'A':
        return Texts::FoodCategoryNameA;
    case 'B':
        return Texts::FoodCategoryNameB;
    case 'C':
        return Texts::FoodCategoryNameC;
    case 'D':
        return Texts::FoodCategoryNameD;
    case 'E':
        return Texts::FoodCategoryNameE;
    case 'F':
        return Texts::FoodCategoryNameF;
    default:
        return QString();
    }
}

void TFoodCategories::Init()
{
    Clear();
    FActiveIndex = -1;
}

int TFoodCategories::IndexOf(QChar AValue) const
{
    // Returns the Index() of the first category with this code, or -1.
    for (const auto &item : *this) {
        if (item->Code() == AValue)
            return item->Index();
    }
    return -1;
}

QString TFoodCategories::CategoryName(QChar AFoodCategory) const
{
    const TFoodCategoryItem *item = Items(IndexOf(AFoodCategory));
    // A missing category, or one with an empty name, falls back to the letter's default name.
    if (item && !item->Name().isEmpty())
        return item->Name();
    return TFoodCategoryItem::ItemDefaultName(AFoodCategory);
}

QChar TFoodCategories::ActiveCategoryCode() const
{
    const TFoodCategoryItem *item = Items(FActiveIndex);
    return item ? item->Code() : QChar();
}

QString TFoodCategories::ActiveCategoryName() const
{
    return CategoryName(ActiveCategoryCode());
}

bool TFoodCategories::NextCategoryIndex(int &ACategoryIndex) const
{
    if (Count() == 0 || ACategoryIndex < -1 || ACategoryIndex >= Count() - 1)
        return false;
    ++ACategoryIndex;
    return true;
}

bool TFoodCategories::PrevCategoryIndex(int &ACategoryIndex) const
{
    if (ACategoryIndex > 0) {
        // A stale position beyond the list must not step to another invalid one.
        if (!ValidIndex(ACategoryIndex - 1))
            return false;
        --ACategoryIndex;
        return true;
    }
    // -2 wraps to the last category: with 4 categories it becomes 3, and with none it becomes -1
    // but still returns true.
    if (ACategoryIndex == -2) {
        ACategoryIndex = Count() - 1;
        return true;
    }
    return false;
}

QString TFoodCategories::NextCategoryName() const
{
    int index = FActiveIndex;
    // The extra ValidIndex check turns the -1 of a wrap on an empty list into an empty name.
    if (!NextCategoryIndex(index) || !ValidIndex(index))
        return QString();
    return CategoryName(Items(index)->Code());
}

QString TFoodCategories::PrevCategoryName() const
{
    int index = FActiveIndex;
    if (!PrevCategoryIndex(index) || !ValidIndex(index))
        return QString();
    return CategoryName(Items(index)->Code());
}

// ---------------------------------------------------------------------------------------------
// TFoodImageControlBase

TFoodImageControlBase::~TFoodImageControlBase() = default;

// ---------------------------------------------------------------------------------------------
// TFoodMenuItem

TFoodMenuItem::~TFoodMenuItem()
{
    DestroyImageControl();
}

TFoodMenu *TFoodMenuItem::Menu() const
{
    // Null when the dish is not held by a TFoodMenu.
    return dynamic_cast<TFoodMenu *>(Collection());
}

void TFoodMenuItem::SetFoodName(const QString &AFoodName)
{
    FFoodName = AFoodName;
    // A tile that exists shows the new name at once.
    if (FImageControl)
        FImageControl->ShowFoodName(AFoodName);
}

void TFoodMenuItem::SetOrdered(bool AValue)
{
    FOrdered = AValue;
    if (FImageControl)
        FImageControl->SetSelected(AValue);
}

Currency TFoodMenuItem::Price() const
{
    // The subsidised price applies only when the category has a positive limit and the price is
    // not negative; MissingPrice is negative. With limit 2 and subsidised 3.5 the result is 3.5
    // with the flag set; with limit 0 it is the full price. The flag records which price this call
    // returned.
    if (Limit() > 0 && FPriceSubv >= Currency()) {
        FPriceIsSubv = true;
        return FPriceSubv;
    }
    FPriceIsSubv = false;
    return FPriceFull;
}

int TFoodMenuItem::Limit() const
{
    const TFoodMenu *menu = Menu();
    // Without a menu there is no limit, so Price() reports the full price.
    return menu ? menu->CategoryLimit(FFoodCategory) : 0;
}

void TFoodMenuItem::FoodClick()
{
    if (FImageControl && FImageControl->ImageVisible())
        FImageControl->LoadImageFromFile(QString());
    const TFoodMenu *menu = Menu();
    if (!menu || !menu->ItemClickProc())
        return;
    // The handler may empty the menu and so destroy this dish: copy what it needs and
    // touch nothing of this object afterwards.
    const TFoodItemClickProc proc = menu->ItemClickProc();
    const QString code = FFoodCode;
    const int index = Index();
    // The copied code and index are the only data the handler gets from this dish.
    proc(code, index);
}

void TFoodMenuItem::CreateImageControl()
{
    // A dish has at most one tile.
    if (FImageControl)
        return;
    const TFoodMenu *menu = Menu();
    const bool showClosed = menu && menu->ShowClosedItems();
    // A sold-out dish (Remains 0) gets a tile only when the menu shows closed items.
    if (!showClosed && FRemains == 0)
        return;
    const TImageControlFactory &factory = TFoodMenu::ImageControlFactory();
    if (!factory)
        return;
    try {
        const TConfig *config = menu ? menu->Config() : nullptr;
        // Pictures are on unless a configuration turns them off; with no configuration they stay
        // on.
        const bool imageVisible = !(config && config->FoodPictureDisabled());
        // A dish outside a menu passes a null parent layout. Factory exceptions are logged below
        // and not passed on.
        FImageControl = factory(this, menu ? menu->ParentLayout() : nullptr, imageVisible);
        if (FImageControl && imageVisible)
            FImageControl->SetImageFileName(QString());
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("  !!TFoodMenuItem.CreateImageControl: ") +
                 QString::fromUtf8(e.what()));
    } catch (...) {
        LogDebug(QStringLiteral("  !!TFoodMenuItem.CreateImageControl: unknown exception"));
    }
}

void TFoodMenuItem::DestroyImageControl()
{
    if (!FImageControl)
        return;
    // Forget the tile first so nothing reaches it while it is being freed.
    const std::unique_ptr<TFoodImageControlBase> tile(FImageControl.release());
    // The unique_ptr frees the tile at the end of the scope, even when FreeControls throws.
    try {
        tile->FreeControls();
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("  !!TFoodMenuItem.DestroyImageControl: ") +
                 QString::fromUtf8(e.what()));
    } catch (...) {
        LogDebug(QStringLiteral("  !!TFoodMenuItem.DestroyImageControl: unknown exception"));
    }
}

// ---------------------------------------------------------------------------------------------
// TFoodMenu

TFoodMenu::TFoodMenu(TConfig *AConfig)
    : FConfig(AConfig)
    , FFoodCategories(std::make_unique<TFoodCategories>())
{}

TFoodMenu::~TFoodMenu()
{
    // Dishes go while the menu is whole, since their tiles may still read it.
    Clear();
}

void TFoodMenu::SetImageControlFactory(TImageControlFactory AFactory)
{
    // One factory serves every menu; an empty factory means no tiles are created.
    FactoryInstance() = std::move(AFactory);
}

const TImageControlFactory &TFoodMenu::ImageControlFactory()
{
    return FactoryInstance();
}

void TFoodMenu::Init()
{
    // Empties dishes, limits, categories and the notice, and turns off price-update mode.
    Clear();
    ClearLimits();
    FUpdatePrices = false;
    FFoodCategories->Init();
    FNotice.clear();
}

void TFoodMenu::ClearLimits()
{
    FLimitAmountDay = Currency();
    FLimitAmountMonth = Currency();
    FClaimTransfer = 0;
    FClaimTransferVisible = false;
    for (int &limit : FLimits)
        limit = 0;
}

TFoodMenuItem *TFoodMenu::AddItem(const QString &AFoodCategory, const QString &AFoodCategoryName,
                                  const QString &AFoodNumber, const QString &AFoodCode,
                                  const QString &AFoodName, const QString &AFoodDescription,
                                  const QString &AFoodAllergens, const QString &APriceFull,
                                  const QString &APriceSubv, const QString &ARemains)
{
    const QChar category = FirstChar(AFoodCategory);
    // In price-update mode no dish or category is added; only a dish that FindItem locates by
    // category, number and code gets its two prices replaced.
    if (FUpdatePrices) {
        TFoodMenuItem *item = Items(FindItem(category, TextToIntDef(AFoodNumber, 0), AFoodCode));
        if (item) {
            item->SetPriceFull(TextToCurrency(APriceFull, MissingPrice));
            item->SetPriceSubv(TextToCurrency(APriceSubv, MissingPrice));
        }
        return item;
    }
    // The first row of a category creates it with that row's name; names in later rows of the same
    // category are ignored.
    if (FFoodCategories->IndexOf(category) < 0) {
        TFoodCategoryItem *cat = FFoodCategories->Add();
        cat->SetCode(category);
        cat->SetName(AFoodCategoryName);
    }
    TFoodMenuItem *item = Add();
    item->SetFoodCategory(category);
    item->SetFoodNumber(TextToIntDef(AFoodNumber, 0));
    item->SetFoodCode(AFoodCode);
    item->SetFoodName(AFoodName);
    item->SetFoodDescription(AFoodDescription);
    item->SetFoodAllergens(AFoodAllergens);
    // A price that does not convert becomes MissingPrice, which Price() treats as not subsidised.
    item->SetPriceFull(TextToCurrency(APriceFull, MissingPrice));
    item->SetPriceSubv(TextToCurrency(APriceSubv, MissingPrice));
    item->SetRemains(TextToIntDef(ARemains, 0));
    return item;
}

void TFoodMenu::SetLimits(const QString &ALimitAmountDay, const QString &ALimitAmountMonth,
                          const QString &ALimitA, const QString &ALimitB, const QString &ALimitC,
                          const QString &ALimitD, const QString &ALimitE, const QString &ALimitF,
                          const QString &AClaimTransfer)
{
    FLimitAmountDay = TextToCurrency(ALimitAmountDay, Currency());
    FLimitAmountMonth = TextToCurrency(ALimitAmountMonth, Currency());
    // The letters A to F map to FLimits[0] to FLimits[5]; any limit that does not convert becomes
    // 0.
    const QString *texts[6] = {&ALimitA, &ALimitB, &ALimitC, &ALimitD, &ALimitE, &ALimitF};
    for (int i = 0; i < 6; ++i)
        FLimits[i] = TextToIntDef(*texts[i], 0);
    FClaimTransfer = TextToIntDef(AClaimTransfer, 0);
    // The transfer is shown whenever the server sent any text, "0" included.
    FClaimTransferVisible = !AClaimTransfer.isEmpty();
}

int TFoodMenu::CategoryLimit(QChar AFoodCategory) const
{
    // 'C' reads FLimits[2]; lowercase letters and any other code give 0.
    const ushort code = AFoodCategory.unicode();
    if (code < 'A' || code > 'F')
        return 0;
    return FLimits[code - 'A'];
}

int TFoodMenu::FindItem(QChar AFoodCategory, int AFoodNumber, const QString &AFoodCode) const
{
    for (const auto &item : *this) {
        // An empty code matches any dish, so the first dish with this category and number is
        // found.
        if (item->FoodCategory() == AFoodCategory && item->FoodNumber() == AFoodNumber &&
            (AFoodCode.isEmpty() || item->FoodCode() == AFoodCode))
            return item->Index();
    }
    return -1;
}

bool TFoodMenu::Matches(const TFoodMenuItem &AItem, QChar AFoodCategory)
{
    // A null category matches every dish.
    return AFoodCategory.isNull() || AItem.FoodCategory() == AFoodCategory;
}

int TFoodMenu::ItemsCount(QChar AFoodCategory) const
{
    int count = 0;
    for (const auto &item : *this) {
        // Dishes with Remains 0 are counted only when closed items are shown; negative remains are
        // always counted.
        if (Matches(*item, AFoodCategory) && (FShowClosedItems || item->Remains() != 0))
            ++count;
    }
    return count;
}

int TFoodMenu::OrderedCount(QChar AFoodCategory) const
{
    int count = 0;
    for (const auto &item : *this) {
        if (Matches(*item, AFoodCategory) && item->Ordered())
            ++count;
    }
    return count;
}

Currency TFoodMenu::OrderTotalPrice() const
{
    Currency total;
    for (const auto &item : *this) {
        // Calling Price() also updates each ordered dish's subsidised flag.
        if (item->Ordered())
            total += item->Price();
    }
    return total;
}

// Deselects every dish of the category except AIgnoreItem, leaving that one as the category's sole
// choice; a null category changes nothing.
void TFoodMenu::UnselectCategory(QChar AFoodCategory, const TFoodMenuItem *AIgnoreItem)
{
    if (AFoodCategory.isNull())
        return;
    for (const auto &item : *this) {
        if (item->FoodCategory() == AFoodCategory && item.get() != AIgnoreItem)
            item->SetOrdered(false);
    }
}

bool TFoodMenu::NextFoodCategory()
{
    int index = FFoodCategories->ActiveIndex();
    // The active category changes only when the step succeeds.
    if (!FFoodCategories->NextCategoryIndex(index))
        return false;
    FFoodCategories->SetActiveIndex(index);
    return true;
}

bool TFoodMenu::PrevFoodCategory()
{
    int index = FFoodCategories->ActiveIndex();
    if (!FFoodCategories->PrevCategoryIndex(index))
        return false;
    FFoodCategories->SetActiveIndex(index);
    return true;
}

void TFoodMenu::CreateImageControls(QChar AFoodCategory)
{
    for (const auto &item : *this) {
        // A null category creates tiles for every dish, subject to CreateImageControl's own
        // checks.
        if (Matches(*item, AFoodCategory))
            item->CreateImageControl();
    }
}

void TFoodMenu::DestroyImageControls()
{
    for (const auto &item : *this)
        item->DestroyImageControl();
}

void TFoodMenu::RefreshImages(QChar AFoodCategory)
{
    for (const auto &item : *this) {
        if (Matches(*item, AFoodCategory) && item->ImageControl())
            item->ImageControl()->RefreshImage();
    }
}

void TFoodMenu::ShowPrices()
{
    for (const auto &item : *this) {
        if (item->ImageControl())
            item->ImageControl()->ShowPrice(true);
    }
}

void TFoodMenu::HidePrices()
{
    for (const auto &item : *this) {
        if (item->ImageControl())
            item->ImageControl()->HidePrice(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Orders

TOrderRowsItem *TOrderRows::AddItem(const QString &AFoodCategory, const QString &AFoodNumber,
                                    const QString &AFoodCode, const QString &AFoodName,
                                    const QString &AFoodAllergens)
{
    TOrderRowsItem *row = Add();
    row->FFoodCategory = FirstChar(AFoodCategory);
    row->FFoodNumber = TextToIntDef(AFoodNumber, 0);
    row->FFoodCode = AFoodCode;
    row->FFoodName = AFoodName;
    row->FFoodAllergens = AFoodAllergens;
    return row;
}

TOrderItem::TOrderItem()
    : FRows(std::make_unique<TOrderRows>())
{}

TOrderItem::~TOrderItem() = default;

int TOrderItem::RowIndexByCategory(QChar AFoodCategory) const
{
    // Category codes are compared without regard to case.
    const QChar wanted = AFoodCategory.toUpper();
    for (const auto &row : *FRows) {
        if (row->FoodCategory().toUpper() == wanted)
            return row->Index();
    }
    return -1;
}

QString TOrderItem::CustomerDisplayName(bool AShowName) const
{
    return AShowName ? FCustomerName : FCustomerPid;
}

void TOrders::Init()
{
    Clear();
}

TOrderItem *TOrders::AddItem(const QString &AId, const QString &ADate, const QString &ACustomerPid,
                             const QString &ACustomerCard, const QString &ACustomerName,
                             const QString &ACanteenCode, const QString &ACanteenName,
                             const QString &AMealCode, const QString &AMealName,
                             const QString &APrice, const QString &ATransaction,
                             const QString &AStorno, const QString &AExchange,
                             const QString &ADelivered, const QString &AOrdering)
{
    TOrderItem *order = Add();
    order->SetId(AId);
    order->SetDate(ParseRESTDate(ADate));
    order->SetCustomerPid(ACustomerPid);
    order->SetCustomerCard(ACustomerCard);
    order->SetCustomerName(ACustomerName);
    order->SetCanteenCode(ACanteenCode);
    order->SetCanteenName(ACanteenName);
    order->SetMealCode(AMealCode);
    order->SetMealName(AMealName);
    // A price that does not convert becomes zero here, not MissingPrice.
    order->SetPrice(TextToCurrency(APrice, Currency()));
    order->SetTransaction(ATransaction);
    order->SetStorno(TextToBool(AStorno));
    order->SetExchange(TextToBool(AExchange));
    order->SetDelivered(TextToBool(ADelivered));
    order->SetOrdering(TextToBool(AOrdering));
    return order;
}

int TOrders::FindItem(const QString &AId) const
{
    for (const auto &order : *this) {
        // The first order with this Id wins; -1 when none has it.
        if (order->Id() == AId)
            return order->Index();
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Account statement

TTransactionItem *TTransactions::AddItem(const QString &ADateTime, const QString &ACard,
                                         const QString &AKindCode, const QString &AKindName,
                                         const QString &ACanteenCode, const QString &ACanteenName,
                                         const QString &AMealCode, const QString &AMealName,
                                         const QString &APrice, const QString &AStorno)
{
    TTransactionItem *item = Add();
    item->DateTime = ParseRESTDateTime(ADateTime);
    item->Card = ACard;
    item->KindCode = AKindCode;
    item->KindName = AKindName;
    item->CanteenCode = ACanteenCode;
    item->CanteenName = ACanteenName;
    item->MealCode = AMealCode;
    item->MealName = AMealName;
    // Every amount that does not convert becomes zero.
    item->Price = TextToCurrency(APrice, Currency());
    item->Storno = TextToBool(AStorno);
    return item;
}

void TTransactions::AddAccountInfo(const QString &AOpeningBalance, const QString &ACredits,
                                   const QString &APayments, const QString &AClosingBalance)
{
    // Amounts that do not convert are taken as zero.
    OpeningBalance = TextToCurrency(AOpeningBalance, Currency());
    Credits = TextToCurrency(ACredits, Currency());
    Payment = TextToCurrency(APayments, Currency());
    ClosingBalance = TextToCurrency(AClosingBalance, Currency());
}

// ---------------------------------------------------------------------------------------------
// Survey

void TSurvey::Init()
{
    Clear();
}

TSurveyItem *TSurvey::AddItem(const QString &ACode, const QString &ATitle, const QString &AText,
                              const QString &ATyp)
{
    TSurveyItem *item = Add();
    item->Code = ACode;
    item->Title = ATitle;
    QString text = AText;
    // The server's "&#xD;" and "#$A" markers become CR and LF, so "a&#xD;#$Ab" turns into
    // "a\r\nb".
    text.replace(QStringLiteral("&#xD;"), QStringLiteral("\r"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("#$A"), QStringLiteral("\n"), Qt::CaseInsensitive);
    item->Text = text;
    item->Typ = ATyp;
    // A type text that does not convert counts as 3.
    item->TypInt = TextToIntDef(ATyp, 3);
    return item;
}

int TSurvey::MaxAnswers() const
{
    // Returns the largest TypInt, or 0 for an empty survey or one whose types are all negative.
    int result = 0;
    for (const auto &item : *this)
        result = qMax(result, item->TypInt);
    return result;
}
