/*
 * Converts between the program's values and the text that the REST server and the display use:
 * booleans, integers, currency amounts, dates and times, plus weekday and month names, a debug log
 * helper and string joining. Date and time patterns come from Config when it exists and has them
 * set, and otherwise from the defaults here. TokenizePattern splits a pattern into tokens.
 * FormatWithPattern renders those tokens, and FieldOrder uses them to learn the field order that
 * the parsers expect after splitting the text on the configured delimiter. Unreadable input gives
 * the caller's default, 0 or false rather than an error.
 */
#include "core/General.h"

#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "texts/Texts.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// These defaults use the pattern notation, where "/" and ":" stand for the delimiters rather than
// for themselves.
const QString DefaultDateFormat = QStringLiteral("yyyy/mm/dd");
const QChar DefaultDateDelimiter = QLatin1Char('-');
const QString DefaultTimeFormat = QStringLiteral("HH:MM:SS");
const QChar DefaultTimeDelimiter = QLatin1Char(':');

// Falls back while Config is null, as before start-up, or when the setting is empty; the three
// accessors below follow the same rule.
QString RESTDateFormat()
{
    if (Config && !Config->RESTDateFormat().isEmpty())
        return Config->RESTDateFormat();
    return DefaultDateFormat;
}

QChar RESTDateDelimiter()
{
    if (Config && !Config->RESTDateDelimiter().isNull())
        return Config->RESTDateDelimiter();
    return DefaultDateDelimiter;
}

QString RESTTimeFormat()
{
    if (Config && !Config->RESTTimeFormat().isEmpty())
        return Config->RESTTimeFormat();
    return DefaultTimeFormat;
}

QChar RESTTimeDelimiter()
{
    if (Config && !Config->RESTTimeDelimiter().isNull())
        return Config->RESTTimeDelimiter();
    return DefaultTimeDelimiter;
}

// One element of a date/time pattern in the Delphi notation the configuration uses:
// letters are case-insensitive, "/" and ":" stand for the configured delimiters, and
// "m" right after an hour letter means minutes.
struct TPatternToken
{
    enum Kind {
        Year,
        Month,
        MonthName,
        Day,
        DayName,
        Hour,
        Minute,
        Second,
        MSec,
        DateSep,
        TimeSep,
        Literal
    };
    Kind kind;
    int width;
    QString text;
};

// Consecutive equal letters, compared case-insensitively, form one run, so "Mm" is a single
// two-wide field. A quoted section is copied literally and runs to the end of the pattern when the
// closing quote is missing.
std::vector<TPatternToken> TokenizePattern(const QString &APattern)
{
    std::vector<TPatternToken> tokens;
    QChar lastLetter;
    int i = 0;
    const int n = APattern.size();
    while (i < n) {
        const QChar c = APattern.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = APattern.indexOf(c, i + 1);
            const int end = close < 0 ? n : close;
            tokens.push_back({TPatternToken::Literal, 0, APattern.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            tokens.push_back({TPatternToken::DateSep, 1, QString()});
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            tokens.push_back({TPatternToken::TimeSep, 1, QString()});
            ++i;
            continue;
        }
        const QChar up = c.toUpper();
        int run = 1;
        while (i + run < n && APattern.at(i + run).toUpper() == up)
            ++run;
        bool letter = true;
        switch (up.unicode()) {
        case 'Y':
            tokens.push_back({TPatternToken::Year, run <= 2 ? 2 : 4, QString()});
            break;
        // Only letters update lastLetter, so "HH:MM" gives Hour, TimeSep, Minute because the
        // separator does not clear the H. "mmm" is always a month name.
        case 'M':
            if (lastLetter == QLatin1Char('H') && run <= 2)
                tokens.push_back({TPatternToken::Minute, run, QString()});
            else if (run <= 2)
                tokens.push_back({TPatternToken::Month, run, QString()});
            else
                tokens.push_back({TPatternToken::MonthName, run, QString()});
            break;
        case 'N':
            tokens.push_back({TPatternToken::Minute, qMin(run, 2), QString()});
            break;
        case 'D':
            if (run <= 2)
                tokens.push_back({TPatternToken::Day, run, QString()});
            else
                tokens.push_back({TPatternToken::DayName, run, QString()});
            break;
        case 'H':
            tokens.push_back({TPatternToken::Hour, qMin(run, 2), QString()});
            break;
        case 'S':
            tokens.push_back({TPatternToken::Second, qMin(run, 2), QString()});
            break;
        case 'Z':
            // "zzz" gives three-digit milliseconds; one or two z give unpadded milliseconds.
            tokens.push_back({TPatternToken::MSec, run >= 3 ? 3 : 1, QString()});
            break;
        default:
            letter = false;
            // Any other character, such as a blank, is kept literally as a run of that same
            // character.
            tokens.push_back({TPatternToken::Literal, 0, APattern.mid(i, run)});
            break;
        }
        if (letter)
            lastLetter = up;
        i += run;
    }
    return tokens;
}

QString Padded(int AValue, int AWidth)
{
    // Pads but never truncates: Padded(5, 2) is "05" and Padded(123, 2) is "123".
    return QString::number(AValue).rightJustified(AWidth, QLatin1Char('0'));
}

QString FormatWithPattern(const QString &APattern, QChar ADateDelimiter, QChar ATimeDelimiter,
                          TDateTime AValue)
{
    const QDateTime dt = DateUtil::ToQDateTime(AValue);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    for (const TPatternToken &tok : TokenizePattern(APattern)) {
        switch (tok.kind) {
        case TPatternToken::Year:
            // A two-wide year keeps only its last two digits.
            out += tok.width == 2 ? Padded(d.year() % 100, 2) : Padded(d.year(), 4);
            break;
        case TPatternToken::Month:
            out += Padded(d.month(), tok.width);
            break;
        case TPatternToken::MonthName:
            out += MonthName(d.month());
            break;
        case TPatternToken::Day:
            out += Padded(d.day(), tok.width);
            break;
        case TPatternToken::DayName:
            // "ddd" gives the short day name, and "dddd" or longer gives the long one.
            out += tok.width == 3 ? DayNameShort(AValue) : DayNameLong(AValue);
            break;
        case TPatternToken::Hour:
            out += Padded(t.hour(), tok.width);
            break;
        case TPatternToken::Minute:
            out += Padded(t.minute(), tok.width);
            break;
        case TPatternToken::Second:
            out += Padded(t.second(), tok.width);
            break;
        case TPatternToken::MSec:
            out += Padded(t.msec(), tok.width);
            break;
        case TPatternToken::DateSep:
            out += ADateDelimiter;
            break;
        case TPatternToken::TimeSep:
            out += ATimeDelimiter;
            break;
        case TPatternToken::Literal:
            out += tok.text;
            break;
        }
    }
    return out;
}

// Reads a run of 1..AMaxDigits ASCII digits making up the whole text; -1 otherwise.
int ReadDigits(const QString &AText, int AMaxDigits)
{
    if (AText.isEmpty() || AText.size() > AMaxDigits)
        return -1;
    int value = 0;
    for (const QChar c : AText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // Callers allow at most 9 digits, so value stays below 10^9 and fits in an int.
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The order in which the pattern names the fields of the given kinds.
std::vector<TPatternToken::Kind> FieldOrder(const QString &APattern,
                                            std::initializer_list<TPatternToken::Kind> AKinds)
{
    // For "dd/mm/yyyy" this gives Day, Month, Year. MonthName counts as Month, kinds outside
    // AKinds are skipped, and only the first occurrence of each kind is recorded.
    std::vector<TPatternToken::Kind> order;
    for (const TPatternToken &tok : TokenizePattern(APattern)) {
        TPatternToken::Kind kind = tok.kind;
        if (kind == TPatternToken::MonthName)
            kind = TPatternToken::Month;
        for (const TPatternToken::Kind wanted : AKinds) {
            if (kind == wanted && std::find(order.begin(), order.end(), kind) == order.end())
                order.push_back(kind);
        }
    }
    return order;
}

// Two-digit years fall into the 100 years around today, as the server's tools assume.
int ExpandYear(int AYear, int ADigits)
{
    // Three- and four-digit years are kept as written. Two digits land in the window from 49 years
    // before the current year to 50 years after it.
    if (ADigits > 2)
        return AYear;
    const int current = QDate::currentDate().year();
    int year = (current / 100) * 100 + AYear;
    if (year > current + 50)
        year -= 100;
    else if (year <= current - 50)
        year += 100;
    return year;
}

bool TryParseDate(const QString &AText, QDate &ADate)
{
    std::vector<TPatternToken::Kind> order = FieldOrder(
        RESTDateFormat(), {TPatternToken::Year, TPatternToken::Month, TPatternToken::Day});
    // A configured format that lacks any one of year, month or day falls back to the default
    // order.
    if (order.size() != 3)
        order = FieldOrder(DefaultDateFormat,
                           {TPatternToken::Year, TPatternToken::Month, TPatternToken::Day});
    const QStringList parts = AText.split(RESTDateDelimiter());
    // Exactly three parts are required, so an extra delimiter makes the text unreadable.
    if (parts.size() != 3)
        return false;
    int year = -1, month = -1, day = -1;
    for (size_t i = 0; i < 3; ++i) {
        const QString &part = parts.at(static_cast<int>(i));
        switch (order[i]) {
        case TPatternToken::Year:
            year = ReadDigits(part, 4);
            if (year >= 0)
                year = ExpandYear(year, static_cast<int>(part.size()));
            break;
        case TPatternToken::Month:
            month = ReadDigits(part, 2);
            break;
        default:
            day = ReadDigits(part, 2);
            break;
        }
    }
    // Any unreadable field, or year 0, rejects the text. QDate then rejects impossible days such
    // as 31 in a 30-day month.
    if (year < 1 || month < 1 || day < 1)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    ADate = date;
    return true;
}

bool TryParseTime(const QString &AText, QTime &ATime)
{
    std::vector<TPatternToken::Kind> order = FieldOrder(
        RESTTimeFormat(), {TPatternToken::Hour, TPatternToken::Minute, TPatternToken::Second});
    // The time format needs at least two of hour, minute and second; otherwise the default order
    // is used.
    if (order.size() < 2)
        order = FieldOrder(DefaultTimeFormat,
                           {TPatternToken::Hour, TPatternToken::Minute, TPatternToken::Second});
    const QStringList parts = AText.split(RESTTimeDelimiter());
    // Trailing fields may be left out: "12:30" is read under "HH:MM:SS" with second 0. More parts
    // than fields fail.
    if (parts.size() < 2 || parts.size() > static_cast<int>(order.size()))
        return false;
    int hour = 0, minute = 0, second = 0, msec = 0;
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (order[static_cast<size_t>(i)] == TPatternToken::Second &&
            part.contains(QLatin1Char('.'))) {
            // Fractions of a second are accepted and kept to the millisecond.
            const int dot = part.indexOf(QLatin1Char('.'));
            const QString frac = part.mid(dot + 1);
            const int fracValue = ReadDigits(frac, 9);
            if (fracValue < 0)
                return false;
            // The first three fraction digits are kept, padded with zeros: ".5" gives 500 ms and
            // ".25" gives 250 ms. Further digits are dropped, not rounded.
            msec = ReadDigits((frac + QStringLiteral("00")).left(3), 3);
            part = part.left(dot);
        }
        const int value = ReadDigits(part, 2);
        if (value < 0)
            return false;
        switch (order[static_cast<size_t>(i)]) {
        case TPatternToken::Hour:
            hour = value;
            break;
        case TPatternToken::Minute:
            minute = value;
            break;
        default:
            second = value;
            break;
        }
    }
    // Out-of-range values such as hour 24 or minute 60 fail here.
    if (!QTime::isValid(hour, minute, second, msec))
        return false;
    ATime = QTime(hour, minute, second, msec);
    return true;
}

// Rounds a count of ten-thousandths to hundredths, half away from zero.
QString FormatCents(Currency AValue, QChar ADecimalPoint)
{
    const qint64 raw = AValue.Raw();
    const bool negative = raw < 0;
    // Work on the magnitude as unsigned so the most negative value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    // Adding 50 before dividing rounds half up on the magnitude: raw 12345 gives 123 cents,
    // "1,23"; raw 150 gives 2 cents, "0,02".
    const quint64 cents = (magnitude + 50) / 100;
    QString text = QString::number(cents / 100) + ADecimalPoint +
                   QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
    // The minus sign appears only when the rounded amount is non-zero, so raw -49 gives "0,00".
    if (negative && cents != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

int WeekdayIndex(TDate ADate)
{
    // An invalid date gives dayOfWeek 0, hence index -1, which the name functions turn into an
    // empty string.
    return DateUtil::ToQDate(ADate).dayOfWeek() - 1; // Monday first
}

} // namespace

// Does nothing before Config exists or while debug logging is off. Each CR LF pair in the text
// becomes one space.
void LogDebug(const QString &AText)
{
    if (!Config || !Config->DebugLog())
        return;
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    LogToFile(text, true);
}

// Only "true" in any letter case counts; anything else, including "1", gives false.
bool TextToBool(const QString &AText)
{
    return AText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Leading whitespace and one sign are allowed. Any other character, including a trailing blank, an
// empty text or a lone sign, gives ADefault.
int TextToIntDef(const QString &AText, int ADefault)
{
    int i = 0;
    const int n = AText.size();
    while (i < n && AText.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (AText.at(i) == QLatin1Char('+') || AText.at(i) == QLatin1Char('-'))) {
        negative = AText.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return ADefault;
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = AText.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return ADefault;
        value = value * 10 + (c.unicode() - '0');
        // Stopping one past INT_MAX keeps the qint64 from overflowing and still admits the
        // magnitude of INT_MIN: "-2147483648" is accepted, while "2147483648" fails the range
        // check below.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return ADefault;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return ADefault;
    return static_cast<int>(value);
}

// Accepts an optional sign, digits and at most one point, with "." as the only decimal mark. A
// second point, any other character or no digit at all gives ADefault.
Currency TextToCurrency(const QString &AText, Currency ADefault)
{
    const QString text = AText.trimmed();
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Whole units are capped well inside the 64-bit range of ten-thousandths.
    const qint64 maxWhole = std::numeric_limits<qint64>::max() / 10000 - 1;
    qint64 whole = 0;
    qint64 frac = 0; // ten-thousandths
    int fracDigits = 0;
    bool roundUp = false;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return ADefault;
        const int digit = c.unicode() - '0';
        anyDigit = true;
        if (!seenPoint) {
            whole = whole * 10 + digit;
            if (whole > maxWhole)
                return ADefault;
        } else if (fracDigits < 4) {
            frac = frac * 10 + digit;
            ++fracDigits;
        } else if (fracDigits == 4) {
            // The fifth fractional digit decides rounding; digits after it are only checked for
            // being digits.
            roundUp = digit >= 5;
            ++fracDigits;
        }
    }
    if (!anyDigit)
        return ADefault;
    // Scales a short fraction to ten-thousandths: "2.5" has frac 5, which becomes 5000.
    for (int k = qMin(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    // "1.23456" gives whole 1, frac 2345 and a round-up, so raw is 12346. Negating afterwards
    // makes the rounding go away from zero.
    qint64 raw = whole * 10000 + frac + (roundUp ? 1 : 0);
    return Currency::FromRaw(negative ? -raw : raw);
}

TDate ParseRESTDate(const QString &AText)
{
    QDate date;
    // 0 is returned for any text that TryParseDate rejects.
    if (!TryParseDate(AText.trimmed(), date))
        return 0;
    return DateUtil::FromQDate(date);
}

TDateTime ParseRESTDateTime(const QString &AText)
{
    const QString text = AText.trimmed();
    // The first blank separates date from time; text with no blank is read as a date at midnight.
    const int blank = text.indexOf(QLatin1Char(' '));
    QDate date;
    if (blank < 0)
        return TryParseDate(text, date) ? DateUtil::FromQDate(date) : 0;
    QTime time;
    if (!TryParseDate(text.left(blank), date) || !TryParseTime(text.mid(blank + 1).trimmed(), time))
        return 0;
    return DateUtil::FromQDateTime(QDateTime(date, time));
}

QString FormatRESTDate(TDate ADate)
{
    // The time delimiter is passed as well, so a ":" in the configured date pattern still renders.
    return FormatWithPattern(RESTDateFormat(), RESTDateDelimiter(), RESTTimeDelimiter(), ADate);
}

QString FormatDisplayDate(bool AWithWeekday, TDate ADate)
{
    // The display pattern is fixed and ignores Config: two-digit day and month and a four-digit
    // year, separated by points.
    const QString text =
        FormatWithPattern(QStringLiteral("dd/mm/yyyy"), QLatin1Char('.'), QLatin1Char(':'), ADate);
    return AWithWeekday ? DayNameLong(ADate) + QStringLiteral(", ") + text : text;
}

QString FormatPrice(Currency AValue)
{
    // The display uses a decimal comma, while FormatPriceREST below uses the point that
    // TextToCurrency reads.
    return FormatCents(AValue, QLatin1Char(','));
}

QString FormatPriceREST(Currency AValue)
{
    return FormatCents(AValue, QLatin1Char('.'));
}

QString DayNameShort(TDate ADate)
{
    const int i = WeekdayIndex(ADate);
    // The Texts name arrays are indexed Monday first, matching WeekdayIndex.
    return i >= 0 && i < 7 ? Texts::DayNamesShort[i] : QString();
}

QString DayNameLong(TDate ADate)
{
    const int i = WeekdayIndex(ADate);
    return i >= 0 && i < 7 ? Texts::DayNamesLong[i] : QString();
}

QString MonthName(int AMonth)
{
    return AMonth >= 1 && AMonth <= 12 ? Texts::MonthNames[AMonth - 1] : QString();
}

QString JoinNonEmpty(const QString &AFirst, const QString &ASeparator, const QString &ASecond)
{
    // The separator is added only when both parts are non-empty.
    if (AFirst.isEmpty())
        return ASecond;
    if (ASecond.isEmpty())
        return AFirst;
    return AFirst + ASeparator + ASecond;
}

QString LogPrintable(const QString &AText)
{
    QString out;
    for (const QChar c : AText) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
