/*
 * Carries out blocking HTTP/1.1 GET exchanges over raw TCP or TLS sockets. Execute follows
 * redirects hop by hop, calling Exchange for each URL. Exchange reuses the kept connection for
 * reads to the same scheme, host and port, and connects afresh otherwise. Send writes the request,
 * reads the head through ReadMore and ParseHead, then reads the body by chunks, by Content-Length
 * or until the server closes the connection. Failures throw ERESTError through FailUnsent or
 * FailWritten, whose flag records whether the request had left. FIdle and FIdleKey are the only
 * state kept between calls.
 */
#include "server/RESTExchange.h"

#include "server/RESTError.h"

#include <QDeadlineTimer>
#include <QList>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

struct TRESTExchange::TAnswer
{
    int Status = 0;
    QByteArray Reason;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    bool KeepAlive = false; // the server leaves the connection open after this answer

    // Case-insensitive; the first matching header wins. A missing header and an empty one both
    // give an empty array.
    QByteArray Header(const char *AName) const
    {
        for (const auto &header : Headers)
            if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
                return header.second;
        return {};
    }
};

namespace {

// Hops 0 to 4 may each be followed, so at most five redirects; a sixth redirect answer is returned
// to the caller with its 3xx status.
constexpr int MaxRedirects = 5;
// An answer's header block larger than this is not one of our server's.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;

// A failure before anything was written: the server cannot have seen the request.
[[noreturn]] void FailUnsent(QNetworkReply::NetworkError ACode, const QString &AMessage,
                             bool ATimedOut = false)
{
    throw ERESTError(ACode, AMessage, ATimedOut, false);
}

[[noreturn]] void FailWritten(QNetworkReply::NetworkError ACode, const QString &AMessage,
                              bool ATimedOut = false)
{
    throw ERESTError(ACode, AMessage, ATimedOut, true);
}

// Unlisted socket errors become UnknownNetworkError, which IsConnectError treats as an unreachable
// server.
QNetworkReply::NetworkError ConnectErrorCode(QAbstractSocket::SocketError AError)
{
    switch (AError) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

std::unique_ptr<QTcpSocket> Connect(const QUrl &AUrl, QDeadlineTimer ADeadline)
{
    const bool https = AUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // With no port in the URL, the scheme's default is used: 443 for https, 80 otherwise.
    const auto port = static_cast<quint16>(AUrl.port(https ? 443 : 80));
    std::unique_ptr<QTcpSocket> socket;
    bool connected = false;
    if (https) {
        if (!QSslSocket::supportsSsl())
            FailUnsent(QNetworkReply::SslHandshakeFailedError,
                       QStringLiteral("TLS is not available"));
        auto ssl = std::make_unique<QSslSocket>();
        ssl->connectToHostEncrypted(AUrl.host(), port);
        // Connecting and the TLS handshake share the one deadline, so a slow connect leaves less
        // time for encryption.
        connected = ssl->waitForConnected(int(ADeadline.remainingTime())) &&
                    ssl->waitForEncrypted(int(ADeadline.remainingTime()));
        socket = std::move(ssl);
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(AUrl.host(), port);
        connected = socket->waitForConnected(int(ADeadline.remainingTime()));
    }
    if (!connected) {
        // A silent host ends as TimeoutError with the timed-out flag set; a refusal keeps the
        // socket's own code and message.
        const bool timedOut =
            ADeadline.hasExpired() || socket->error() == QAbstractSocket::SocketTimeoutError;
        FailUnsent(timedOut ? QNetworkReply::TimeoutError : ConnectErrorCode(socket->error()),
                   timedOut ? QStringLiteral("Operation timed out") : socket->errorString(),
                   timedOut);
    }
    return socket;
}

QByteArray RequestBytes(const QNetworkRequest &ARequest, const QUrl &AUrl, bool AKeepAlive)
{
    QByteArray target = AUrl.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (AUrl.hasQuery())
        target += '?' + AUrl.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = AUrl.host(QUrl::FullyEncoded).toLatin1();
    // port() is -1 when the URL names none, and then the Host header carries the bare host.
    if (AUrl.port() > 0)
        host += ':' + QByteArray::number(AUrl.port());
    QByteArray bytes = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    const QList<QByteArray> names = ARequest.rawHeaderList();
    for (const QByteArray &name : names) {
        // Host and Connection are written by this function itself, so copies from the request
        // would duplicate them.
        if (name.compare("Host", Qt::CaseInsensitive) == 0 ||
            name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        bytes += name + ": " + ARequest.rawHeader(name) + "\r\n";
    }
    const QByteArray agent = ARequest.header(QNetworkRequest::UserAgentHeader).toByteArray();
    // The agent set through the known header is added only when no raw User-Agent header exists.
    if (!agent.isEmpty() && !ARequest.hasRawHeader("User-Agent"))
        bytes += "User-Agent: " + agent + "\r\n";
    bytes += AKeepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return bytes;
}

// Reads more bytes into ABuffer; false when the server closed the connection.
bool ReadMore(QTcpSocket &ASocket, QByteArray &ABuffer, QDeadlineTimer ADeadline)
{
    // Bytes already buffered are taken first, without waiting on the socket.
    if (ASocket.bytesAvailable() > 0) {
        ABuffer += ASocket.readAll();
        return true;
    }
    if (ADeadline.hasExpired())
        FailWritten(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out"), true);
    if (ASocket.waitForReadyRead(int(ADeadline.remainingTime()))) {
        ABuffer += ASocket.readAll();
        return true;
    }
    // A failed wait that is not a time-out means the server closed the connection; the caller then
    // decides whether that ends the body or is a failure.
    if (ASocket.error() == QAbstractSocket::SocketTimeoutError || ADeadline.hasExpired())
        FailWritten(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out"), true);
    return false;
}

[[noreturn]] void FailClosed(QTcpSocket &ASocket)
{
    const QString why = ASocket.error() == QAbstractSocket::UnknownSocketError
                            ? QStringLiteral("Connection closed")
                            : ASocket.errorString();
    FailWritten(QNetworkReply::RemoteHostClosedError,
                QStringLiteral("Connection closed before the answer: %1").arg(why));
}

bool ParseHead(const QByteArray &AHead, TRESTExchange::TAnswer &AAnswer)
{
    // Lines are split on LF alone; the trim below removes the CR of each CRLF.
    const QList<QByteArray> lines = AHead.split('\n');
    if (lines.isEmpty())
        return false;
    const QByteArray status = lines.first().trimmed();
    if (!status.startsWith("HTTP/1."))
        return false;
    const QList<QByteArray> parts = status.split(' ');
    if (parts.size() < 2)
        return false;
    bool ok = false;
    AAnswer.Status = parts.at(1).toInt(&ok);
    if (!ok || AAnswer.Status < 100 || AAnswer.Status > 999)
        return false;
    // For "HTTP/1.1 404 Not Found", mid(8 + 3 + 2) = mid(13) gives "Not Found".
    AAnswer.Reason =
        parts.size() > 2 ? status.mid(parts.at(0).size() + parts.at(1).size() + 2) : QByteArray();
    AAnswer.Headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, rejects the whole head.
        if (colon <= 0)
            return false;
        AAnswer.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

// Decodes a chunked body; false while it is incomplete, throws when it is malformed.
bool Unchunk(const QByteArray &AData, QByteArray &ABody)
{
    // Each call decodes from the start of AData again, so it can be retried as the buffer grows.
    ABody.clear();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = AData.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return false;
        QByteArray sizeText = AData.mid(pos, lineEnd - pos);
        const qsizetype semicolon = sizeText.indexOf(';');
        if (semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        // Sizes are hexadecimal and chunk extensions after ';' are dropped; "1a;x=y" gives 26
        // bytes.
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            FailWritten(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed chunked answer"));
        pos = lineEnd + 2;
        // The last chunk is complete only once a further line end follows its size line.
        if (size == 0)
            return AData.indexOf("\r\n", pos) >= 0;
        // Both the chunk data and its closing CRLF must be present before the chunk is taken.
        if (AData.size() < pos + size + 2)
            return false;
        ABody += AData.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

TRESTExchange::TRESTExchange() = default;

TRESTExchange::~TRESTExchange() = default;

TRESTExchange::TAnswer TRESTExchange::Send(QTcpSocket &ASocket, const QNetworkRequest &ARequest,
                                           const QUrl &AUrl, int ATimeoutMs, bool AKeepAlive,
                                           bool &AAnswerStarted)
{
    AAnswerStarted = false;
    // From the first byte written on, the server may act on the request.
    const QByteArray request = RequestBytes(ARequest, AUrl, AKeepAlive);
    // A write that cannot be queued means nothing was sent, so the failure counts as unsent.
    if (ASocket.write(request) != request.size())
        FailUnsent(QNetworkReply::UnknownNetworkError, ASocket.errorString());
    // One deadline, started after the request is queued, covers both writing and the whole answer.
    QDeadlineTimer deadline(ATimeoutMs);
    while (ASocket.bytesToWrite() > 0) {
        if (!ASocket.waitForBytesWritten(int(deadline.remainingTime()))) {
            if (deadline.hasExpired() || ASocket.error() == QAbstractSocket::SocketTimeoutError)
                FailWritten(QNetworkReply::TimeoutError, QStringLiteral("Operation timed out"),
                            true);
            // From here on any failure counts as written, since part of the request may have
            // reached the server.
            FailClosed(ASocket);
        }
    }

    TAnswer answer;
    QByteArray buffer;
    qsizetype headEnd = -1;
    for (;;) {
        while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
            // The size is checked before each read, so a head may grow to 64 KiB plus one read
            // before it is refused.
            if (buffer.size() > MaxHeaderBytes)
                FailWritten(QNetworkReply::ProtocolFailure, QStringLiteral("Answer too large"));
            if (!ReadMore(ASocket, buffer, deadline))
                FailClosed(ASocket);
            // Once any byte of the answer has arrived, Exchange will not send the request again.
            AAnswerStarted = true;
        }
        if (!ParseHead(buffer.left(headEnd), answer))
            FailWritten(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer"));
        // What follows the blank line is the body, or the next head after an interim answer.
        buffer.remove(0, headEnd + 4);
        // An interim answer ("100 Continue") is followed by the real one.
        if (answer.Status >= 200)
            break;
    }

    const QByteArray encoding = answer.Header("Transfer-Encoding").toLower();
    const QByteArray lengthText = answer.Header("Content-Length");
    bool framed = true;
    // These statuses carry no body; any bytes left in the buffer are ignored.
    if (answer.Status == 204 || answer.Status == 304) {
        answer.Body.clear();
    } else if (encoding.contains("chunked")) {
        while (!Unchunk(buffer, answer.Body))
            if (!ReadMore(ASocket, buffer, deadline))
                FailClosed(ASocket);
    } else if (!lengthText.isEmpty()) {
        bool ok = false;
        const qlonglong length = lengthText.toLongLong(&ok);
        if (!ok || length < 0)
            FailWritten(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed answer length"));
        // Bytes beyond the stated length are dropped.
        while (buffer.size() < length)
            if (!ReadMore(ASocket, buffer, deadline))
                FailClosed(ASocket);
        answer.Body = buffer.left(length);
    } else {
        // No length: the answer ends with the connection.
        framed = false;
        // Reading stops only when the server closes; a time-out throws. Such a connection is never
        // kept.
        while (ReadMore(ASocket, buffer, deadline)) {
        }
        answer.Body = buffer;
    }
    const QByteArray connection = answer.Header("Connection").toLower();
    // The connection is kept only when the request asked for it, the body had a defined end, the
    // server did not say close, and the socket is still connected.
    answer.KeepAlive = AKeepAlive && framed && !connection.contains("close") &&
                       ASocket.state() == QAbstractSocket::ConnectedState;
    return answer;
}

TRESTExchange::TAnswer TRESTExchange::Exchange(const QNetworkRequest &ARequest, const QUrl &AUrl,
                                               int ATimeoutMs, bool ASingleAttempt)
{
    // A URL without a port yields ":-1" here; it does so on every call, so keys still match.
    const QString key = AUrl.scheme().toLower() + QStringLiteral("://") + AUrl.host() +
                        QLatin1Char(':') + QString::number(AUrl.port());
    // A storing request never uses, nor disturbs, the connection kept for reads.
    std::unique_ptr<QTcpSocket> idle;
    // FIdle is moved out at once: it comes back only after a successful kept-alive answer, so a
    // failed attempt never leaves it behind.
    if (!ASingleAttempt) {
        idle = std::move(FIdle);
        // An idle connection to another server, or one no longer connected, is dropped.
        if (idle && (FIdleKey != key || idle->state() != QAbstractSocket::ConnectedState))
            idle.reset();
    }
    if (idle) {
        // A kept-alive connection may have been closed by the server meanwhile; that shows
        // only now. Without any answer the request is sent again on a fresh connection, as
        // any HTTP client does for a read.
        bool answerStarted = false;
        try {
            TAnswer answer = Send(*idle, ARequest, AUrl, ATimeoutMs, true, answerStarted);
            if (answer.KeepAlive) {
                FIdle = std::move(idle);
                FIdleKey = key;
            }
            return answer;
        } catch (const ERESTError &E) {
            // The request is sent again only when no byte of the answer arrived and the wait did
            // not time out. A server that closed the idle connection meanwhile gets one retry on a
            // fresh socket; a slow one does not.
            if (answerStarted || E.TimedOut())
                throw;
        }
        idle.reset();
    }
    // The connect gets its own full deadline, and Send then starts another.
    std::unique_ptr<QTcpSocket> socket = Connect(AUrl, QDeadlineTimer(ATimeoutMs));
    bool answerStarted = false;
    // A single-attempt request asks the server to close the connection after answering.
    TAnswer answer = Send(*socket, ARequest, AUrl, ATimeoutMs, !ASingleAttempt, answerStarted);
    if (answer.KeepAlive && !ASingleAttempt) {
        FIdle = std::move(socket);
        FIdleKey = key;
    }
    return answer;
}

void TRESTExchange::Execute(const QNetworkRequest &ARequest, const QString &AFallbackCharset,
                            TRESTResponse &AResponse, bool ASingleAttempt)
{
    // A zero time-out would give a deadline that has already expired, so at least 1 ms is used.
    const int timeout = qMax(1, ARequest.transferTimeout());
    QUrl url = ARequest.url();
    // Each hop is a new exchange with the full time-out.
    for (int hop = 0;; ++hop) {
        const TAnswer answer = Exchange(ARequest, url, timeout, ASingleAttempt);
        const bool redirect = answer.Status == 301 || answer.Status == 302 ||
                              answer.Status == 303 || answer.Status == 307 || answer.Status == 308;
        if (redirect && hop < MaxRedirects && !answer.Header("Location").isEmpty()) {
            // A relative Location such as "/b" is resolved against the current URL.
            const QUrl next = url.resolved(QUrl::fromEncoded(answer.Header("Location")));
            const QString scheme = next.scheme().toLower();
            // Never from https down to http, as the data requests' redirect policy.
            const bool allowed =
                (scheme == QLatin1String("https") ||
                 (scheme == QLatin1String("http") &&
                  url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)) &&
                !next.host().isEmpty();
            // A redirect that is not allowed falls through, and its 3xx answer is returned as the
            // response.
            if (allowed) {
                url = next;
                continue;
            }
        }
        // The fields are filled as ReadAnswer fills them for Qt replies.
        AResponse.StatusCode = answer.Status;
        AResponse.StatusText = QString::fromLatin1(answer.Reason);
        QString charset;
        TRESTResponse::SplitContentType(QString::fromLatin1(answer.Header("Content-Type")),
                                        AResponse.ContentType, charset);
        AResponse.ContentCharset = charset.isEmpty() ? AFallbackCharset : charset;
        AResponse.RawBytes = answer.Body;
        return;
    }
}
