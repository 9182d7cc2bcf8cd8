#pragma once

#include "server/RESTResponse.h"

#include <QNetworkRequest>

// One HTTP GET that is never repeated, for requests that store something on the server.
// Qt's HTTP layer sends a request a second time on its own when the connection closes before
// the answer (even on a fresh connection), which could store an order twice; this exchange
// uses a connection of its own and gives up instead.
class TRESTOneShot
{
public:
    // Sends ARequest once (following redirects, each a new request) and waits for the complete
    // answer, blocking the calling thread without running its event loop: connecting and then
    // the answer may each take the request's transfer time-out. Any HTTP answer fills
    // AResponse. A failure throws ERESTError; its RequestWritten() tells whether the request
    // had left the terminal, so the server may have acted on it.
    static void Execute(const QNetworkRequest &ARequest, const QString &AFallbackCharset,
                        TRESTResponse &AResponse);
};
