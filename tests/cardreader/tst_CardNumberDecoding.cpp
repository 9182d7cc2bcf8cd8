/*
 * Checks how card numbers are decoded for each reader type, in two table-driven tests. decode
 * passes each row's received text and type to DecodeCardNumber and compares the result with the
 * expected number. configOperations sets a type on a TConfig and checks three things: its number
 * length, how many leading characters it zeroes, and how it zeroes a number. The rows fix the
 * rules per type: one leading ';' dropped, the cut to the type's length, zeroing of the first
 * characters on exactly ten characters, and XEP's trimming.
 */
#include "cardreader/CardNumberDecoding.h"
#include "core/ConfigClass.h"

#include <QTemporaryDir>
#include <QTest>

class tst_CardNumberDecoding : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void configOperations_data();
    void configOperations();
};

void tst_CardNumberDecoding::decode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("number");

    // Worked examples.
    QTest::newRow("VX-EM strips ;") << "VX-EM"
                                    << ";0A1B2C3D4E"
                                    << "0A1B2C3D4E";
    // VX-EM4 zeroes the first two characters, so 0A1B2C3D4E becomes 00 followed by 1B2C3D4E.
    QTest::newRow("VX-EM4 keeps 4 bytes") << "VX-EM4"
                                          << "0A1B2C3D4E"
                                          << "001B2C3D4E";
    // VX-EM3 first cuts the twelve characters to ten (0A1B2C3D4E) and then zeroes the first four,
    // giving 00002C3D4E.
    QTest::newRow("VX-EM3 cut then 3 bytes") << "VX-EM3"
                                             << "0A1B2C3D4E99"
                                             << "00002C3D4E";
    QTest::newRow("ARVO cut to 8") << "ARVO"
                                   << "1234567890"
                                   << "12345678";
    // With the ';', the outer blanks and the final '?' gone, 001234567890 is left, and its last
    // ten characters are kept.
    QTest::newRow("XEP trimmed") << "XEP"
                                 << ";001234567890? "
                                 << "1234567890";
    QTest::newRow("other type as received") << "Iná"
                                            << "42"
                                            << "42";

    // Edge cases.
    QTest::newRow("vx-em4 lower case replaced") << "vx-em4"
                                                << "0A1B2C3D4E"
                                                << "001B2C3D4E";
    QTest::newRow("vx-em3 lower case cut") << "vx-em3"
                                           << "0A1B2C3D4E99"
                                           << "00002C3D4E";
    // Lower-case xep gets only the ';' removal and the cut to ten, so the two leading blanks stay
    // and the tail is lost; upper-case XEP trims and keeps the last ten instead.
    QTest::newRow("xep lower case not trimmed") << "xep"
                                                << ";  001234567890?"
                                                << "  00123456";
    QTest::newRow("XEP lower case cut to 10 only") << "xep"
                                                   << "001234567890?"
                                                   << "0012345678";
    // Zeroing applies only at exactly ten characters, so nine stay as received.
    QTest::newRow("VX-EM4 nine characters unchanged") << "VX-EM4"
                                                      << "0A1B2C3D4"
                                                      << "0A1B2C3D4";
    QTest::newRow("VX-EM3 eleven cut to ten") << "VX-EM3"
                                              << "0A1B2C3D4E5"
                                              << "00002C3D4E";
    QTest::newRow("two ; lose only the first") << "VX-EM"
                                               << ";;12345678"
                                               << ";12345678";
    QTest::newRow("ARVO six characters") << "ARVO"
                                         << "123456"
                                         << "123456";
    // The final character goes whatever it is, then the last ten of the fourteen left are kept:
    // 12345678901234 gives 5678901234.
    QTest::newRow("XEP last ten before the removed X") << "XEP"
                                                       << "12345678901234X"
                                                       << "5678901234";
    QTest::newRow("XEP shorter than ten") << "XEP"
                                          << ";12345?"
                                          << "12345";
    QTest::newRow("XEP one character gives empty") << "XEP"
                                                   << "X"
                                                   << "";
    QTest::newRow("XEP only blanks gives empty") << "XEP"
                                                 << "   "
                                                 << "";
    // 0x1F and the tab are trimmed like blanks; 0012345678901 remains without the '?', and its
    // last ten are 2345678901.
    QTest::newRow("XEP trims controls and blanks")
        << "XEP" << QString(QChar(0x1F)) + " 0012345678901? \t"
        << "2345678901";
    QTest::newRow("empty type keeps all but ;") << ""
                                                << ";abcdefghijklmnop"
                                                << "abcdefghijklmnop";
    // A type with no known length is not cut.
    QTest::newRow("unknown type not cut") << "ZZZ"
                                          << "123456789012345"
                                          << "123456789012345";
    QTest::newRow("empty text") << "VX-EM4"
                                << ""
                                << "";
    QTest::newRow("only ;") << "VX-EM"
                            << ";"
                            << "";
    // Characters above 0x7F pass unchanged.
    QTest::newRow("high characters pass through")
        << "VX-EM" << QString(QChar(0xA9)) + QChar(0xFF) << QString(QChar(0xA9)) + QChar(0xFF);
}

void tst_CardNumberDecoding::decode()
{
    QFETCH(QString, type);
    QFETCH(QString, received);
    QFETCH(QString, number);
    QCOMPARE(DecodeCardNumber(received, type), number);
}

void tst_CardNumberDecoding::configOperations_data()
{
    // Columns: the number length (0 means no cut), the count of leading characters zeroed, and
    // what zeroing does to the ten characters 0A1B2C3D4E.
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("nullCount");
    QTest::addColumn<QString>("tenCharacters");

    QTest::newRow("VX-EM") << "VX-EM" << 10 << 0 << "0A1B2C3D4E";
    QTest::newRow("VX-EM4") << "VX-EM4" << 10 << 2 << "001B2C3D4E";
    QTest::newRow("VX-EM3") << "VX-EM3" << 10 << 4 << "00002C3D4E";
    // Type names match regardless of case, as this row and the arvo row show.
    QTest::newRow("Vx-Em3 mixed case") << "Vx-Em3" << 10 << 4 << "00002C3D4E";
    QTest::newRow("ARVO") << "ARVO" << 8 << 0 << "0A1B2C3D4E";
    QTest::newRow("arvo") << "arvo" << 8 << 0 << "0A1B2C3D4E";
    QTest::newRow("XEP") << "XEP" << 10 << 0 << "0A1B2C3D4E";
    QTest::newRow("empty") << "" << 0 << 0 << "0A1B2C3D4E";
    // A type outside the known set behaves like the empty type: length 0 and no zeroing.
    QTest::newRow("VX-EM5 unknown") << "VX-EM5" << 0 << 0 << "0A1B2C3D4E";
}

void tst_CardNumberDecoding::configOperations()
{
    QFETCH(QString, type);
    QFETCH(int, length);
    QFETCH(int, nullCount);
    QFETCH(QString, tenCharacters);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The config gets a path inside a temporary folder, which QTemporaryDir removes when the test
    // ends.
    TConfig config(dir.filePath(QStringLiteral("PlateWise")));
    config.SetCardReaderType(type);
    QCOMPARE(config.CardNumberLength(), length);
    QCOMPARE(config.CardNumberNullBits(), nullCount);
    // The string overload replaces the first nullCount characters of a ten-character number with
    // '0'.
    QCOMPARE(config.CardNumberNullBits(QStringLiteral("0A1B2C3D4E")), tenCharacters);
    // Only numbers of exactly ten characters are touched.
    QCOMPARE(config.CardNumberNullBits(QStringLiteral("0A1B2C3D4")), QStringLiteral("0A1B2C3D4"));
    QCOMPARE(config.CardNumberNullBits(QStringLiteral("0A1B2C3D4E5")),
             QStringLiteral("0A1B2C3D4E5"));
}

QTEST_GUILESS_MAIN(tst_CardNumberDecoding)
#include "tst_CardNumberDecoding.moc"
