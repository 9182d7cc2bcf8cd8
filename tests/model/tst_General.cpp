/*
 * Qt Test cases for the shared text, date, money, naming and debug-log helpers, run as one test
 * executable with no GUI. Each data function builds table rows, and the matching test fetches one
 * row and compares a helper's result with the expected value. The helpers read the global Config
 * pointer, so useConfig either points it at a TConfig kept in FTempDir or leaves it null, and init
 * and cleanup reset it so no row sees an object from an earlier one. Dates are day numbers built
 * by D and DT, with the fraction holding the time of day. Money is compared in raw
 * ten-thousandths.
 */
#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/LogUtils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Converts a calendar date to the day number the helpers use, so expected values need not be
// written as bare numbers.
TDate D(int AYear, int AMonth, int ADay)
{
    return DateUtil::FromQDate(QDate(AYear, AMonth, ADay));
}

// Same as D but with a time of day, which becomes the fractional part of the day; AMs lets the
// millisecond rows be built the way the parser should produce them.
TDateTime DT(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, int AMs = 0)
{
    return DateUtil::FromQDateTime(
        QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute, ASecond, AMs)));
}

// Raw ten-thousandths keep the expected amounts exact.
Currency Raw(qint64 ARaw)
{
    return Currency::FromRaw(ARaw);
}

} // namespace

// Registers Currency with the meta-type system; without this, addColumn<Currency> and QFETCH of a
// Currency column do not compile.
Q_DECLARE_METATYPE(Currency)

class tst_General : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textToBool_data();
    void textToBool();
    void textToIntDef_data();
    void textToIntDef();
    void textToCurrency_data();
    void textToCurrency();

    void parseRESTDate_data();
    void parseRESTDate();
    void parseRESTDateTime_data();
    void parseRESTDateTime();
    void formatRESTDate_data();
    void formatRESTDate();
    void restDateRoundTripWithConfig();
    void formatDisplayDate_data();
    void formatDisplayDate();

    void formatPrice_data();
    void formatPrice();

    void dayNames_data();
    void dayNames();
    void monthName_data();
    void monthName();
    void joinNonEmpty_data();
    void joinNonEmpty();

    void logDebugWithoutConfig();
    void logDebugOff();
    void logDebugJoinsLines();

private:
    // Runs the current data row once without and once with a configuration object.
    void useConfig(bool AWithConfig);

    // Config files and the log folder are created inside this directory and removed with it.
    QTemporaryDir FTempDir;
    // Owns the configuration that the global Config points at while a test runs; Config itself
    // never owns it.
    std::unique_ptr<TConfig> FConfig;
};

void tst_General::init()
{
    // Every test writes under the temporary directory, so a failed creation stops each test here.
    QVERIFY(FTempDir.isValid());
    // Config is global and outlives single tests, so each test starts without a configuration
    // unless it calls useConfig.
    Config = nullptr;
}

void tst_General::cleanup()
{
    // Cleared before the reset below so the global pointer never refers to a destroyed TConfig.
    Config = nullptr;
    FConfig.reset();
    // Logging keeps its own state between tests; resetting it and clearing the executable path
    // means the next test starts with no log location set.
    LogReset();
    LogSetExePath(QString());
}

void tst_General::useConfig(bool AWithConfig)
{
    if (AWithConfig) {
        // Built with a base path inside the temporary directory; a new object on each call means
        // settings from an earlier row do not carry over.
        FConfig = std::make_unique<TConfig>(FTempDir.filePath(QStringLiteral("PlateWise")));
        Config = FConfig.get();
    } else {
        // With no configuration, the helpers must fall back to their built-in defaults.
        Config = nullptr;
    }
}

void tst_General::textToBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // Only the word true, in any letter case, counts; every other text, including 1, yes, padded
    // or extended forms, reads as false.
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("padded") << " true" << false;
    QTest::newRow("longer") << "truex" << false;
}

void tst_General::textToBool()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(TextToBool(text), expected);
}

void tst_General::textToIntDef_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("def");
    QTest::addColumn<int>("expected");
    // Leading blanks and one sign are accepted, but trailing characters are not; any text that is
    // not a complete in-range int yields def.
    QTest::newRow("plain") << "12" << -1 << 12;
    QTest::newRow("leading blanks") << "  12" << -1 << 12;
    QTest::newRow("negative") << "-7" << 0 << -7;
    QTest::newRow("plus") << "+5" << 0 << 5;
    QTest::newRow("zero") << "0" << -1 << 0;
    QTest::newRow("empty") << "" << -1 << -1;
    QTest::newRow("blank only") << "   " << 3 << 3;
    QTest::newRow("sign only") << "-" << 9 << 9;
    QTest::newRow("word") << "abc" << 3 << 3;
    QTest::newRow("trailing garbage") << "12a" << -1 << -1;
    QTest::newRow("trailing blank") << "12 " << -1 << -1;
    QTest::newRow("decimal") << "1.5" << 0 << 0;
    // The int limits parse exactly, while one past the maximum returns def rather than wrapping.
    QTest::newRow("max") << "2147483647" << 0 << 2147483647;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int before it is
    // negated.
    QTest::newRow("min") << "-2147483648" << 0 << int(-2147483647 - 1);
    QTest::newRow("overflow") << "2147483648" << 7 << 7;
    QTest::newRow("huge") << "99999999999999999999999" << 7 << 7;
}

void tst_General::textToIntDef()
{
    QFETCH(QString, text);
    QFETCH(int, def);
    QFETCH(int, expected);
    QCOMPARE(TextToIntDef(text, def), expected);
}

void tst_General::textToCurrency_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Currency>("def");
    QTest::addColumn<Currency>("expected");
    // Rejected rows pass MissingPrice as def, so a wrong result of zero cannot look like the
    // fallback; this row shows that only a point separates decimals.
    QTest::newRow("comma is not a point") << "12,50" << MissingPrice << MissingPrice;
    QTest::newRow("12.5") << "12.5" << Currency() << Raw(125000);
    QTest::newRow("3.20") << "3.20" << Currency() << Raw(32000);
    QTest::newRow("whole") << "7" << Currency() << Raw(70000);
    QTest::newRow("negative") << "-1.00" << Currency() << Raw(-10000);
    QTest::newRow("leading point") << ".5" << Currency() << Raw(5000);
    QTest::newRow("trailing point") << "4." << Currency() << Raw(40000);
    // Amounts keep four decimals: 0.0001 is raw 1. In 1.23455 the fifth digit is 5, so it rounds
    // up to raw 12346, while 1.23454 stays at 12345.
    QTest::newRow("four decimals") << "0.0001" << Currency() << Raw(1);
    QTest::newRow("rounds half up") << "1.23455" << Currency() << Raw(12346);
    QTest::newRow("rounds down") << "1.23454" << Currency() << Raw(12345);
    // Negatives round away from zero: -0.00005 becomes raw -1, not 0.
    QTest::newRow("negative rounds away") << "-0.00005" << Currency() << Raw(-1);
    // Blanks at both ends are trimmed here, unlike TextToIntDef, which rejects a trailing blank.
    QTest::newRow("blanks around") << " 2.5 " << Currency() << Raw(25000);
    QTest::newRow("empty") << "" << MissingPrice << MissingPrice;
    // The def here is zero, so this row passes whether a lone point reads as zero or falls back to
    // the default.
    QTest::newRow("point only") << "." << Currency() << Currency();
    QTest::newRow("word") << "abc" << MissingPrice << MissingPrice;
    QTest::newRow("thousands separator") << "1,000.00" << MissingPrice << MissingPrice;
    QTest::newRow("two points") << "1.2.3" << MissingPrice << MissingPrice;
    QTest::newRow("exponent") << "1e2" << MissingPrice << MissingPrice;
    // Too many digits to fit the raw amount return def; the large row still fits, since
    // 1000000000.25 times 10000 is raw 10000000002500.
    QTest::newRow("overflow") << "99999999999999999999" << MissingPrice << MissingPrice;
    QTest::newRow("large") << "1000000000.25" << Currency() << Raw(10000000002500LL);
}

void tst_General::textToCurrency()
{
    QFETCH(QString, text);
    QFETCH(Currency, def);
    QFETCH(Currency, expected);
    // Comparing raw integers keeps the check exact to a ten-thousandth.
    QCOMPARE(TextToCurrency(text, def).Raw(), expected.Raw());
}

void tst_General::parseRESTDate_data()
{
    QTest::addColumn<bool>("withConfig");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // Every row is added twice, tagged default: and config:, and both passes expect the same
    // results, so a configuration does not change which texts parse.
    for (const bool withConfig : {false, true}) {
        const char *tag = withConfig ? "config: " : "default: ";
        // Starts a row with the pass prefix in its name so the two passes never share a tag, and
        // streams withConfig first; the returned pointer lets the caller stream the remaining
        // columns.
        auto row = [&](const char *AName) {
            return &(QTest::newRow((QByteArray(tag) + AName).constData()) << withConfig);
        };
        *row("iso") << "2021-10-14" << D(2021, 10, 14);
        *row("short parts") << "2024-3-5" << D(2024, 3, 5);
        *row("blanks around") << " 2024-03-05 " << D(2024, 3, 5);
        *row("leap day") << "2024-02-29" << D(2024, 2, 29);
        *row("two-digit year") << "21-10-14" << D(2021, 10, 14);
        *row("dotted") << "14.10.2021" << 0.0;
        *row("slashes") << "2021/10/14" << 0.0;
        *row("day first") << "14-10-2021" << 0.0;
        *row("no such day") << "2021-02-29" << 0.0;
        *row("month 13") << "2021-13-01" << 0.0;
        *row("with time") << "2021-10-14 12:30:00" << 0.0;
        *row("two parts") << "2021-10" << 0.0;
        *row("letters") << "abcd-10-14" << 0.0;
        *row("empty") << "" << 0.0;
    }
}

void tst_General::parseRESTDate()
{
    QFETCH(bool, withConfig);
    QFETCH(QString, text);
    QFETCH(double, expected);
    // Set here and not in the data function, because Config must be in place while the helper
    // runs; cleanup clears it after each row.
    useConfig(withConfig);
    QCOMPARE(ParseRESTDate(text), expected);
}

void tst_General::parseRESTDateTime_data()
{
    QTest::addColumn<bool>("withConfig");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    for (const bool withConfig : {false, true}) {
        const char *tag = withConfig ? "config: " : "default: ";
        auto row = [&](const char *AName) {
            return &(QTest::newRow((QByteArray(tag) + AName).constData()) << withConfig);
        };
        *row("full") << "2021-10-14 12:30:00" << DT(2021, 10, 14, 12, 30, 0);
        *row("late") << "2024-03-05 23:59:59" << DT(2024, 3, 5, 23, 59, 59);
        *row("without seconds") << "2021-10-14 12:30" << DT(2021, 10, 14, 12, 30, 0);
        *row("milliseconds") << "2021-10-14 12:30:00.250" << DT(2021, 10, 14, 12, 30, 0, 250);
        *row("date only") << "2021-10-14" << D(2021, 10, 14);
        *row("hour 25") << "2021-10-14 25:00:00" << 0.0;
        *row("minute 60") << "2021-10-14 12:60:00" << 0.0;
        *row("bad date") << "14.10.2021 12:30:00" << 0.0;
        *row("bad time") << "2021-10-14 noon" << 0.0;
        *row("time only") << "12:30:00" << 0.0;
        *row("iso T") << "2021-10-14T12:30:00" << 0.0;
        *row("empty") << "" << 0.0;
    }
}

void tst_General::parseRESTDateTime()
{
    QFETCH(bool, withConfig);
    QFETCH(QString, text);
    QFETCH(double, expected);
    useConfig(withConfig);
    // Compared with a tolerance because a time of day is a fraction of a day: 250 ms is
    // 250/86400000 of a day, and the parser's sum may differ from DT's in the last bits of the
    // double.
    QVERIFY2(qAbs(ParseRESTDateTime(text) - expected) < 1e-9,
             qPrintable(QStringLiteral("%1 != %2").arg(ParseRESTDateTime(text)).arg(expected)));
}

void tst_General::formatRESTDate_data()
{
    QTest::addColumn<bool>("withConfig");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("expected");
    for (const bool withConfig : {false, true}) {
        const char *tag = withConfig ? "config: " : "default: ";
        auto row = [&](const char *AName) {
            return &(QTest::newRow((QByteArray(tag) + AName).constData()) << withConfig);
        };
        *row("padded") << D(2024, 3, 5) << "2024-03-05";
        *row("october") << D(2021, 10, 14) << "2021-10-14";
        *row("time ignored") << DT(2021, 12, 31, 23, 59, 0) << "2021-12-31";
        *row("no date") << 0.0 << "1899-12-30";
    }
}

void tst_General::formatRESTDate()
{
    QFETCH(bool, withConfig);
    QFETCH(double, date);
    QFETCH(QString, expected);
    useConfig(withConfig);
    QCOMPARE(FormatRESTDate(date), expected);
}

void tst_General::restDateRoundTripWithConfig()
{
    useConfig(true);
    QVERIFY(Config);
    // Here the configuration's own format value is checked, while the config rows of
    // formatRESTDate still expect dash-separated output.
    QCOMPARE(Config->RESTDateFormat(), QStringLiteral("yyyy/mm/dd"));
    // Every day of a leap year and a year boundary read back as written.
    for (TDate day = D(2023, 12, 1); day <= D(2025, 1, 31); day += 1) {
        // The range runs from December 2023 to January 2025, stepping one day number at a time,
        // and covers two year boundaries and the leap day 2024-02-29.
        const QString text = FormatRESTDate(day);
        QVERIFY2(ParseRESTDate(text) == day, qPrintable(text));
    }
}

void tst_General::formatDisplayDate_data()
{
    QTest::addColumn<bool>("withWeekday");
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << false << D(2024, 3, 5) << "05.03.2024";
    // With the weekday flag, the long day name and a comma come first; the date part is always
    // dd.mm.yyyy.
    QTest::newRow("weekday") << true << D(2024, 3, 5) << "Utorok, 05.03.2024";
    QTest::newRow("sunday") << true << D(2024, 3, 10) << QStringLiteral("Nedeľa, 10.03.2024");
    // The time part is dropped: 18:00 on 31 December stays on that day.
    QTest::newRow("time ignored") << false << DT(2024, 12, 31, 18, 0, 0) << "31.12.2024";
}

void tst_General::formatDisplayDate()
{
    QFETCH(bool, withWeekday);
    QFETCH(double, date);
    QFETCH(QString, expected);
    QCOMPARE(FormatDisplayDate(withWeekday, date), expected);
}

void tst_General::formatPrice_data()
{
    QTest::addColumn<Currency>("value");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("rest");
    // FormatPrice writes a decimal comma for the screen and FormatPriceREST a decimal point; both
    // round to two decimals and use no thousands separator.
    QTest::newRow("12.5") << Raw(125000) << "12,50"
                          << "12.50";
    QTest::newRow("no thousands separator") << Raw(12345000) << "1234,50"
                                            << "1234.50";
    QTest::newRow("zero") << Currency() << "0,00"
                          << "0.00";
    // MissingPrice formats as -1, so it is an ordinary amount of minus one and not a special text.
    QTest::newRow("missing") << MissingPrice << "-1,00"
                             << "-1.00";
    // Raw 50 is 0.005, which rounds up to 0.01; raw 49 rounds down to zero.
    QTest::newRow("round half up") << Raw(50) << "0,01"
                                   << "0.01";
    QTest::newRow("round down") << Raw(49) << "0,00"
                                << "0.00";
    // Negatives round half away from zero, so -1.235 becomes -1.24; raw -49 rounds to zero and is
    // written without a minus sign.
    QTest::newRow("negative half") << Raw(-12350) << "-1,24"
                                   << "-1.24";
    QTest::newRow("negative to zero") << Raw(-49) << "0,00"
                                      << "0.00";
    QTest::newRow("four decimals") << Raw(12345) << "1,23"
                                   << "1.23";
    QTest::newRow("million") << Raw(10000000000LL) << "1000000,00"
                             << "1000000.00";
}

void tst_General::formatPrice()
{
    QFETCH(Currency, value);
    QFETCH(QString, screen);
    QFETCH(QString, rest);
    QCOMPARE(FormatPrice(value), screen);
    QCOMPARE(FormatPriceREST(value), rest);
}

void tst_General::dayNames_data()
{
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("longName");
    // 4 March 2024 is a Monday.
    const QStringList shortNames = {
        QStringLiteral("Pon"), QStringLiteral("Uto"), QStringLiteral("Str"), QStringLiteral("Štv"),
        QStringLiteral("Pia"), QStringLiteral("Sob"), QStringLiteral("Ned")};
    const QStringList longNames = {QStringLiteral("Pondelok"), QStringLiteral("Utorok"),
                                   QStringLiteral("Streda"),   QStringLiteral("Štvrtok"),
                                   QStringLiteral("Piatok"),   QStringLiteral("Sobota"),
                                   QStringLiteral("Nedeľa")};
    // Row i is the (4 + i)th of March, Monday to Sunday; adding 0.75 puts the value at 18:00,
    // which shows the names come from the whole day and not the nearest day.
    for (int i = 0; i < 7; ++i) {
        QTest::newRow(qPrintable(longNames.at(i)))
            << D(2024, 3, 4 + i) + 0.75 << shortNames.at(i) << longNames.at(i);
    }
    // Day number 0, 30 December 1899, falls on a Saturday.
    QTest::newRow("no date is a Saturday") << 0.0 << "Sob"
                                           << "Sobota";
}

void tst_General::dayNames()
{
    QFETCH(double, date);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    QCOMPARE(DayNameShort(date), shortName);
    QCOMPARE(DayNameLong(date), longName);
}

void tst_General::monthName_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("expected");
    // Only months 1 to 12 have names; 0, 13 and -1 give an empty string.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << QStringLiteral("Január");
    QTest::newRow("2") << 2 << QStringLiteral("Február");
    QTest::newRow("5") << 5 << QStringLiteral("Máj");
    QTest::newRow("8") << 8 << "August";
    QTest::newRow("10") << 10 << QStringLiteral("Október");
    QTest::newRow("12") << 12 << "December";
    QTest::newRow("13") << 13 << "";
    QTest::newRow("-1") << -1 << "";
}

void tst_General::monthName()
{
    QFETCH(int, month);
    QFETCH(QString, expected);
    QCOMPARE(MonthName(month), expected);
}

void tst_General::joinNonEmpty_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    // The separator appears only when both parts are non-empty.
    QTest::newRow("both") << "A"
                          << ", "
                          << "B"
                          << "A, B";
    QTest::newRow("first empty") << ""
                                 << ", "
                                 << "B"
                                 << "B";
    QTest::newRow("second empty") << "A"
                                  << ", "
                                  << ""
                                  << "A";
    QTest::newRow("both empty") << ""
                                << ", "
                                << ""
                                << "";
    // Only an empty string is dropped; a blank is kept and joined.
    QTest::newRow("blank is not empty") << " "
                                        << "-"
                                        << "B"
                                        << " -B";
}

void tst_General::joinNonEmpty()
{
    QFETCH(QString, first);
    QFETCH(QString, separator);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    QCOMPARE(JoinNonEmpty(first, separator, second), expected);
}

void tst_General::logDebugWithoutConfig()
{
    // The log location is derived from this path, so a log folder would appear inside the
    // temporary directory if anything were written.
    LogSetExePath(FTempDir.filePath(QStringLiteral("PlateWise")));
    LogDebug(QStringLiteral("frmMain.Test"));
    // With Config null, LogDebug must not even create the log folder.
    QVERIFY2(!QDir(FTempDir.filePath(QStringLiteral("log"))).exists(),
             "nothing may be written before a configuration exists");
}

void tst_General::logDebugOff()
{
    useConfig(true);
    LogSetExePath(FTempDir.filePath(QStringLiteral("PlateWise")));
    // A fresh configuration starts with debug logging off.
    QVERIFY(!Config->DebugLog());
    LogDebug(QStringLiteral("frmMain.Test"));
    QVERIFY2(!QDir(FTempDir.filePath(QStringLiteral("log"))).exists(),
             "with DebugLog off nothing is written");
}

void tst_General::logDebugJoinsLines()
{
    useConfig(true);
    // Debug logging is switched on before the path is set and the message is written.
    Config->SetDebugLog(true);
    LogSetExePath(FTempDir.filePath(QStringLiteral("PlateWise")));
    // The message holds two CR LF breaks, to check how line breaks inside one entry are written.
    LogDebug(QStringLiteral("RESTSynchro.Request: first\r\nsecond\r\nthird"));
    const QString fileName = LogFileName();
    // The file must lie under the temporary directory, which proves the path set above is used.
    QVERIFY2(fileName.startsWith(FTempDir.path()), qPrintable(fileName));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // Always with milliseconds.
    static const QRegularExpression line(QStringLiteral(
        "\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  RESTSynchro.Request: first second third\r\n"));
    // An entry is the time with milliseconds, two blanks and the message, with each CR LF inside
    // the message replaced by a single blank.
    QVERIFY2(line.match(content).hasMatch(), qPrintable(content));
    // One line in the file: only its own line end.
    QCOMPARE(content.count(QStringLiteral("\r\n")), 1);
}

// Runs the slots without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_General)
#include "tst_General.moc"
