/*
 * Checks TPasswordCipher's Encipher and Decipher against fixed vectors, then against properties
 * that must hold for any input: the stored text is Base64 of two bytes per character, a decipher
 * restores the plain text, and no state carries from one call to the next. DecodeBase64Groups is
 * tested on its own for padding, short trailing groups and characters outside the alphabet.
 * Decipher is also given truncated and garbage text, where it must return a shorter or wrong
 * password rather than fail.
 */
#include "core/PasswordCipher.h"

#include <QTest>

class tst_PasswordCipher : public QObject
{
    Q_OBJECT

private slots:
    // Both directions take their rows from AddVectors, so each vector must hold as encipher output
    // and as decipher input.
    void encipherMatchesVector_data() { AddVectors(); }
    void encipherMatchesVector();
    void decipherMatchesVector_data() { AddVectors(); }
    void decipherMatchesVector();

    void storedLength_data();
    void storedLength();
    void roundTrip_data();
    void roundTrip();
    void callsAreIndependent();

    void base64Groups_data();
    void base64Groups();
    void decipherToleratesMalformedText_data();
    void decipherToleratesMalformedText();

private:
    static void AddVectors();
};

// Computed independently with the openssl command line.
void tst_PasswordCipher::AddVectors()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plovers") << QStringLiteral("plovers") << QStringLiteral("dSNp6shyHwGM6M91a0z=");
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("ZFJN7kX6");
    QTest::newRow("a") << QStringLiteral("a") << QStringLiteral("ZFI=");
    // An empty password is stored as empty text and deciphers back to empty.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("heslo123") << QStringLiteral("heslo123")
                              << QStringLiteral("bXV+RzLv7pEB2fDJwrmVoA==");
}

void tst_PasswordCipher::encipherMatchesVector()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    QCOMPARE(TPasswordCipher::Encipher(plain), stored);
}

void tst_PasswordCipher::decipherMatchesVector()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    QCOMPARE(TPasswordCipher::Decipher(stored), plain);
}

void tst_PasswordCipher::storedLength_data()
{
    QTest::addColumn<int>("length");
    // Lengths 0 to 12 hit each remainder of 2n modulo 3 several times, so all three padding cases
    // are exercised.
    for (int n = 0; n <= 12; ++n)
        QTest::addRow("%d characters", n) << n;
}

void tst_PasswordCipher::storedLength()
{
    QFETCH(int, length);
    const QString stored = TPasswordCipher::Encipher(QString(length, QLatin1Char('k')));
    // Length 2 gives 4 bytes, 4 * ((4 + 2) / 3) = 8 characters and (3 - 4 % 3) % 3 = 2 padding
    // signs; length 3 gives 6 bytes, 8 characters and no padding.
    QCOMPARE(stored.size(), 4 * ((2 * length + 2) / 3));
    // Two ciphertext bytes per character.
    QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), 2 * length);
    // Padding: 3n characters need none, the others one or two "=".
    const int padding = (3 - (2 * length) % 3) % 3;
    QCOMPARE(stored.count(QLatin1Char('=')), padding);
}

void tst_PasswordCipher::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("slovak") << QStringLiteral("Žltý kôň ďateľ");
    // The emoji is two UTF-16 units, and both must come back in their order.
    QTest::newRow("surrogate pair") << QStringLiteral("pass\U0001F600word");
    QTest::newRow("blanks") << QStringLiteral("  a b  ");
    QTest::newRow("long") << QString(300, QLatin1Char('x'));
    // An embedded NUL must not cut the text short on either side.
    QTest::newRow("nul character") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void tst_PasswordCipher::roundTrip()
{
    QFETCH(QString, plain);
    const QString stored = TPasswordCipher::Encipher(plain);
    // No row here is empty, because an empty password is stored as itself and would fail this
    // inequality.
    QVERIFY(stored != plain);
    QCOMPARE(TPasswordCipher::Decipher(stored), plain);
}

void tst_PasswordCipher::callsAreIndependent()
{
    // Each call starts from the same register, so interleaved calls agree.
    const QString first = TPasswordCipher::Encipher(QStringLiteral("abc"));
    // A decipher of another vector sits between the two encipher calls, so the second result would
    // differ if either direction kept state.
    QCOMPARE(TPasswordCipher::Decipher(QStringLiteral("dSNp6shyHwGM6M91a0z=")),
             QStringLiteral("plovers"));
    QCOMPARE(TPasswordCipher::Encipher(QStringLiteral("abc")), first);
}

void tst_PasswordCipher::base64Groups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("full group") << QStringLiteral("YWJj") << QByteArray("abc");
    QTest::newRow("one pad") << QStringLiteral("YWI=") << QByteArray("ab");
    QTest::newRow("two pads") << QStringLiteral("YQ==") << QByteArray("a");
    // Only complete four-character groups are decoded, so the two trailing characters add nothing.
    QTest::newRow("short trailing group ignored") << QStringLiteral("YWJjYW") << QByteArray("abc");
    QTest::newRow("only a short group") << QStringLiteral("YWJ") << QByteArray();
    QTest::newRow("two groups") << QStringLiteral("YWJjZGVm") << QByteArray("abcdef");
    // Each character outside the alphabet contributes zero bits, so one full group gives three
    // zero bytes.
    QTest::newRow("outside alphabet counts as zero")
        << QStringLiteral("!!!!") << QByteArray(3, '\0');
}

void tst_PasswordCipher::base64Groups()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(TPasswordCipher::DecodeBase64Groups(text), expected);
}

void tst_PasswordCipher::decipherToleratesMalformedText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // CFB-8 keeps prefixes: the first bytes of "abc" decipher to "a".
    QTest::newRow("odd byte dropped") << QStringLiteral("ZFJN") << QStringLiteral("a");
    // Four characters without padding give three bytes, which make one character with a byte left
    // over; here the two characters after the full groups are ignored.
    QTest::newRow("trailing short group ignored")
        << QStringLiteral("ZFJN7kX6ZF") << QStringLiteral("abc");
    QTest::newRow("short group only") << QStringLiteral("ZFJ") << QString();
}

void tst_PasswordCipher::decipherToleratesMalformedText()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(TPasswordCipher::Decipher(stored), expected);

    // Garbage never fails; it just gives a wrong password of the decoded length.
    const QString garbage = stored + QStringLiteral("@@@#ü€=\n");
    // The appended text mixes characters outside the alphabet, non-ASCII characters, a stray pad
    // and a newline; whatever bytes it decodes to, the result keeps half their count, the odd byte
    // dropped as in the first row.
    const QString wrong = TPasswordCipher::Decipher(garbage);
    QCOMPARE(wrong.size(), TPasswordCipher::DecodeBase64Groups(garbage).size() / 2);
}

// The cipher needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(tst_PasswordCipher)
#include "tst_PasswordCipher.moc"
