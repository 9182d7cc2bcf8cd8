/*
 * Brings the whole server up in a fixed order (database folder and file, the file folders, demo
 * seeding or terminal registration, the service, the optional fault injector, then the HTTP
 * listener) and tears it down again. The service and listener are built on the database, and the
 * listener on the service, so stop() releases them in reverse before closing the database. start()
 * begins with stop(), so calling it again restarts from scratch; any failing step leaves a message
 * in AError and returns false.
 */
#include "CanteenServer.h"

#include "CanteenHttpServer.h"
#include "DemoData.h"
#include "FaultInjector.h"
#include "FileFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

CanteenServer::CanteenServer(CanteenService::Clock AClock, QObject *AParent)
    : QObject(AParent)
    , FClock(std::move(AClock))
{}

CanteenServer::~CanteenServer()
{
    // Runs the same teardown as stop(), so the listener and service are released before the
    // database member is destroyed.
    stop();
}

bool CanteenServer::start(const ServerOptions &AOptions, QString &AError)
{
    // Drops whatever an earlier start() built, so a second call starts from scratch.
    stop();
    const QFileInfo dbInfo(AOptions.dbPath);
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // stops the start.
    if (!QDir().mkpath(dbInfo.absolutePath())) {
        AError = QStringLiteral("cannot create the folder of %1").arg(AOptions.dbPath);
        return false;
    }
    if (!FDb.open(dbInfo.absoluteFilePath())) {
        AError = FDb.errorString();
        return false;
    }
    const QString filesRoot = AOptions.filesRoot();
    if (!FileFolders::createStandardFolders(filesRoot)) {
        AError = QStringLiteral("cannot create the file folders below %1").arg(filesRoot);
        return false;
    }
    // Reset on every start, so seeded() reports only the most recent start().
    FSeeded = false;
    // Demo data goes only into an empty database, so restarting with demo on keeps the data
    // already stored.
    if (AOptions.demo && FDb.isEmpty()) {
        const QDateTime now = FClock ? FClock() : QDateTime::currentDateTime();
        if (!DemoData::seed(FDb, filesRoot, now, AOptions.terminal, AOptions.password)) {
            AError = QStringLiteral("cannot store the demo data");
            return false;
        }
        FSeeded = true;
    } else if (AOptions.terminalGiven || FDb.isEmpty()) {
        FDb.upsertTerminal(AOptions.terminal, AOptions.password, QString());
    }
    FService = std::make_unique<CanteenService>(FDb, filesRoot, FClock);
    // A fault that cannot be armed aborts the start and drops the injector and the service built
    // above.
    if (AOptions.testControl) {
        FFaults = std::make_unique<FaultInjector>();
        for (const FaultInjector::Fault &fault : AOptions.faults) {
            const QString problem = FFaults->arm(fault);
            if (!problem.isEmpty()) {
                AError = QStringLiteral("--fault: %1").arg(problem);
                FFaults.reset();
                FService.reset();
                return false;
            }
        }
    }
    // A null injector is passed unless testControl is on.
    FHttp = std::make_unique<CanteenHttpServer>(*FService, FFaults.get());
    FPort = FHttp->start(AOptions.host, AOptions.port);
    if (FPort == 0) {
        AError = QStringLiteral("cannot listen on %1:%2")
                     .arg(AOptions.host.toString())
                     .arg(AOptions.port);
        FHttp.reset();
        FFaults.reset();
        FService.reset();
        return false;
    }
    return true;
}

void CanteenServer::stop()
{
    FHttp.reset();
    FFaults.reset();
    FService.reset();
    FDb.close();
    FPort = 0;
}
