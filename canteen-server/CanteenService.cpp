/*
 * Answers terminal requests. handle() routes a path to ping, the status page, the file folders or
 * one of the food handlers; everything except ping and status first needs a terminal code and a
 * matching password. Handlers read parameters through Params, query CanteenDatabase directly and
 * build their answers with XmlAnswer. Any handler can stop early by throwing Refusal, which
 * handle() turns into the reply it carries, while any other std::exception becomes a 500. Money
 * moves as qint64 cents through CanteenDatabase's parse and format helpers. Writes that span
 * several tables run under TransactionGuard, and the time of day comes from now(), so an injected
 * clock fixes "today" for every rule.
 */
#include "CanteenService.h"

#include "CanteenDatabase.h"
#include "ServerTexts.h"
#include "XmlAnswer.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <exception>
#include <stdexcept>

namespace {

// Dates and times are stored as fixed-width text in these formats, so SQL comparisons such as
// m.date >= ? and the month prefix substr(m.date, 1, 7) order and group them correctly.
const QString dateFormat = QStringLiteral("yyyy-MM-dd");
const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Maps category letters to indexes 0 to 5 of the entitlement arrays; any other letter gets index
// -1 and so never counts against or uses an entitlement.
const QString categoryLetters = QStringLiteral("ABCDEF");

// Thrown inside a handler to end it with the given answer.
struct Refusal
{
    // The complete answer, with its own status and body, that handle() sends back.
    ServerReply reply;
};

// Throwing unwinds the handler, so any open TransactionGuard rolls back and nothing half-done is
// stored.
[[noreturn]] void refuse(const QString &AText)
{
    throw Refusal{ServerReply::refused(AText)};
}

[[noreturn]] void refuse(const char *AText)
{
    refuse(QString::fromUtf8(AText));
}

// Used for parameters that are present but malformed; missing ones go through Params::required
// instead.
[[noreturn]] void badParam(const QString &AName)
{
    throw Refusal{ServerReply::badRequest(QString::fromUtf8(ServerTexts::BadParam).arg(AName))};
}

QString boolText(bool AValue)
{
    return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

// One serving period of a canteen on one date. start, end and close are minutes after midnight,
// and dayClose is how many days before date ordering closes at minute close.
struct Meal
{
    qint64 id = 0;
    QString canteen, code, name, notice;
    QDate date;
    int start = 0, end = 0, close = 0, dayClose = 0;

    // For example, dayClose 1 and close 840 close ordering at 14:00 on the day before the meal;
    // dayClose 0 closes it on the meal's own day.
    QDateTime closesAt() const
    {
        return QDateTime(date.addDays(-dayClose), QTime(0, 0).addSecs(close * 60));
    }
    // Strictly before closesAt, so at the closing minute itself ordering is already closed.
    bool orderingOpen(const QDateTime &ANow) const { return ANow < closesAt(); }
    // Serving has ended (any earlier day, or today from minutesEnd on): the exchange rules and
    // the meal lists' "finished" flag ask this one question, so they always agree.
    bool finished(const QDateTime &ANow) const
    {
        return ANow >= QDateTime(date, QTime(0, 0).addSecs(end * 60));
    }
    // Only on the meal's own date, from minutesStart up to but not including minutesEnd; for
    // example, start 690 and end 840 cover 11:30 to 13:59.
    bool actual(const QDateTime &ANow) const
    {
        return ANow.date() == date && ANow >= QDateTime(date, QTime(0, 0).addSecs(start * 60)) &&
               !finished(ANow);
    }
};

// Ten columns in the order mealFromQuery reads them. A SELECT that puts other columns in front of
// these passes their count as AOffset.
const QString mealColumns = QStringLiteral(
    "m.id, m.canteen, m.code, m.name, m.date, m.minutes_start, m.minutes_end, m.minutes_close,"
    " m.day_close, m.notice");

// AOffset is the row index where mealColumns begin: 0 for a plain meal query, 6 in loadOrder and 8
// in writeOrders.
Meal mealFromQuery(const QSqlQuery &AQuery, int AOffset = 0)
{
    Meal meal;
    meal.id = AQuery.value(AOffset).toLongLong();
    meal.canteen = AQuery.value(AOffset + 1).toString();
    meal.code = AQuery.value(AOffset + 2).toString();
    meal.name = AQuery.value(AOffset + 3).toString();
    // A stored date in any other format gives an invalid QDate.
    meal.date = QDate::fromString(AQuery.value(AOffset + 4).toString(), dateFormat);
    meal.start = AQuery.value(AOffset + 5).toInt();
    meal.end = AQuery.value(AOffset + 6).toInt();
    meal.close = AQuery.value(AOffset + 7).toInt();
    meal.dayClose = AQuery.value(AOffset + 8).toInt();
    meal.notice = AQuery.value(AOffset + 9).toString();
    return meal;
}

// found stays false only in the default Customer that loadCustomer returns when no row matches.
struct Customer
{
    bool found = false;
    QString pid, name, canteen, accountType;
    bool orderingSelf = false, orderingOthers = false;
    QDate validFrom, validTo;
    qint64 limitDay = 0, limitMonth = 0;
    // Kept as a QVariant, so a NULL column stays distinguishable from zero; menu() leaves the
    // element out when it is null.
    QVariant claimTransfer;
    // Subsidised portions per day for categories A to F, taken from limit_a to limit_f;
    // remainingFor subtracts the subsidised rows already ordered for the date.
    int entitlement[6] = {0, 0, 0, 0, 0, 0};

    // Only account types D and K are held to the day and month limits in checkLimits.
    bool limited() const
    {
        return accountType == QLatin1String("D") || accountType == QLatin1String("K");
    }
    // An invalid bound, whether empty or unparsable, leaves that side open; with both invalid,
    // every day is valid.
    bool validOn(const QDate &ADay) const
    {
        return (!validFrom.isValid() || validFrom <= ADay) &&
               (!validTo.isValid() || ADay <= validTo);
    }
};

// Seventeen columns, read by index 0 to 16 in customerFromQuery; keep the two in step.
const QString customerColumns = QStringLiteral(
    "c.pid, c.name, c.canteen, c.account_type, c.ordering_self, c.ordering_others,"
    " c.valid_from, c.valid_to, c.limit_day, c.limit_month, c.claim_transfer, c.limit_a,"
    " c.limit_b, c.limit_c, c.limit_d, c.limit_e, c.limit_f");

Customer customerFromQuery(const QSqlQuery &AQuery)
{
    Customer c;
    c.found = true;
    c.pid = AQuery.value(0).toString();
    c.name = AQuery.value(1).toString();
    c.canteen = AQuery.value(2).toString();
    c.accountType = AQuery.value(3).toString();
    c.orderingSelf = AQuery.value(4).toInt() != 0;
    c.orderingOthers = AQuery.value(5).toInt() != 0;
    c.validFrom = QDate::fromString(AQuery.value(6).toString(), dateFormat);
    c.validTo = QDate::fromString(AQuery.value(7).toString(), dateFormat);
    c.limitDay = AQuery.value(8).toLongLong();
    c.limitMonth = AQuery.value(9).toLongLong();
    c.claimTransfer = AQuery.value(10);
    for (int i = 0; i < 6; ++i)
        c.entitlement[i] = AQuery.value(11 + i).toInt();
    return c;
}

Customer loadCustomer(CanteenDatabase &ADb, const QString &APid)
{
    QSqlQuery query = ADb.exec(
        QStringLiteral("SELECT %1 FROM customer c WHERE c.pid = ?").arg(customerColumns), {APid});
    if (query.next())
        return customerFromQuery(query);
    return {};
}

// Turns a missing customer into a refusal, so callers past this line always hold a found customer.
Customer requireCustomer(CanteenDatabase &ADb, const QString &APid)
{
    Customer customer = loadCustomer(ADb, APid);
    if (!customer.found)
        refuse(ServerTexts::UnknownCustomer);
    return customer;
}

// What the customer may still spend and how many subsidised portions are left on ADate.
struct Remaining
{
    qint64 day = 0;
    qint64 month = 0;
    int entitlement[6] = {0, 0, 0, 0, 0, 0};
};

// Counts only orders with storno = 0 for the customer. The day figure is limitDay minus the spend
// on ADate. The month figure is the prepaid balance for type D, and otherwise limitMonth minus the
// spend in ADate's calendar month. Each figure is floored at zero.
Remaining remainingFor(CanteenDatabase &ADb, const Customer &ACustomer, const QDate &ADate)
{
    Remaining r;
    const QString day = ADate.toString(dateFormat);
    const qint64 daySpent =
        ADb.value(QStringLiteral("SELECT COALESCE(SUM(o.price), 0) FROM orders o"
                                 " JOIN meal m ON m.id = o.meal_id"
                                 " WHERE o.pid = ? AND o.storno = 0 AND m.date = ?"),
                  {ACustomer.pid, day})
            .toLongLong();
    // For example, limitDay 500 with 320 already ordered that day leaves 180; an overspent day
    // shows 0 rather than a negative value.
    r.day = qMax<qint64>(0, ACustomer.limitDay - daySpent);
    if (ACustomer.accountType == QLatin1String("D")) {
        // A prepaid account: the month figure is the money left on it.
        const qint64 balance = ADb.value(QStringLiteral("SELECT COALESCE(SUM(amount), 0)"
                                                        " FROM movement"
                                                        " WHERE pid = ? AND storno = 0"),
                                         {ACustomer.pid})
                                   .toLongLong();
        // Movements are negative for orders and positive for credits, so their sum is the money
        // left; a negative balance shows as 0.
        r.month = qMax<qint64>(0, balance);
    } else {
        // The month is matched on the "yyyy-MM" prefix of the stored meal date, so it covers every
        // meal date in that calendar month, not only the days before ADate.
        const qint64 monthSpent =
            ADb.value(QStringLiteral("SELECT COALESCE(SUM(o.price), 0) FROM orders o"
                                     " JOIN meal m ON m.id = o.meal_id WHERE o.pid = ?"
                                     " AND o.storno = 0 AND substr(m.date, 1, 7) = ?"),
                      {ACustomer.pid, ADate.toString(QStringLiteral("yyyy-MM"))})
                .toLongLong();
        r.month = qMax<qint64>(0, ACustomer.limitMonth - monthSpent);
    }
    // Counts, per category, the subsidised rows of the customer's non-cancelled orders for this
    // date.
    QSqlQuery used = ADb.exec(QStringLiteral("SELECT r.category, COUNT(*) FROM order_row r"
                                             " JOIN orders o ON o.id = r.order_id"
                                             " JOIN meal m ON m.id = o.meal_id"
                                             " WHERE o.pid = ? AND o.storno = 0 AND m.date = ?"
                                             " AND r.subsidised = 1 GROUP BY r.category"),
                              {ACustomer.pid, day});
    int usedCount[6] = {0, 0, 0, 0, 0, 0};
    while (used.next()) {
        // Categories outside A to F are skipped.
        const int index = categoryLetters.indexOf(used.value(0).toString());
        if (index >= 0)
            usedCount[index] = used.value(1).toInt();
    }
    // Floored at zero: with entitlement 1 and 2 portions already used, 0 remains.
    for (int i = 0; i < 6; ++i)
        r.entitlement[i] = qMax(0, ACustomer.entitlement[i] - usedCount[i]);
    return r;
}

// Limits apply only in canteens whose mandatory column is non-zero.
bool canteenMandatory(CanteenDatabase &ADb, const QString &ACanteen)
{
    return ADb.value(QStringLiteral("SELECT mandatory FROM canteen WHERE code = ?"), {ACanteen}, 1)
               .toInt() != 0;
}

// Refuses an amount above the remaining day or month figure for limited accounts in a
// canteen whose orders are mandatory; a total equal to the figure passes.
void checkLimits(CanteenDatabase &ADb, const Customer &ACustomer, const Meal &AMeal, qint64 ATotal)
{
    // Accounts of other types, or canteens that are not mandatory, are not checked at all.
    if (!ACustomer.limited() || !canteenMandatory(ADb, AMeal.canteen))
        return;
    const Remaining r = remainingFor(ADb, ACustomer, AMeal.date);
    // A total equal to the remaining figure passes; for example, 180 left and a total of 180 is
    // accepted, while 181 is refused.
    if (ATotal > r.day)
        refuse(ServerTexts::DayLimitExceeded);
    // Type D is refused for lack of funds, because its month figure is the balance; K for its
    // month limit.
    if (ATotal > r.month)
        refuse(ACustomer.accountType == QLatin1String("D") ? ServerTexts::NoFunds
                                                           : ServerTexts::MonthLimitExceeded);
}

// An empty card skips the check. Otherwise, the pid stored for that card number must equal the
// customer's.
void checkCard(CanteenDatabase &ADb, const Customer &ACustomer, const QString &ACard)
{
    if (ACard.isEmpty())
        return;
    if (ADb.value(QStringLiteral("SELECT pid FROM card WHERE number = ?"), {ACard}).toString() !=
        ACustomer.pid)
        refuse(ServerTexts::CardNotOwned);
}

// Validity is checked against today's date, not the meal's date.
void checkMayOrder(const Customer &ACustomer, const QDate &AToday)
{
    if (!ACustomer.validOn(AToday))
        refuse(ServerTexts::CardNotValid);
    if (!ACustomer.orderingSelf)
        refuse(ServerTexts::OrderingNotAllowed);
}

// Cancelled orders do not count, so a customer may order again for a meal after cancelling.
bool hasOrderFor(CanteenDatabase &ADb, const QString &APid, qint64 AMealId)
{
    return ADb.value(QStringLiteral("SELECT COUNT(*) FROM orders"
                                    " WHERE pid = ? AND meal_id = ? AND storno = 0"),
                     {APid, AMealId})
               .toInt() > 0;
}

// An order together with its meal, filled by loadOrder.
struct Order
{
    bool found = false;
    qint64 id = 0;
    QString pid;
    qint64 price = 0;
    bool storno = false, exchange = false, delivered = false;
    Meal meal;
};

// A non-numeric id is a bad request and an unknown id a refusal, so a returned Order always has
// found set.
Order loadOrder(CanteenDatabase &ADb, const QString &AId)
{
    bool ok = false;
    const qint64 id = AId.toLongLong(&ok);
    if (!ok)
        badParam(QStringLiteral("id"));
    QSqlQuery query =
        ADb.exec(QStringLiteral("SELECT o.id, o.pid, o.price, o.storno, o.exchange, o.delivered, %1"
                                " FROM orders o JOIN meal m ON m.id = o.meal_id WHERE o.id = ?")
                     .arg(mealColumns),
                 {id});
    Order order;
    if (!query.next())
        refuse(ServerTexts::UnknownOrder);
    order.found = true;
    order.id = query.value(0).toLongLong();
    order.pid = query.value(1).toString();
    order.price = query.value(2).toLongLong();
    order.storno = query.value(3).toInt() != 0;
    order.exchange = query.value(4).toInt() != 0;
    order.delivered = query.value(5).toInt() != 0;
    order.meal = mealFromQuery(query, 6);
    return order;
}

// The pattern demands exactly yyyy-MM-dd digits, and fromString then rejects impossible days such
// as month 13. Both cases end in a bad request naming AName.
QDate parseDate(const QString &AName, const QString &AText)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = re.match(AText).hasMatch() ? QDate::fromString(AText, dateFormat) : QDate();
    if (!date.isValid())
        badParam(AName);
    return date;
}

int parseInt(const QString &AName, const QString &AText)
{
    // At most nine digits plus an optional minus sign, so toInt cannot overflow an int.
    static const QRegularExpression re(QStringLiteral("^-?\\d{1,9}$"));
    if (!re.match(AText).hasMatch())
        badParam(AName);
    return AText.toInt();
}

// Rejects text that CanteenDatabase::parseMoney cannot read, with a bad request naming the
// parameter.
qint64 parseMoney(const QString &AName, const QString &AText)
{
    qint64 cents = 0;
    if (!CanteenDatabase::parseMoney(AText, cents))
        badParam(AName);
    return cents;
}

// Appends one "order" element per row of AQuery, whose first column is the order id.
void writeOrders(CanteenDatabase &ADb, XmlAnswer &AXml, QSqlQuery &AQuery, const QDateTime &ANow)
{
    // Expects orderSelect's column layout: id, pid, customer name, canteen name, price, storno,
    // exchange and delivered, then mealColumns from index 8.
    while (AQuery.next()) {
        const qint64 id = AQuery.value(0).toLongLong();
        const QString pid = AQuery.value(1).toString();
        const Meal meal = mealFromQuery(AQuery, 8);
        AXml.open(QStringLiteral("order"));
        AXml.add(QStringLiteral("id"), QString::number(id));
        AXml.add(QStringLiteral("date"), meal.date.toString(dateFormat));
        AXml.add(QStringLiteral("pid"), pid);
        AXml.add(QStringLiteral("name"), AQuery.value(2).toString());
        AXml.add(QStringLiteral("canteenCode"), meal.canteen);
        AXml.add(QStringLiteral("canteenName"), AQuery.value(3).toString());
        AXml.add(QStringLiteral("mealCode"), meal.code);
        AXml.add(QStringLiteral("mealName"), meal.name);
        AXml.add(QStringLiteral("price"),
                 CanteenDatabase::formatMoney(AQuery.value(4).toLongLong()));
        // Takes the newest movement of this order for its current owner, so after an exchange the
        // buyer's movement is shown. The value is the movement id prefixed with "T", or empty when
        // there is none.
        const QVariant movement =
            ADb.value(QStringLiteral("SELECT id FROM movement WHERE order_id = ? AND pid = ?"
                                     " ORDER BY id DESC LIMIT 1"),
                      {id, pid});
        AXml.add(QStringLiteral("transaction"),
                 movement.isNull() ? QString() : QStringLiteral("T%1").arg(movement.toLongLong()));
        AXml.add(QStringLiteral("storno"), boolText(AQuery.value(5).toInt() != 0));
        AXml.add(QStringLiteral("exchange"), boolText(AQuery.value(6).toInt() != 0));
        AXml.add(QStringLiteral("delivered"), boolText(AQuery.value(7).toInt() != 0));
        // Whether ordering for the meal is still open at ANow, the same test used for cancelling.
        AXml.add(QStringLiteral("ordering"), boolText(meal.orderingOpen(ANow)));
        // The left join keeps rows whose dish code has no dish record; their name and allergens
        // come out empty.
        QSqlQuery rows = ADb.exec(QStringLiteral("SELECT r.category, r.number, r.dish, d.name,"
                                                 " d.allergens FROM order_row r"
                                                 " LEFT JOIN dish d ON d.code = r.dish"
                                                 " WHERE r.order_id = ?"
                                                 " ORDER BY r.category, r.number"),
                                  {id});
        while (rows.next()) {
            AXml.open(QStringLiteral("row"));
            AXml.add(QStringLiteral("pxCode"), rows.value(0).toString());
            AXml.add(QStringLiteral("number"), rows.value(1).toString());
            AXml.add(QStringLiteral("code"), rows.value(2).toString());
            AXml.add(QStringLiteral("name"), rows.value(3).toString());
            AXml.add(QStringLiteral("allergens"), rows.value(4).toString());
            AXml.close();
        }
        AXml.close();
    }
}

// %1 is filled with mealColumns. The left joins keep orders whose customer or canteen row is
// missing, with empty names.
const QString orderSelect = QStringLiteral(
    "SELECT o.id, o.pid, c.name, ca.name, o.price, o.storno, o.exchange, o.delivered, %1"
    " FROM orders o JOIN meal m ON m.id = o.meal_id"
    " LEFT JOIN customer c ON c.pid = o.pid LEFT JOIN canteen ca ON ca.code = m.canteen");

// Rolls back unless committed, so a failure half-way stores nothing.
class TransactionGuard
{
public:
    // A failure to begin throws std::runtime_error, which handle() answers with a 500.
    explicit TransactionGuard(CanteenDatabase &ADb)
        : FDb(ADb)
    {
        if (!FDb.transaction())
            throw std::runtime_error("cannot start a transaction");
    }
    // Any exception thrown before commit(), a Refusal included, passes through here and undoes
    // every statement since the constructor.
    ~TransactionGuard()
    {
        if (!FCommitted)
            FDb.rollback();
    }
    // When commit fails, FCommitted stays false, so the destructor still rolls back.
    void commit()
    {
        if (!FDb.commit())
            throw std::runtime_error("cannot commit");
        FCommitted = true;
    }

private:
    CanteenDatabase &FDb;
    bool FCommitted = false;
};

// Shared reply of handlers that only confirm: an XML document whose root element is "success".
ServerReply success()
{
    return ServerReply::xml(XmlAnswer(QStringLiteral("success")).finish());
}

} // namespace

// The decoded query; lookups take the first pair of a name.
class CanteenService::Params
{
public:
    // Keeps its own copy of the items. For a name given twice, has, value and required all see the
    // first pair.
    explicit Params(const QueryItems &AItems)
        : FItems(AItems)
    {}

    bool has(const QString &AName) const
    {
        for (const auto &item : FItems) {
            if (item.first == AName)
                return true;
        }
        return false;
    }
    // An absent name gives the same empty string as a name given with an empty value.
    QString value(const QString &AName) const
    {
        for (const auto &item : FItems) {
            if (item.first == AName)
                return item.second;
        }
        return {};
    }
    // The value of a parameter that must be present and not empty.
    QString required(const QString &AName) const
    {
        // Both absent and empty parameters lead to the missing-parameter bad request.
        const QString text = value(AName);
        if (text.isEmpty())
            throw Refusal{
                ServerReply::badRequest(QString::fromUtf8(ServerTexts::MissingParam).arg(AName))};
        return text;
    }
    const QueryItems &items() const { return FItems; }

private:
    QueryItems FItems;
};

CanteenService::CanteenService(CanteenDatabase &ADb, const QString &AFilesRoot, Clock AClock)
    : FDb(ADb)
    , FFolders(AFilesRoot)
    , FClock(std::move(AClock))
{}

// All handlers take "now" from here, so tests with a fixed clock control which meals are open,
// finished or today.
QDateTime CanteenService::now() const
{
    return FClock ? FClock() : QDateTime::currentDateTime();
}

// Ping and status need no terminal. An unknown path gets 404 before credentials are checked; food,
// file listing and download then need a known terminal with the right password, or get 401.
ServerReply CanteenService::handle(const QString &APath, const QueryItems &AQuery)
{
    const Params params(AQuery);
    static const QString foodPrefix = QStringLiteral("/velmora/food/");
    try {
        if (APath == QLatin1String("/velmora/ping"))
            return ping(params);
        if (APath == QLatin1String("/velmora/status"))
            return status();
        // Something has to follow the prefix, so the bare prefix is answered with 404.
        const bool isFood = APath.startsWith(foodPrefix) && APath.size() > foodPrefix.size();
        const bool isList = APath == QLatin1String("/velmora/files/files");
        const bool isDownload = APath == QLatin1String("/velmora/files/download");
        if (!isFood && !isList && !isDownload)
            return ServerReply::text(404, QString::fromUtf8(ServerTexts::UnknownRequest));
        if (!terminalAllowed(params))
            return ServerReply::text(401, QString::fromUtf8(ServerTexts::UnknownTerminal));
        if (isList)
            return FFolders.list(params.required(QStringLiteral("folder")),
                                 params.value(QStringLiteral("regex")));
        if (isDownload)
            return FFolders.download(params.required(QStringLiteral("folder")),
                                     params.required(QStringLiteral("file")));
        return food(APath.mid(foodPrefix.size()), params);
    } catch (const Refusal &refusal) {
        qInfo().noquote() << "CanteenService.handle: refused" << APath << refusal.reply.status
                          << QString::fromUtf8(refusal.reply.body);
        return refusal.reply;
    } catch (const std::exception &e) {
        qWarning().noquote() << "!!CanteenService.handle:" << APath << e.what();
        return ServerReply::text(500, QString::fromUtf8(ServerTexts::InternalError));
    }
}

// Needs a non-empty client and a pswd parameter, which may be empty. That value must equal the
// stored password of that terminal code, and a null result from the lookup is refused.
bool CanteenService::terminalAllowed(const Params &AParams)
{
    const QString client = AParams.value(QStringLiteral("client"));
    if (client.isEmpty() || !AParams.has(QStringLiteral("pswd")))
        return false;
    const QVariant password = FDb.value(QStringLiteral("SELECT password FROM terminal"
                                                       " WHERE code = ?"),
                                        {client});
    return !password.isNull() && password.toString() == AParams.value(QStringLiteral("pswd"));
}

// Names every request food() dispatches on; both lists must change together.
QStringList CanteenService::foodRequests()
{
    // Keep in step with food().
    return {QStringLiteral("info"),
            QStringLiteral("customer"),
            QStringLiteral("canteens"),
            QStringLiteral("meals.menu"),
            QStringLiteral("menu"),
            QStringLiteral("order.new"),
            QStringLiteral("orders.actual"),
            QStringLiteral("order.storno"),
            QStringLiteral("order.exchange.on"),
            QStringLiteral("order.exchange.off"),
            QStringLiteral("meals.exchange"),
            QStringLiteral("orders.exchange"),
            QStringLiteral("order.exchange"),
            QStringLiteral("account"),
            QStringLiteral("survey.questions"),
            QStringLiteral("survey.reply")};
}

// Receives the path below the food prefix; a name not handled here is answered with 404.
ServerReply CanteenService::food(const QString &ARequest, const Params &AParams)
{
    if (ARequest == QLatin1String("info"))
        return info();
    if (ARequest == QLatin1String("canteens"))
        return canteens();
    if (ARequest == QLatin1String("customer"))
        return customer(AParams);
    if (ARequest == QLatin1String("meals.menu"))
        return meals(AParams, false);
    if (ARequest == QLatin1String("meals.exchange"))
        return meals(AParams, true);
    if (ARequest == QLatin1String("menu"))
        return menu(AParams);
    if (ARequest == QLatin1String("order.new"))
        return orderNew(AParams);
    if (ARequest == QLatin1String("orders.actual"))
        return ordersActual(AParams);
    if (ARequest == QLatin1String("order.storno"))
        return orderStorno(AParams);
    if (ARequest == QLatin1String("order.exchange.on"))
        return orderExchangeOnOff(AParams, true);
    if (ARequest == QLatin1String("order.exchange.off"))
        return orderExchangeOnOff(AParams, false);
    if (ARequest == QLatin1String("orders.exchange"))
        return ordersExchange(AParams);
    if (ARequest == QLatin1String("order.exchange"))
        return orderExchange(AParams);
    if (ARequest == QLatin1String("account"))
        return account(AParams);
    if (ARequest == QLatin1String("survey.questions"))
        return surveyQuestions();
    if (ARequest == QLatin1String("survey.reply"))
        return surveyReply(AParams);
    return ServerReply::text(404, QString::fromUtf8(ServerTexts::UnknownRequest));
}

// Records when a terminal last called and which version it sent, for the status page. Without a
// client nothing is updated, and an unknown code updates no row. The reply is 200 with an empty
// body.
ServerReply CanteenService::ping(const Params &AParams)
{
    const QString client = AParams.value(QStringLiteral("client"));
    if (!client.isEmpty())
        FDb.exec(QStringLiteral("UPDATE terminal SET last_seen = ?, last_version = ?"
                                " WHERE code = ?"),
                 {now().toString(dateTimeFormat), AParams.value(QStringLiteral("_ver")), client});
    return {200, "text/plain; charset=UTF-8", QByteArray()};
}

// What the operator sees of the terminals: code, program version and last ping, nothing more
// (no passwords), so the page needs no password either.
ServerReply CanteenService::status()
{
    // The page reloads itself every 10 seconds, and every value from the database is HTML-escaped.
    const QString title = QStringLiteral("PlateWise \u2013 terminals");
    QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                  "<meta charset=\"utf-8\">\n"
                                  "<meta http-equiv=\"refresh\" content=\"10\">\n<title>") +
                   title + QStringLiteral("</title>\n</head>\n<body>\n<h1>") + title +
                   QStringLiteral("</h1>\n<table border=\"1\" cellpadding=\"4\">\n"
                                  "<tr><th>Terminal</th><th>Version</th><th>Last seen</th></tr>\n");
    QSqlQuery query = FDb.exec(QStringLiteral("SELECT code, last_version, last_seen FROM terminal"
                                              " ORDER BY code"));
    while (query.next()) {
        const QString seen = query.value(2).toString();
        page += QStringLiteral("<tr><td>") + query.value(0).toString().toHtmlEscaped() +
                QStringLiteral("</td><td>") + query.value(1).toString().toHtmlEscaped() +
                QStringLiteral("</td><td>") +
                (seen.isEmpty() ? QStringLiteral("never") : seen.toHtmlEscaped()) +
                QStringLiteral("</td></tr>\n");
    }
    page += QStringLiteral("</table>\n</body>\n</html>\n");
    return ServerReply::html(page);
}

// When a setting is not stored, version falls back to 1.0 and exchangeEnabled to true.
ServerReply CanteenService::info()
{
    XmlAnswer xml(QStringLiteral("info"));
    xml.add(QStringLiteral("version"),
            FDb.setting(QStringLiteral("api_version"), QStringLiteral("1.0")));
    xml.add(QStringLiteral("time"), now().toString(dateTimeFormat));
    xml.add(QStringLiteral("exchangeEnabled"),
            FDb.setting(QStringLiteral("exchange_enabled"), QStringLiteral("true")));
    return ServerReply::xml(xml.finish());
}

// Canteens in the order of their sort column, then code.
ServerReply CanteenService::canteens()
{
    XmlAnswer xml(QStringLiteral("canteens"));
    QSqlQuery query = FDb.exec(QStringLiteral("SELECT code, name, mandatory FROM canteen"
                                              " ORDER BY sort, code"));
    while (query.next()) {
        xml.open(QStringLiteral("canteen"));
        xml.add(QStringLiteral("code"), query.value(0).toString());
        xml.add(QStringLiteral("name"), query.value(1).toString());
        xml.add(QStringLiteral("mandatory"), boolText(query.value(2).toInt() != 0));
        xml.close();
    }
    return ServerReply::xml(xml.finish());
}

// A card attached to no customer is not a refusal: the answer carries pid UNATTACHED, so the
// terminal can tell it apart from an error.
ServerReply CanteenService::customer(const Params &AParams)
{
    const QString card = AParams.required(QStringLiteral("card"));
    QSqlQuery query = FDb.exec(QStringLiteral("SELECT %1 FROM card k JOIN customer c"
                                              " ON c.pid = k.pid WHERE k.number = ?")
                                   .arg(customerColumns),
                               {card});
    XmlAnswer xml(QStringLiteral("customer"));
    if (!query.next()) {
        qInfo().noquote() << "CanteenService.customer: card not attached" << card;
        xml.add(QStringLiteral("pid"), QStringLiteral("UNATTACHED"));
        return ServerReply::xml(xml.finish());
    }
    const Customer c = customerFromQuery(query);
    xml.add(QStringLiteral("pid"), c.pid);
    xml.add(QStringLiteral("name"), c.name);
    xml.add(QStringLiteral("canteen"), c.canteen);
    xml.add(QStringLiteral("accountType"), c.accountType);
    xml.add(QStringLiteral("orderingSelf"), boolText(c.orderingSelf));
    xml.add(QStringLiteral("orderingOthers"), boolText(c.orderingOthers));
    // An invalid or empty validity bound produces an empty element.
    xml.add(QStringLiteral("validFrom"), c.validFrom.toString(dateFormat));
    xml.add(QStringLiteral("validTo"), c.validTo.toString(dateFormat));
    return ServerReply::xml(xml.finish());
}

// Only meals dated today or later are read; AExchange then picks ordering or exchange periods from
// them. An unknown canteen is refused first.
ServerReply CanteenService::meals(const Params &AParams, bool AExchange)
{
    const QString canteen = AParams.required(QStringLiteral("canteen"));
    if (FDb.value(QStringLiteral("SELECT COUNT(*) FROM canteen WHERE code = ?"), {canteen})
            .toInt() == 0)
        refuse(ServerTexts::UnknownCanteen);
    const QDateTime current = now();
    QSqlQuery query = FDb.exec(QStringLiteral("SELECT %1 FROM meal m WHERE m.canteen = ?"
                                              " AND m.date >= ?"
                                              " ORDER BY m.date, m.minutes_start, m.code")
                                   .arg(mealColumns),
                               {canteen, current.date().toString(dateFormat)});
    XmlAnswer xml(QStringLiteral("meals"));
    while (query.next()) {
        const Meal meal = mealFromQuery(query);
        // Ordering offers the periods still open; the exchange those whose ordering closed and
        // whose serving has not ended, as its rules accept no other.
        const bool listed = AExchange ? !meal.orderingOpen(current) && !meal.finished(current)
                                      : meal.orderingOpen(current);
        // Every listed meal still reports its own actual, closed and finished flags.
        if (!listed)
            continue;
        xml.open(QStringLiteral("meal"));
        xml.add(QStringLiteral("code"), meal.code);
        xml.add(QStringLiteral("name"), meal.name);
        xml.add(QStringLiteral("date"), meal.date.toString(dateFormat));
        xml.add(QStringLiteral("actual"), boolText(meal.actual(current)));
        xml.add(QStringLiteral("closed"), boolText(!meal.orderingOpen(current)));
        xml.add(QStringLiteral("finished"), boolText(meal.finished(current)));
        xml.add(QStringLiteral("minutesStart"), QString::number(meal.start));
        xml.add(QStringLiteral("minutesEnd"), QString::number(meal.end));
        xml.add(QStringLiteral("minutesClose"), QString::number(meal.close));
        xml.add(QStringLiteral("dayClose"), QString::number(meal.dayClose));
        xml.close();
    }
    return ServerReply::xml(xml.finish());
}

namespace {

Meal requireMeal(CanteenDatabase &ADb, const QDate &ADate, const QString &ACanteen,
                 const QString &ACode)
{
    QSqlQuery query = ADb.exec(QStringLiteral("SELECT %1 FROM meal m WHERE m.date = ?"
                                              " AND m.canteen = ? AND m.code = ?")
                                   .arg(mealColumns),
                               {ADate.toString(dateFormat), ACanteen, ACode});
    if (!query.next())
        refuse(ServerTexts::UnknownMeal);
    return mealFromQuery(query);
}

} // namespace

// date, canteen and meal pick the period. The limits block appears only when a pid is given, and
// that pid must exist.
ServerReply CanteenService::menu(const Params &AParams)
{
    const QDate date = parseDate(QStringLiteral("date"), AParams.required(QStringLiteral("date")));
    const Meal meal = requireMeal(FDb, date, AParams.required(QStringLiteral("canteen")),
                                  AParams.required(QStringLiteral("meal")));
    const QString pid = AParams.value(QStringLiteral("pid"));

    XmlAnswer xml(QStringLiteral("menu"));
    xml.addMultiline(QStringLiteral("notice"), meal.notice);
    if (!pid.isEmpty()) {
        const Customer c = requireCustomer(FDb, pid);
        const Remaining r = remainingFor(FDb, c, meal.date);
        xml.open(QStringLiteral("limits"));
        xml.add(QStringLiteral("limitAmountDay"), CanteenDatabase::formatMoney(r.day));
        xml.add(QStringLiteral("limitAmountMonth"), CanteenDatabase::formatMoney(r.month));
        for (int i = 0; i < 6; ++i)
            xml.add(QStringLiteral("limit") + categoryLetters.at(i),
                    QString::number(r.entitlement[i]));
        if (!c.claimTransfer.isNull())
            xml.add(QStringLiteral("claimTransfer"), QString::number(c.claimTransfer.toInt()));
        xml.close();
    }
    // remains is portions minus the non-cancelled order rows of this meal with the same dish
    // number, the same count orderNew uses to detect a sold-out dish.
    QSqlQuery rows =
        FDb.exec(QStringLiteral("SELECT i.category, COALESCE(k.name, ''), i.number, i.dish, d.name,"
                                " d.description, d.allergens, i.price_full, i.price_subv,"
                                " i.portions - (SELECT COUNT(*) FROM order_row r"
                                "   JOIN orders o ON o.id = r.order_id"
                                "   WHERE o.meal_id = i.meal_id AND o.storno = 0"
                                "   AND r.number = i.number)"
                                " FROM menu_item i JOIN dish d ON d.code = i.dish"
                                " LEFT JOIN category k ON k.code = i.category"
                                " WHERE i.meal_id = ? ORDER BY i.category, i.number"),
                 {meal.id});
    while (rows.next()) {
        xml.open(QStringLiteral("row"));
        xml.add(QStringLiteral("pxCode"), rows.value(0).toString());
        xml.add(QStringLiteral("pxName"), rows.value(1).toString());
        xml.add(QStringLiteral("number"), rows.value(2).toString());
        xml.add(QStringLiteral("code"), rows.value(3).toString());
        xml.add(QStringLiteral("name"), rows.value(4).toString());
        xml.add(QStringLiteral("description"), rows.value(5).toString());
        xml.add(QStringLiteral("allergens"), rows.value(6).toString());
        // NULL prices leave their element out.
        if (!rows.value(7).isNull())
            xml.add(QStringLiteral("priceFull"),
                    CanteenDatabase::formatMoney(rows.value(7).toLongLong()));
        if (!rows.value(8).isNull())
            xml.add(QStringLiteral("priceSubvenced"),
                    CanteenDatabase::formatMoney(rows.value(8).toLongLong()));
        // Oversold dishes show 0 rather than a negative count.
        xml.add(QStringLiteral("remains"), QString::number(qMax(0, rows.value(9).toInt())));
        xml.close();
    }
    return ServerReply::xml(xml.finish());
}

// Parses and checks every parameter first, then the meal, customer, card, validity, open ordering
// and duplicates, then prices each dish and checks the limits. Only after all of that does one
// transaction store the order, its rows and the payment movement.
ServerReply CanteenService::orderNew(const Params &AParams)
{
    const QDate date = parseDate(QStringLiteral("date"), AParams.required(QStringLiteral("date")));
    const QString pid = AParams.required(QStringLiteral("pid"));
    const QString canteen = AParams.required(QStringLiteral("canteen"));
    const QString mealCode = AParams.required(QStringLiteral("meal"));
    const qint64 price =
        parseMoney(QStringLiteral("price"), AParams.required(QStringLiteral("price")));
    const QString card = AParams.value(QStringLiteral("card"));

    // One dish per category: "pa" = number of the A dish, and so on.
    static const QRegularExpression dishParam(QStringLiteral("^p[a-z]$"));
    // Collects parameters named "p" plus one lowercase letter: pa=3 asks for dish number 3 in
    // category A. Any letter from a to z passes here; letters beyond f get no entitlement and must
    // still be on the menu.
    QList<QPair<QString, int>> dishes;
    for (const auto &item : AParams.items()) {
        if (!dishParam.match(item.first).hasMatch())
            continue;
        const QString category = item.first.mid(1).toUpper();
        // A category may appear only once in an order.
        for (const auto &dish : std::as_const(dishes)) {
            if (dish.first == category)
                throw Refusal{
                    ServerReply::badRequest(QString::fromUtf8(ServerTexts::DuplicateCategory))};
        }
        dishes.append({category, parseInt(item.first, item.second)});
    }
    // An order needs at least one dish.
    if (dishes.isEmpty())
        throw Refusal{ServerReply::badRequest(QString::fromUtf8(ServerTexts::EmptyOrder))};

    // One time value is used for every check and for the stored timestamp.
    const QDateTime current = now();
    const Meal meal = requireMeal(FDb, date, canteen, mealCode);
    const Customer c = requireCustomer(FDb, pid);
    checkCard(FDb, c, card);
    checkMayOrder(c, current.date());
    if (!meal.orderingOpen(current))
        refuse(ServerTexts::OrderingClosed);
    if (hasOrderFor(FDb, pid, meal.id))
        refuse(ServerTexts::DuplicateOrder);

    // Read once before the loop, which is enough because each category appears only once in the
    // order.
    const Remaining remaining = remainingFor(FDb, c, meal.date);
    struct Row
    {
        QString category, dish;
        int number;
        qint64 price;
        bool subsidised;
    };
    QList<Row> rows;
    qint64 total = 0;
    for (const auto &dish : std::as_const(dishes)) {
        QSqlQuery item =
            FDb.exec(QStringLiteral("SELECT i.dish, i.price_full, i.price_subv,"
                                    " i.portions - (SELECT COUNT(*) FROM order_row r"
                                    "   JOIN orders o ON o.id = r.order_id"
                                    "   WHERE o.meal_id = i.meal_id AND o.storno = 0"
                                    "   AND r.number = i.number)"
                                    " FROM menu_item i WHERE i.meal_id = ? AND i.category = ?"
                                    " AND i.number = ?"),
                     {meal.id, dish.first, dish.second});
        // The dish number must be on this meal's menu in that category.
        if (!item.next())
            refuse(QString::fromUtf8(ServerTexts::DishNotOffered).arg(dish.second));
        // Sold out when the non-cancelled rows ordered for this dish number reach its portions.
        if (item.value(3).toInt() <= 0)
            refuse(QString::fromUtf8(ServerTexts::DishSoldOut).arg(dish.second));
        const int index = categoryLetters.indexOf(dish.first);
        // Subsidised when the category still has entitlement and a non-negative subsidised price;
        // otherwise the full price applies. For example, full 450, subsidised 120 and one portion
        // left gives 120.
        const bool subsidised = index >= 0 && remaining.entitlement[index] > 0 &&
                                !item.value(2).isNull() && item.value(2).toLongLong() >= 0;
        const QVariant dishPrice = subsidised ? item.value(2) : item.value(1);
        if (dishPrice.isNull() || dishPrice.toLongLong() < 0)
            refuse(QString::fromUtf8(ServerTexts::DishNoPrice).arg(dish.second));
        rows.append({dish.first, item.value(0).toString(), dish.second, dishPrice.toLongLong(),
                     subsidised});
        total += dishPrice.toLongLong();
    }
    // The terminal must send the total the server computed; for example, dishes at 120 and 300
    // require price 420.
    if (price != total)
        refuse(QString::fromUtf8(ServerTexts::PriceMismatch)
                   .arg(CanteenDatabase::formatMoneyDisplay(price),
                        CanteenDatabase::formatMoneyDisplay(total)));
    // Checked against the computed total, which after the line above equals the price sent.
    checkLimits(FDb, c, meal, total);

    const QString terminal = AParams.value(QStringLiteral("client"));
    // Everything below is stored together or not at all.
    TransactionGuard transaction(FDb);
    QSqlQuery insert =
        FDb.exec(QStringLiteral("INSERT INTO orders(pid, card, meal_id, price,"
                                " created, terminal) VALUES(?, ?, ?, ?, ?, ?)"),
                 {pid, card, meal.id, total, current.toString(dateTimeFormat), terminal});
    // Without a stored order there is no id to attach the rows and the movement to.
    if (!insert.isActive())
        throw std::runtime_error("cannot store the order");
    const qint64 orderId = insert.lastInsertId().toLongLong();
    for (const Row &row : std::as_const(rows))
        FDb.exec(QStringLiteral("INSERT INTO order_row(order_id, category, number, dish, price,"
                                " subsidised) VALUES(?, ?, ?, ?, ?, ?)"),
                 {orderId, row.category, row.number, row.dish, row.price, row.subsidised ? 1 : 0});
    // The payment is stored as a negative amount, so balances and the month figure drop by the
    // total.
    FDb.exec(QStringLiteral("INSERT INTO movement(pid, time, card, kind, kind_name, canteen,"
                            " meal_id, amount, order_id)"
                            " VALUES(?, ?, ?, 'OBJ', 'Objednávka', ?, ?, ?, ?)"),
             {pid, current.toString(dateTimeFormat), card, meal.canteen, meal.id, -total, orderId});
    transaction.commit();
    qInfo().noquote() << "CanteenService.orderNew: order" << orderId << "for" << pid
                      << CanteenDatabase::formatMoney(total);
    XmlAnswer xml(QStringLiteral("order"));
    xml.add(QStringLiteral("id"), QString::number(orderId));
    return ServerReply::xml(xml.finish());
}

// Lists the customer's orders for today and later, cancelled ones included; writeOrders marks them
// with their storno flag.
ServerReply CanteenService::ordersActual(const Params &AParams)
{
    const Customer c = requireCustomer(FDb, AParams.required(QStringLiteral("pid")));
    const QDateTime current = now();
    QSqlQuery query = FDb.exec(orderSelect.arg(mealColumns) +
                                   QStringLiteral(" WHERE o.pid = ? AND m.date >= ?"
                                                  " ORDER BY m.date, m.minutes_start, o.id"),
                               {c.pid, current.date().toString(dateFormat)});
    XmlAnswer xml(QStringLiteral("orders"));
    writeOrders(FDb, xml, query, current);
    return ServerReply::xml(xml.finish());
}

// An order can be cancelled only while ordering is open, and only when it is not already
// cancelled, delivered or offered on the exchange.
ServerReply CanteenService::orderStorno(const Params &AParams)
{
    const Order order = loadOrder(FDb, AParams.required(QStringLiteral("id")));
    if (order.storno)
        refuse(ServerTexts::AlreadyStorno);
    if (order.delivered)
        refuse(ServerTexts::AlreadyDelivered);
    if (order.exchange)
        refuse(ServerTexts::StornoOnExchange);
    if (!order.meal.orderingOpen(now()))
        refuse(ServerTexts::StornoClosed);
    TransactionGuard transaction(FDb);
    // Marking the owner's movements as cancelled returns the money, because every balance sums
    // only storno = 0.
    FDb.exec(QStringLiteral("UPDATE orders SET storno = 1 WHERE id = ?"), {order.id});
    FDb.exec(QStringLiteral("UPDATE movement SET storno = 1 WHERE order_id = ? AND pid = ?"),
             {order.id, order.pid});
    transaction.commit();
    qInfo().noquote() << "CanteenService.orderStorno: order" << order.id;
    return success();
}

// Putting an order on the exchange also needs the exchange setting enabled, ordering for the meal
// closed and serving not yet finished.
ServerReply CanteenService::orderExchangeOnOff(const Params &AParams, bool AOn)
{
    const Order order = loadOrder(FDb, AParams.required(QStringLiteral("id")));
    const QDateTime current = now();
    if (order.storno)
        refuse(ServerTexts::AlreadyStorno);
    if (order.delivered)
        refuse(ServerTexts::AlreadyDelivered);
    // Only putting on is bound to the period's times: taking an offer back moves no money, so
    // it stays possible after serving has ended.
    if (AOn) {
        if (FDb.setting(QStringLiteral("exchange_enabled"), QStringLiteral("true")) !=
            QLatin1String("true"))
            refuse(ServerTexts::ExchangeDisabled);
        if (order.exchange)
            refuse(ServerTexts::ExchangeAlreadyOn);
        if (order.meal.orderingOpen(current))
            refuse(ServerTexts::ExchangeWhileOpen);
        if (order.meal.finished(current))
            refuse(ServerTexts::MealPassed);
    } else if (!order.exchange) {
        refuse(ServerTexts::ExchangeNotOn);
    }
    // A single update, so it needs no transaction.
    FDb.exec(QStringLiteral("UPDATE orders SET exchange = ? WHERE id = ?"),
             {AOn ? 1 : 0, order.id});
    qInfo().noquote() << "CanteenService.orderExchange" << (AOn ? "on" : "off") << order.id;
    return success();
}

// Lists offers on the exchange for a canteen from today on. The optional date and meal narrow the
// list, and a date before today matches nothing because of the m.date >= ? condition.
ServerReply CanteenService::ordersExchange(const Params &AParams)
{
    const QString canteen = AParams.required(QStringLiteral("canteen"));
    const QDateTime current = now();
    QString where = QStringLiteral(" WHERE m.canteen = ? AND o.exchange = 1 AND o.storno = 0"
                                   " AND o.delivered = 0 AND m.date >= ?");
    QVariantList binds{canteen, current.date().toString(dateFormat)};
    const QString dateText = AParams.value(QStringLiteral("date"));
    if (!dateText.isEmpty()) {
        where += QStringLiteral(" AND m.date = ?");
        // A malformed date is a bad request, not an empty list.
        binds.append(parseDate(QStringLiteral("date"), dateText).toString(dateFormat));
    }
    const QString meal = AParams.value(QStringLiteral("meal"));
    if (!meal.isEmpty()) {
        where += QStringLiteral(" AND m.code = ?");
        binds.append(meal);
    }
    QSqlQuery query = FDb.exec(orderSelect.arg(mealColumns) + where +
                                   QStringLiteral(" ORDER BY m.date, m.minutes_start, o.id"),
                               binds);
    XmlAnswer xml(QStringLiteral("orders"));
    writeOrders(FDb, xml, query, current);
    return ServerReply::xml(xml.finish());
}

// Moves an offered order to another customer, who must exist, own the card if one is given, be
// valid today, pay exactly the order's price, have no order for that meal yet and stay within
// limits.
ServerReply CanteenService::orderExchange(const Params &AParams)
{
    const Order order = loadOrder(FDb, AParams.required(QStringLiteral("id")));
    const QString pid = AParams.required(QStringLiteral("pid"));
    const qint64 price =
        parseMoney(QStringLiteral("price"), AParams.required(QStringLiteral("price")));
    const QString card = AParams.value(QStringLiteral("card"));
    const QDateTime current = now();
    const Customer c = requireCustomer(FDb, pid);
    checkCard(FDb, c, card);
    if (order.storno || order.delivered || !order.exchange)
        refuse(ServerTexts::ExchangeNotOn);
    // A customer cannot take over their own offer.
    if (order.pid == pid)
        refuse(ServerTexts::ExchangeOwnOffer);
    if (order.meal.finished(current))
        refuse(ServerTexts::MealPassed);
    checkMayOrder(c, current.date());
    // The buyer pays the price the order was stored with, whatever the current menu prices are.
    if (price != order.price)
        refuse(QString::fromUtf8(ServerTexts::ExchangePriceMismatch)
                   .arg(CanteenDatabase::formatMoneyDisplay(order.price)));
    if (hasOrderFor(FDb, pid, order.meal.id))
        refuse(ServerTexts::DuplicateOrder);
    checkLimits(FDb, c, order.meal, order.price);

    TransactionGuard transaction(FDb);
    // The offering customer gets the payment back; the order moves to its new owner.
    FDb.exec(QStringLiteral("UPDATE movement SET storno = 1 WHERE order_id = ? AND pid = ?"),
             {order.id, order.pid});
    // The buyer's card replaces the seller's, and the order leaves the exchange.
    FDb.exec(QStringLiteral("UPDATE orders SET pid = ?, card = ?, exchange = 0 WHERE id = ?"),
             {pid, card, order.id});
    // The buyer's payment is a new movement on the same order, so writeOrders, which takes the
    // newest movement for the current owner, shows this one.
    FDb.exec(QStringLiteral("INSERT INTO movement(pid, time, card, kind, kind_name, canteen,"
                            " meal_id, amount, order_id)"
                            " VALUES(?, ?, ?, 'BUR', 'Burza jedál', ?, ?, ?, ?)"),
             {pid, current.toString(dateTimeFormat), card, order.meal.canteen, order.meal.id,
              -order.price, order.id});
    transaction.commit();
    qInfo().noquote() << "CanteenService.orderExchange: order" << order.id << "from" << order.pid
                      << "to" << pid;
    return success();
}

// Monthly statement. begin is the non-cancelled sum before the month; credit and payment sum the
// month's positive and negative movements; end is begin + credit - payment. For example, begin
// 1000, credit 500 and payment 420 give end 1080.
ServerReply CanteenService::account(const Params &AParams)
{
    const Customer c = requireCustomer(FDb, AParams.required(QStringLiteral("pid")));
    const int year = parseInt(QStringLiteral("year"), AParams.required(QStringLiteral("year")));
    const int month = parseInt(QStringLiteral("month"), AParams.required(QStringLiteral("month")));
    // Years outside 1900 to 9999 and months outside 1 to 12 are bad requests.
    if (year < 1900 || year > 9999)
        badParam(QStringLiteral("year"));
    if (month < 1 || month > 12)
        badParam(QStringLiteral("month"));
    const QDate first(year, month, 1);
    // The bounds are text in dateTimeFormat, compared as strings with movement.time, which
    // orderNew and orderExchange write in that same fixed-width format.
    const QString from = QDateTime(first, QTime(0, 0)).toString(dateTimeFormat);
    const QString to = QDateTime(first.addMonths(1), QTime(0, 0)).toString(dateTimeFormat);

    const qint64 opening = FDb.value(QStringLiteral("SELECT COALESCE(SUM(amount), 0)"
                                                    " FROM movement WHERE pid = ?"
                                                    " AND storno = 0 AND time < ?"),
                                     {c.pid, from})
                               .toLongLong();
    qint64 credits = 0;
    qint64 payments = 0;
    QSqlQuery query = FDb.exec(QStringLiteral("SELECT v.time, v.card, v.kind, v.kind_name,"
                                              " v.canteen, COALESCE(ca.name, ''),"
                                              " COALESCE(m.code, ''), COALESCE(m.name, ''),"
                                              " v.amount, v.storno FROM movement v"
                                              " LEFT JOIN canteen ca ON ca.code = v.canteen"
                                              " LEFT JOIN meal m ON m.id = v.meal_id"
                                              " WHERE v.pid = ? AND v.time >= ? AND v.time < ?"
                                              " ORDER BY v.time, v.id"),
                               {c.pid, from, to});
    QList<QStringList> movements;
    while (query.next()) {
        const qint64 amount = query.value(8).toLongLong();
        const bool storno = query.value(9).toInt() != 0;
        // Cancelled movements are listed with their flag but left out of credit and payment.
        if (!storno) {
            if (amount >= 0)
                credits += amount;
            else
                payments -= amount;
        }
        QStringList values;
        for (int i = 0; i < 8; ++i)
            values.append(query.value(i).toString());
        values << CanteenDatabase::formatMoney(amount) << boolText(storno);
        movements.append(values);
    }
    XmlAnswer xml(QStringLiteral("account"));
    xml.add(QStringLiteral("begin"), CanteenDatabase::formatMoney(opening));
    xml.add(QStringLiteral("credit"), CanteenDatabase::formatMoney(credits));
    xml.add(QStringLiteral("payment"), CanteenDatabase::formatMoney(payments));
    xml.add(QStringLiteral("end"), CanteenDatabase::formatMoney(opening + credits - payments));
    // Same order as the values: the first eight query columns, then the formatted amount and the
    // storno flag.
    static const QStringList names{QStringLiteral("time"),        QStringLiteral("card"),
                                   QStringLiteral("kindCode"),    QStringLiteral("kindName"),
                                   QStringLiteral("canteenCode"), QStringLiteral("canteenName"),
                                   QStringLiteral("mealCode"),    QStringLiteral("mealName"),
                                   QStringLiteral("price"),       QStringLiteral("storno")};
    for (const QStringList &values : std::as_const(movements)) {
        xml.open(QStringLiteral("transaction"));
        for (int i = 0; i < names.size(); ++i)
            xml.add(names.at(i), values.at(i));
        xml.close();
    }
    return ServerReply::xml(xml.finish());
}

// Questions in the order of their sort column, then code.
ServerReply CanteenService::surveyQuestions()
{
    XmlAnswer xml(QStringLiteral("questions"));
    QSqlQuery query = FDb.exec(QStringLiteral("SELECT code, title, text, type FROM question"
                                              " ORDER BY sort, code"));
    while (query.next()) {
        xml.open(QStringLiteral("question"));
        xml.add(QStringLiteral("code"), query.value(0).toString());
        xml.add(QStringLiteral("title"), query.value(1).toString());
        xml.addMultiline(QStringLiteral("text"), query.value(2).toString());
        xml.add(QStringLiteral("type"), query.value(3).toString());
        xml.close();
    }
    return ServerReply::xml(xml.finish());
}

// A question whose type is a positive number n accepts replies 1 to n, and any other type accepts
// 1 to 3; for example, type "5" allows 1 to 5. An unknown question is refused.
ServerReply CanteenService::surveyReply(const Params &AParams)
{
    const QString code = AParams.required(QStringLiteral("code"));
    const int reply = parseInt(QStringLiteral("reply"), AParams.required(QStringLiteral("reply")));
    const QString pid = AParams.value(QStringLiteral("pid"));
    const QVariant type =
        FDb.value(QStringLiteral("SELECT type FROM question WHERE code = ?"), {code});
    if (type.isNull())
        refuse(ServerTexts::UnknownQuestion);
    bool numeric = false;
    int answers = type.toString().toInt(&numeric);
    if (!numeric || answers <= 0)
        answers = 3;
    if (reply < 1 || reply > answers)
        refuse(ServerTexts::BadReply);
    // The pid is optional, but a pid that is given must belong to a customer.
    if (!pid.isEmpty())
        requireCustomer(FDb, pid);
    FDb.exec(QStringLiteral("INSERT INTO reply(code, pid, reply, time, terminal)"
                            " VALUES(?, ?, ?, ?, ?)"),
             {code, pid, reply, now().toString(dateTimeFormat),
              AParams.value(QStringLiteral("client"))});
    return success();
}
