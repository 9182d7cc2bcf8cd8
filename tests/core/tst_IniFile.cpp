/*
 * Exercises TIniFile against real files in a fresh temporary folder for each test. Each test
 * writes raw bytes with WriteFile and constructs a TIniFile on that path. It then reads or writes
 * values and, after UpdateFile, compares the bytes on disk from ReadFile, so line ends, comments,
 * blank lines and encoding are checked byte for byte. The data-driven rows pin down the lookup
 * rules: case-insensitive sections and keys, trimming, quote removal, the first duplicate winning,
 * and integer parsing with hex and overflow. Later tests cover in-place edits, appends, the UTF-8
 * to Latin-1 fallback and the errors thrown for unreadable, oversized or unsaveable files.
 */
#include "core/Errors.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

class tst_IniFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each test starts with its own empty folder and no file
    // from an earlier test is seen.
    void init();

    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void sectionAndKeyQueries();

    void decodesUtf8AndFallsBackToLatin1_data();
    void decodesUtf8AndFallsBackToLatin1();
    void keepsByteOrderMark();

    void replacesLineInPlace();
    void unchangedValueLeavesFileAlone();
    void appendsKeyToSection();
    void createsMissingSection();
    void keepsCrLfLineEnds();
    void appendsAfterLastLineWithoutLineEnd();
    void valueCannotInjectLines();
    void writeIntegerAndBool();

    void missingFileIsEmptyAndCreatedOnUpdate();
    void unreadableFileThrows();
    void tooLargeFileThrows();
    void updateIntoMissingFolderThrows();

private:
    // Overwrites FPath with exactly the given bytes, with no encoding or line-end translation, and
    // returns the path so it can go straight into the TIniFile constructor.
    QString WriteFile(const QByteArray &AContent);
    // Reads the bytes on disk, giving a marker text instead of empty bytes for a missing file, so
    // a missing file cannot pass a comparison against empty content.
    QByteArray ReadFile() const;

    // Replaced in init, and replacing the unique_ptr deletes the previous temporary folder
    // together with its files.
    std::unique_ptr<QTemporaryDir> FDir;
    // The file itself does not exist until WriteFile or UpdateFile creates it.
    QString FPath;
};

void tst_IniFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(QStringLiteral("test.ini"));
}

QString tst_IniFile::WriteFile(const QByteArray &AContent)
{
    QFile file(FPath);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the test file");
    // The QFile closes when it leaves scope, so the content is on disk before the caller opens the
    // path.
    file.write(AContent);
    return FPath;
}

QByteArray tst_IniFile::ReadFile() const
{
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Each row gives the raw file, the section and key asked for, and the result; "<default>" marks
// rows where the lookup must fail and the fallback must come back.
void tst_IniFile::readString_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString def = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[config]\nServerIP=10.0.0.1\n") << "config"
                           << "ServerIP"
                           << "10.0.0.1";
    QTest::newRow("key case") << QByteArray("[config]\nserverip=10.0.0.1\n") << "config"
                              << "SERVERIP"
                              << "10.0.0.1";
    QTest::newRow("section case") << QByteArray("[CONFIG]\nA=1\n") << "Config"
                                  << "a"
                                  << "1";
    // Spaces and tabs around the key and around the value are removed, while the blank inside "x
    // y" stays.
    QTest::newRow("blanks trimmed") << QByteArray("[config]\n  A \t=  \t x y \t \n") << "config"
                                    << "A"
                                    << "x y";
    // Matching outer quotes are removed after trimming, so blanks inside the quotes survive.
    QTest::newRow("double quotes dropped") << QByteArray("[config]\nA=\" spaced \"\n") << "config"
                                           << "A"
                                           << " spaced ";
    QTest::newRow("single quotes dropped") << QByteArray("[config]\nA='q'\n") << "config"
                                           << "A"
                                           << "q";
    // Quotes are removed only when both ends carry the same kind; a double quote closed by a
    // single quote stays as written.
    QTest::newRow("unmatched quote kept") << QByteArray("[config]\nA=\"q'\n") << "config"
                                          << "A"
                                          << "\"q'";
    // Backslash sequences are not escapes: each backslash pair stays two characters.
    QTest::newRow("backslashes literal")
        << QByteArray("[config]\nHelpFile=C:\\docs\\n\\t.html\n") << "config"
        << "HelpFile"
        << "C:\\docs\\n\\t.html";
    // Only the first equals sign splits the key from the value.
    QTest::newRow("equals in value") << QByteArray("[config]\nA=b=c\n") << "config"
                                     << "A"
                                     << "b=c";
    // A present key with nothing after the equals sign yields an empty string, not the fallback.
    QTest::newRow("empty value is not the default") << QByteArray("[config]\nA=\n") << "config"
                                                    << "A" << QString();
    QTest::newRow("missing key") << QByteArray("[config]\nB=1\n") << "config"
                                 << "A" << def;
    QTest::newRow("missing section") << QByteArray("[other]\nA=1\n") << "config"
                                     << "A" << def;
    // A section ends at the next header, so a key of that name further down, under another header,
    // does not count.
    QTest::newRow("key of another section")
        << QByteArray("[config]\nB=1\n[other]\nA=2\n") << "config"
        << "A" << def;
    QTest::newRow("first duplicate wins") << QByteArray("[config]\nA=1\nA=2\n") << "config"
                                          << "A"
                                          << "1";
    QTest::newRow("commented key") << QByteArray("[config]\n;A=1\n") << "config"
                                   << "A" << def;
    // Lines before the first header belong to no section.
    QTest::newRow("key before any section") << QByteArray("A=1\n[config]\n") << "config"
                                            << "A" << def;
    // Blanks inside the brackets are trimmed from the section name.
    QTest::newRow("section name blanks") << QByteArray("[ config ]\nA=1\n") << "config"
                                         << "A"
                                         << "1";
    QTest::newRow("crlf") << QByteArray("[config]\r\nA=1\r\nB=2\r\n") << "config"
                          << "B"
                          << "2";
    // A lone carriage return also ends a line, and the last line needs no line end.
    QTest::newRow("lone cr") << QByteArray("[config]\rA=1\rB=2") << "config"
                             << "B"
                             << "2";
    QTest::newRow("no final line end") << QByteArray("[config]\nA=last") << "config"
                                       << "A"
                                       << "last";
    // A line with no equals sign is skipped rather than treated as a key with an empty value, so
    // the later A=5 is found.
    QTest::newRow("line without equals ignored") << QByteArray("[config]\nA\nA=5\n") << "config"
                                                 << "A"
                                                 << "5";
}

// Passing "<default>" as the fallback lets rows tell a missing key apart from an empty value.
void tst_IniFile::readString()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // Reads work on a const object, so the constructor has already loaded the file.
    const TIniFile ini(WriteFile(content));
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), expected);
}

// Each value is stored as N=value under [config]; -999 is the fallback, so it marks the rows that
// must not parse.
void tst_IniFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    const int def = -999;
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("negative") << QByteArray("-7") << -7;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("trimmed") << QByteArray("  15 ") << 15;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("hex") << QByteArray("0x1F") << 31;
    QTest::newRow("hex upper X") << QByteArray("0X1f") << 31;
    QTest::newRow("negative hex") << QByteArray("-0x10") << -16;
    // Parsing takes the digits after the prefix and stops at the first non-digit: 0x1Gz stops at G
    // and gives 1, just as 12abc gives 12 and 1.5 gives 1.
    QTest::newRow("hex with trailing garbage") << QByteArray("0x1Gz") << 1;
    QTest::newRow("digits then text") << QByteArray("12abc") << 12;
    QTest::newRow("fraction") << QByteArray("1.5") << 1;
    // No digit at all, a bare sign, a bare hex prefix or a blank between the sign and the digits
    // all yield the fallback.
    QTest::newRow("text") << QByteArray("abc") << def;
    QTest::newRow("empty") << QByteArray("") << def;
    QTest::newRow("sign only") << QByteArray("-") << def;
    QTest::newRow("hex prefix only") << QByteArray("0x") << def;
    QTest::newRow("blank after sign") << QByteArray("- 5") << def;
    // Both ends of the int range come back exactly, and one past INT_MAX yields the fallback
    // instead of wrapping round.
    QTest::newRow("int max") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("int min") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("overflow") << QByteArray("2147483648") << def;
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << def;
    QTest::newRow("huge hex") << QByteArray("0x1FFFFFFFF") << def;
    // Non-ASCII digit characters are not accepted as digits.
    QTest::newRow("arabic-indic digits") << QByteArray("\xd9\xa3") << def;
}

void tst_IniFile::readInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);

    const TIniFile ini(WriteFile("[config]\nN=" + value + "\n"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("config"), QStringLiteral("N"), -999), expected);
}

// Values go through integer parsing: any non-zero number is true and zero is false, while words
// such as yes or true are not numbers, so the fallback is returned.
void tst_IniFile::readBool_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("one") << QByteArray("B=1") << false << true;
    QTest::newRow("zero") << QByteArray("B=0") << true << false;
    QTest::newRow("any non-zero") << QByteArray("B=2") << false << true;
    QTest::newRow("negative") << QByteArray("B=-1") << false << true;
    QTest::newRow("word gives default true") << QByteArray("B=yes") << true << true;
    QTest::newRow("word gives default false") << QByteArray("B=true") << false << false;
    QTest::newRow("missing gives default") << QByteArray("C=1") << true << true;
}

void tst_IniFile::readBool()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    const TIniFile ini(WriteFile("[config]\n" + content + "\n"));
    QCOMPARE(ini.ReadBool(QStringLiteral("config"), QStringLiteral("B"), defaultValue), expected);
}

// ReadSection lists key names in file order, spelled as written (b, not B) and with blanks
// trimmed, skipping comments and blank lines; an unknown section gives an empty list.
void tst_IniFile::sectionAndKeyQueries()
{
    const TIniFile ini(WriteFile("; head\n[one]\nA=1\n; note\nb = 2\n\n[Two]\nC=3\n"));
    QVERIFY(ini.SectionExists(QStringLiteral("ONE")));
    QVERIFY(ini.SectionExists(QStringLiteral("two")));
    QVERIFY(!ini.SectionExists(QStringLiteral("three")));
    QVERIFY(ini.KeyExists(QStringLiteral("one"), QStringLiteral("B")));
    QVERIFY(!ini.KeyExists(QStringLiteral("one"), QStringLiteral("C")));
    QCOMPARE(ini.ReadSection(QStringLiteral("one")), QStringList({"A", "b"}));
    QCOMPARE(ini.ReadSection(QStringLiteral("missing")), QStringList());
}

// The fallback column marks bytes that are not valid UTF-8; for those a warning is expected and
// the text is decoded as Latin-1, and a sequence cut off at the end counts as invalid.
void tst_IniFile::decodesUtf8AndFallsBackToLatin1_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("expected");

    QTest::newRow("utf-8") << QByteArray("Jed\xc3\xa1le\xc5\x88") << false
                           << QStringLiteral("Jedáleň");
    QTest::newRow("latin-1") << QByteArray("Caf\xe9") << true << QStringLiteral("Café");
    QTest::newRow("truncated utf-8 sequence")
        << QByteArray("ab\xc3") << true << QStringLiteral("ab\u00c3");
}

void tst_IniFile::decodesUtf8AndFallsBackToLatin1()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, fallback);
    QFETCH(QString, expected);

    WriteFile("[config]\nName=" + value + "\n");
    // The expected warning must be registered before construction, because it is emitted while the
    // file loads; QTest fails the test if that message never arrives.
    if (fallback)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not valid UTF-8"));
    TIniFile ini(FPath);
    QCOMPARE(ini.ReadString(QStringLiteral("config"), QStringLiteral("Name"), {}), expected);

    // Always written back as UTF-8.
    ini.WriteString(QStringLiteral("config"), QStringLiteral("Other"), QStringLiteral("x"));
    ini.UpdateFile();
    // A Latin-1 file is saved back re-encoded as UTF-8, and the new key is appended at the end of
    // the section.
    QCOMPARE(ReadFile(), "[config]\nName=" + expected.toUtf8() + "\nOther=x\n");
}

void tst_IniFile::keepsByteOrderMark()
{
    // The byte order mark must not become part of the first line, or [config] would not be found;
    // UpdateFile keeps it at the front.
    WriteFile("\xEF\xBB\xBF[config]\nA=1\n");
    TIniFile ini(FPath);
    QCOMPARE(ini.ReadString(QStringLiteral("config"), QStringLiteral("A"), {}),
             QStringLiteral("1"));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("A"), QStringLiteral("2"));
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("\xEF\xBB\xBF[config]\nA=2\n"));
}

// Only the matched line is rewritten, as Key=value with the key spelled as in the file (ServerIP,
// not serverip), while comments, indentation, blank lines and the same key in another section stay
// byte-identical.
void tst_IniFile::replacesLineInPlace()
{
    const QByteArray before = "; Terminal settings\n"
                              "[config]\n"
                              "ServerIP = 10.0.0.1\n"
                              "  ; keep me\n"
                              "Unknown=C:\\x\\y\n"
                              "\n"
                              "ServerPort=80\n"
                              "[other]\n"
                              "ServerIP=untouched\n";
    WriteFile(before);
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("serverip"), QStringLiteral("h"));
    // Modified is set by a write that changes a value and cleared again once UpdateFile has saved.
    QVERIFY(ini.Modified());
    ini.UpdateFile();
    QVERIFY(!ini.Modified());
    QCOMPARE(ReadFile(), QByteArray("; Terminal settings\n"
                                    "[config]\n"
                                    "ServerIP=h\n"
                                    "  ; keep me\n"
                                    "Unknown=C:\\x\\y\n"
                                    "\n"
                                    "ServerPort=80\n"
                                    "[other]\n"
                                    "ServerIP=untouched\n"));
}

// Writing the value already stored (compared after trimming) leaves Modified false, and UpdateFile
// then keeps even the irregular spacing on disk.
void tst_IniFile::unchangedValueLeavesFileAlone()
{
    const QByteArray before = "[config]\n  ServerIP =  10.0.0.1 \n";
    WriteFile(before);
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("config"), QStringLiteral("ServerIP"),
                    QStringLiteral("10.0.0.1"));
    QVERIFY(!ini.Modified());
    ini.UpdateFile();
    QCOMPARE(ReadFile(), before);
}

// New keys go after the section's last non-blank line, in the order written, ahead of the blank
// lines before the next header; rereading finds Next case-insensitively.
void tst_IniFile::appendsKeyToSection()
{
    WriteFile("[config]\nA=1\n\n\n[other]\nB=2\n");
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("config"), QStringLiteral("New"), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("Next"), QStringLiteral("w"));
    ini.WriteString(QStringLiteral("other"), QStringLiteral("C"), QStringLiteral("3"));
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("[config]\nA=1\nNew=v\nNext=w\n\n\n[other]\nB=2\nC=3\n"));
    const TIniFile reread(FPath);
    QCOMPARE(reread.ReadString(QStringLiteral("config"), QStringLiteral("next"), {}),
             QStringLiteral("w"));
}

// A missing section is added at the end of the file with no blank line before its header, and
// later writes go into that new section.
void tst_IniFile::createsMissingSection()
{
    WriteFile("[other]\nB=2\n");
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("config"), QStringLiteral("A"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("B"), QStringLiteral("x"));
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("[other]\nB=2\n[config]\nA=1\nB=x\n"));
}

// Inserted lines take the file's CRLF ends; B goes after the comment ;c, the last non-blank line
// of the section, and the new section follows the trailing blank line.
void tst_IniFile::keepsCrLfLineEnds()
{
    WriteFile("[config]\r\nA=1\r\n;c\r\n\r\n");
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("config"), QStringLiteral("A"), QStringLiteral("2"));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("B"), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("new"), QStringLiteral("C"), QStringLiteral("4"));
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("[config]\r\nA=2\r\n;c\r\nB=3\r\n\r\n[new]\r\nC=4\r\n"));
}

// The last line first gets the missing line end, CRLF like the rest of the file, and then the new
// key follows.
void tst_IniFile::appendsAfterLastLineWithoutLineEnd()
{
    WriteFile("[config]\r\nA=1");
    TIniFile ini(FPath);
    ini.WriteString(QStringLiteral("config"), QStringLiteral("B"), QStringLiteral("2"));
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("[config]\r\nA=1\r\nB=2\r\n"));
}

// Each CR, LF or CRLF in a written value becomes one space, and a warning naming the key is
// logged, so on rereading the value adds no keys or sections.
void tst_IniFile::valueCannotInjectLines()
{
    WriteFile("[config]\nServerIP=a\n");
    TIniFile ini(FPath);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("line breaks.*ServerIP"));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("ServerIP"),
                    QStringLiteral("host\r\nDebugLog=1\n[x]\rY=2"));
    ini.UpdateFile();

    const TIniFile reread(FPath);
    QCOMPARE(reread.ReadSection(QStringLiteral("config")), QStringList({"ServerIP"}));
    QVERIFY(!reread.SectionExists(QStringLiteral("x")));
    QCOMPARE(reread.ReadString(QStringLiteral("config"), QStringLiteral("ServerIP"), {}),
             QStringLiteral("host DebugLog=1 [x] Y=2"));
}

// Integers are written as signed decimal and booleans as 1 and 0, which is what ReadInteger and
// ReadBool parse back.
void tst_IniFile::writeIntegerAndBool()
{
    WriteFile("[config]\n");
    TIniFile ini(FPath);
    ini.WriteInteger(QStringLiteral("config"), QStringLiteral("N"), -42);
    ini.WriteBool(QStringLiteral("config"), QStringLiteral("T"), true);
    ini.WriteBool(QStringLiteral("config"), QStringLiteral("F"), false);
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("[config]\nN=-42\nT=1\nF=0\n"));
}

// A missing file reads as empty, reads do not create it, and UpdateFile writes it holding just the
// one section.
void tst_IniFile::missingFileIsEmptyAndCreatedOnUpdate()
{
    TIniFile ini(FPath);
    QVERIFY(!ini.SectionExists(QStringLiteral("config")));
    QCOMPARE(ini.ReadString(QStringLiteral("config"), QStringLiteral("A"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("config"), QStringLiteral("A"), 7), 7);
    QVERIFY(!QFile::exists(FPath));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("A"), QStringLiteral("1"));
    ini.UpdateFile();
    QCOMPARE(ReadFile(), QByteArray("[config]\nA=1\n"));
}

// A folder with the file's name cannot be read as a file, so the constructor throws instead of
// treating the path as empty.
void tst_IniFile::unreadableFileThrows()
{
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("test.ini")));
    QVERIFY_THROWS_EXCEPTION(EPlateWiseError, TIniFile ini(FPath));
}

void tst_IniFile::tooLargeFileThrows()
{
    QByteArray content("[config]\nA=1\n");
    // The padding alone is MaxFileSize bytes, so with the header the file is over the limit;
    // checking the message tells this error apart from other load failures.
    content.append(QByteArray(TIniFile::MaxFileSize, ';'));
    WriteFile(content);
    try {
        TIniFile ini(FPath);
        QFAIL("an oversized file was accepted");
    } catch (const EPlateWiseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("too large")), qPrintable(e.Message()));
    }
}

void tst_IniFile::updateIntoMissingFolderThrows()
{
    // Construction succeeds because a missing file reads as empty, so the error can only come from
    // UpdateFile, whose parent folders do not exist.
    TIniFile ini(FDir->filePath(QStringLiteral("no/such/folder/x.ini")));
    ini.WriteString(QStringLiteral("config"), QStringLiteral("A"), QStringLiteral("1"));
    QVERIFY_THROWS_EXCEPTION(EPlateWiseError, ini.UpdateFile());
}

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
