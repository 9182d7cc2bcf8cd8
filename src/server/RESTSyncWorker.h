#pragma once

#include "server/RESTResponse.h"

#include <QNetworkRequest>
#include <QThread>

#include <memory>

class QNetworkAccessManager;

// Runs blocking GET requests on a network thread of its own, so that the calling (UI)
// thread waits without running its event loop: no timer, tap or card byte is handled
// in the middle of a data request.
class TRESTSyncWorker
{
public:
    TRESTSyncWorker();
    ~TRESTSyncWorker();
    TRESTSyncWorker(const TRESTSyncWorker &) = delete;
    TRESTSyncWorker &operator=(const TRESTSyncWorker &) = delete;

    // Sends ARequest and waits at most twice its transfer time-out (connect plus answer).
    // Any HTTP answer fills AResponse; a transport failure or time-out throws ERESTError.
    void Execute(const QNetworkRequest &ARequest, const QString &AFallbackCharset,
                 TRESTResponse &AResponse);

private:
    struct TJob;
    void Start(const std::shared_ptr<TJob> &AJob);

    QThread FThread;
    QObject *FContext = nullptr;               // lives in FThread
    QNetworkAccessManager *FNetwork = nullptr; // created and used in FThread only
};
