/*
 * Parses, checks and stores test faults keyed by request name, and hands them out one firing at a
 * time. A fault comes either from a "NAME:KIND[:COUNT[:DELAYMS]]" argument through parse(), which
 * only validates, or from a query on the fault control path through control(), which arms it. Both
 * routes use the same digit-only number reader and check(). arm() keeps every fault ever armed in
 * FRecords and zeroes the remaining count of earlier records for the same name, so take() finds at
 * most one live record per name while stats() still reports the old ones.
 */
#include "FaultInjector.h"

#include "CanteenService.h"
#include "ServerTexts.h"

#include <QRegularExpression>

namespace {

// One row per Kind, giving the name used in arguments, control queries and stats; kindName,
// kindFromName and kindList all read this table, so a Kind without a row prints as "?" and cannot
// be parsed.
struct KindName
{
    FaultInjector::Kind kind;
    const char *name;
};

constexpr KindName KindNames[] = {
    {FaultInjector::Kind::None, "none"},
    {FaultInjector::Kind::CloseBefore, "close-before"},
    {FaultInjector::Kind::CloseAfter, "close-after"},
    {FaultInjector::Kind::ResetBefore, "reset-before"},
    {FaultInjector::Kind::ResetAfter, "reset-after"},
    {FaultInjector::Kind::Delay, "delay"},
    {FaultInjector::Kind::DelayBefore, "delay-before"},
};

// All kind names in table order, comma-separated, appended to error messages so the caller sees
// what is allowed.
QString kindList()
{
    QStringList names;
    for (const KindName &entry : KindNames)
        names << QString::fromLatin1(entry.name);
    return names.join(QStringLiteral(", "));
}

// Plain decimal digits only: "+1", " 1" or "1e3" are refused, not guessed at.
bool readNumber(const QString &AText, int AMin, int AMax, int &AValue)
{
    // At most nine digits, so the value always fits in an int before the range test; "0123" passes
    // and reads as 123.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(AText).hasMatch())
        return false;
    const int value = AText.toInt();
    if (value < AMin || value > AMax)
        return false;
    AValue = value;
    return true;
}

// Only the first item with the name counts, and later duplicates are ignored; AFound tells a
// missing item apart from one given with an empty value.
QString firstValue(const FaultInjector::QueryItems &AQuery, const QString &AName, bool *AFound)
{
    for (const auto &item : AQuery) {
        if (item.first == AName) {
            *AFound = true;
            return item.second;
        }
    }
    *AFound = false;
    return {};
}

// Plain-text 200 reply shared by the control answers.
ServerReply ok(const QByteArray &ABody)
{
    return {200, "text/plain; charset=UTF-8", ABody};
}

} // namespace

QString FaultInjector::kindName(Kind AKind)
{
    for (const KindName &entry : KindNames) {
        if (entry.kind == AKind)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("?");
}

bool FaultInjector::kindFromName(const QString &AName, Kind &AKind)
{
    for (const KindName &entry : KindNames) {
        if (AName == QLatin1String(entry.name)) {
            AKind = entry.kind;
            return true;
        }
    }
    return false;
}

QStringList FaultInjector::requestNames()
{
    return CanteenService::foodRequests() +
           QStringList{QStringLiteral("ping"), QStringLiteral("files"), QStringLiteral("download")};
}

// Any path under the food prefix yields its remainder, even a name outside requestNames(); take()
// then finds nothing for it, because check() only lets listed names be armed.
QString FaultInjector::requestName(const QString &APath)
{
    static const QString foodPrefix = QStringLiteral("/velmora/food/");
    if (APath.startsWith(foodPrefix))
        return APath.mid(foodPrefix.size());
    if (APath == QLatin1String("/velmora/ping"))
        return QStringLiteral("ping");
    if (APath == QLatin1String("/velmora/files/files"))
        return QStringLiteral("files");
    if (APath == QLatin1String("/velmora/files/download"))
        return QStringLiteral("download");
    return {};
}

QString FaultInjector::check(const Fault &AFault)
{
    // The name is tested first, then Kind::None returns early, so disarming ignores count and
    // delay entirely.
    if (AFault.request.isEmpty())
        return QStringLiteral("a request name is needed (%1)")
            .arg(requestNames().join(QStringLiteral(", ")));
    if (!requestNames().contains(AFault.request))
        return QStringLiteral("unknown request name '%1' (%2)")
            .arg(AFault.request, requestNames().join(QStringLiteral(", ")));
    if (AFault.kind == Kind::None)
        return {};
    // A count of 0, as in "menu:close-before:0", is read without complaint by parse() and refused
    // here.
    if (AFault.count < 1 || AFault.count > MaxCount)
        return QStringLiteral("count must be 1..%1").arg(MaxCount);
    if (isDelay(AFault.kind) && (AFault.delayMs < 1 || AFault.delayMs > MaxDelayMs))
        return QStringLiteral("%1 needs a delay of 1..%2 ms")
            .arg(kindName(AFault.kind))
            .arg(MaxDelayMs);
    // A delay given with any other kind is refused rather than silently dropped.
    if (!isDelay(AFault.kind) && AFault.delayMs != 0)
        return QStringLiteral("a delay only goes with delay and delay-before, not with %1")
            .arg(kindName(AFault.kind));
    return {};
}

bool FaultInjector::parse(const QString &AText, Fault &AFault, QString &AError)
{
    // "menu:delay:3:500" splits into four parts, giving count 3 and 500 ms; "menu:close-before"
    // keeps the defaults, count 1 and delay 0.
    const QStringList parts = AText.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 4) {
        AError = QStringLiteral("--fault needs NAME:KIND[:COUNT[:DELAYMS]], not '%1'").arg(AText);
        return false;
    }
    Fault fault;
    fault.request = parts.at(0);
    if (!kindFromName(parts.at(1), fault.kind)) {
        AError = QStringLiteral("--fault: unknown kind '%1' (%2)").arg(parts.at(1), kindList());
        return false;
    }
    // Out-of-range numbers are left to check(), which names the allowed range.
    if (parts.size() > 2 && !readNumber(parts.at(2), 0, MaxCount + 1, fault.count)) {
        AError =
            QStringLiteral("--fault: count must be 1..%1, not '%2'").arg(MaxCount).arg(parts.at(2));
        return false;
    }
    if (parts.size() > 3 && !readNumber(parts.at(3), 0, MaxDelayMs + 1, fault.delayMs)) {
        AError = QStringLiteral("--fault: delay must be 0..%1 ms, not '%2'")
                     .arg(MaxDelayMs)
                     .arg(parts.at(3));
        return false;
    }
    // parse() only validates; arming is left to the caller.
    const QString problem = check(fault);
    if (!problem.isEmpty()) {
        AError = QStringLiteral("--fault %1: %2").arg(AText, problem);
        return false;
    }
    AFault = fault;
    return true;
}

ServerReply FaultInjector::control(const QString &APath, const QueryItems &AQuery)
{
    if (APath == QLatin1String("/velmora/test/reset")) {
        reset();
        return ok("ok");
    }
    if (APath == QLatin1String("/velmora/test/stats"))
        return ok(stats().toUtf8());
    if (APath != QLatin1String("/velmora/test/fault"))
        return ServerReply::text(404, QString::fromUtf8(ServerTexts::UnknownRequest));

    // found is reused: each firstValue call overwrites it, so every test reads only the lookup
    // just before it. A missing request name leaves fault.request empty, and arm() reports that
    // through check().
    bool found = false;
    Fault fault;
    fault.request = firstValue(AQuery, QStringLiteral("request"), &found);
    const QString kind = firstValue(AQuery, QStringLiteral("kind"), &found);
    if (!found || kind.isEmpty())
        return ServerReply::badRequest(QStringLiteral("kind is missing (%1)").arg(kindList()));
    if (!kindFromName(kind, fault.kind))
        return ServerReply::badRequest(
            QStringLiteral("unknown kind '%1' (%2)").arg(kind, kindList()));
    // When count or delay is absent, the Fault defaults stay in place: count 1 and delay 0.
    const QString count = firstValue(AQuery, QStringLiteral("count"), &found);
    if (found && !readNumber(count, 0, MaxCount + 1, fault.count))
        return ServerReply::badRequest(
            QStringLiteral("count must be 1..%1, not '%2'").arg(MaxCount).arg(count));
    const QString delay = firstValue(AQuery, QStringLiteral("delay"), &found);
    if (found && !readNumber(delay, 0, MaxDelayMs + 1, fault.delayMs))
        return ServerReply::badRequest(
            QStringLiteral("delay must be 0..%1 ms, not '%2'").arg(MaxDelayMs).arg(delay));
    const QString problem = arm(fault);
    if (!problem.isEmpty())
        return ServerReply::badRequest(problem);
    return ok("ok");
}

QString FaultInjector::arm(const Fault &AFault)
{
    const QString problem = check(AFault);
    if (!problem.isEmpty())
        return problem;
    // Earlier records for the same name are zeroed, not removed, so their fired totals stay in
    // stats(). For Kind::None nothing is appended, which leaves the name disarmed.
    for (Record &record : FRecords) {
        if (record.fault.request == AFault.request)
            record.left = 0;
    }
    if (AFault.kind != Kind::None)
        FRecords.append({AFault, 0, AFault.count});
    return {};
}

void FaultInjector::reset()
{
    // Records and fired counts survive; stats() still lists them, each with left=0.
    for (Record &record : FRecords)
        record.left = 0;
}

bool FaultInjector::take(const QString &ARequest, Fault &AFault)
{
    if (ARequest.isEmpty())
        return false;
    // With count 2, the first two matching requests get the fault, left goes 2→1→0, and the third
    // call returns false.
    for (Record &record : FRecords) {
        if (record.left > 0 && record.fault.request == ARequest) {
            --record.left;
            ++record.fired;
            AFault = record.fault;
            return true;
        }
    }
    return false;
}

QString FaultInjector::stats() const
{
    QString text;
    // Every record ever armed gets a line, including disarmed and used-up ones.
    for (const Record &record : FRecords) {
        text += QStringLiteral("%1 %2 fired=%3 left=%4\n")
                    .arg(record.fault.request, kindName(record.fault.kind))
                    .arg(record.fired)
                    .arg(record.left);
    }
    return text;
}
