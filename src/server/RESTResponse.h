#pragma once

#include <QByteArray>
#include <QString>

// The answer of the last request of one request object.
class TRESTResponse
{
public:
    QString Name = QStringLiteral("RESTResponse"); // component name in log texts

    // 0 until an answer arrives (also after a refused or failed request).
    int StatusCode = 0;
    QString StatusText;
    // Media type without parameters, as sent ("application/xml").
    QString ContentType;
    // Character set named by the answer, else the fallback in force when it arrived.
    QString ContentCharset;
    QByteArray RawBytes;

    // Body decoded with ContentCharset; UTF-8 when none is known or it is not supported.
    QString Content() const;

    void Clear();
    // Splits a Content-Type header into media type and charset parameter.
    static void SplitContentType(const QString &AHeader, QString &AMediaType, QString &ACharset);
};
