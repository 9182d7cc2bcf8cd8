/*
 * Base for the REST modules: builds the server URL and the query string, checks each request's
 * required parameters, sends one asynchronous GET at a time and routes a 200 answer by its content
 * type. A single-shot timer bounds each request. While it runs, new requests are dropped; when it
 * fires, the pending reply is aborted and the module is marked unreachable (FConnectError).
 * RESTRequestAfterExecute, on the UI thread, clears that state and calls FOnRestoreConnection.
 * Messages go to a process-wide handler set by SetShowMessageProc, or to the debug log when none
 * is set.
 */
#include "server/RESTBaseModule.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QUrl>

namespace {

// One row per request suffix, naming the parameters that must be present and non-empty.
struct TRequiredParams
{
    const char *Request;
    std::initializer_list<const char *> Params;
};

// Besides client and pswd; rows are tried in this order.
const TRequiredParams RequiredParams[] = {
    {"canteens", {}},
    {"meals.delivery", {"canteen"}},
    {"meals.exchange", {"canteen"}},
    {"meals.menu", {"canteen"}},
    {"menu", {"date", "canteen", "meal"}},
    {"customer", {"card"}},
    {"orders.actual", {"pid"}},
    {"orders.exchange", {"canteen"}},
    {"order.new", {"date", "pid", "canteen", "meal", "price"}},
    {"order.storno", {"id"}},
    {"order.exchange.on", {"id"}},
    {"order.exchange.off", {"id"}},
    {"order.exchange", {"id", "pid", "price"}},
    {"order.deliver", {"id"}},
    {"account", {"pid", "year", "month"}},
    {"remains", {"date", "canteen", "meal"}},
};

// A function-local static, so the handler exists on first use; it stays empty until
// SetShowMessageProc sets it.
TShowMessageProc &ShowMessageProc()
{
    static TShowMessageProc proc;
    return proc;
}

// False when no application object exists, so calls made before or after QCoreApplication count as
// off the UI thread.
bool OnUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TRESTBase::TRESTBase(const QString &AName, const QString &AResource, int ATimeout, QObject *AParent)
    : QObject(AParent)
    , FName(AName)
{
    setObjectName(AName);
    RESTRequest.Resource = AResource;
    RESTRequest.Timeout = ATimeout;
    // The interval is the request timeout; RequestAsync restarts the timer with
    // RESTRequest.Timeout for each request.
    RequestTimeoutTimer = new QTimer(this);
    RequestTimeoutTimer->setSingleShot(true);
    RequestTimeoutTimer->setInterval(ATimeout);
    connect(RequestTimeoutTimer, &QTimer::timeout, this, &TRESTBase::RequestTimeoutTimerTimer);
    DataModuleCreate();
}

TRESTBase::~TRESTBase()
{
    // Disconnect first: abort emits finished, which would otherwise run the completion lambda on
    // an object being destroyed.
    if (FAsyncReply) {
        FAsyncReply->disconnect(this);
        FAsyncReply->abort();
    }
}

QString TRESTBase::AppVersionText()
{
    if (Config && !Config->AppVerStr().isEmpty())
        return Config->AppVerStr();
    // Fallback when there is no configuration or it has no version. For example, major 1 and minor
    // 6 give "1.06", because the minor is padded to two digits.
    return QStringLiteral("%1.%2")
        .arg(PLATEWISE_VERSION_MAJOR)
        .arg(PLATEWISE_VERSION_MINOR, 2, 10, QLatin1Char('0'));
}

void TRESTBase::DataModuleCreate()
{
    RESTClient.UserAgent = QStringLiteral("PLATE_WISE ") + AppVersionText();
}

void TRESTBase::SetShowMessageProc(TShowMessageProc AProc)
{
    ShowMessageProc() = std::move(AProc);
}

void TRESTBase::ShowMessage(const QString &AText, TRESTMessageKind AKind)
{
    if (ShowMessageProc())
        ShowMessageProc()(AText, AKind);
    else
        LogDebug(QStringLiteral("RESTBase.ShowMessage (no dialog): ") + AText);
}

void TRESTBase::SetBaseURL()
{
    if (!Config) {
        LogDebug(QStringLiteral("!!") + FName + QStringLiteral(".SetBaseURL: no configuration"));
        return;
    }
    RESTClient.BaseURL =
        (Config->ServerHTTPS() ? QStringLiteral("https") : QStringLiteral("http")) +
        QStringLiteral("://") + Config->ServerIP() + QLatin1Char(':') + Config->ServerPort() +
        QStringLiteral("/velmora");
}

bool TRESTBase::CheckParams(const TRESTParams &AParams) const
{
    return CheckParams(RESTRequest, AParams);
}

bool TRESTBase::CheckParams(const TRESTRequest &ARequest, const TRESTParams &AParams) const
{
    // The whole suffix is compared, ignoring case, so this must run before PrepareQuery appends
    // the query. A suffix with no row passes unchecked.
    const TRequiredParams *row = nullptr;
    for (const TRequiredParams &candidate : RequiredParams) {
        if (ARequest.ResourceSuffix.compare(QLatin1String(candidate.Request),
                                            Qt::CaseInsensitive) == 0) {
            row = &candidate;
            break;
        }
    }
    if (!row)
        return true;

    // client and pswd are checked first for every listed row, then the row's own names; the first
    // missing or empty one fails the check.
    QStringList names = {QStringLiteral("client"), QStringLiteral("pswd")};
    for (const char *param : row->Params)
        names.append(QLatin1String(param));
    const QString where = QStringLiteral(" for request ") + FName + QLatin1Char('.') +
                          ARequest.Resource + QLatin1Char('/') + ARequest.ResourceSuffix;
    for (const QString &name : std::as_const(names)) {
        const int index = AParams.IndexOfName(name);
        if (index < 0) {
            LogDebug(QStringLiteral("!!Missing param ") + name + where);
            return false;
        }
        if (AParams.Value(index).isEmpty()) {
            LogDebug(QStringLiteral("!!Empty param ") + name + where);
            return false;
        }
    }
    return true;
}

QString TRESTBase::BuildQuery(const TRESTParams &AParams, const QString &AdditionalText,
                              const QString &AVersion, const QTime &ATime)
{
    // Values are percent-encoded too: a password with "&", "#", "+", "%" or a blank would
    // otherwise break the query. Unreserved characters stay as they are.
    QString q;
    // Each pair gets a leading "&". For example, client=A and pswd "a&b" give
    // "&client=A&pswd=a%26b".
    for (int i = 0; i < AParams.Count(); ++i) {
        q += QLatin1Char('&') + QString::fromLatin1(QUrl::toPercentEncoding(AParams.Name(i))) +
             QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(AParams.Value(i)));
    }
    // AdditionalText is appended as it is, without encoding, so the caller must pass it already
    // encoded.
    if (!AdditionalText.isEmpty())
        q += QLatin1Char('&') + AdditionalText;
    q += QStringLiteral("&_ver=") + QString::fromLatin1(QUrl::toPercentEncoding(AVersion));
    // For example, 14:03:07.250 becomes "14_03_07.250".
    q += QStringLiteral("&_time=") + ATime.toString(QStringLiteral("hh_mm_ss.zzz"));
    // _ver and _time are always appended, so q is never empty here, and its leading "&" becomes
    // "?".
    if (q.size() > 1 && q.startsWith(QLatin1Char('&')))
        q[0] = QLatin1Char('?');
    return q;
}

void TRESTBase::PrepareQuery(const TRESTParams &AParams, const QString &AdditionalText)
{
    PrepareQuery(RESTRequest, AParams, AdditionalText);
}

void TRESTBase::PrepareQuery(TRESTRequest &ARequest, const TRESTParams &AParams,
                             const QString &AdditionalText) const
{
    const QString query =
        BuildQuery(AParams, AdditionalText, AppVersionText(), QTime::currentTime());
    // Appended to the suffix set by RequestAsync, which gives for example "menu?client=...".
    ARequest.ResourceSuffix += query;

    // The log must not carry the terminal password.
    QString logged = ARequest.ResourceSuffix;
    const int pswd = AParams.IndexOfName(QStringLiteral("pswd"));
    if (pswd >= 0 && !AParams.Value(pswd).isEmpty()) {
        // The encoded form is matched because that is what the suffix holds; every occurrence is
        // masked.
        const QString clear = QStringLiteral("pswd=") +
                              QString::fromLatin1(QUrl::toPercentEncoding(AParams.Value(pswd)));
        logged.replace(clear, QStringLiteral("pswd=*****"));
    }
    LogDebug(FName + QStringLiteral(".PrepareQuery: ") + ARequest.Resource + QLatin1Char('/') +
             logged);
}

void TRESTBase::GetResponse()
{
    LogDebug(FName + QStringLiteral(".GetResponse (") + RESTResponse.Name + QStringLiteral("): ") +
             RESTResponse.ContentType);
    // Only a 200 answer is dispatched. A 500 shows its body as a warning only when FShowError is
    // set, and other statuses are ignored here.
    if (RESTResponse.StatusCode == 200) {
        if (RESTResponse.ContentType.compare(QLatin1String("application/xml"),
                                             Qt::CaseInsensitive) == 0) {
            ProcessXMLResponse();
        } else if (RESTResponse.ContentType.compare(QLatin1String("application/octet-stream"),
                                                    Qt::CaseInsensitive) == 0) {
            ProcessStreamResponse();
        } else {
            LogDebug(QStringLiteral("!!Unsupported content type (") + FName +
                     QStringLiteral("): ") + RESTResponse.ContentType);
        }
    } else if (RESTResponse.StatusCode == 500 && FShowError) {
        ShowMessage(RESTResponse.Content(), TRESTMessageKind::Warning);
    }
}

void TRESTBase::CheckConnectError(const ERESTError &E, const QString &AText)
{
    LogDebug(FName + QStringLiteral(".CheckConnectError"));
    // Once unreachable, only a request that completes ends the state: a probe failing in
    // another way (connection closed or reset, TLS) must not end it with nothing left to retry.
    if (!FConnectError)
        FConnectError = E.IsConnectError();
    // For example, AText "menu" and message "timeout" give "[menu] timeout".
    const QString text = AText.isEmpty()
                             ? E.Message()
                             : QLatin1Char('[') + AText + QStringLiteral("] ") + E.Message();
    // Opens the log only when it was closed and restores that state afterwards, so the caller's
    // open log stays open.
    const bool wasOpen = LogIsOpen();
    if (!wasOpen)
        LogOpen();
    LogToFile(text, false);
    if (!wasOpen)
        LogClose();
}

void TRESTBase::CancelConnectError()
{
    LogDebug(FName + QStringLiteral(".CancelConnectError"));
    FConnectError = false;
    if (FOnRestoreConnection)
        FOnRestoreConnection();
}

void TRESTBase::RequestTimeoutProc()
{
    LogDebug(FName + QStringLiteral(".RequestTimeoutProc"));
    FConnectError = true;
}

void TRESTBase::RESTRequestAfterExecute()
{
    // Calls from other threads are ignored, since a QTimer may only be stopped from its own
    // thread.
    if (!OnUiThread())
        return;
    RequestTimeoutTimer->stop();
    LogDebug(FName + QLatin1Char('.') + RESTRequest.Name + QStringLiteral("AfterExecute"));
    // After an outage, the first completed request only clears the error and its answer is not
    // routed. Otherwise GetResponse runs only when FRouteAfterExecute is set.
    if (FConnectError)
        CancelConnectError();
    else if (FRouteAfterExecute)
        GetResponse();
}

QNetworkAccessManager *TRESTBase::Network()
{
    // Created lazily as a child of this module, so it lives exactly as long as the module.
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(this);
    return FNetwork;
}

void TRESTBase::RequestAsync(const QString &ARequestText,
                             const TRequestCompleted &AOnRequestCompletedProc,
                             const TRESTParams &AParams)
{
    RESTResponse.StatusCode = 0;
    RESTRequest.ResourceSuffix = ARequestText;
    // Only a "download" request gets an empty fallback charset; every other request uses UTF-8.
    RESTClient.FallbackCharset =
        ARequestText.compare(QLatin1String("download"), Qt::CaseInsensitive) == 0
            ? QString()
            : QStringLiteral("UTF-8");
    // An active timer means a request is in flight, so the new one is dropped and its callback
    // never runs.
    if (RequestTimeoutTimer->isActive())
        return;
    if (!CheckParams(AParams))
        return;
    try {
        PrepareQuery(AParams);
        const QNetworkRequest request = RESTClient.NetworkRequest(RESTRequest);
        LogDebug(FName + QStringLiteral(".ExecuteAsync"));
        RequestTimeoutTimer->start(RESTRequest.Timeout);
        QNetworkReply *reply = Network()->get(request);
        FAsyncReply = reply;
        const QString fallback = RESTClient.FallbackCharset;
        // The fallback is captured now because the next request overwrites
        // RESTClient.FallbackCharset before this reply may finish.
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, fallback, AOnRequestCompletedProc] {
                    reply->deleteLater();
                    // Clears the pointer only when it still names this reply.
                    if (FAsyncReply == reply)
                        FAsyncReply = nullptr;
                    if (!TRESTClient::HasAnswer(reply)) {
                        // Nobody is told: the time-out tick ends the in-flight state.
                        LogDebug(QStringLiteral("!!") + FName +
                                 QStringLiteral(".Request failed: ") +
                                 TRESTClient::TransportError(reply, false).Message());
                        return;
                    }
                    // Writes into the shared RESTResponse. The timeout timer is not stopped here;
                    // it is stopped in RESTRequestAfterExecute or when it fires.
                    TRESTClient::ReadAnswer(reply, fallback, RESTResponse);
                    if (AOnRequestCompletedProc)
                        AOnRequestCompletedProc();
                });
    } catch (const ERESTError &E) {
        // Stopping the timer keeps a request that failed to start from blocking the next one or
        // later counting as a timeout.
        RequestTimeoutTimer->stop();
        LogDebug(QStringLiteral("!!") + FName + QStringLiteral(" Execute error: ") + E.Message());
        // A start error sets the unreachable state only when FClassifyStartError is set.
        if (FClassifyStartError)
            CheckConnectError(E, ARequestText);
    }
}

void TRESTBase::RequestTimeoutTimerTimer()
{
    RequestTimeoutTimer->stop();
    if (FAsyncReply) {
        // A late answer must not complete a request that has already timed out.
        QNetworkReply *reply = FAsyncReply;
        FAsyncReply = nullptr;
        // Disconnect before abort, because abort emits finished and would otherwise run the
        // completion lambda.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (!FTimeoutText.isEmpty())
        LogDebug(FTimeoutText);
    // Every tick marks the module unreachable, whether or not a reply was still pending.
    RequestTimeoutProc();
}
