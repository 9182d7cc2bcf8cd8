#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

// A transport failure of a request: no HTTP answer arrived. Status answers (404, 500...)
// are never errors of this kind.
class ERESTError : public std::runtime_error
{
public:
    // ARequestWritten: the request left the terminal, so the server may have acted on it.
    ERESTError(QNetworkReply::NetworkError ACode, const QString &AMessage, bool ATimedOut = false,
               bool ARequestWritten = false)
        : std::runtime_error(AMessage.toStdString())
        , FCode(ACode)
        , FMessage(AMessage)
        , FTimedOut(ATimedOut)
        , FRequestWritten(ARequestWritten)
    {}

    QNetworkReply::NetworkError Code() const { return FCode; }
    QString Message() const { return FMessage; }
    bool TimedOut() const { return FTimedOut; }
    bool RequestWritten() const { return FRequestWritten; }

    // The server is unreachable: the exchange timed out or no connection could be made.
    // Other failures (TLS, protocol, a dropped answer) leave the connection state alone.
    bool IsConnectError() const
    {
        if (FTimedOut)
            return true;
        switch (FCode) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError: // the transfer time-out reports this
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::UnknownNetworkError: // e.g. network unreachable
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            return false;
        }
    }

private:
    QNetworkReply::NetworkError FCode;
    QString FMessage;
    bool FTimedOut;
    bool FRequestWritten;
};
