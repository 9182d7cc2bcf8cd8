#pragma once

// A tiny HTTP endpoint on 127.0.0.1 for tests. It runs on a thread of its own, because the
// data requests block the test's main thread while they wait for the answer. It records
// every request and answers with whatever the handler returns; an empty answer keeps the
// connection open without replying (a server that never answers), CloseMarker closes it
// without an answer and ResetMarker resets it.

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <sys/socket.h>

struct TRecordedRequest
{
    QByteArray Method;
    QByteArray Target;                     // path and query exactly as sent
    QHash<QByteArray, QByteArray> Headers; // names in lower case

    QByteArray Path() const
    {
        return Target.left(Target.indexOf('?') < 0 ? Target.size() : Target.indexOf('?'));
    }
    QByteArray Query() const
    {
        const qsizetype q = Target.indexOf('?');
        return q < 0 ? QByteArray() : Target.mid(q + 1);
    }
};

class TRecordingServer
{
public:
    using THandler = std::function<QByteArray(const TRecordedRequest &)>;
    static constexpr const char *CloseMarker = "<close without answer>";
    static constexpr const char *ResetMarker = "<reset the connection>";

    static QByteArray Answer(int AStatus, const QByteArray &AContentType, const QByteArray &ABody,
                             const QByteArray &AExtraHeaders = QByteArray())
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(AStatus) + " Status\r\n";
        if (!AContentType.isEmpty())
            out += "Content-Type: " + AContentType + "\r\n";
        out += AExtraHeaders;
        out += "Content-Length: " + QByteArray::number(ABody.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        return out + ABody;
    }

    explicit TRecordingServer(THandler AHandler)
        : FHandler(std::move(AHandler))
    {
        FContext = new QObject;
        FContext->moveToThread(&FThread);
        QObject::connect(&FThread, &QThread::finished, FContext, &QObject::deleteLater);
        FThread.start();
        QMetaObject::invokeMethod(
            FContext,
            [this] {
                FServer = new QTcpServer(FContext);
                FServer->listen(QHostAddress::LocalHost, 0);
                FPort = FServer->serverPort();
                QObject::connect(FServer, &QTcpServer::newConnection, FContext, [this] {
                    while (QTcpSocket *socket = FServer->nextPendingConnection())
                        Serve(socket);
                });
            },
            Qt::BlockingQueuedConnection);
    }

    ~TRecordingServer()
    {
        QMetaObject::invokeMethod(
            FContext,
            [this] {
                const auto children = FContext->children();
                qDeleteAll(children);
            },
            Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }

    quint16 Port() const { return FPort; }
    // Connections accepted so far.
    int Connections() const { return FConnections.loadRelaxed(); }

    // Closes every client connection, as a server does with idle kept-alive connections.
    void CloseConnections()
    {
        QMetaObject::invokeMethod(
            FContext,
            [this] {
                const auto sockets = FContext->findChildren<QTcpSocket *>();
                for (QTcpSocket *socket : sockets)
                    socket->disconnectFromHost();
            },
            Qt::BlockingQueuedConnection);
    }

    QList<TRecordedRequest> Requests() const
    {
        QMutexLocker lock(&FMutex);
        return FRequests;
    }

private:
    void Serve(QTcpSocket *ASocket)
    {
        FConnections.fetchAndAddRelaxed(1);
        ASocket->setParent(FContext);
        QObject::connect(ASocket, &QTcpSocket::readyRead, FContext, [this, ASocket] {
            QByteArray &buffer = FBuffers[ASocket];
            buffer += ASocket->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            TRecordedRequest request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.Method = first.value(0);
            request.Target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.Headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            buffer.clear();
            {
                QMutexLocker lock(&FMutex);
                FRequests.append(request);
            }
            const QByteArray answer = FHandler(request);
            if (answer.isEmpty())
                return; // never answer
            if (answer == CloseMarker) {
                ASocket->disconnectFromHost();
                return;
            }
            if (answer == ResetMarker) {
                // Linger 0 makes the close a reset (RST) instead of an orderly FIN.
                struct linger off = {1, 0};
                ::setsockopt(int(ASocket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off,
                             sizeof off);
                ASocket->abort();
                return;
            }
            ASocket->write(answer);
            // An answer without "Connection: close" leaves the connection open for the next.
            const QByteArray head = answer.left(answer.indexOf("\r\n\r\n")).toLower();
            if (head.contains("connection: close"))
                ASocket->disconnectFromHost();
        });
    }

    THandler FHandler;
    QThread FThread;
    QObject *FContext = nullptr; // lives in FThread
    QTcpServer *FServer = nullptr;
    quint16 FPort = 0;
    QAtomicInt FConnections;
    QHash<QTcpSocket *, QByteArray> FBuffers;
    mutable QMutex FMutex;
    QList<TRecordedRequest> FRequests;
};
