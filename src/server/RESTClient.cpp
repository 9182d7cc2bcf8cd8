/*
 * Turns a module's request settings into a Qt network request, and a finished reply back into the
 * response object. NetworkRequest joins BaseURL, resource and suffix into the URL. It throws
 * ERESTError for anything that is not an http or https URL with a host, and otherwise sets the
 * Accept, charset and agent headers, the redirect policy and the inactivity limit. For a finished
 * reply, HasAnswer decides whether a real HTTP answer came. If so, ReadAnswer copies the status,
 * media type, charset and body; if not, TransportError builds the error.
 */
#include "server/RESTClient.h"

#include <QNetworkReply>

const QString TRESTClient::DefaultAccept =
    QStringLiteral("application/xml, image/png, text/html, application/json, text/plain, */*");
const QString TRESTClient::DefaultAcceptCharset = QStringLiteral("UTF-8, *;q=0.8");

QString TRESTClient::RequestUrlText(const TRESTRequest &ARequest) const
{
    if (ARequest.Resource.isEmpty())
        return BaseURL + QLatin1Char('/') + ARequest.ResourceSuffix;
    return BaseURL + QLatin1Char('/') + ARequest.Resource + QLatin1Char('/') +
           ARequest.ResourceSuffix;
}

QNetworkRequest TRESTClient::NetworkRequest(const TRESTRequest &ARequest) const
{
    const QString text = RequestUrlText(ARequest);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // ProtocolUnknownError is not among the codes IsConnectError accepts, so a bad configured
        // address is not reported as an unreachable server.
        throw ERESTError(QNetworkReply::ProtocolUnknownError,
                         QStringLiteral("Invalid request URL: %1").arg(BaseURL));
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", Accept.toUtf8());
    request.setRawHeader("Accept-Charset", AcceptCharset.toUtf8());
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // An inactivity limit; the callers add a hard deadline of their own.
    request.setTransferTimeout(ARequest.Timeout);
    return request;
}

bool TRESTClient::HasAnswer(QNetworkReply *AReply)
{
    // Network and proxy errors (codes below 200) after the headers mean a cut-off body:
    // that is a failed transfer, not an answer. Higher codes only mirror the HTTP status.
    const int error = AReply->error();
    // A 404 answer, for example, reports ContentNotFoundError (203), which is not below 200, so it
    // still counts as an answer when its status attribute is set.
    if (error > 0 && error < 200)
        return false;
    return AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

void TRESTClient::ReadAnswer(QNetworkReply *AReply, const QString &AFallbackCharset,
                             TRESTResponse &AResponse)
{
    AResponse.StatusCode = AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    AResponse.StatusText = QString::fromLatin1(
        AReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    QString charset;
    TRESTResponse::SplitContentType(QString::fromLatin1(AReply->rawHeader("Content-Type")),
                                    AResponse.ContentType, charset);
    // The fallback applies only when the Content-Type header has no charset, for example
    // "application/xml" alone.
    AResponse.ContentCharset = charset.isEmpty() ? AFallbackCharset : charset;
    AResponse.RawBytes = AReply->readAll();
}

ERESTError TRESTClient::TransportError(QNetworkReply *AReply, bool ATimedOut)
{
    if (ATimedOut)
        return ERESTError(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out"), true);
    const QNetworkReply::NetworkError code = AReply->error();
    QString message = AReply->errorString();
    // Only the message changes; IsConnectError already counts this code as a connect error.
    if (code == QNetworkReply::OperationCanceledError)
        message = QStringLiteral("Operation timed out (%1)").arg(message);
    return ERESTError(code, message);
}
