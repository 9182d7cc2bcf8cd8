/*
 * Keeps an INI file as a list of lines, each with its own line ending, so that a save changes only
 * the lines that were written. The constructor reads and splits the file; lookups scan those lines
 * for the first matching section and key, ignoring case. Writes replace a key's line or insert a
 * new one and set FModified. UpdateFile writes everything back, with the original BOM, only when
 * something changed. A missing file starts empty, and read or write failures throw
 * EPlateWiseError.
 */
#include "core/IniFile.h"

#include "core/Errors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

#include <limits>

namespace {

// A BOM found on reading is stripped and remembered in FHasBom, and UpdateFile puts it back.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool IsBlank(QChar AChar)
{
    return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\t');
}

// The private-profile functions strip spaces and tabs only.
QString TrimBlanks(const QString &AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && IsBlank(AText.at(first)))
        ++first;
    while (last > first && IsBlank(AText.at(last - 1)))
        --last;
    return AText.mid(first, last - first);
}

// Gives -1 for any non-hex character; ParseInteger also rejects digits at or above the current
// base.
int HexDigit(QChar AChar)
{
    const char16_t c = AChar.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

TIniFile::TIniFile(const QString &AFileName)
    : FFileName(AFileName)
{
    QFile file(AFileName);
    // A missing file is not an error: the object starts with no lines, and the first UpdateFile
    // after a write creates the file.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EPlateWiseError(
            QStringLiteral("Cannot read file '%1': %2").arg(AFileName, file.errorString()));
    if (file.size() > MaxFileSize)
        throw EPlateWiseError(
            QStringLiteral("File '%1' is too large (%2 bytes)").arg(AFileName).arg(file.size()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EPlateWiseError(
            QStringLiteral("Cannot read file '%1': %2").arg(AFileName, file.errorString()));

    if (bytes.startsWith(Utf8Bom)) {
        FHasBom = true;
        bytes.remove(0, Utf8Bom.size());
    }
    // If any byte sequence is not valid UTF-8, the whole buffer is decoded again as Latin-1, which
    // maps every byte to a character. A later UpdateFile writes the text back as UTF-8.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        qWarning().noquote()
            << QStringLiteral("TIniFile: '%1' is not valid UTF-8, read as Latin-1").arg(AFileName);
        text = QString::fromLatin1(bytes);
    }
    Parse(text);
}

// CR LF, a lone CR and a lone LF each end a line, and the ending is kept in Eol: "a\r\nb" gives
// {"a", "\r\n"} and {"b", ""}. Empty text gives no lines.
void TIniFile::Parse(const QString &AText)
{
    qsizetype start = 0;
    const qsizetype size = AText.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = AText.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            qsizetype eolLen = 1;
            if (c == QLatin1Char('\r') && i + 1 < size && AText.at(i + 1) == QLatin1Char('\n'))
                eolLen = 2;
            FLines.push_back({AText.mid(start, i - start), AText.mid(i, eolLen)});
            i += eolLen;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < size)
        FLines.push_back({AText.mid(start), QString()});
}

// Any line whose first non-blank character is "[" counts as a header, even without "]". The name
// is the blank-trimmed text up to the first "]": "[ Main ] x" names Main.
bool TIniFile::IsSectionLine(const QString &ALine, QString *AName)
{
    const QString trimmed = TrimBlanks(ALine);
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    if (AName) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        *AName = TrimBlanks(close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1));
    }
    return true;
}

// Blank lines, ";" comments, headers and lines starting with "=" are not keys. The value is
// everything after the first "=", so further "=" signs stay in it.
bool TIniFile::SplitKeyLine(const QString &ALine, QString *AKey, QString *AValue)
{
    const QString trimmed = TrimBlanks(ALine);
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
        trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    const QString key = TrimBlanks(trimmed.left(eq));
    if (key.isEmpty())
        return false;
    if (AKey)
        *AKey = key;
    if (AValue)
        *AValue = TrimBlanks(trimmed.mid(eq + 1));
    return true;
}

// Like GetPrivateProfileString: one pair of matching enclosing quotes is dropped.
QString TIniFile::UnquoteValue(const QString &AValue)
{
    if (AValue.size() >= 2) {
        const QChar first = AValue.front();
        // Only an identical pair of quotes at both ends is removed; "'a\"" and a single quote
        // character are returned unchanged.
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && AValue.back() == first)
            return AValue.mid(1, AValue.size() - 2);
    }
    return AValue;
}

// Returns the first match, so a later section with the same name is never read or written.
int TIniFile::FindSection(const QString &ASection) const
{
    QString name;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (IsSectionLine(FLines[i].Text, &name) &&
            name.compare(ASection, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Gives the index of the next header, or FLines.size() for the last section.
int TIniFile::SectionEnd(int AHeader) const
{
    int i = AHeader + 1;
    while (i < static_cast<int>(FLines.size()) && !IsSectionLine(FLines[size_t(i)].Text))
        ++i;
    return i;
}

// An empty key never matches. Within the section, the first line whose key matches wins.
int TIniFile::FindKey(const QString &ASection, const QString &AKey) const
{
    const int header = FindSection(ASection);
    if (header < 0 || AKey.isEmpty())
        return -1;
    const int end = SectionEnd(header);
    QString key;
    for (int i = header + 1; i < end; ++i) {
        if (SplitKeyLine(FLines[size_t(i)].Text, &key, nullptr) &&
            key.compare(AKey, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TIniFile::SectionExists(const QString &ASection) const
{
    return FindSection(ASection) >= 0;
}

bool TIniFile::KeyExists(const QString &ASection, const QString &AKey) const
{
    return FindKey(ASection, AKey) >= 0;
}

// Keys come in file order, duplicates included.
QStringList TIniFile::ReadSection(const QString &ASection) const
{
    QStringList keys;
    const int header = FindSection(ASection);
    if (header < 0)
        return keys;
    const int end = SectionEnd(header);
    QString key;
    for (int i = header + 1; i < end; ++i) {
        if (SplitKeyLine(FLines[size_t(i)].Text, &key, nullptr))
            keys.append(key);
    }
    return keys;
}

QString TIniFile::ReadString(const QString &ASection, const QString &AKey,
                             const QString &ADefault) const
{
    const int line = FindKey(ASection, AKey);
    if (line < 0)
        return ADefault;
    QString value;
    SplitKeyLine(FLines[size_t(line)].Text, nullptr, &value);
    return UnquoteValue(value);
}

// Accepts an optional sign and an optional "0x" prefix, then reads digits up to the first
// character that is not a digit in the base, so "12abc" gives 12. No digits at all, such as "0x"
// alone, gives false.
bool TIniFile::ParseInteger(const QString &AText, int &AValue)
{
    const qsizetype size = AText.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < size && (AText.at(i) == QLatin1Char('-') || AText.at(i) == QLatin1Char('+'))) {
        negative = AText.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < size && AText.at(i) == QLatin1Char('0') &&
        (AText.at(i + 1) == QLatin1Char('x') || AText.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // One past the largest magnitude (INT_MIN) so overflow is caught before it happens.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    int digits = 0;
    for (; i < size; ++i) {
        const int d = HexDigit(AText.at(i));
        if (d < 0 || d >= base)
            break;
        magnitude = magnitude * base + d;
        if (magnitude > limit)
            return false;
        ++digits;
    }
    if (digits == 0)
        return false;
    const qint64 value = negative ? -magnitude : magnitude;
    // Only the positive side can exceed int here, because magnitude is capped at INT_MAX + 1:
    // "-0x80000000" gives INT_MIN, while "2147483648" fails.
    if (value > std::numeric_limits<int>::max())
        return false;
    AValue = static_cast<int>(value);
    return true;
}

// A missing key or a value that is not a number gives ADefault.
int TIniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
    const int line = FindKey(ASection, AKey);
    if (line < 0)
        return ADefault;
    int value = 0;
    return ParseInteger(ReadString(ASection, AKey, QString()), value) ? value : ADefault;
}

bool TIniFile::ReadBool(const QString &ASection, const QString &AKey, bool ADefault) const
{
    // Any non-zero number is true. A value such as "true" is not a number, so it gives ADefault.
    return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

// New lines copy the file's first line ending; a file with no ending anywhere gets "\n".
QString TIniFile::DefaultEol() const
{
    for (const TLine &line : FLines) {
        if (!line.Eol.isEmpty())
            return line.Eol;
    }
    return QStringLiteral("\n");
}

void TIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    QString value = AValue;
    // A line break inside the value would split it into extra lines on the next read, so each
    // break becomes one space.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (value != AValue)
        qWarning().noquote() << QStringLiteral(
                                    "TIniFile: line breaks in the value of '%1' replaced by spaces")
                                    .arg(AKey);

    const int keyLine = FindKey(ASection, AKey);
    if (keyLine >= 0) {
        TLine &line = FLines[size_t(keyLine)];
        QString key;
        QString current;
        SplitKeyLine(line.Text, &key, &current);
        // An unchanged value leaves both the line and FModified alone, so an unneeded save is
        // skipped.
        if (current == value)
            return; // leave the line byte for byte
        // The key keeps the spelling found in the file, but blanks around "=" and any quotes are
        // not kept.
        line.Text = key + QLatin1Char('=') + value;
        FModified = true;
        return;
    }

    const QString eol = DefaultEol();
    const QString newLine = AKey + QLatin1Char('=') + value;
    int header = FindSection(ASection);
    if (header < 0) {
        // The unterminated last line first gets an ending, so that the new header starts on a line
        // of its own.
        if (!FLines.empty() && FLines.back().Eol.isEmpty())
            FLines.back().Eol = eol;
        FLines.push_back({QLatin1Char('[') + ASection + QLatin1Char(']'), eol});
        FLines.push_back({newLine, eol});
        FModified = true;
        return;
    }
    // After the section's last non-blank line, so blank separators stay before the next one.
    int pos = SectionEnd(header);
    while (pos - 1 > header && TrimBlanks(FLines[size_t(pos - 1)].Text).isEmpty())
        --pos;
    // pos - 1 is at least the header, so previous always exists; it gets an ending if it was the
    // file's unterminated last line.
    TLine &previous = FLines[size_t(pos - 1)];
    if (previous.Eol.isEmpty())
        previous.Eol = eol;
    FLines.insert(FLines.begin() + pos, TLine{newLine, eol});
    FModified = true;
}

void TIniFile::WriteInteger(const QString &ASection, const QString &AKey, int AValue)
{
    WriteString(ASection, AKey, QString::number(AValue));
}

void TIniFile::WriteBool(const QString &ASection, const QString &AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile()
{
    // Nothing is written while no change is pending, so an unchanged file keeps its time stamp.
    if (!FModified)
        return;
    QString text;
    for (const TLine &line : FLines) {
        text += line.Text;
        text += line.Eol;
    }
    QByteArray bytes = text.toUtf8();
    if (FHasBom)
        bytes.prepend(Utf8Bom);

    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    // Unbuffered: a buffered write cut short at the final flush (disk full) would still commit.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EPlateWiseError(
            QStringLiteral("Cannot write file '%1': %2").arg(FFileName, file.errorString()));
    // A short write or a failed commit throws; QSaveFile discards its temporary file when commit
    // is not reached.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EPlateWiseError(
            QStringLiteral("Cannot write file '%1': %2").arg(FFileName, file.errorString()));
    // Cleared only after a successful commit, so a failed save is tried again on the next call.
    FModified = false;
}
