/*
 * Tests the global file logger in LogUtils against a temporary folder and a settable clock. init
 * resets the logger, points the executable path into the folder and installs a clock that returns
 * FNow. Each test then moves time by assigning FNow and checks file names and raw bytes. The
 * expected file is log/<executable base name>_<yyyyMMdd>.log beside the executable, and each entry
 * is a day.month.year time stamp, two spaces, the text and CRLF, readable at once. The tests cover
 * day rollover, deletion of empty files, the blank separator, quiet open failures and several
 * threads writing at once.
 */
#include "core/LogUtils.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

class tst_LogUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileStartsWithFirstEntry_data();
    void newFileStartsWithFirstEntry();
    void existingFileGetsOneBlankLine();
    void blankLineOncePerProcessNotPerFile();
    void emptyTextWritesEmptyLine();
    void lineBreaksInTextAreWrittenAsGiven();
    void textIsUtf8();
    void reopenSameDayAppends();
    void closeDeletesEmptyFile();
    void dayChangeSwitchesFile();
    void emptyPreviousDayFileIsDeleted();
    void severalDaysLaterUsesOnlyThatDate();
    void executableInsideLogFolder();
    void executableExtensionIsDropped();
    void explicitFileName();
    void fileSize();
    void openFailureIsQuiet();
    void concurrentWriters();

private:
    // Only the folder and base name of this path shape the log path; no executable needs to exist
    // there.
    QString Exe() const { return FDir->filePath(QStringLiteral("PlateWise")); }
    // Expected log file for a date given as yyyyMMdd.
    QString LogPath(const QString &ADate) const
    {
        return FDir->filePath(QStringLiteral("log/PlateWise_%1.log").arg(ADate));
    }
    static QByteArray Read(const QString &APath);
    static void Write(const QString &APath, const QByteArray &AContent);

    std::unique_ptr<QTemporaryDir> FDir;
    // The clock lambda captures this and returns FNow, so assigning FNow moves the logger's time.
    QDateTime FNow;
};

void tst_LogUtils::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Logger state is global and outlives a single test, so it is reset before the new path and
    // clock are set.
    LogReset();
    LogSetExePath(Exe());
    FNow = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123));
    LogSetClock([this] { return FNow; });
}

// Undoes init, resetting the logger and clearing its clock and path before FDir.reset() deletes
// the folder.
void tst_LogUtils::cleanup()
{
    LogReset();
    LogSetClock({});
    LogSetExePath(QString());
    FDir.reset();
}

QByteArray tst_LogUtils::Read(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Creates the parent folders so a log file can be prepared before the logger makes its folder.
void tst_LogUtils::Write(const QString &APath, const QByteArray &AContent)
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot prepare %s", qPrintable(APath));
    file.write(AContent);
}

// Time stamps carry .mmm only when milliseconds are asked for.
void tst_LogUtils::newFileStartsWithFirstEntry_data()
{
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("milliseconds") << true
                                  << QByteArray("05.03.2024 10:20:30.123  frmMain.InitApp\r\n");
    QTest::newRow("seconds") << false << QByteArray("05.03.2024 10:20:30  frmMain.InitApp\r\n");
}

void tst_LogUtils::newFileStartsWithFirstEntry()
{
    QFETCH(bool, withMs);
    QFETCH(QByteArray, expected);
    LogToFile(QStringLiteral("frmMain.InitApp"), withMs);
    QVERIFY(LogIsOpen());
    QCOMPARE(LogFileName(), LogPath(QStringLiteral("20240305")));
    // Flushed at once, readable while still open.
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))), expected);
}

// A file already present gets one empty line before this run's first entry, and later entries
// follow without one.
void tst_LogUtils::existingFileGetsOneBlankLine()
{
    const QString path = LogPath(QStringLiteral("20240305"));
    Write(path, "earlier run\r\n");
    LogToFile(QStringLiteral("one"), false);
    LogToFile(QStringLiteral("two"), false);
    QCOMPARE(Read(path), QByteArray("earlier run\r\n"
                                    "\r\n"
                                    "05.03.2024 10:20:30  one\r\n"
                                    "05.03.2024 10:20:30  two\r\n"));
}

// The separator comes only for the first file opened since LogReset: the second day's file already
// existed but gets no blank line.
void tst_LogUtils::blankLineOncePerProcessNotPerFile()
{
    const QString day1 = LogPath(QStringLiteral("20240305"));
    const QString day2 = LogPath(QStringLiteral("20240306"));
    Write(day1, "old 1\r\n");
    Write(day2, "old 2\r\n");
    LogToFile(QStringLiteral("first"), false);
    FNow = QDateTime(QDate(2024, 3, 6), QTime(8, 0));
    LogToFile(QStringLiteral("second"), false);
    QCOMPARE(Read(day1), QByteArray("old 1\r\n\r\n05.03.2024 10:20:30  first\r\n"));
    QCOMPARE(Read(day2), QByteArray("old 2\r\n06.03.2024 08:00:00  second\r\n"));
}

// Empty text writes a bare CRLF with no time stamp, even with milliseconds asked for.
void tst_LogUtils::emptyTextWritesEmptyLine()
{
    LogToFile(QStringLiteral("a"), false);
    LogToFile(QString(), true);
    LogToFile(QStringLiteral("b"), false);
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))),
             QByteArray("05.03.2024 10:20:30  a\r\n\r\n05.03.2024 10:20:30  b\r\n"));
}

// Embedded line breaks are neither escaped nor converted; only the final CRLF is added.
void tst_LogUtils::lineBreaksInTextAreWrittenAsGiven()
{
    LogToFile(QStringLiteral("a\nb\rc"), false);
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))),
             QByteArray("05.03.2024 10:20:30  a\nb\rc\r\n"));
}

void tst_LogUtils::textIsUtf8()
{
    LogToFile(QStringLiteral("frmOrder.SaveOrder (jedlo=Rezeň, príloha=Zemiaky)"), false);
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))),
             QStringLiteral("05.03.2024 10:20:30  frmOrder.SaveOrder (jedlo=Rezeň, "
                            "príloha=Zemiaky)\r\n")
                 .toUtf8());
}

// Logging after LogClose on the same day appends instead of truncating, and no separator is added
// because one was already written in this run.
void tst_LogUtils::reopenSameDayAppends()
{
    LogToFile(QStringLiteral("one"), false);
    LogClose();
    QVERIFY(!LogIsOpen());
    FNow = FNow.addSecs(60);
    LogToFile(QStringLiteral("two"), false);
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))),
             QByteArray("05.03.2024 10:20:30  one\r\n05.03.2024 10:21:30  two\r\n"));
}

// LogOpen creates the file with no entry, LogClose deletes a file left empty, and LogFileSize
// reports -1 once it is gone.
void tst_LogUtils::closeDeletesEmptyFile()
{
    LogOpen();
    const QString path = LogPath(QStringLiteral("20240305"));
    QVERIFY(LogIsOpen());
    QCOMPARE(LogFileSize(path), 0);
    LogClose();
    QVERIFY(!LogIsOpen());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(LogFileSize(path), -1);
    // A second close is harmless.
    LogClose();
}

// The file follows the clock's date at each write: one millisecond past midnight moves to the next
// day's file and leaves the earlier entry where it was.
void tst_LogUtils::dayChangeSwitchesFile()
{
    FNow = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999));
    LogToFile(QStringLiteral("late"), true);
    FNow = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 1));
    LogToFile(QStringLiteral("early"), true);
    QCOMPARE(LogFileName(), LogPath(QStringLiteral("20240306")));
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))),
             QByteArray("05.03.2024 23:59:59.999  late\r\n"));
    QCOMPARE(Read(LogPath(QStringLiteral("20240306"))),
             QByteArray("06.03.2024 00:00:00.001  early\r\n"));
}

// Switching days deletes the previous file when nothing was written to it.
void tst_LogUtils::emptyPreviousDayFileIsDeleted()
{
    LogOpen();
    QVERIFY(QFile::exists(LogPath(QStringLiteral("20240305"))));
    FNow = QDateTime(QDate(2024, 3, 6), QTime(0, 1));
    LogToFile(QStringLiteral("next day"), false);
    QVERIFY(!QFile::exists(LogPath(QStringLiteral("20240305"))));
    QCOMPARE(Read(LogPath(QStringLiteral("20240306"))),
             QByteArray("06.03.2024 00:01:00  next day\r\n"));
}

// Skipped days get no files; only the dates actually written to exist.
void tst_LogUtils::severalDaysLaterUsesOnlyThatDate()
{
    LogToFile(QStringLiteral("before"), false);
    LogClose();
    FNow = QDateTime(QDate(2024, 3, 9), QTime(7, 0));
    LogToFile(QStringLiteral("after"), false);
    QCOMPARE(LogFileName(), LogPath(QStringLiteral("20240309")));
    const QStringList files = QDir(FDir->filePath(QStringLiteral("log"))).entryList(QDir::Files);
    QCOMPARE(files, QStringList({"PlateWise_20240305.log", "PlateWise_20240309.log"}));
}

// An executable inside the log folder tree (here log/app) logs next to itself, and no nested log
// folder is made.
void tst_LogUtils::executableInsideLogFolder()
{
    const QString folder = FDir->filePath(QStringLiteral("log/app"));
    QVERIFY(QDir().mkpath(folder));
    LogSetExePath(folder + QStringLiteral("/PlateWise"));
    LogToFile(QStringLiteral("x"), false);
    QCOMPARE(LogFileName(), folder + QStringLiteral("/PlateWise_20240305.log"));
    QVERIFY(QFile::exists(LogFileName()));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/log")));
}

void tst_LogUtils::executableExtensionIsDropped()
{
    LogSetExePath(FDir->filePath(QStringLiteral("PlateWise.exe")));
    LogToFile(QStringLiteral("x"), false);
    QCOMPARE(LogFileName(), LogPath(QStringLiteral("20240305")));
}

// An explicit name works like the executable path: its folder gets a log subfolder, and its base
// name, extension dropped, gets the date suffix; the dot in the folder name is not taken as an
// extension.
void tst_LogUtils::explicitFileName()
{
    LogOpen(FDir->filePath(QStringLiteral("custom.dir/other.txt")));
    QCOMPARE(LogFileName(), FDir->filePath(QStringLiteral("custom.dir/log/other_20240305.log")));
    LogToFile(QStringLiteral("x"), false);
    QCOMPARE(Read(LogFileName()), QByteArray("05.03.2024 10:20:30  x\r\n"));
}

// LogFileSize gives the byte count of a file and -1 for a missing path or a folder.
void tst_LogUtils::fileSize()
{
    const QString path = FDir->filePath(QStringLiteral("five.txt"));
    Write(path, "12345");
    QCOMPARE(LogFileSize(path), 5);
    QCOMPARE(LogFileSize(FDir->filePath(QStringLiteral("missing.txt"))), -1);
    QCOMPARE(LogFileSize(FDir->path()), -1);
}

// The first failure logs one warning and drops the entry; failOnWarning then fails the test on any
// further LogUtils warning, showing repeats stay silent, and a usable path lets the next write
// open the file.
void tst_LogUtils::openFailureIsQuiet()
{
    // The log folder cannot be created below a regular file.
    const QString blocker = FDir->filePath(QStringLiteral("blocker"));
    Write(blocker, "x");
    LogSetExePath(blocker + QStringLiteral("/PlateWise"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LogUtils: cannot create the folder"));
    LogToFile(QStringLiteral("lost"), false);
    QVERIFY(!LogIsOpen());
    // Repeated failures are reported once, and the log recovers when the folder is usable.
    QTest::failOnWarning(QRegularExpression("LogUtils"));
    LogToFile(QStringLiteral("lost too"), false);
    LogSetExePath(Exe());
    LogToFile(QStringLiteral("kept"), false);
    QVERIFY(LogIsOpen());
    QCOMPARE(Read(LogPath(QStringLiteral("20240305"))),
             QByteArray("05.03.2024 10:20:30  kept\r\n"));
}

// Four threads each write 250 entries at the same fixed time, so the file must hold exactly 1000
// whole lines that all match the entry format and are all distinct, with none lost, repeated or
// interleaved.
void tst_LogUtils::concurrentWriters()
{
    constexpr int Threads = 4;
    constexpr int Lines = 250;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < Lines; ++i)
                LogToFile(QStringLiteral("worker%1 line%2").arg(t).arg(i), true);
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    LogClose();

    const QByteArray content = Read(LogPath(QStringLiteral("20240305")));
    QVERIFY(content.endsWith("\r\n"));
    // Dropping the final LF before splitting avoids an empty last element, and each line keeps its
    // CR, which the pattern expects.
    const QList<QByteArray> lines = content.left(content.size() - 1).split('\n');
    QCOMPARE(lines.size(), Threads * Lines);
    static const QRegularExpression shape(
        QStringLiteral("^05\\.03\\.2024 10:20:30\\.123  (worker\\d line\\d+)\r$"));
    QSet<QString> seen;
    for (const QByteArray &line : lines) {
        const auto match = shape.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        seen.insert(match.captured(1));
    }
    // As many distinct captures as lines shows that no entry was written twice.
    QCOMPARE(seen.size(), Threads * Lines);
}

QTEST_GUILESS_MAIN(tst_LogUtils)
#include "tst_LogUtils.moc"
