/*
 * Looks up each reader type in a fixed table of card number lengths and counts of leading
 * characters to zero, and applies both to received card texts. DecodeCardNumber runs the steps in
 * a set order: one leading ";" removed, the XEP trimming, the cut to the table length, then the
 * zeroing, which only touches numbers that are exactly 10 characters long. A type missing from the
 * table gives length 0 and count 0, so the text passes uncut and unzeroed. TConfig's card number
 * methods forward to the same functions with the configured reader type.
 */
#include "cardreader/CardNumberDecoding.h"

#include "core/ConfigClass.h"

namespace {

struct TReaderTypeInfo
{
    const char *Type;
    int Length;
    int NullCount;
};

// The "Iná" (other) choice and unknown texts fall through to length 0, nothing zeroed.
constexpr TReaderTypeInfo ReaderTypes[] = {
    {"VX-EM", 10, 0}, {"VX-EM4", 10, 2}, {"VX-EM3", 10, 4}, {"ARVO", 8, 0}, {"XEP", 10, 0},
};

const TReaderTypeInfo *FindReaderType(const QString &AReaderType)
{
    // Exact, case-insensitive match, so "VX-EM" never matches "VX-EM4"; the first matching entry
    // wins.
    for (const TReaderTypeInfo &info : ReaderTypes) {
        if (AReaderType.compare(QLatin1String(info.Type), Qt::CaseInsensitive) == 0)
            return &info;
    }
    return nullptr;
}

// Trims characters below 33 at both ends, the way the XEP text is cleaned.
QString TrimControlsAndBlanks(const QString &AText)
{
    // An empty text gives last = -1, and a text made only of blanks or controls ends with first
    // past last; both return the empty text.
    qsizetype first = 0;
    qsizetype last = AText.size() - 1;
    while (first <= last && AText.at(first).unicode() < 33)
        ++first;
    while (last >= first && AText.at(last).unicode() < 33)
        --last;
    return AText.mid(first, last - first + 1);
}

} // namespace

int CardNumberLengthForType(const QString &AReaderType)
{
    const TReaderTypeInfo *info = FindReaderType(AReaderType);
    return info ? info->Length : 0;
}

int CardNumberNullCountForType(const QString &AReaderType)
{
    const TReaderTypeInfo *info = FindReaderType(AReaderType);
    return info ? info->NullCount : 0;
}

QString CardNumberNullBitsForType(const QString &AReaderType, const QString &ACardNumber)
{
    const int nullCount = CardNumberNullCountForType(AReaderType);
    // A number cut shorter than 10 is returned as it is, even for a zeroing type.
    if (ACardNumber.size() != 10 || nullCount == 0)
        return ACardNumber;
    // For "VX-EM4", "1234567890" becomes "00" followed by "34567890", giving "0034567890".
    return QString(nullCount, QLatin1Char('0')) + ACardNumber.mid(nullCount);
}

QString DecodeCardNumber(const QString &AText, const QString &AReaderType)
{
    QString text = AText;
    if (text.startsWith(QLatin1Char(';')))
        text.remove(0, 1);

    // Letter case counts here, unlike the table look-ups.
    if (AReaderType == QLatin1String("XEP")) {
        text = TrimControlsAndBlanks(text);
        // Drops the last remaining character, then keeps the last ten. " 00123456789012X\r"
        // becomes "00123456789012X", then "00123456789012", then "3456789012".
        text.chop(1);
        text = text.right(10);
    }

    const int length = CardNumberLengthForType(AReaderType);
    if (length > 0)
        text = text.left(length);

    return CardNumberNullBitsForType(AReaderType, text);
}

int TConfig::CardNumberLength() const
{
    return CardNumberLengthForType(FCardReaderType);
}

int TConfig::CardNumberNullBits() const
{
    return CardNumberNullCountForType(FCardReaderType);
}

QString TConfig::CardNumberNullBits(const QString &ACardNumber) const
{
    return CardNumberNullBitsForType(FCardReaderType, ACardNumber);
}
