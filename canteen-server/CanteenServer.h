#pragma once

#include "CanteenDatabase.h"
#include "CanteenService.h"
#include "ServerOptions.h"

#include <QObject>
#include <QStringList>

#include <memory>

class CanteenHttpServer;
class FaultInjector;

// The whole server: database, behaviour and HTTP listener, as main() and in-process tests run it.
class CanteenServer : public QObject
{
    Q_OBJECT
public:
    // AClock gives the local time; empty means the system clock.
    explicit CanteenServer(CanteenService::Clock AClock = {}, QObject *AParent = nullptr);
    ~CanteenServer() override;

    // Opens the database, seeds demo data when asked and the database is empty, creates the
    // file folders and starts listening. False with AError when any step fails.
    bool start(const ServerOptions &AOptions, QString &AError);
    void stop();

    quint16 port() const { return FPort; }
    CanteenDatabase &database() { return FDb; }
    CanteenService *service() { return FService.get(); }
    // The faults played on command; null unless started with testControl.
    FaultInjector *faults() { return FFaults.get(); }
    // Whether start() filled the database with demo data.
    bool seeded() const { return FSeeded; }

private:
    CanteenService::Clock FClock;
    CanteenDatabase FDb;
    std::unique_ptr<CanteenService> FService;
    std::unique_ptr<FaultInjector> FFaults;
    std::unique_ptr<CanteenHttpServer> FHttp;
    quint16 FPort = 0;
    bool FSeeded = false;
};
