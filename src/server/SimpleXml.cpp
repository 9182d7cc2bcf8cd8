/*
 * Parses XML text into a flat vector of TXmlNode elements that keep only a name, their own text, a
 * parent and their children. LoadFromText first tries LoadPlain, a hand-written scanner for a
 * narrow subset. If that scanner refuses, LoadFromText resets and gives the text, after
 * ProtectCharRefs, to QXmlStreamReader. Both paths drive the same TBuilder, so texts that both
 * accept yield the same tree. TBuilder records parents by index while nodes are appended and turns
 * them into pointers only in Link, after the vector stops growing. Element names are matched
 * case-insensitively through SameName, and numeric character references stay literal on either
 * path.
 */
#include "server/SimpleXml.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>

namespace {

// Case-insensitive equality with a cheap exit for the usual exact or ASCII case.
bool SameName(QStringView A, QStringView B)
{
    // Lengths must match first, because the loop below indexes both views by the same position.
    if (A.size() != B.size())
        return false;
    const char16_t *a = A.utf16();
    const char16_t *b = B.utf16();
    for (qsizetype i = 0; i < A.size(); ++i) {
        const char16_t x = a[i];
        const char16_t y = b[i];
        if (x == y)
            continue;
        // Any non-ASCII unit hands the whole comparison to Qt's case-insensitive compare, so the
        // shortcut below only has to know ASCII case.
        if ((x | y) >= 0x80)
            return A.compare(B, Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 maps ASCII upper case onto lower case, e.g. 'R' (0x52) to 'r' (0x72).
        // The letter range check stops pairs such as '@' and '`', which also meet under this mask
        // at 0x60, from counting as equal.
        const char16_t lower = x | 0x20;
        if (lower != (y | 0x20) || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

bool IsSpace(char16_t AChar)
{
    return AChar == u' ' || AChar == u'\t' || AChar == u'\n' || AChar == u'\r';
}

// ASCII letters and underscore only. A colon, and so any prefixed name, or a non-ASCII first
// character makes LoadPlain give up.
bool IsNameStart(char16_t AChar)
{
    return (AChar >= u'a' && AChar <= u'z') || (AChar >= u'A' && AChar <= u'Z') || AChar == u'_';
}

bool IsNameChar(char16_t AChar)
{
    return IsNameStart(AChar) || (AChar >= u'0' && AChar <= u'9') || AChar == u'-' || AChar == u'.';
}

// Character data the plain reader takes as it is: no markup, no reference, no carriage return
// (line ends are normalised), no control, surrogate or non-character.
bool IsPlainText(char16_t AChar)
{
    // '<' and '&' open markup and references. ']' is taken one at a time by the caller so that a
    // "]]>" can be caught.
    if (AChar >= 0x20 && AChar < 0x7F)
        return AChar != u'<' && AChar != u'&' && AChar != u']';
    if (AChar < 0x20)
        return AChar == u'\t' || AChar == u'\n';
    // DEL and the C1 controls (0x7F to 0x9F), surrogates and U+FFFE and U+FFFF fall to the full
    // reader. Because surrogates are excluded, so does every character beyond the BMP.
    return (AChar >= 0xA0 && AChar < 0xD800) || (AChar >= 0xE000 && AChar <= 0xFFFD);
}

} // namespace

// Collects the elements in document order and links them once the storage stops growing.
class TXmlDocument::TBuilder
{
public:
    // Holds a reference to the document's storage, so the builder must not outlive it, and no node
    // pointer may be read before Link.
    explicit TBuilder(std::vector<TXmlNode> &ANodes)
        : FNodes(ANodes)
    {}

    void Start(QStringView AName)
    {
        // emplace_back may reallocate, which is why parents are kept as indices until Link.
        FNodes.emplace_back();
        FNodes.back().FName = SharedName(AName);
        // FParents[i] is the parent index of node i, -1 for the root; FCurrent is the open
        // element, -1 when none is open.
        FParents.push_back(FCurrent);
        FCurrent = qsizetype(FNodes.size()) - 1;
    }
    void End()
    {
        // An end with nothing open is ignored; LoadPlain checks names itself and the full reader
        // reports mismatches as errors.
        if (FCurrent >= 0)
            FCurrent = FParents[size_t(FCurrent)];
    }
    void Text(QStringView AText)
    {
        // Text with no open element, such as whitespace around the root on the full reader's path,
        // is dropped. Text split by children is joined: in <a>x<b/>y</a> the text of a is "xy".
        if (FCurrent >= 0)
            FNodes[size_t(FCurrent)].FText += AText;
    }
    qsizetype Current() const { return FCurrent; }
    // Valid only while an element is open, i.e. Current() >= 0.
    QStringView CurrentName() const { return FNodes[size_t(FCurrent)].FName; }
    // Sets parents and child lists; false without any element.
    bool Link()
    {
        if (FNodes.empty())
            return false;
        // A first pass counts the children of each parent so each child list is reserved once.
        std::vector<qsizetype> counts(FNodes.size(), 0);
        for (qsizetype parent : FParents) {
            if (parent >= 0)
                ++counts[size_t(parent)];
        }
        for (size_t i = 0; i < FNodes.size(); ++i) {
            if (counts[i] > 0)
                FNodes[i].FChildren.reserve(counts[i]);
            const qsizetype parent = FParents[i];
            if (parent >= 0) {
                // Children are appended in index order, which is document order, since a child is
                // always started after its parent.
                FNodes[i].FParent = &FNodes[size_t(parent)];
                FNodes[size_t(parent)].FChildren.append(&FNodes[i]);
            }
        }
        return true;
    }

private:
    // Every row of an answer repeats the same names: they share one string each. The table
    // is small, so a document of many different names costs no quadratic search.
    QString SharedName(QStringView AName)
    {
        // Rows repeat names in the same order, so the slot after the last match is tried first.
        // For rows <row><id/><name/></row>, the next "row" after "name" is found by indexOf. That
        // sets FNextName to the slot of "id", so the following lookup hits without a search.
        if (FNextName < FNames.size() && FNames.at(FNextName) == AName)
            return FNames.at(FNextName++);
        const qsizetype known = FNames.indexOf(AName);
        if (known >= 0) {
            FNextName = known + 1;
            return FNames.at(known);
        }
        // Past 64 entries new names get their own copy, so a lookup never compares more than 64
        // names.
        if (FNames.size() >= MaxSharedNames)
            return AName.toString();
        FNames.append(AName.toString());
        FNextName = FNames.size();
        return FNames.back();
    }

    static constexpr qsizetype MaxSharedNames = 64;
    std::vector<TXmlNode> &FNodes;
    std::vector<qsizetype> FParents; // by position: the storage may still move
    QList<QString> FNames;
    qsizetype FNextName = 0;
    qsizetype FCurrent = -1;
};

bool TXmlNode::NameIs(const QString &AName) const
{
    return SameName(FName, AName);
}

// Only direct children are searched, and the first match in document order wins.
TXmlNode *TXmlNode::Find(const QString &AName) const
{
    for (TXmlNode *child : FChildren) {
        if (SameName(child->FName, AName))
            return child;
    }
    return nullptr;
}

QString TXmlNode::FindText(const QString &AName) const
{
    const TXmlNode *child = Find(AName);
    // A missing child and an empty one both give empty text; Find tells them apart.
    return child ? child->FText : QString();
}

void TXmlDocument::Reset()
{
    // The root points into FNodes, so it is cleared along with the storage.
    FRoot = nullptr;
    FNodes.clear();
    FError.clear();
}

QString TXmlDocument::ProtectCharRefs(const QString &AText)
{
    const QStringView text(AText);
    const qsizetype n = text.size();
    // '&' and '!' are rare: a character search finds them fast.
    const auto nextRef = [&](qsizetype AFrom) {
        // Only an '&' directly followed by '#' counts; "&lt;" and other entity references are left
        // for the parser to decode.
        for (qsizetype at = text.indexOf(QLatin1Char('&'), AFrom); at >= 0;
             at = text.indexOf(QLatin1Char('&'), at + 1)) {
            if (at + 1 < n && text[at + 1] == QLatin1Char('#'))
                return at;
        }
        return qsizetype(-1);
    };
    const auto nextMarkup = [&](qsizetype AFrom) {
        // Searching from AFrom + 1 keeps at - 1 inside the text and at or after AFrom, so the
        // returned '<' never lies before the start position.
        for (qsizetype at = text.indexOf(QLatin1Char('!'), AFrom + 1); at >= 0;
             at = text.indexOf(QLatin1Char('!'), at + 1)) {
            if (text[at - 1] == QLatin1Char('<'))
                return at - 1;
        }
        return qsizetype(-1);
    };
    qsizetype amp = nextRef(0);
    // Without any "&#" the input is returned as it is and no new string is built.
    if (amp < 0)
        return AText;

    QString result;
    // Each replacement adds four characters; n / 16 spare room means a 1600-character text has 100
    // spare, enough for 25 references before the string grows.
    result.reserve(n + n / 16);
    qsizetype copied = 0; // text before this position is already in result
    qsizetype markup = nextMarkup(0);
    while (amp >= 0) {
        if (markup >= 0 && markup < amp) {
            // Comments and CDATA are copied untouched: the parser does not decode them.
            const QStringView rest = text.mid(markup);
            QLatin1String close;
            if (rest.startsWith(QLatin1String("<!--")))
                close = QLatin1String("-->");
            else if (rest.startsWith(QLatin1String("<![CDATA[")))
                close = QLatin1String("]]>");
            // Any other "<!", such as a document type declaration, is skipped by its two
            // characters only, and scanning resumes inside it.
            qsizetype resume = markup + 2;
            if (close.size() != 0) {
                // For a comment the search starts after "<!--", so in "<!-->" the overlapping
                // "-->" does not close it. An unclosed section leaves resume at n, which ends the
                // loop and copies the rest untouched.
                const qsizetype end = text.indexOf(close, markup + 4);
                resume = end < 0 ? n : end + close.size();
            }
            markup = nextMarkup(resume);
            // A reference inside the skipped section is passed over; one already beyond it is
            // kept.
            if (amp < resume)
                amp = nextRef(resume);
            continue;
        }
        // Copies up to and including the '&', then adds "amp;". "&#65;" becomes "&amp;#65;", which
        // the parser turns back into the literal text "&#65;".
        result += text.mid(copied, amp + 1 - copied);
        result += QLatin1String("amp;");
        copied = amp + 1;
        // amp + 2 steps over the '#' just checked.
        amp = nextRef(amp + 2);
    }
    result += text.mid(copied);
    return result;
}

bool TXmlDocument::LoadFromText(const QString &AText)
{
    Reset();
    // A refused plain scan may leave partial nodes behind, hence the second Reset.
    if (LoadPlain(AText))
        return true;
    Reset();
    TBuilder builder(FNodes);
    // The reader parses the protected text, so numeric references come out literal, as in
    // LoadPlain.
    QXmlStreamReader reader(ProtectCharRefs(AText));
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // qualifiedName keeps any namespace prefix, so a name like p:row is stored whole.
            builder.Start(reader.qualifiedName());
            break;
        case QXmlStreamReader::EndElement:
            builder.End();
            break;
        // Characters also delivers CDATA content and whitespace; comments and processing
        // instructions fall to default and are skipped.
        case QXmlStreamReader::Characters:
            builder.Text(reader.text());
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        // Line and column refer to the protected text, so each earlier "&#" on the same line
        // shifts the column by four.
        const QString message = QStringLiteral("%1 (line %2, column %3)")
                                    .arg(reader.errorString())
                                    .arg(reader.lineNumber())
                                    .arg(reader.columnNumber());
        // Reset clears FError, so the message is built first and stored afterwards.
        Reset();
        FError = message;
        return false;
    }
    if (!builder.Link()) {
        FError = QStringLiteral("no root element");
        return false;
    }
    // The first element started is the root, so it sits at the front.
    FRoot = &FNodes.front();
    return true;
}

bool TXmlDocument::LoadPlain(QStringView AText)
{
    const char16_t *const text = AText.utf16();
    const qsizetype n = AText.size();
    qsizetype i = 0;
    const auto at = [&](qsizetype AIndex) {
        // Past the end at() yields 0, which no test below accepts, so lookahead never reads out of
        // bounds.
        return AIndex < n ? text[AIndex] : char16_t(0);
    };
    const auto skipSpace = [&] {
        while (i < n && IsSpace(text[i]))
            ++i;
    };
    const auto take = [&](QLatin1String AWord) {
        if (!AText.mid(i).startsWith(AWord))
            return false;
        i += AWord.size();
        return true;
    };
    // A quoted value in double or single quotes; its text must pass AAccept.
    const auto quoted = [&](auto AAccept) {
        const char16_t quote = at(i);
        if (quote != u'"' && quote != u'\'')
            return false;
        const qsizetype start = ++i;
        while (i < n && text[i] != quote)
            ++i;
        if (i >= n || !AAccept(AText.mid(start, i - start)))
            return false;
        ++i;
        return true;
    };

    // The XML declaration in its usual form only.
    if (take(QLatin1String("<?xml"))) {
        // Allows exactly one space before each pseudo-attribute, in this order, and version "1.0"
        // only; any other form is left to the full reader.
        if (!take(QLatin1String(" version=")) ||
            !quoted([](QStringView AValue) { return AValue == QLatin1String("1.0"); }))
            return false;
        if (take(QLatin1String(" encoding=")) && !quoted([](QStringView AValue) {
                // An encoding name must start with a letter; the underscore that IsNameStart
                // allows is refused here.
                if (AValue.isEmpty() || !IsNameStart(AValue[0].unicode()) || AValue[0] == u'_')
                    return false;
                for (QChar c : AValue) {
                    if (!IsNameChar(c.unicode()))
                        return false;
                }
                return true;
            }))
            return false;
        if (take(QLatin1String(" standalone=")) && !quoted([](QStringView AValue) {
                return AValue == QLatin1String("yes") || AValue == QLatin1String("no");
            }))
            return false;
        // At most one space may precede "?>".
        if (at(i) == u' ')
            ++i;
        if (!take(QLatin1String("?>")))
            return false;
    }

    TBuilder builder(FNodes);
    // Whitespace may precede the root; any other leading character fails below as text outside the
    // root.
    skipSpace();
    bool closed = false;
    while (i < n) {
        const char16_t c = text[i];
        // After the root closes only whitespace may follow; a second element, a comment or text
        // ends the plain path.
        if (closed) {
            if (!IsSpace(c))
                return false;
            ++i;
            continue;
        }
        if (c == u'<') {
            ++i;
            const bool end = at(i) == u'/';
            if (end)
                ++i;
            const qsizetype start = i;
            // Comments, CDATA, processing instructions and document types all fail here, since '!'
            // and '?' cannot start a name.
            if (!IsNameStart(at(i)))
                return false;
            while (i < n && IsNameChar(text[i]))
                ++i;
            const QStringView name = AText.mid(start, i - start);
            // Names reserved for XML and its namespaces are left to the full reader.
            if (name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
                return false;
            skipSpace();
            if (end) {
                // End tags must match the open name exactly, case included, although later lookups
                // ignore case.
                if (at(i) != u'>' || builder.Current() < 0 || builder.CurrentName() != name)
                    return false;
                ++i;
                builder.End();
                closed = builder.Current() < 0;
                continue;
            }
            if (builder.Current() < 0 && !FNodes.empty())
                return false; // a second root
            builder.Start(name);
            // "<a/>" and "<a />" are both accepted, because skipSpace has already passed the
            // space.
            if (at(i) == u'/' && at(i + 1) == u'>') {
                i += 2;
                builder.End();
                closed = builder.Current() < 0;
            } else if (at(i) == u'>') {
                ++i;
            } else {
                return false; // attributes and anything else
            }
            continue;
        }
        if (builder.Current() < 0)
            return false; // text outside the root element
        if (c == u'&') {
            // Numeric references stay literal, as ProtectCharRefs makes the full reader keep them.
            if (at(i + 1) == u'#') {
                // Only "&#" is emitted here, and the digits and ';' follow as plain text, so
                // "&#65;" stays "&#65;" as on the full path.
                builder.Text(u"&#");
                i += 2;
                continue;
            }
            static const struct
            {
                QLatin1String Name;
                QChar Char;
            } Entities[] = {{QLatin1String("&lt;"), QLatin1Char('<')},
                            {QLatin1String("&gt;"), QLatin1Char('>')},
                            {QLatin1String("&amp;"), QLatin1Char('&')},
                            {QLatin1String("&quot;"), QLatin1Char('"')},
                            {QLatin1String("&apos;"), QLatin1Char('\'')}};
            const QStringView rest = AText.mid(i);
            const auto entity =
                std::find_if(std::begin(Entities), std::end(Entities),
                             [rest](const auto &AEntity) { return rest.startsWith(AEntity.Name); });
            if (entity == std::end(Entities))
                return false; // other entities need the document type
            // For "&lt;" this adds '<' and advances by four characters.
            builder.Text(QStringView(&entity->Char, 1));
            i += entity->Name.size();
            continue;
        }
        if (c == u'\r') {
            // Line ends become LF, as XML prescribes.
            builder.Text(u"\n");
            // CR LF and a lone CR each become one LF, consuming two characters and one character
            // respectively.
            i += at(i + 1) == u'\n' ? 2 : 1;
            continue;
        }
        if (c == u']') {
            // "]]>" is not allowed in character data; the full reader reports it.
            if (at(i + 1) == u']' && at(i + 2) == u'>')
                return false;
            builder.Text(AText.mid(i, 1));
            ++i;
            continue;
        }
        const qsizetype start = i;
        // A maximal run of plain characters is appended in a single call.
        while (i < n && IsPlainText(text[i]))
            ++i;
        if (i == start)
            return false; // a character the full reader must judge
        builder.Text(AText.mid(start, i - start));
    }
    // Fails when the text ends before the root closes, which includes empty or whitespace-only
    // input.
    if (!closed || !builder.Link())
        return false;
    FRoot = &FNodes.front();
    return true;
}
