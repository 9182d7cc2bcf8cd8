#include "CanteenHttpServer.h"

#include "CanteenService.h"
#include "ServerTexts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QUrlQuery>

#include <cstdio>

CanteenHttpServer::CanteenHttpServer(CanteenService &AService, QObject *AParent)
    : QAbstractHttpServer(AParent)
    , FService(AService)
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
    ServerReply reply;
    if (ARequest.method() != QHttpServerRequest::Method::Get) {
        reply = ServerReply::text(405, QString::fromUtf8(ServerTexts::MethodNotAllowed));
    } else {
        const QUrlQuery query(ARequest.url());
        reply = FService.handle(ARequest.url().path(QUrl::FullyDecoded),
                                query.queryItems(QUrl::FullyDecoded));
    }
    QHttpServerResponder responder = makeResponder(ARequest, ASocket);
    responder.write(reply.body, reply.contentType.constData(),
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));

    const char *methodKey = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
        static_cast<int>(ARequest.method()));
    const QByteArray method = QByteArray(methodKey ? methodKey : "?").toUpper();
    // Concatenated, not arg()-chained: the target holds percent signs of its own.
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
        QLatin1Char(' ') + ARequest.remoteAddress().toString() + QLatin1Char(' ') +
        QString::fromLatin1(method) + QLatin1Char(' ') + maskedTarget(ARequest.url()) +
        QStringLiteral(" -> ") + QString::number(reply.status) + QStringLiteral(" (") +
        QString::number(reply.body.size()) + QStringLiteral(" B, ") +
        QString::number(timer.elapsed()) + QStringLiteral(" ms)\n");
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    return true;
}

void CanteenHttpServer::missingHandler(const QHttpServerRequest &ARequest, QTcpSocket *ASocket)
{
    makeResponder(ARequest, ASocket)
        .write(QString::fromUtf8(ServerTexts::UnknownRequest).toUtf8(), "text/plain; charset=UTF-8",
               QHttpServerResponder::StatusCode::NotFound);
}
