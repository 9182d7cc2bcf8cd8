#pragma once

#include "core/Collection.h"
#include "core/Types.h"

#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TConfig;
class TFoodMenu;
class TFoodMenuItem;

// ---------------------------------------------------------------------------------------------
// Meal periods

// One serving of one meal kind on one day in the active canteen.
class TMealItem : public TCollectionItem
{
public:
    QString Code() const { return FCode; }
    void SetCode(const QString &AValue) { FCode = AValue; }
    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    TDate Date() const { return FDate; }
    void SetDate(TDate AValue) { FDate = AValue; }
    bool Actual() const { return FActual; }
    void SetActual(bool AValue) { FActual = AValue; }
    bool Closed() const { return FClosed; }
    void SetClosed(bool AValue) { FClosed = AValue; }
    bool Finished() const { return FFinished; }
    void SetFinished(bool AValue) { FFinished = AValue; }
    // Minutes of the day, -1 when the server gave none.
    int MinutesStart() const { return FMinutesStart; }
    void SetMinutesStart(int AValue) { FMinutesStart = AValue; }
    int MinutesEnd() const { return FMinutesEnd; }
    void SetMinutesEnd(int AValue) { FMinutesEnd = AValue; }
    int MinutesClose() const { return FMinutesClose; }
    void SetMinutesClose(int AValue) { FMinutesClose = AValue; }
    // Held for diagnostics only; no rule of the terminal reads it.
    int DayClose() const { return FDayClose; }

    // The "date" request parameter.
    QString DateAsRequest() const;
    // For example 05.03.2024.
    QString DateAsText() const;
    // Date, two blanks, weekday, CR LF, name.
    QString DescriptionLong() const;
    // Date, CR LF, name.
    QString DescriptionShort() const;

private:
    friend class TMeals;
    QString FCode;
    QString FName;
    TDate FDate = 0;
    bool FActual = false;
    bool FClosed = false;
    bool FFinished = false;
    int FMinutesStart = -1;
    int FMinutesEnd = -1;
    int FMinutesClose = -1;
    int FDayClose = 0;
};

// The meal periods in the server's order, with the active one.
class TMeals : public TCollection<TMealItem>
{
public:
    TMealItem *AddItem(const QString &ACode, const QString &AName, const QString &ADate,
                       const QString &AActual, const QString &AClosed, const QString &AFinished,
                       const QString &AMinutesStart, const QString &AMinutesEnd,
                       const QString &AMinutesClose, const QString &ADayClose);
    // Empties the list and resets ActiveIndex to -1.
    void Init();

    int ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int AValue) { FActiveIndex = AValue; }

    // Each step changes AMealIndex only when it returns true, and never leaves 0..Count-1.
    bool NextMealIndex(int &AMealIndex) const;
    bool PrevMealIndex(int &AMealIndex) const;
    // Every listed period counts as open.
    bool NextOpenMealIndex(int &AMealIndex) const;
    bool PrevOpenMealIndex(int &AMealIndex) const;

    // The same steps applied to ActiveIndex; true when it moved.
    bool NextMeal();
    bool PrevMeal();
    bool NextOpenMeal();
    bool PrevOpenMeal();
    bool HasNextOpenMeal() const;
    bool HasPrevOpenMeal() const;

private:
    int FActiveIndex = -1;
};

// ---------------------------------------------------------------------------------------------
// Food categories and menu

class TFoodCategoryItem : public TCollectionItem
{
public:
    QChar Code() const { return FCode; }
    void SetCode(QChar AValue) { FCode = AValue; }
    QString Name() const { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }

    // "Hlavné jedlo" for A, "Polievka" for B, "Príloha 1..4" for C..F, else empty.
    static QString ItemDefaultName(QChar ACategoryValue);

private:
    QChar FCode;
    QString FName;
};

// Categories in the order of their first dish. ActiveIndex is -1 before the first category
// and -2 for the recapitulation view after the last one.
class TFoodCategories : public TCollection<TFoodCategoryItem>
{
public:
    void Init();

    int ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int AValue) { FActiveIndex = AValue; }

    int IndexOf(QChar AValue) const;
    // The stored name when it is not empty, else the default name.
    QString CategoryName(QChar AFoodCategory) const;
    // Null character when ActiveIndex is not a valid position.
    QChar ActiveCategoryCode() const;
    QString ActiveCategoryName() const;

    bool NextCategoryIndex(int &ACategoryIndex) const;
    // From -2 (recapitulation) to the last category.
    bool PrevCategoryIndex(int &ACategoryIndex) const;
    // Empty when the step from ActiveIndex fails or reaches no valid position.
    QString NextCategoryName() const;
    QString PrevCategoryName() const;

private:
    int FActiveIndex = -1;
};

// The hooks through which the menu drives a dish tile; the widget lives in the UI library.
// A tile may be destroyed while its own click is being handled (the order screen moves to
// the next category from the click), so widget implementations should release their widgets
// with deleteLater().
class TFoodImageControlBase
{
public:
    virtual ~TFoodImageControlBase();

    // Frees the tile's widgets; the dish calls it right before deleting the tile and logs
    // what it throws. The destructor must cope with tiles that were never released.
    virtual void FreeControls() {}
    // Reloads the picture a moment later, outside the current event.
    virtual void RefreshImage() = 0;
    virtual void ShowPrice(bool ARealignDescription) = 0;
    virtual void HidePrice(bool ARealignDescription) = 0;
    // Selection frame on or off (Select / Unselect).
    virtual void SetSelected(bool ASelected) = 0;
    // The name label shows this text at once.
    virtual void ShowFoodName(const QString &AFoodName) = 0;
    // Finds the picture file of the dish; an empty folder means the configured picture folder.
    virtual void SetImageFileName(const QString &AImagesDir) = 0;
    // Loads the picture now; an empty name means the file found by SetImageFileName.
    virtual void LoadImageFromFile(const QString &AFileName) = 0;
    virtual bool ImageVisible() const = 0;
};

// Creates the tile of a dish inside AParentLayout; may return null or throw.
using TImageControlFactory = std::function<std::unique_ptr<TFoodImageControlBase>(
    TFoodMenuItem *AItem, QObject *AParentLayout, bool AImageVisible)>;

// Called with the touched dish's code and its position in the menu.
using TFoodItemClickProc = std::function<void(const QString &AFoodCode, int AFoodIndex)>;

// One dish, inside a menu or free-standing (no menu: limit 0, full price, clicks call nobody).
// The dish owns its tile.
class TFoodMenuItem : public TCollectionItem
{
public:
    TFoodMenuItem() = default;
    ~TFoodMenuItem() override;
    TFoodMenuItem(const TFoodMenuItem &) = delete;
    TFoodMenuItem &operator=(const TFoodMenuItem &) = delete;

    // The owning menu, null for a free-standing dish.
    TFoodMenu *Menu() const;

    QChar FoodCategory() const { return FFoodCategory; }
    void SetFoodCategory(QChar AValue) { FFoodCategory = AValue; }
    int FoodNumber() const { return FFoodNumber; }
    void SetFoodNumber(int AValue) { FFoodNumber = AValue; }
    QString FoodCode() const { return FFoodCode; }
    void SetFoodCode(const QString &AValue) { FFoodCode = AValue; }
    QString FoodName() const { return FFoodName; }
    // Also updates the tile's name label.
    void SetFoodName(const QString &AFoodName);
    QString FoodDescription() const { return FFoodDescription; }
    void SetFoodDescription(const QString &AValue) { FFoodDescription = AValue; }
    QString FoodAllergens() const { return FFoodAllergens; }
    void SetFoodAllergens(const QString &AValue) { FFoodAllergens = AValue; }
    // -1 when missing.
    Currency PriceFull() const { return FPriceFull; }
    void SetPriceFull(Currency AValue) { FPriceFull = AValue; }
    Currency PriceSubv() const { return FPriceSubv; }
    void SetPriceSubv(Currency AValue) { FPriceSubv = AValue; }
    // Whether the last reading of Price gave the subsidised price.
    bool PriceIsSubv() const { return FPriceIsSubv; }
    // 0: no portion left.
    int Remains() const { return FRemains; }
    void SetRemains(int AValue) { FRemains = AValue; }
    bool Ordered() const { return FOrdered; }
    // Also selects or unselects the tile.
    void SetOrdered(bool AValue);
    // Null while the dish has no tile.
    TFoodImageControlBase *ImageControl() const { return FImageControl.get(); }

    // Subsidised price when the category's limit is above 0 and that price is known, else the
    // full price (may be -1); records which one in PriceIsSubv.
    Currency Price() const;
    // The menu's limit of the dish's category; 0 for other categories and free-standing dishes.
    int Limit() const;

    // Click handler of the tile: reloads the picture, then tells the menu's ItemClickProc.
    void FoodClick();
    // Creates the tile through the menu's factory unless the dish has one or is hidden;
    // failures are logged and leave the dish without tile.
    void CreateImageControl();
    void DestroyImageControl();

private:
    QChar FFoodCategory;
    int FFoodNumber = 0;
    QString FFoodCode;
    QString FFoodName;
    QString FFoodDescription;
    QString FFoodAllergens;
    Currency FPriceFull = MissingPrice;
    Currency FPriceSubv = MissingPrice;
    mutable bool FPriceIsSubv = false;
    int FRemains = 0;
    bool FOrdered = false;
    std::unique_ptr<TFoodImageControlBase> FImageControl;
};

// The menu of one meal period in one canteen, with the customer's limits.
class TFoodMenu : public TCollection<TFoodMenuItem>
{
public:
    // AConfig (not owned, may be null) gives the picture settings of the tiles.
    explicit TFoodMenu(TConfig *AConfig = nullptr);
    ~TFoodMenu() override;

    // Process-wide tile factory, installed by the UI; without one no tile is created.
    static void SetImageControlFactory(TImageControlFactory AFactory);
    static const TImageControlFactory &ImageControlFactory();

    TConfig *Config() const { return FConfig; }
    TFoodCategories *FoodCategories() const { return FFoodCategories.get(); }

    // Removes the dishes (with their tiles), clears limits, UpdatePrices, categories and
    // Notice; keeps CanteenOrderMandatory, ShowClosedItems, ParentLayout and ItemClickProc.
    void Init();
    void ClearLimits();

    // A new dish, or with UpdatePrices only the prices of a held dish. Returns the dish
    // touched, null when an update finds none.
    TFoodMenuItem *AddItem(const QString &AFoodCategory, const QString &AFoodCategoryName,
                           const QString &AFoodNumber, const QString &AFoodCode,
                           const QString &AFoodName, const QString &AFoodDescription,
                           const QString &AFoodAllergens, const QString &APriceFull,
                           const QString &APriceSubv, const QString &ARemains);
    void SetLimits(const QString &ALimitAmountDay, const QString &ALimitAmountMonth,
                   const QString &ALimitA, const QString &ALimitB, const QString &ALimitC,
                   const QString &ALimitD, const QString &ALimitE, const QString &ALimitF,
                   const QString &AClaimTransfer);

    // An empty code matches any code; -1 when none.
    int FindItem(QChar AFoodCategory, int AFoodNumber, const QString &AFoodCode) const;
    // Null category: all categories.
    int ItemsCount(QChar AFoodCategory) const;
    int OrderedCount(QChar AFoodCategory) const;
    Currency OrderTotalPrice() const;
    void UnselectCategory(QChar AFoodCategory, const TFoodMenuItem *AIgnoreItem);
    bool NextFoodCategory();
    bool PrevFoodCategory();

    void CreateImageControls(QChar AFoodCategory);
    void DestroyImageControls();
    void RefreshImages(QChar AFoodCategory);
    void ShowPrices();
    void HidePrices();

    // The limit of a category A..F; 0 for any other.
    int CategoryLimit(QChar AFoodCategory) const;

    Currency LimitAmountDay() const { return FLimitAmountDay; }
    Currency LimitAmountMonth() const { return FLimitAmountMonth; }
    int ClaimTransfer() const { return FClaimTransfer; }
    bool ClaimTransferVisible() const { return FClaimTransferVisible; }
    QString Notice() const { return FNotice; }
    void SetNotice(const QString &AValue) { FNotice = AValue; }
    bool UpdatePrices() const { return FUpdatePrices; }
    void SetUpdatePrices(bool AValue) { FUpdatePrices = AValue; }
    // The container of the tiles (the order screen's dish grid); not owned.
    QObject *ParentLayout() const { return FParentLayout; }
    void SetParentLayout(QObject *AValue) { FParentLayout = AValue; }
    bool ShowClosedItems() const { return FShowClosedItems; }
    void SetShowClosedItems(bool AValue) { FShowClosedItems = AValue; }
    TFoodItemClickProc ItemClickProc() const { return FItemClickProc; }
    void SetItemClickProc(TFoodItemClickProc AValue) { FItemClickProc = std::move(AValue); }
    bool CanteenOrderMandatory() const { return FCanteenOrderMandatory; }
    void SetCanteenOrderMandatory(bool AValue) { FCanteenOrderMandatory = AValue; }

private:
    static bool Matches(const TFoodMenuItem &AItem, QChar AFoodCategory);

    TConfig *FConfig = nullptr;
    std::unique_ptr<TFoodCategories> FFoodCategories;
    Currency FLimitAmountDay;
    Currency FLimitAmountMonth;
    int FLimits[6] = {0, 0, 0, 0, 0, 0};
    QString FNotice;
    bool FUpdatePrices = false;
    QPointer<QObject> FParentLayout;
    bool FShowClosedItems = true;
    TFoodItemClickProc FItemClickProc;
    bool FCanteenOrderMandatory = false;
    int FClaimTransfer = 0;
    bool FClaimTransferVisible = false;
};

// ---------------------------------------------------------------------------------------------
// Orders

class TOrderRowsItem : public TCollectionItem
{
public:
    QChar FoodCategory() const { return FFoodCategory; }
    int FoodNumber() const { return FFoodNumber; }
    QString FoodName() const { return FFoodName; }
    QString FoodCode() const { return FFoodCode; }
    QString FoodAllergens() const { return FFoodAllergens; }

private:
    friend class TOrderRows;
    QChar FFoodCategory;
    int FFoodNumber = 0;
    QString FFoodName;
    QString FFoodCode;
    QString FFoodAllergens;
};

// The dishes of one order.
class TOrderRows : public TCollection<TOrderRowsItem>
{
public:
    TOrderRowsItem *AddItem(const QString &AFoodCategory, const QString &AFoodNumber,
                            const QString &AFoodCode, const QString &AFoodName,
                            const QString &AFoodAllergens);
};

class TOrderItem : public TCollectionItem
{
public:
    TOrderItem();
    ~TOrderItem() override;

    QString Id() const { return FId; }
    void SetId(const QString &AValue) { FId = AValue; }
    TDate Date() const { return FDate; }
    void SetDate(TDate AValue) { FDate = AValue; }
    QString CustomerPid() const { return FCustomerPid; }
    void SetCustomerPid(const QString &AValue) { FCustomerPid = AValue; }
    QString CustomerCard() const { return FCustomerCard; }
    void SetCustomerCard(const QString &AValue) { FCustomerCard = AValue; }
    QString CustomerName() const { return FCustomerName; }
    void SetCustomerName(const QString &AValue) { FCustomerName = AValue; }
    QString CanteenCode() const { return FCanteenCode; }
    void SetCanteenCode(const QString &AValue) { FCanteenCode = AValue; }
    QString CanteenName() const { return FCanteenName; }
    void SetCanteenName(const QString &AValue) { FCanteenName = AValue; }
    QString MealCode() const { return FMealCode; }
    void SetMealCode(const QString &AValue) { FMealCode = AValue; }
    QString MealName() const { return FMealName; }
    void SetMealName(const QString &AValue) { FMealName = AValue; }
    Currency Price() const { return FPrice; }
    void SetPrice(Currency AValue) { FPrice = AValue; }
    QString Transaction() const { return FTransaction; }
    void SetTransaction(const QString &AValue) { FTransaction = AValue; }
    bool Storno() const { return FStorno; }
    void SetStorno(bool AValue) { FStorno = AValue; }
    bool Exchange() const { return FExchange; }
    void SetExchange(bool AValue) { FExchange = AValue; }
    bool Delivered() const { return FDelivered; }
    void SetDelivered(bool AValue) { FDelivered = AValue; }
    bool Ordering() const { return FOrdering; }
    void SetOrdering(bool AValue) { FOrdering = AValue; }
    // Owned by the order.
    TOrderRows *Rows() const { return FRows.get(); }

    // First row of the category, letter case ignored; -1 when none.
    int RowIndexByCategory(QChar AFoodCategory) const;
    QString CustomerDisplayName(bool AShowName) const;

private:
    QString FId;
    TDate FDate = 0;
    QString FCustomerPid;
    QString FCustomerCard;
    QString FCustomerName;
    QString FCanteenCode;
    QString FCanteenName;
    QString FMealCode;
    QString FMealName;
    Currency FPrice;
    QString FTransaction;
    bool FStorno = false;
    bool FExchange = false;
    bool FDelivered = false;
    bool FOrdering = false;
    std::unique_ptr<TOrderRows> FRows;
};

// The customer's current orders, or the orders offered on the exchange.
class TOrders : public TCollection<TOrderItem>
{
public:
    void Init();
    TOrderItem *AddItem(const QString &AId, const QString &ADate, const QString &ACustomerPid,
                        const QString &ACustomerCard, const QString &ACustomerName,
                        const QString &ACanteenCode, const QString &ACanteenName,
                        const QString &AMealCode, const QString &AMealName, const QString &APrice,
                        const QString &ATransaction, const QString &AStorno,
                        const QString &AExchange, const QString &ADelivered,
                        const QString &AOrdering);
    // Exact match; -1 when none.
    int FindItem(const QString &AId) const;
};

// ---------------------------------------------------------------------------------------------
// Account statement

class TTransactionItem : public TCollectionItem
{
public:
    TDateTime DateTime = 0;
    QString Card;
    QString KindCode;
    QString KindName;
    QString CanteenCode;
    QString CanteenName;
    QString MealCode;
    QString MealName;
    Currency Price;
    bool Storno = false;
};

// The account movements of one month; the balances survive Clear.
class TTransactions : public TCollection<TTransactionItem>
{
public:
    TTransactionItem *AddItem(const QString &ADateTime, const QString &ACard,
                              const QString &AKindCode, const QString &AKindName,
                              const QString &ACanteenCode, const QString &ACanteenName,
                              const QString &AMealCode, const QString &AMealName,
                              const QString &APrice, const QString &AStorno);
    // Note the argument order: opening, credits, payments, closing.
    void AddAccountInfo(const QString &AOpeningBalance, const QString &ACredits,
                        const QString &APayments, const QString &AClosingBalance);

    Currency OpeningBalance;
    Currency ClosingBalance;
    Currency Credits;
    Currency Payment;
};

// ---------------------------------------------------------------------------------------------
// Survey

class TSurveyItem : public TCollectionItem
{
public:
    QString Code;
    QString Title;
    // The question with its line breaks restored.
    QString Text;
    QString Typ;
    // Number of answer buttons; 3 when Typ is not a number.
    int TypInt = 3;
};

class TSurvey : public TCollection<TSurveyItem>
{
public:
    void Init();
    // Turns "&#xD;" into CR and then "#$A" into LF (any letter case) in AText.
    TSurveyItem *AddItem(const QString &ACode, const QString &ATitle, const QString &AText,
                         const QString &ATyp);
    // Largest TypInt; 0 for an empty survey or when none is positive.
    int MaxAnswers() const;
};

// Process-wide instances; null until the main screen creates them.
extern TMeals *Meals;
extern TFoodMenu *FoodMenu;
extern TOrders *Orders;
extern TTransactions *Transactions;
extern TSurvey *Survey;
