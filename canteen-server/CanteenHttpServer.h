#pragma once

#include "FaultInjector.h"
#include "ServerReply.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>

class CanteenService;
class QHttpServerResponder;

// Serves CanteenService over HTTP: GET only, one log line per request (password masked). With
// a FaultInjector it also answers the control paths and plays the armed faults.
class CanteenHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // AService and AFaults must outlive the server; AFaults may be null (no test control).
    explicit CanteenHttpServer(CanteenService &AService, FaultInjector *AFaults = nullptr,
                               QObject *AParent = nullptr);

    // Returns the port listened on, 0 on failure.
    quint16 start(const QHostAddress &AAddress, quint16 APort);

    // The request line as logged: the password value is replaced by "***".
    static QString maskedTarget(const QUrl &AUrl);

protected:
    bool handleRequest(const QHttpServerRequest &ARequest, QTcpSocket *ASocket) override;
    void missingHandler(const QHttpServerRequest &ARequest, QTcpSocket *ASocket) override;

private:
    ServerReply answer(QHttpServerRequest::Method AMethod, const QString &APath,
                       const FaultInjector::QueryItems &AQuery);
    void playFault(const FaultInjector::Fault &AFault, const QHttpServerRequest &ARequest,
                   QTcpSocket *ASocket);
    static void write(QHttpServerResponder &AResponder, const ServerReply &AReply,
                      bool ACloseAfter = false);
    // Writes one request-log line: time, peer, method, masked target, "-> " and AOutcome.
    static void log(const QHttpServerRequest &ARequest, const QString &AOutcome);

    CanteenService &FService;
    FaultInjector *FFaults;
};
