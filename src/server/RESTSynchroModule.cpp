/*
 * Sends the kiosk's data requests and maps each XML answer onto the process-wide model objects.
 * Request clears the previous answer, checks the parameters and builds the request. It runs the
 * request through the exchange object, then hands over to RESTRequestAfterExecute. ProcessXMLText
 * picks an Apply method by the root element name, and each Apply method feeds child element texts
 * into one model collection. Reload wraps Request with a clearing action that runs only when a
 * parsed answer is about to be applied.
 */
#include "server/RESTSynchroModule.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "model/InfoClass.h"
#include "server/RESTExchange.h"
#include "server/SimpleXml.h"

TRESTSynchro *RESTSynchro = nullptr;

namespace {

// The server escapes line breaks of notices as "&#xD;" and "#$A".
QString RestoreLineBreaks(QString AText)
{
    // The match ignores case, so a lower-case '&#xd;' is restored as well.
    AText.replace(QStringLiteral("&#xD;"), QStringLiteral("\r"), Qt::CaseInsensitive);
    AText.replace(QStringLiteral("#$A"), QStringLiteral("\n"), Qt::CaseInsensitive);
    return AText;
}

QString TrimRight(const QString &AText)
{
    // Only trailing whitespace is removed, and leading blanks of the text stay.
    qsizetype end = AText.size();
    while (end > 0 && AText.at(end - 1).isSpace())
        --end;
    return AText.left(end);
}

// Model collections missing at this point are a start-up fault, not a server fault.
template<class T>
bool Present(T *AObject, const char *AName)
{
    // Logs and returns false for a null pointer, so the calling Apply method returns without
    // touching the model.
    if (AObject)
        return true;
    LogDebug(
        QStringLiteral("!!RESTSynchro.ProcessXMLResponse: no %1 object").arg(QLatin1String(AName)));
    return false;
}

} // namespace

TRESTSynchro::TRESTSynchro(QObject *AParent)
    : TRESTBase(QStringLiteral("RESTSynchro"), QStringLiteral("food"), TRESTRequest::DefaultTimeout,
                AParent)
    , FExchange(std::make_unique<TRESTExchange>())
{
    FRouteAfterExecute = true;
}

TRESTSynchro::~TRESTSynchro() = default;

bool TRESTSynchro::IsSingleAttempt(const QString &ARequestText)
{
    // Each name must match whole, ignoring case: 'ORDER.NEW' qualifies, 'order.newer' and 'orders'
    // do not.
    static const QStringList storing = {
        QStringLiteral("order.new"),         QStringLiteral("order.storno"),
        QStringLiteral("order.exchange.on"), QStringLiteral("order.exchange.off"),
        QStringLiteral("order.exchange"),    QStringLiteral("order.deliver"),
        QStringLiteral("survey.reply"),
    };
    return storing.contains(ARequestText, Qt::CaseInsensitive);
}

int TRESTSynchro::Request(const QString &ARequestText, const TRESTParams &AParams, bool AShowError)
{
    // The serial rises with every Request, including one started from a dialog shown below. A
    // later comparison therefore tells whether another request has overwritten RESTResponse.
    const quint64 serial = ++FRequestSerial;
    // Cleared first, so a refused or failed request returns status 0 rather than the previous
    // answer's status.
    RESTResponse.Clear();
    FOutcome = TRESTOutcome::NotSent;
    FShowError = AShowError;
    RESTRequest.ResourceSuffix = ARequestText;
    // Reset for every request; an answer that names no charset is read with this fallback.
    RESTClient.FallbackCharset = QStringLiteral("UTF-8");
    // A refused parameter check returns here with the outcome left at NotSent.
    if (!CheckParams(AParams))
        return RESTResponse.StatusCode;

    try {
        PrepareQuery(AParams);
        LogDebug(Name() + QStringLiteral(".Execute"));
        const QNetworkRequest request = RESTClient.NetworkRequest(RESTRequest);
        FExchange->Execute(request, RESTClient.FallbackCharset, RESTResponse,
                           IsSingleAttempt(ARequestText));
        FOutcome = TRESTOutcome::Answered;
    } catch (const ERESTError &E) {
        // A written request may have been acted on, so it becomes Unknown, not NotSent. The value
        // is kept aside because the handlers below may run further requests that overwrite
        // FOutcome.
        const TRESTOutcome outcome =
            E.RequestWritten() ? TRESTOutcome::Unknown : TRESTOutcome::NotSent;
        FOutcome = outcome;
        LogDebug(QStringLiteral("!!") + Name() + QStringLiteral(" Execute error: ") + E.Message());
        // Runs before the handler, so the handler receives the updated FConnectError.
        CheckConnectError(E, ARequestText);
        if (FOnException)
            FOnException(E, ARequestText, FConnectError);
        else
            ShowMessage(E.Message(), TRESTMessageKind::Information);
        // If the handler or message sent another request, its answer is dropped, so the caller
        // sees status 0 for this failed one.
        if (FRequestSerial != serial)
            RESTResponse.Clear();
        FOutcome = outcome;
        return RESTResponse.StatusCode;
    }

    // Copied before the after-execute step, so it can be restored below.
    const TRESTResponse answer = RESTResponse;
    RESTRequestAfterExecute();
    // A request sent while the status-500 dialog ran its event loop must not change what
    // our caller reads.
    if (FRequestSerial != serial)
        RESTResponse = answer;
    // Set again because a nested request may have changed it.
    FOutcome = TRESTOutcome::Answered;
    return RESTResponse.StatusCode;
}

int TRESTSynchro::Reload(const QString &ARequestText, const TRESTParams &AParams,
                         const std::function<void()> &AClearTarget)
{
    // Swapped in and restored afterwards, so a Reload nested inside another keeps the outer one's
    // action.
    std::function<void()> outer = std::exchange(FClearTarget, AClearTarget);
    const int status = Request(ARequestText, AParams, true);
    FClearTarget = std::move(outer);
    return status;
}

void TRESTSynchro::ProcessXMLResponse()
{
    ProcessXMLText(RESTResponse.Content());
}

void TRESTSynchro::ProcessXMLText(const QString &AText)
{
    LogDebug(Name() + QStringLiteral(".ProcessXMLResponseXML.Start"));
    try {
        TXmlDocument document;
        // A text that does not parse is only logged; nothing is cleared or applied.
        if (!document.LoadFromText(AText)) {
            LogDebug(QStringLiteral("!!") + Name() + QStringLiteral(".ProcessXMLResponse: ") +
                     document.ErrorString());
        } else if (const TXmlNode *root = document.DocumentElement()) {
            // The action is taken out of FClearTarget before it runs, so it runs at most once,
            // before the new items are added. It also runs for root names that apply nothing, such
            // as 'success'.
            if (FClearTarget)
                std::exchange(FClearTarget, {})();
            // 'success' and 'order' roots are accepted without effect; any other unmatched name is
            // logged.
            if (root->NameIs(QStringLiteral("info")))
                ApplyInfo(*root);
            else if (root->NameIs(QStringLiteral("customer")))
                ApplyCustomer(*root);
            else if (root->NameIs(QStringLiteral("canteens")))
                ApplyCanteens(*root);
            else if (root->NameIs(QStringLiteral("meals")))
                ApplyMeals(*root);
            else if (root->NameIs(QStringLiteral("menu")))
                ApplyMenu(*root);
            else if (root->NameIs(QStringLiteral("orders")))
                ApplyOrders(*root);
            else if (root->NameIs(QStringLiteral("account")))
                ApplyAccount(*root);
            else if (root->NameIs(QStringLiteral("questions")))
                ApplyQuestions(*root);
            else if (!root->NameIs(QStringLiteral("success")) &&
                     !root->NameIs(QStringLiteral("order")))
                LogDebug(QStringLiteral("!!Unknown XML response: ") + root->Name());
        }
    } catch (const std::exception &E) {
        // Only std::exception and its subclasses are caught here.
        LogDebug(QStringLiteral("!!") + Name() + QStringLiteral(".ProcessXMLResponse: ") +
                 QString::fromStdString(E.what()));
    }
    LogDebug(Name() + QStringLiteral(".ProcessXMLResponse.End"));
}

void TRESTSynchro::ApplyInfo(const TXmlNode &ARoot)
{
    // Values are passed as raw texts, in the order SetValues takes them.
    if (!Present(Info, "Info"))
        return;
    Info->SetValues(ARoot.FindText(QStringLiteral("version")),
                    ARoot.FindText(QStringLiteral("time")),
                    ARoot.FindText(QStringLiteral("exchangeEnabled")));
}

void TRESTSynchro::ApplyCustomer(const TXmlNode &ARoot)
{
    if (!Present(Customer, "Customer"))
        return;
    Customer->SetValues(
        ARoot.FindText(QStringLiteral("pid")), ARoot.FindText(QStringLiteral("name")),
        ARoot.FindText(QStringLiteral("canteen")), ARoot.FindText(QStringLiteral("accountType")),
        ARoot.FindText(QStringLiteral("orderingSelf")),
        ARoot.FindText(QStringLiteral("orderingOthers")),
        ARoot.FindText(QStringLiteral("validFrom")), ARoot.FindText(QStringLiteral("validTo")));
}

void TRESTSynchro::ApplyCanteens(const TXmlNode &ARoot)
{
    if (!Present(Canteens, "Canteens"))
        return;
    // Only direct children named canteen are read. ApplyCanteens itself never empties the list;
    // the clearing action LoadCanteens passes to Reload does that.
    for (const TXmlNode *node : ARoot.ChildNodes()) {
        if (!node->NameIs(QStringLiteral("canteen")))
            continue;
        Canteens->AddItem(node->FindText(QStringLiteral("code")),
                          node->FindText(QStringLiteral("name")),
                          node->FindText(QStringLiteral("mandatory")));
    }
}

void TRESTSynchro::ApplyMeals(const TXmlNode &ARoot)
{
    if (!Present(Meals, "Meals"))
        return;
    // Only direct children named meal are read, each giving ten texts in AddItem's order.
    for (const TXmlNode *node : ARoot.ChildNodes()) {
        if (!node->NameIs(QStringLiteral("meal")))
            continue;
        Meals->AddItem(
            node->FindText(QStringLiteral("code")), node->FindText(QStringLiteral("name")),
            node->FindText(QStringLiteral("date")), node->FindText(QStringLiteral("actual")),
            node->FindText(QStringLiteral("closed")), node->FindText(QStringLiteral("finished")),
            node->FindText(QStringLiteral("minutesStart")),
            node->FindText(QStringLiteral("minutesEnd")),
            node->FindText(QStringLiteral("minutesClose")),
            node->FindText(QStringLiteral("dayClose")));
    }
}

void TRESTSynchro::ApplyMenu(const TXmlNode &ARoot)
{
    if (!Present(FoodMenu, "FoodMenu"))
        return;
    // The notice's escaped breaks are restored before trimming. Example: 'Closed#$A' becomes
    // 'Closed' plus a line feed, which TrimRight then drops.
    FoodMenu->SetNotice(TrimRight(RestoreLineBreaks(ARoot.FindText(QStringLiteral("notice")))));
    for (const TXmlNode *node : ARoot.ChildNodes()) {
        // limits and row children may come in any order, and any other child is ignored.
        if (node->NameIs(QStringLiteral("limits"))) {
            FoodMenu->SetLimits(
                node->FindText(QStringLiteral("limitAmountDay")),
                node->FindText(QStringLiteral("limitAmountMonth")),
                node->FindText(QStringLiteral("limitA")), node->FindText(QStringLiteral("limitB")),
                node->FindText(QStringLiteral("limitC")), node->FindText(QStringLiteral("limitD")),
                node->FindText(QStringLiteral("limitE")), node->FindText(QStringLiteral("limitF")),
                node->FindText(QStringLiteral("claimTransfer")));
        } else if (node->NameIs(QStringLiteral("row"))) {
            FoodMenu->AddItem(
                node->FindText(QStringLiteral("pxCode")), node->FindText(QStringLiteral("pxName")),
                node->FindText(QStringLiteral("number")), node->FindText(QStringLiteral("code")),
                node->FindText(QStringLiteral("name")),
                node->FindText(QStringLiteral("description")),
                node->FindText(QStringLiteral("allergens")),
                node->FindText(QStringLiteral("priceFull")),
                node->FindText(QStringLiteral("priceSubvenced")),
                node->FindText(QStringLiteral("remains")));
        }
    }
}

void TRESTSynchro::ApplyOrders(const TXmlNode &ARoot)
{
    if (!Present(Orders, "Orders"))
        return;
    for (const TXmlNode *node : ARoot.ChildNodes()) {
        if (!node->NameIs(QStringLiteral("order")))
            continue;
        // The fourth argument is passed empty; the answer supplies no value for it.
        TOrderItem *order = Orders->AddItem(
            node->FindText(QStringLiteral("id")), node->FindText(QStringLiteral("date")),
            node->FindText(QStringLiteral("pid")), QString(),
            node->FindText(QStringLiteral("name")), node->FindText(QStringLiteral("canteenCode")),
            node->FindText(QStringLiteral("canteenName")),
            node->FindText(QStringLiteral("mealCode")), node->FindText(QStringLiteral("mealName")),
            node->FindText(QStringLiteral("price")), node->FindText(QStringLiteral("transaction")),
            node->FindText(QStringLiteral("storno")), node->FindText(QStringLiteral("exchange")),
            node->FindText(QStringLiteral("delivered")),
            node->FindText(QStringLiteral("ordering")));
        // An order that was not created, or has no row list, has its rows skipped, while later
        // orders are still read.
        if (!order || !order->Rows())
            continue;
        // Only the order's own row children are read, so rows never land in another order.
        for (const TXmlNode *row : node->ChildNodes()) {
            if (!row->NameIs(QStringLiteral("row")))
                continue;
            order->Rows()->AddItem(
                row->FindText(QStringLiteral("pxCode")), row->FindText(QStringLiteral("number")),
                row->FindText(QStringLiteral("code")), row->FindText(QStringLiteral("name")),
                row->FindText(QStringLiteral("allergens")));
        }
    }
}

void TRESTSynchro::ApplyAccount(const TXmlNode &ARoot)
{
    if (!Present(Transactions, "Transactions"))
        return;
    // The totals come from the root itself, before its transaction children.
    Transactions->AddAccountInfo(
        ARoot.FindText(QStringLiteral("begin")), ARoot.FindText(QStringLiteral("credit")),
        ARoot.FindText(QStringLiteral("payment")), ARoot.FindText(QStringLiteral("end")));
    for (const TXmlNode *node : ARoot.ChildNodes()) {
        if (!node->NameIs(QStringLiteral("transaction")))
            continue; // "subtotal" and unknown children
        Transactions->AddItem(
            node->FindText(QStringLiteral("time")), node->FindText(QStringLiteral("card")),
            node->FindText(QStringLiteral("kindCode")), node->FindText(QStringLiteral("kindName")),
            node->FindText(QStringLiteral("canteenCode")),
            node->FindText(QStringLiteral("canteenName")),
            node->FindText(QStringLiteral("mealCode")), node->FindText(QStringLiteral("mealName")),
            node->FindText(QStringLiteral("price")), node->FindText(QStringLiteral("storno")));
    }
}

void TRESTSynchro::ApplyQuestions(const TXmlNode &ARoot)
{
    if (!Present(Survey, "Survey"))
        return;
    for (const TXmlNode *node : ARoot.ChildNodes()) {
        if (!node->NameIs(QStringLiteral("question")))
            continue;
        // The survey restores the escaped line breaks of the text itself.
        Survey->AddItem(
            node->FindText(QStringLiteral("code")), node->FindText(QStringLiteral("title")),
            node->FindText(QStringLiteral("text")), node->FindText(QStringLiteral("type")));
    }
}

void LoadCanteens()
{
    if (!Canteens)
        return;
    // The list is replaced only by a readable answer: a failed reload (say a status 500 after a
    // passer-by tapped the canteen button) must not leave the kiosk without canteens.
    if (RESTSynchro) {
        TRESTParams params;
        RESTSynchro->Reload(QStringLiteral("canteens"), params, [] { Canteens->Init(); });
    } else {
        LogDebug(QStringLiteral("!!LoadCanteens: no data module"));
    }
    // The status is not checked. Either way, the count is logged and the active canteen is set
    // from the list as it now stands.
    LogDebug(QStringLiteral("LoadCanteens (loaded count=%1)").arg(Canteens->Count()));
    // With no Config, an empty code is passed.
    Canteens->SetActiveCode(Config ? Config->Canteen() : QString());
    LogDebug(QStringLiteral("Set active canteen (LoadCanteens): ") + Canteens->ActiveCode());
}
