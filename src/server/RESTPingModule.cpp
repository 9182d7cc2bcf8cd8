#include "server/RESTPingModule.h"

#include "core/ConfigClass.h"
#include "core/General.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

TRESTPing *RESTPing = nullptr;

TRESTPing::TRESTPing(QObject *AParent)
    : TRESTBase(QStringLiteral("RESTPing"), QString(), TRESTRequest::DefaultTimeout, AParent)
    , FParams{{QStringLiteral("client"), QString()},
              {QStringLiteral("_ver"), QString()},
              {QStringLiteral("_time"), QString()}}
    , FNetwork(new QNetworkAccessManager(this))
{
    RESTRequest.ResourceSuffix = QStringLiteral("ping");
    // The base's time-out tick marks the server unreachable; a lost ping must not, so the
    // deadline here only ends the ping.
    disconnect(RequestTimeoutTimer, &QTimer::timeout, this, nullptr);
    connect(RequestTimeoutTimer, &QTimer::timeout, this, &TRESTPing::Abort);
}

TRESTPing::~TRESTPing()
{
    Abort();
}

QUrlQuery TRESTPing::PingQuery(const QString &AClient, const QString &AVersion, const QTime &ATime)
{
    // QUrlQuery takes "%XX" in a value as already encoded and leaves "+" as it is, which a
    // server may read as a blank; escaping both first keeps every value exact.
    auto exact = [](QString AValue) {
        return AValue.replace(QLatin1Char('%'), QStringLiteral("%25"))
            .replace(QLatin1Char('+'), QStringLiteral("%2B"));
    };
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client"), exact(AClient));
    query.addQueryItem(QStringLiteral("_ver"), exact(AVersion));
    query.addQueryItem(QStringLiteral("_time"), ATime.toString(QStringLiteral("hh_mm_ss.zzz")));
    return query;
}

bool TRESTPing::InFlight() const
{
    return RequestTimeoutTimer->isActive();
}

void TRESTPing::SendPing()
{
    // One request object carries one ping at a time; a slow server must not pile them up.
    if (InFlight()) {
        LogDebug(QStringLiteral("RESTPing.SendPing (skipped, previous ping still out)"));
        return;
    }
    LogDebug(QStringLiteral("RESTPing.SendPing"));
    const QTime now = QTime::currentTime();
    FParams[0].second = Config ? Config->TerminalCode() : QString();
    FParams[1].second = AppVersionText();
    FParams[2].second = now.toString(QStringLiteral("hh_mm_ss.zzz"));

    QNetworkRequest request;
    try {
        request = RESTClient.NetworkRequest(RESTRequest);
    } catch (const ERESTError &) {
        return; // a ping reports nothing, not even a bad server address
    }
    QUrl url = request.url();
    url.setQuery(PingQuery(FParams[0].second, FParams[1].second, now));
    request.setUrl(url);
    // The deadline of RequestTimeoutTimer ends the ping; an inactivity limit as long would race it.
    request.setTransferTimeout(0);

    RequestTimeoutTimer->start(RESTRequest.Timeout);
    QNetworkReply *reply = FNetwork->get(request);
    FReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void TRESTPing::Finished(QNetworkReply *AReply)
{
    AReply->deleteLater();
    if (AReply != FReply)
        return;
    // Answered or failed, the ping is over. The answer is ignored: no routing, no message, no
    // connect-error recovery.
    FReply = nullptr;
    RequestTimeoutTimer->stop();
}

void TRESTPing::Abort()
{
    RequestTimeoutTimer->stop();
    if (!FReply)
        return;
    QNetworkReply *reply = FReply;
    FReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
