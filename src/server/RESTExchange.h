#pragma once

#include "server/RESTResponse.h"

#include <QNetworkRequest>
#include <QString>

#include <memory>

class QTcpSocket;

// The HTTP exchange of the data requests: a GET written and its whole answer read with blocking
// socket calls on the calling thread, so the caller's event loop never runs meanwhile and no
// thread hand-off slows the request down.
//
// Reads use a kept-alive connection and, when it turns out to have been closed by the server
// before any answer came, are sent once more on a fresh one. A single-attempt request (one that
// stores something) always gets a connection of its own and is never sent again: Qt's HTTP
// layer would resend such a request on its own, and an order could be stored twice.
class TRESTExchange
{
public:
    TRESTExchange();
    ~TRESTExchange();
    TRESTExchange(const TRESTExchange &) = delete;
    TRESTExchange &operator=(const TRESTExchange &) = delete;

    // Sends ARequest (following redirects, each a new request) and waits for the complete
    // answer: connecting and then the answer may each take the request's transfer time-out.
    // Any HTTP answer fills AResponse. A failure throws ERESTError; its RequestWritten() tells
    // whether the request had left the terminal, so the server may have acted on it.
    void Execute(const QNetworkRequest &ARequest, const QString &AFallbackCharset,
                 TRESTResponse &AResponse, bool ASingleAttempt);

    // One HTTP answer as read from the connection.
    struct TAnswer;

private:
    TAnswer Exchange(const QNetworkRequest &ARequest, const QUrl &AUrl, int ATimeoutMs,
                     bool ASingleAttempt);
    TAnswer Send(QTcpSocket &ASocket, const QNetworkRequest &ARequest, const QUrl &AUrl,
                 int ATimeoutMs, bool AKeepAlive, bool &AAnswerStarted);

    // The connection kept alive after a read, and where it leads ("http://host:port").
    std::unique_ptr<QTcpSocket> FIdle;
    QString FIdleKey;
};
