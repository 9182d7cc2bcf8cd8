#pragma once

#include "server/RESTBaseModule.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QUrlQuery>

class QNetworkAccessManager;
class QNetworkReply;

// The keep-alive ping: GET <base URL>/ping?client=..&_ver=..&_time=.. without the password.
// The answer is ignored, nothing is shown, and no module's connect-error state is touched.
// At most one ping is out at a time; RequestTimeoutTimer runs while it is. Lives on the UI thread.
class TRESTPing : public TRESTBase
{
    Q_OBJECT

public:
    explicit TRESTPing(QObject *AParent = nullptr);
    ~TRESTPing() override;

    // Sends one ping with the current terminal code, version and time of day. Skipped (and
    // logged as such) while the previous ping is still out.
    void SendPing();
    bool InFlight() const;
    // Cancels a ping in flight, quietly; nothing happens without one.
    void Abort();

    // The request parameters in wire order (client, _ver, _time) with the values of the last ping.
    const QList<QPair<QString, QString>> &Params() const { return FParams; }
    // The query of one ping; every value reaches the server exactly as given.
    static QUrlQuery PingQuery(const QString &AClient, const QString &AVersion, const QTime &ATime);

private:
    void Finished(QNetworkReply *AReply);

    QList<QPair<QString, QString>> FParams;
    QNetworkAccessManager *FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
};

// The process-wide ping module; null until start-up creates it.
extern TRESTPing *RESTPing;
