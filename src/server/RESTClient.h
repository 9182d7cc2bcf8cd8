#pragma once

#include "server/RESTError.h"
#include "server/RESTRequest.h"
#include "server/RESTResponse.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

// Settings shared by the requests of one module and the conversion between our request and
// response objects and Qt's network classes.
class TRESTClient
{
public:
    static const QString DefaultAccept;
    static const QString DefaultAcceptCharset;

    QString BaseURL;
    QString Accept = DefaultAccept;
    QString AcceptCharset = DefaultAcceptCharset;
    QString UserAgent;
    // Used when an answer names no character set; empty for none.
    QString FallbackCharset;

    // BaseURL/Resource/ResourceSuffix, or BaseURL/ResourceSuffix without a resource.
    QString RequestUrlText(const TRESTRequest &ARequest) const;
    // GET request with our headers; redirects are followed. Throws ERESTError when the URL
    // cannot be used (a bad server address in the configuration).
    QNetworkRequest NetworkRequest(const TRESTRequest &ARequest) const;

    // True when a complete HTTP answer arrived, whatever its status.
    static bool HasAnswer(QNetworkReply *AReply);
    static void ReadAnswer(QNetworkReply *AReply, const QString &AFallbackCharset,
                           TRESTResponse &AResponse);
    static ERESTError TransportError(QNetworkReply *AReply, bool ATimedOut);
};
