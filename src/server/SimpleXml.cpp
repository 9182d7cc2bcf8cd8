#include "server/SimpleXml.h"

#include <QXmlStreamReader>

bool TXmlNode::NameIs(const QString &AName) const
{
    return FName.compare(AName, Qt::CaseInsensitive) == 0;
}

TXmlNode *TXmlNode::Find(const QString &AName) const
{
    for (TXmlNode *child : FChildren) {
        if (child->NameIs(AName))
            return child;
    }
    return nullptr;
}

QString TXmlNode::FindText(const QString &AName) const
{
    const TXmlNode *child = Find(AName);
    return child ? child->FText : QString();
}

void TXmlDocument::Reset()
{
    FRoot = nullptr;
    FNodes.clear();
    FError.clear();
}

QString TXmlDocument::ProtectCharRefs(const QString &AText)
{
    if (!AText.contains(QLatin1String("&#")))
        return AText;

    const QStringView text(AText);
    QString result;
    result.reserve(AText.size() + AText.size() / 16);
    qsizetype copied = 0; // text before this position is already in result
    qsizetype i = 0;
    const qsizetype n = text.size();
    qsizetype markup = text.indexOf(QLatin1String("<!"));
    while (i < n) {
        const qsizetype amp = text.indexOf(QLatin1String("&#"), i);
        if (markup >= 0 && markup < i)
            markup = text.indexOf(QLatin1String("<!"), i);
        if (amp < 0)
            break;
        if (markup >= 0 && markup < amp) {
            // Comments and CDATA are copied untouched: the parser does not decode them.
            QLatin1String close;
            if (text.mid(markup).startsWith(QLatin1String("<!--")))
                close = QLatin1String("-->");
            else if (text.mid(markup).startsWith(QLatin1String("<![CDATA[")))
                close = QLatin1String("]]>");
            if (close.size() == 0) {
                i = markup + 2;
                continue;
            }
            const qsizetype end = text.indexOf(close, markup + 4);
            i = end < 0 ? n : end + close.size();
            continue;
        }
        result += text.mid(copied, amp + 1 - copied);
        result += QLatin1String("amp;");
        copied = amp + 1;
        i = amp + 2;
    }
    result += text.mid(copied);
    return result;
}

bool TXmlDocument::LoadFromText(const QString &AText)
{
    Reset();
    QXmlStreamReader reader(ProtectCharRefs(AText));
    TXmlNode *current = nullptr;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            FNodes.emplace_back();
            TXmlNode *node = &FNodes.back();
            node->FName = reader.qualifiedName().toString();
            node->FParent = current;
            if (current)
                current->FChildren.append(node);
            else
                FRoot = node;
            current = node;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (current)
                current = current->FParent;
            break;
        case QXmlStreamReader::Characters:
            if (current)
                current->FText += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        const QString message = QStringLiteral("%1 (line %2, column %3)")
                                    .arg(reader.errorString())
                                    .arg(reader.lineNumber())
                                    .arg(reader.columnNumber());
        Reset();
        FError = message;
        return false;
    }
    if (!FRoot) {
        FError = QStringLiteral("no root element");
        return false;
    }
    return true;
}
