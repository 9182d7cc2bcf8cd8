#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>

class CanteenService;

// Serves CanteenService over HTTP: GET only, one log line per request (password masked).
class CanteenHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // AService must outlive the server.
    explicit CanteenHttpServer(CanteenService &AService, QObject *AParent = nullptr);

    // Returns the port listened on, 0 on failure.
    quint16 start(const QHostAddress &AAddress, quint16 APort);

    // The request line as logged: the password value is replaced by "***".
    static QString maskedTarget(const QUrl &AUrl);

protected:
    bool handleRequest(const QHttpServerRequest &ARequest, QTcpSocket *ASocket) override;
    void missingHandler(const QHttpServerRequest &ARequest, QTcpSocket *ASocket) override;

private:
    CanteenService &FService;
};
