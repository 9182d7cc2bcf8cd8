/*
 * Builds an answer document as one growing string. The constructor writes the XML declaration and
 * opens the root; open and close keep a stack of element names, so close ends the innermost open
 * element; add and addMultiline write whole leaf elements with escaped text. finish closes
 * whatever is still open and returns UTF-8 bytes.
 */
#include "XmlAnswer.h"

XmlAnswer::XmlAnswer(const QString &ARoot)
{
    FText = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    open(ARoot);
}

void XmlAnswer::open(const QString &AName)
{
    FText += QLatin1Char('<') + AName + QLatin1Char('>');
    FOpen.append(AName);
}

void XmlAnswer::close()
{
    // Closing with nothing open does nothing, so finish is harmless after the root was closed by
    // hand.
    if (FOpen.isEmpty())
        return;
    FText += QStringLiteral("</") + FOpen.takeLast() + QLatin1Char('>');
}

void XmlAnswer::add(const QString &AName, const QString &AValue)
{
    FText += QLatin1Char('<') + AName + QLatin1Char('>') + escape(AValue) + QStringLiteral("</") +
             AName + QLatin1Char('>');
}

void XmlAnswer::addMultiline(const QString &AName, const QString &AValue)
{
    FText += QLatin1Char('<') + AName + QLatin1Char('>') + escapeMultiline(AValue) +
             QStringLiteral("</") + AName + QLatin1Char('>');
}

QByteArray XmlAnswer::finish()
{
    while (!FOpen.isEmpty())
        close();
    FText += QLatin1Char('\n');
    return FText.toUtf8();
}

QString XmlAnswer::escape(const QString &AText)
{
    QString result;
    result.reserve(AText.size());
    // Example: "a<b & c" becomes "a&lt;b &amp; c". Line feeds and carriage returns are control
    // characters too and become spaces here, which is why multi-line values go through
    // escapeMultiline.
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case '&':
            result += QStringLiteral("&amp;");
            break;
        case '<':
            result += QStringLiteral("&lt;");
            break;
        case '>':
            result += QStringLiteral("&gt;");
            break;
        case '"':
            result += QStringLiteral("&quot;");
            break;
        case '\'':
            result += QStringLiteral("&apos;");
            break;
        default:
            // Control characters are not allowed in XML 1.0 text.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                result += QLatin1Char(' ');
            else
                result += c;
        }
    }
    return result;
}

QString XmlAnswer::escapeMultiline(const QString &AText)
{
    QString result;
    for (const QChar c : AText) {
        if (c == QLatin1Char('\r'))
            result += QStringLiteral("&#xD;");
        else if (c == QLatin1Char('\n'))
            result += QStringLiteral("#$A");
        else
            result += escape(QString(c));
    }
    return result;
}
