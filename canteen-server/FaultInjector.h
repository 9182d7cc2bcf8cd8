#pragma once

#include "ServerReply.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Faults the server plays on command for chosen request names, so that tests can watch the
// kiosk cope with a server that drops, resets or delays a request. Only the control paths
// below "/velmora/test/" change it, and only a server started with --test-control has one.
class FaultInjector
{
public:
    enum class Kind { None, CloseBefore, CloseAfter, ResetBefore, ResetAfter, Delay, DelayBefore };

    struct Fault
    {
        QString request; // request name, e.g. "order.new"
        Kind kind = Kind::None;
        int count = 1;   // how many matching requests it fires for
        int delayMs = 0; // only for Delay and DelayBefore
    };

    using QueryItems = QList<QPair<QString, QString>>;

    static constexpr int MaxCount = 1000000;
    static constexpr int MaxDelayMs = 600000;

    static QString kindName(Kind AKind);
    // False when AName names no kind.
    static bool kindFromName(const QString &AName, Kind &AKind);
    static bool isDelay(Kind AKind) { return AKind == Kind::Delay || AKind == Kind::DelayBefore; }
    // Whether the request is processed (and stored) before the fault acts.
    static bool processesFirst(Kind AKind)
    {
        return AKind == Kind::CloseAfter || AKind == Kind::ResetAfter || AKind == Kind::Delay;
    }

    // Names a fault can be armed for: the food requests, "ping", "files" and "download".
    static QStringList requestNames();
    // The request name of a path ("/velmora/food/menu" -> "menu"); empty for other paths.
    static QString requestName(const QString &APath);
    // Empty when AFault can be armed, otherwise why not.
    static QString check(const Fault &AFault);
    // Parses "NAME:KIND[:COUNT[:DELAYMS]]" (COUNT 1 when left out); false with AError.
    static bool parse(const QString &AText, Fault &AFault, QString &AError);

    static bool isControlPath(const QString &APath)
    {
        return APath.startsWith(QLatin1String("/velmora/test/"));
    }
    // Answers a control request: fault, reset or stats; 404 for other paths below it.
    ServerReply control(const QString &APath, const QueryItems &AQuery);

    // Arms AFault for its request name, replacing the one armed before; Kind::None disarms.
    // Empty when done, otherwise why not (nothing changes then).
    QString arm(const Fault &AFault);
    void reset();
    // Counts one firing of the fault armed for ARequest into AFault; false when none is armed.
    bool take(const QString &ARequest, Fault &AFault);
    // One line "NAME KIND fired=K left=L" per fault armed since start, in arming order.
    QString stats() const;

private:
    struct Record
    {
        Fault fault;
        int fired = 0;
        int left = 0;
    };
    QList<Record> FRecords;
};
