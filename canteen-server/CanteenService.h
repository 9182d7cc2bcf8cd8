#pragma once

#include "FileFolders.h"
#include "ServerReply.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class CanteenDatabase;

// The canteen server's behaviour, independent of the HTTP transport: one call per request,
// given the path below the host and the decoded query pairs in wire order.
class CanteenService
{
public:
    using Clock = std::function<QDateTime()>;
    using QueryItems = QList<QPair<QString, QString>>;

    // ADb must outlive the service. AClock gives the local time; empty means the system clock.
    CanteenService(CanteenDatabase &ADb, const QString &AFilesRoot, Clock AClock = {});

    ServerReply handle(const QString &APath, const QueryItems &AQuery);
    // The names below "/velmora/food/" that handle() answers.
    static QStringList foodRequests();

    QDateTime now() const;
    const FileFolders &folders() const { return FFolders; }

private:
    class Params;

    ServerReply food(const QString &ARequest, const Params &AParams);
    ServerReply info();
    ServerReply canteens();
    ServerReply customer(const Params &AParams);
    ServerReply meals(const Params &AParams, bool AExchange);
    ServerReply menu(const Params &AParams);
    ServerReply orderNew(const Params &AParams);
    ServerReply ordersActual(const Params &AParams);
    ServerReply orderStorno(const Params &AParams);
    ServerReply orderExchangeOnOff(const Params &AParams, bool AOn);
    ServerReply ordersExchange(const Params &AParams);
    ServerReply orderExchange(const Params &AParams);
    ServerReply account(const Params &AParams);
    ServerReply surveyQuestions();
    ServerReply surveyReply(const Params &AParams);
    ServerReply ping(const Params &AParams);
    ServerReply status();

    bool terminalAllowed(const Params &AParams);

    CanteenDatabase &FDb;
    FileFolders FFolders;
    Clock FClock;
};
