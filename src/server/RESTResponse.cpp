/*
 * Decodes and resets the answer a request object holds, and splits a Content-Type header into its
 * media type and charset.
 */
#include "server/RESTResponse.h"

#include "core/General.h"

#include <QStringDecoder>

QString TRESTResponse::Content() const
{
    if (ContentCharset.isEmpty())
        return QString::fromUtf8(RawBytes);
    // The charset name goes in as Latin-1 bytes, and an unknown name gives an invalid decoder
    // rather than an exception, so the UTF-8 fallback below handles it.
    QStringDecoder decoder(ContentCharset.toLatin1().constData());
    if (!decoder.isValid()) {
        LogDebug(QStringLiteral("!!Unsupported charset %1, decoding as UTF-8").arg(ContentCharset));
        return QString::fromUtf8(RawBytes);
    }
    return decoder.decode(RawBytes);
}

void TRESTResponse::Clear()
{
    StatusCode = 0;
    StatusText.clear();
    ContentType.clear();
    ContentCharset.clear();
    RawBytes.clear();
}

void TRESTResponse::SplitContentType(const QString &AHeader, QString &AMediaType, QString &ACharset)
{
    const QStringList parts = AHeader.split(QLatin1Char(';'));
    AMediaType = parts.value(0).trimmed();
    ACharset.clear();
    for (int i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Parameters without '=' or with another name are skipped, and only the first charset
        // counts. Example: 'text/xml; Charset="utf-8"' gives text/xml and utf-8.
        if (eq < 0 ||
            part.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive))
            continue;
        QString value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        ACharset = value;
        break;
    }
}
