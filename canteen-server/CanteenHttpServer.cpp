/*
 * Serves each HTTP request through handleRequest: when the fault injector hands out a fault for
 * the request's name, playFault acts it out; otherwise answer builds the reply (405 for anything
 * but GET, the injector's control handler for control paths, else the service), write sends it and
 * log prints one line to stderr. playFault reuses answer and write, so a faulted request that gets
 * processed goes through the same code as a normal one and can change the service's data even when
 * the client never sees the answer. Requests with no handler get a plain-text 404 from
 * missingHandler, without a log line.
 */
#include "CanteenHttpServer.h"

#include "CanteenService.h"
#include "ServerTexts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <memory>
#include <sys/socket.h>

namespace {

// SO_LINGER {on, 0} makes the close send RST instead of FIN.
void resetConnection(QTcpSocket *ASocket)
{
    // With no native descriptor (-1) there is nothing to set, and the socket is only aborted.
    const qintptr descriptor = ASocket->socketDescriptor();
    if (descriptor != -1) {
        const linger hard{1, 0};
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ASocket->abort();
}

QString sizeText(const ServerReply &AReply)
{
    // Leaves the parenthesis open; each caller closes it after adding the elapsed time or its own
    // text: "200 (123 B, 4 ms)".
    return QString::number(AReply.status) + QStringLiteral(" (") +
           QString::number(AReply.body.size()) + QStringLiteral(" B");
}

} // namespace

CanteenHttpServer::CanteenHttpServer(CanteenService &AService, FaultInjector *AFaults,
                                     QObject *AParent)
    : QAbstractHttpServer(AParent)
    , FService(AService)
    , FFaults(AFaults)
{}

quint16 CanteenHttpServer::start(const QHostAddress &AAddress, quint16 APort)
{
    return listen(AAddress, APort);
}

QString CanteenHttpServer::maskedTarget(const QUrl &AUrl)
{
    QString target = AUrl.path(QUrl::FullyEncoded);
    const QString query = AUrl.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return target;
    // Only parts whose key is exactly pswd are masked, all others are kept as they are:
    // "/x?term=1&pswd=abc" becomes "/x?term=1&pswd=***".
    QStringList parts = query.split(QLatin1Char('&'));
    for (QString &part : parts) {
        if (part.startsWith(QLatin1String("pswd=")))
            part = QStringLiteral("pswd=***");
    }
    return target + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

bool CanteenHttpServer::handleRequest(const QHttpServerRequest &ARequest, QTcpSocket *ASocket)
{
    QElapsedTimer timer;
    timer.start();
    const QString path = ARequest.url().path(QUrl::FullyDecoded);
    FaultInjector::Fault fault;
    // A fault of kind None falls through to the normal reply.
    if (FFaults && FFaults->take(FaultInjector::requestName(path), fault) &&
        fault.kind != FaultInjector::Kind::None) {
        playFault(fault, ARequest, ASocket);
        return true;
    }
    const ServerReply reply =
        answer(ARequest.method(), path, QUrlQuery(ARequest.url()).queryItems(QUrl::FullyDecoded));
    QHttpServerResponder responder = makeResponder(ARequest, ASocket);
    // Control clients read until the server closes (the fixture's blocking client does).
    write(responder, reply, FFaults && FaultInjector::isControlPath(path));
    log(ARequest, sizeText(reply) + QStringLiteral(", ") + QString::number(timer.elapsed()) +
                      QStringLiteral(" ms)"));
    return true;
}

ServerReply CanteenHttpServer::answer(QHttpServerRequest::Method AMethod, const QString &APath,
                                      const FaultInjector::QueryItems &AQuery)
{
    // Non-GET requests are refused before the control paths or the service see them.
    if (AMethod != QHttpServerRequest::Method::Get)
        return ServerReply::text(405, QString::fromUtf8(ServerTexts::MethodNotAllowed));
    if (FFaults && FaultInjector::isControlPath(APath))
        return FFaults->control(APath, AQuery);
    return FService.handle(APath, AQuery);
}

void CanteenHttpServer::playFault(const FaultInjector::Fault &AFault,
                                  const QHttpServerRequest &ARequest, QTcpSocket *ASocket)
{
    QElapsedTimer timer;
    timer.start();
    const QHttpServerRequest::Method method = ARequest.method();
    const QString path = ARequest.url().path(QUrl::FullyDecoded);
    const FaultInjector::QueryItems query =
        QUrlQuery(ARequest.url()).queryItems(QUrl::FullyDecoded);
    // For example "FAULT <kind name> 500 ms: " for the delay kinds and "FAULT <kind name>: " for
    // the others.
    const QString head =
        QStringLiteral("FAULT ") + FaultInjector::kindName(AFault.kind) +
        (FaultInjector::isDelay(AFault.kind) ? QStringLiteral(" %1 ms: ").arg(AFault.delayMs)
                                             : QStringLiteral(": "));
    auto took = [&timer]() {
        return QStringLiteral(" (%1 ms)").arg(timer.elapsed());
    };
    // The line goes out before the connection ends, so a client that sees the end finds it.
    switch (AFault.kind) {
    // The Before kinds never call answer, so the service's data is untouched.
    case FaultInjector::Kind::CloseBefore:
        log(ARequest, head + QStringLiteral("not processed, closed without an answer"));
        ASocket->disconnectFromHost();
        return;
    case FaultInjector::Kind::ResetBefore:
        log(ARequest, head + QStringLiteral("not processed, connection reset"));
        resetConnection(ASocket);
        return;
    // The After kinds run answer first, so the service may have stored changes that the client
    // never hears about.
    case FaultInjector::Kind::CloseAfter:
    case FaultInjector::Kind::ResetAfter: {
        const ServerReply reply = answer(method, path, query);
        const bool close = AFault.kind == FaultInjector::Kind::CloseAfter;
        log(ARequest, head + QStringLiteral("processed ") + sizeText(reply) +
                          (close ? QStringLiteral("), closed without the answer")
                                 : QStringLiteral("), connection reset instead of the answer")) +
                          took());
        if (close)
            ASocket->disconnectFromHost();
        else
            resetConnection(ASocket);
        return;
    }
    // Delay processes now and holds the reply; DelayBefore processes only when the timer fires.
    case FaultInjector::Kind::Delay:
    case FaultInjector::Kind::DelayBefore: {
        const bool before = AFault.kind == FaultInjector::Kind::DelayBefore;
        ServerReply reply;
        if (before) {
            log(ARequest, head + QStringLiteral("processed and answered after the delay"));
        } else {
            reply = answer(method, path, query);
            log(ARequest, head + QStringLiteral("processed ") + sizeText(reply) +
                              QStringLiteral("), answered after the delay") + took());
        }
        // The responder only writes to the socket; Qt deletes the socket when the client
        // goes away meanwhile, which the QPointer notices.
        const auto responder =
            std::make_shared<QHttpServerResponder>(makeResponder(ARequest, ASocket));
        const QPointer<QTcpSocket> socket(ASocket);
        // Using this as the context drops the callback if the server is destroyed first; the
        // shared_ptr keeps the responder alive until the callback runs.
        QTimer::singleShot(
            AFault.delayMs, this, [this, before, reply, method, path, query, responder, socket]() {
                // Processed even when the client has gone: a slow server does not notice.
                const ServerReply late = before ? answer(method, path, query) : reply;
                // Written only while the socket still exists and is connected; otherwise the reply
                // is dropped.
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    write(*responder, late);
            });
        return;
    }
    case FaultInjector::Kind::None:
        break;
    }
}

void CanteenHttpServer::write(QHttpServerResponder &AResponder, const ServerReply &AReply,
                              bool ACloseAfter)
{
    const auto status = static_cast<QHttpServerResponder::StatusCode>(AReply.status);
    // Normal replies send just the content type and leave the connection to Qt's handling.
    if (!ACloseAfter) {
        AResponder.write(AReply.body, AReply.contentType.constData(), status);
        return;
    }
    // The Connection: close header tells the client that the server will end the connection after
    // this reply.
    AResponder.write(AReply.body,
                     {{QByteArrayLiteral("Content-Type"), AReply.contentType},
                      {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}},
                     status);
    // Flushes what is written first, then sends FIN.
    AResponder.socket()->disconnectFromHost();
}

void CanteenHttpServer::log(const QHttpServerRequest &ARequest, const QString &AOutcome)
{
    // valueToKey gives null for an unknown method and "?" is logged instead; a known key such as
    // "Get" is upper-cased to "GET".
    const char *methodKey = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
        static_cast<int>(ARequest.method()));
    const QByteArray method = QByteArray(methodKey ? methodKey : "?").toUpper();
    // Concatenated, not arg()-chained: the target holds percent signs of its own.
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
        QLatin1Char(' ') + ARequest.remoteAddress().toString() + QLatin1Char(' ') +
        QString::fromLatin1(method) + QLatin1Char(' ') + maskedTarget(ARequest.url()) +
        QStringLiteral(" -> ") + AOutcome + QLatin1Char('\n');
    std::fputs(line.toUtf8().constData(), stderr);
    // Flushed right away, so the line is out before the socket is closed or reset.
    std::fflush(stderr);
}

void CanteenHttpServer::missingHandler(const QHttpServerRequest &ARequest, QTcpSocket *ASocket)
{
    makeResponder(ARequest, ASocket)
        .write(QString::fromUtf8(ServerTexts::UnknownRequest).toUtf8(), "text/plain; charset=UTF-8",
               QHttpServerResponder::StatusCode::NotFound);
}
