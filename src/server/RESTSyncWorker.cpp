/*
 * Runs one blocking GET from the caller's thread. It hands a shared job to a QObject on a
 * dedicated network thread, then waits on the job's semaphore. The network thread sends the
 * request and arms its own deadline. When the reply finishes, that thread fills the job with the
 * answer or the transport error, then releases the semaphore. Because the job is shared, a caller
 * that gives up can return while the network thread still holds it.
 */
#include "server/RESTSyncWorker.h"

#include "server/RESTClient.h"

#include <QAtomicInt>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QTimer>

struct TRESTSyncWorker::TJob
{
    QNetworkRequest Request;
    QString FallbackCharset;
    QSemaphore Done;
    // Set by a caller that stopped waiting, so a job not yet started is dropped instead of sent.
    QAtomicInt Abandoned;
    // Written by the network thread before Done is released.
    TRESTResponse Response;
    bool Answered = false;
    bool TimedOut = false;
    QNetworkReply::NetworkError ErrorCode = QNetworkReply::NoError;
    QString ErrorMessage;
};

TRESTSyncWorker::TRESTSyncWorker()
{
    FThread.setObjectName(QStringLiteral("RESTSynchroNetwork"));
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    // The context is deleted on the network thread once its loop ends, and the access manager, its
    // child, goes with it.
    QObject::connect(&FThread, &QThread::finished, FContext, &QObject::deleteLater);
    FThread.start();
}

TRESTSyncWorker::~TRESTSyncWorker()
{
    FThread.quit();
    FThread.wait();
}

void TRESTSyncWorker::Start(const std::shared_ptr<TJob> &AJob)
{
    if (AJob->Abandoned.loadAcquire()) {
        AJob->Done.release();
        return;
    }
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(FContext);

    QNetworkReply *reply = FNetwork->get(AJob->Request);
    // Parented to the reply, so the timer dies with the reply and cannot fire on a freed one.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [AJob, reply] {
        AJob->TimedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [AJob, reply] {
        if (!AJob->TimedOut && TRESTClient::HasAnswer(reply)) {
            AJob->Answered = true;
            TRESTClient::ReadAnswer(reply, AJob->FallbackCharset, AJob->Response);
        } else {
            const ERESTError error = TRESTClient::TransportError(reply, AJob->TimedOut);
            AJob->ErrorCode = error.Code();
            AJob->ErrorMessage = error.Message();
        }
        reply->deleteLater();
        // Released only after every job field is written, so the waiting thread reads a complete
        // job.
        AJob->Done.release();
    });
    // Connecting and answering may each take the whole transfer time-out.
    deadline->start(2 * qMax(1, AJob->Request.transferTimeout()));
}

void TRESTSyncWorker::Execute(const QNetworkRequest &ARequest, const QString &AFallbackCharset,
                              TRESTResponse &AResponse)
{
    auto job = std::make_shared<TJob>();
    job->Request = ARequest;
    job->FallbackCharset = AFallbackCharset;
    job->Response.Name = AResponse.Name;
    QMetaObject::invokeMethod(
        FContext, [this, job] { Start(job); }, Qt::QueuedConnection);

    // The network thread keeps its own deadline; this margin only guards against a stuck
    // thread and never fires in normal operation.
    const int wait = 2 * qMax(1, ARequest.transferTimeout()) + 5000;
    if (!job->Done.tryAcquire(1, wait)) {
        job->Abandoned.storeRelease(1);
        throw ERESTError(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out"), true,
                         true);
    }
    if (!job->Answered) {
        // Whether the request left the terminal is not known here; only a failure to connect
        // proves it did not.
        const ERESTError error(job->ErrorCode, job->ErrorMessage, job->TimedOut);
        // The last flag is false only when the failure is a connect error and no time-out
        // occurred.
        throw ERESTError(job->ErrorCode, job->ErrorMessage, job->TimedOut,
                         !error.IsConnectError() || job->TimedOut);
    }
    AResponse = job->Response;
}
