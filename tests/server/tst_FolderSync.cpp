/*
 * Tests the picture and advert folder sync modules against a scripted HTTP server on the local
 * machine. TFakeFolder holds the server's file list and a reply mode per file. Each network test
 * builds a TRecordingServer whose handler passes requests to TFakeFolder::Handle; the recorded
 * requests are later counted with DownloadsOf and RequestsTo. init gives each test a fresh config
 * and empty local folders before the modules are created, and cleanup frees the modules. Times are
 * set and compared in UTC while the process runs in a zone with summer time, so any conversion
 * through local time would show.
 */
#include "FolderSyncModules.h"
#include "LogCapture.h"
#include "ModuleTestSupport.h"
#include "RecordingServer.h"
#include "core/ConfigClass.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTPictureSyncingModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <ctime>

namespace {

// Local-time mistakes show only where local time is not UTC: a zone with summer time.
const bool ZoneSet = [] {
    // Runs during static initialisation, before any test; tzset makes the C runtime reread TZ so
    // later local-time conversions use this zone.
    qputenv("TZ", "Europe/Bratislava");
    tzset();
    return true;
}();

// Reads the clock fields as written and only relabels them as UTC, so "2024-01-02 03:04:05" stays
// 03:04:05 UTC; text in another layout gives an invalid QDateTime.
QDateTime Utc(const QString &AText)
{
    QDateTime time = QDateTime::fromString(AText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

// Replaces any content of APath and sets the modification time only when ATime is valid; false on
// a failed open, a short write, a failed flush or a failed time change.
bool WriteFile(const QString &APath, const QByteArray &ABytes, const QDateTime &ATime = {})
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size())
        return false;
    // Flushed first: a later flush would move the time again.
    return file.flush() &&
           (!ATime.isValid() || file.setFileTime(ATime, QFileDevice::FileModificationTime));
}

// A fixed marker instead of an empty array, so a missing file never compares equal to expected
// empty or short content.
QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whole seconds since the epoch in UTC, matching the seconds-only times of the listing.
qint64 MTime(const QString &APath)
{
    return QFileInfo(APath).lastModified().toUTC().toSecsSinceEpoch();
}

// Temporary download files left in a folder.
QStringList PartFiles(const QString &ADir)
{
    // Hidden is needed because temporary download names begin with a dot; the filter is a plain
    // substring match on the name.
    const QStringList all = QDir(ADir).entryList(QDir::Files | QDir::Hidden);
    return all.filter(QStringLiteral(".part-"));
}

// A server folder for the recording server: the listing in insertion order and how each
// file's download is answered.
class TFakeFolder
{
public:
    // Ok sends the file whole, the two Short modes announce the full length but send half, and the
    // other modes each give one kind of faulty reply; Hold returns nothing.
    enum TMode {
        Ok,
        ShortThenClose,
        ShortThenStall,
        NotFound,
        WrongType,
        LengthDiffers,
        Empty,
        Hold
    };

    // An entry with the same exact name is replaced in place, keeping its listing position;
    // otherwise the entry is appended. The advert test relies on this to switch modes between
    // cycles without reordering the listing.
    void Set(const QString &AName, const QByteArray &ABytes, const QString &ATime, TMode AMode = Ok)
    {
        // The mutex serialises list changes made by a test with Handle calls made for the server.
        QMutexLocker lock(&FMutex);
        for (TFile &file : FFiles) {
            if (file.Name == AName) {
                file = {AName, ABytes, ATime, AMode};
                return;
            }
        }
        FFiles.append({AName, ABytes, ATime, AMode});
    }

    void Clear()
    {
        QMutexLocker lock(&FMutex);
        FFiles.clear();
    }

    QByteArray Handle(const TRecordedRequest &ARequest)
    {
        QMutexLocker lock(&FMutex);
        // Listing request: one entry per stored file in insertion order, with the name
        // HTML-escaped, the size taken from the real byte count and the time copied verbatim, so
        // tests can list unreadable times.
        if (ARequest.Path() == "/velmora/files/files") {
            QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><folderFiles>";
            for (const TFile &file : std::as_const(FFiles)) {
                xml += "<file><file>" + file.Name.toHtmlEscaped().toUtf8() + "</file><size>" +
                       QByteArray::number(file.Bytes.size()) + "</size><time>" +
                       file.Time.toUtf8() + "</time></file>";
            }
            return TRecordingServer::Answer(200, "application/xml; charset=UTF-8",
                                            xml + "</folderFiles>");
        }
        // Any other path is taken as a download. The file query item is fully decoded so that
        // escaped names match their stored form, and the first entry with that exact name answers.
        const QString name = QUrlQuery(QString::fromLatin1(ARequest.Query()))
                                 .queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
        for (const TFile &file : std::as_const(FFiles)) {
            if (file.Name == name)
                return Download(file);
        }
        // Names not stored, including other letter cases of stored ones, get a 404.
        return TRecordingServer::Answer(404, "text/plain", "Unknown file");
    }

private:
    struct TFile
    {
        QString Name;
        QByteArray Bytes;
        QString Time;
        TMode Mode;
    };

    // Builds the raw reply for one file from its mode. head is shared by the two Short modes,
    // which write raw bytes so that the body can fall short of Content-Length.
    static QByteArray Download(const TFile &AFile)
    {
        const QByteArray octet = "application/octet-stream";
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                "Content-Length: " +
                                QByteArray::number(AFile.Bytes.size()) + "\r\n";
        // Integer division: 4000 bytes give 2000 sent against a Content-Length of 4000.
        const QByteArray half = AFile.Bytes.left(AFile.Bytes.size() / 2);
        switch (AFile.Mode) {
        case Ok:
            return TRecordingServer::Answer(200, octet, AFile.Bytes);
        case ShortThenClose:
            // Connection: close asks for the connection to end after the short body, so the client
            // sees an early end rather than a wait.
            return head + "Connection: close\r\n\r\n" + half;
        case ShortThenStall:
            // There is no closing header, so the rest of the body is awaited until the client's
            // own timeout.
            return head + "\r\n" + half;
        case NotFound:
            return TRecordingServer::Answer(404, "text/plain", "Unknown file");
        case WrongType:
            return TRecordingServer::Answer(200, "text/html", AFile.Bytes);
        // For 4000 bytes this announces 4100 and sends one 4000-byte chunk, whose size line is fa0
        // in hex, the pair named in the test's expected log line.
        case LengthDiffers:
            // A complete chunked body that does not match the length announced beside it.
            return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   QByteArray::number(AFile.Bytes.size() + 100) +
                   "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                   QByteArray::number(AFile.Bytes.size(), 16) + "\r\n" + AFile.Bytes +
                   "\r\n0\r\n\r\n";
        case Empty:
            return TRecordingServer::Answer(200, octet, QByteArray());
        // An empty result for the recording server; the advert test counts such requests as sent
        // but still unanswered.
        case Hold:
            return QByteArray();
        }
        // Reached only for a value outside TMode.
        return QByteArray();
    }

    QMutex FMutex;
    // The order of FFiles is the listing order.
    QList<TFile> FFiles;
};

// Download requests the server received for AName.
int DownloadsOf(const TRecordingServer &AServer, const QString &AName)
{
    int count = 0;
    const QList<TRecordedRequest> requests = AServer.Requests();
    for (const TRecordedRequest &request : requests) {
        const QUrlQuery query(QString::fromLatin1(request.Query()));
        // Exact name match after full decoding, so a.png and A.png are counted apart; listing
        // requests never count.
        if (request.Path() == "/velmora/files/download" &&
            query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded) == AName)
            ++count;
    }
    return count;
}

// Counts recorded requests whose path equals APath exactly, whatever their query.
int RequestsTo(const TRecordingServer &AServer, const QByteArray &APath)
{
    int count = 0;
    const QList<TRecordedRequest> requests = AServer.Requests();
    for (const TRecordedRequest &request : requests)
        count += request.Path() == APath ? 1 : 0;
    return count;
}

} // namespace

class tst_FolderSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void folderFilesLookUpExactNames();
    void listingParser_data();
    void listingParser();
    void needsDownload_data();
    void needsDownload();
    void hostileNamesAreSkipped_data();
    void hostileNamesAreSkipped();
    void failedPictureKeepsOldFileAndQueueMovesOn_data();
    void failedPictureKeepsOldFileAndQueueMovesOn();
    void advertsStartAtOnceAndBusyCycleIsSkipped();
    void queueClearAbortsRunningDownload();

private:
    // One picture cycle: listing, decision, queue drained. False when it did not end in time.
    bool RunPictureCycle(int ATimeoutMs = 30000);
    void UseServer(const TRecordingServer &AServer);

    // Kept for the whole run and handed to StartModuleTests and InstallTerminalConfig, unlike
    // FFolders.
    QTemporaryDir FDir;
    // Replaced in init, which deletes the previous test's folders, so each test starts with empty
    // picture and advert folders.
    std::unique_ptr<QTemporaryDir> FFolders;
    QString FPictures;
    QString FAdverts;
    std::unique_ptr<TConfig> FConfig;
    TShownMessages FShown;
    // Cleared in init; each test's TRecordingServer handler reaches it through this.
    TFakeFolder FServerFolder;
};

void tst_FolderSync::initTestCase()
{
    // Referencing ZoneSet ties the run to the zone setup above.
    QVERIFY(ZoneSet);
    QVERIFY(FDir.isValid());
    StartModuleTests(FDir, FShown);
}

void tst_FolderSync::init()
{
    // Order matters: the config gets the new folders and the server address before
    // CreateFolderSyncModules builds the modules.
    FConfig = InstallTerminalConfig(FDir);
    // Only the address is set here; each network test sets the port through UseServer once its
    // server exists.
    FConfig->SetServerIP(QStringLiteral("127.0.0.1"));
    FFolders = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolders->isValid());
    FPictures = FFolders->filePath(QStringLiteral("root/pictures"));
    FAdverts = FFolders->filePath(QStringLiteral("root/advert"));
    QVERIFY(QDir().mkpath(FPictures) && QDir().mkpath(FAdverts));
    FConfig->SetPictureDir(FPictures);
    FConfig->SetAdvertDir(FAdverts);
    FServerFolder.Clear();

    PlateWiseTest::CreateFolderSyncModules();
}

void tst_FolderSync::cleanup()
{
    PlateWiseTest::FreeFolderSyncModules();
}

void tst_FolderSync::cleanupTestCase()
{
    EndModuleTests();
}

void tst_FolderSync::UseServer(const TRecordingServer &AServer)
{
    // The port differs per test, so this call must follow the TRecordingServer's construction and
    // come before the first GetFileList.
    FConfig->SetServerPort(QString::number(AServer.Port()));
}

bool tst_FolderSync::RunPictureCycle(int ATimeoutMs)
{
    // Both spies exist before GetFileList, so a DownloadsDone already emitted while the listing
    // was awaited is still seen through done.isEmpty().
    QSignalSpy listed(PictureSyncing, &TFolderSyncController::ListProcessed);
    QSignalSpy done(PictureSyncing, &TFolderSyncController::DownloadsDone);
    PictureSyncing->GetFileList();
    if (!listed.wait(ATimeoutMs))
        return false;
    // The first argument of ListProcessed is the number of files to fetch. With 0, no
    // DownloadsDone is awaited; otherwise the result is true once it has come, waiting again up to
    // ATimeoutMs.
    return listed.at(0).at(0).toInt() == 0 || !done.isEmpty() || done.wait(ATimeoutMs);
}

void tst_FolderSync::folderFilesLookUpExactNames()
{
    TFolderFiles files;
    files.AddItem(QStringLiteral("logo.png"), QStringLiteral("12"),
                  QStringLiteral("2024-01-02 03:04:05"));
    // A second entry that differs only in letter case and has an unreadable size and time.
    files.AddItem(QStringLiteral("Logo.PNG"), QStringLiteral("x"), QStringLiteral("soon"));
    // Lookup is case-sensitive: the exact name finds index 1, and another case of it finds
    // nothing.
    QCOMPARE(files.IndexByName(QStringLiteral("Logo.PNG")), 1);
    QCOMPARE(files.IndexByName(QStringLiteral("LOGO.png")), -1);
    QCOMPARE(files.GetItem(0)->Size, 12);
    // An unreadable size and an unreadable time both become 0.
    QCOMPARE(files.GetItem(1)->Size, 0);
    QCOMPARE(files.GetItem(1)->Time, 0.0);
    // Time is stored as a number that ServerTimeUtc turns back into the listed clock time in UTC.
    QCOMPARE(TFolderDownload::ServerTimeUtc(files.GetItem(0)->Time),
             Utc(QStringLiteral("2024-01-02 03:04:05")));
    // An index past the end gives null, not an error.
    QVERIFY(files.GetItem(2) == nullptr);
}

void tst_FolderSync::listingParser_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("firstTime"); // UTC; empty for an unreadable time
    QTest::addColumn<QString>("logged");

    const QString one = QStringLiteral(
        "<file><file>a.png</file><size>12</size><time>2024-01-02 03:04:05</time></file>");
    // The root element name is matched without regard to letter case.
    QTest::newRow("root in another case")
        << QStringLiteral("<FOLDERFILES>%1</FOLDERFILES>").arg(one) << QStringList{"a.png"}
        << QList<int>{12} << QStringLiteral("2024-01-02 03:04:05") << QString();
    // Any other root is logged by name and adds nothing.
    QTest::newRow("other root") << QStringLiteral("<orders>%1</orders>").arg(one) << QStringList()
                                << QList<int>() << QString()
                                << QStringLiteral("!!Unknown XML response: orders");
    // Missing elements give an empty name or size 0; with no time present, firstTime is empty and
    // expects an invalid QDateTime.
    QTest::newRow("missing elements")
        << QStringLiteral("<folderFiles><file><file>a.png</file></file>"
                          "<file><size>5</size></file></folderFiles>")
        << QStringList{"a.png", ""} << QList<int>{0, 5} << QString() << QString();
    QTest::newRow("unreadable size and time")
        << QStringLiteral("<folderFiles><file><file>a.png</file><size>12a</size>"
                          "<time>yesterday</time></file></folderFiles>")
        << QStringList{"a.png"} << QList<int>{0} << QString() << QString();
    // An unclosed element logs the parse error and keeps no item, not even the one read before it.
    QTest::newRow("malformed") << QStringLiteral("<folderFiles>%1<file></folderFiles>").arg(one)
                               << QStringList() << QList<int>() << QString()
                               << QStringLiteral("!!RESTPictureSyncing.ProcessXMLResponse: ");
    // Unknown elements are skipped, element names in any case are read, and items keep document
    // order; b.png has no time, so firstTime is empty.
    QTest::newRow("extra elements, list order kept")
        << QStringLiteral("<folderFiles><note>x</note>"
                          "<file><file>b.png</file><md5>00</md5><size>1</size></file>%1"
                          "<FILE><FILE>c.gif</FILE></FILE></folderFiles>")
               .arg(one)
        << QStringList{"b.png", "a.png", "c.gif"} << QList<int>{1, 12, 0} << QString() << QString();
}

void tst_FolderSync::listingParser()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, firstTime);
    QFETCH(QString, logged);

    // An item is added and cleared first to check that Clear leaves nothing to mix with the parsed
    // list.
    PictureFiles->AddItem(QStringLiteral("from before.png"), QString(), QString());
    PictureFiles->Clear();
    const TLogCapture log;
    RESTPictureSyncing->ProcessXMLText(xml);

    QStringList gotNames;
    QList<int> gotSizes;
    for (const auto &item : *PictureFiles) {
        gotNames << item->FileName;
        gotSizes << item->Size;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotSizes, sizes);
    // The time is checked on the first item only; an empty firstTime expects an invalid QDateTime.
    if (!names.isEmpty())
        QCOMPARE(TFolderDownload::ServerTimeUtc(PictureFiles->GetItem(0)->Time),
                 firstTime.isEmpty() ? QDateTime() : Utc(firstTime));
    // The Start and End lines are expected in every row, the failing ones included.
    QVERIFY(log.Contains(QStringLiteral("RESTPictureSyncing.ProcessXMLResponse.Start")));
    QVERIFY(log.Contains(QStringLiteral("RESTPictureSyncing.ProcessXMLResponse.End")));
    if (!logged.isEmpty())
        QVERIFY2(log.Contains(logged), qPrintable(log.Text()));
}

void tst_FolderSync::needsDownload_data()
{
    QTest::addColumn<QString>("localName"); // empty: no local file
    QTest::addColumn<QString>("localTime"); // UTC
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("serverTime"); // UTC, as listed
    QTest::addColumn<bool>("needed");

    // 01:00 UTC on 31 March 2024 and 27 October 2024: summer time starts and ends in the zone.
    const QString spring = QStringLiteral("2024-03-31 01:00:30");
    const QString autumn = QStringLiteral("2024-10-27 00:59:59");
    // The rule traced by these rows: fetch when the local file is missing or the server time is at
    // least 2 s later. So 01:00:32 against 01:00:30 is fetched, while 01:00:31, an equal time or
    // an older one is not.
    QTest::newRow("missing") << QString() << QString() << "a.png" << spring << true;
    QTest::newRow("server older by 2 s") << "a.png" << spring << "a.png"
                                         << "2024-03-31 01:00:28" << false;
    QTest::newRow("equal, spring change") << "a.png" << spring << "a.png" << spring << false;
    QTest::newRow("equal, autumn change") << "a.png" << autumn << "a.png" << autumn << false;
    QTest::newRow("server newer by 1 s") << "a.png" << spring << "a.png"
                                         << "2024-03-31 01:00:31" << false;
    QTest::newRow("server newer by 2 s") << "a.png" << spring << "a.png"
                                         << "2024-03-31 01:00:32" << true;
    // The autumn pair straddles 01:00 UTC, when the zone's clock goes back an hour, so 00:59:59
    // and 01:00:01 keep their 2 s gap only when compared in UTC.
    QTest::newRow("server newer by 2 s, autumn change") << "a.png" << autumn << "a.png"
                                                        << "2024-10-27 01:00:01" << true;
    // The server file is one hour older across the spring change, so an hour's shift in either
    // time must not make it look newer.
    QTest::newRow("server older by one hour") << "a.png" << spring << "a.png"
                                              << "2024-03-31 00:00:30" << false;
    // An unreadable server time does not replace a present file, but it still fetches a missing
    // one.
    QTest::newRow("unreadable server time, file present") << "a.png" << spring << "a.png"
                                                          << "31.03.2024" << false;
    QTest::newRow("unreadable server time, file missing") << QString() << QString() << "a.png"
                                                          << "31.03.2024" << true;
    // The name is taken exactly: an existing file in another letter case does not count as
    // present, even though the server time is older.
    QTest::newRow("local file in another case of name") << "Logo.PNG" << spring << "logo.png"
                                                        << "2024-03-31 00:00:00" << true;
}

void tst_FolderSync::needsDownload()
{
    QFETCH(QString, localName);
    QFETCH(QString, localTime);
    QFETCH(QString, serverName);
    QFETCH(QString, serverTime);
    QFETCH(bool, needed);

    // WriteFile sets the local time in UTC, the same clock the listed times are read in.
    if (!localName.isEmpty())
        QVERIFY(WriteFile(FPictures + QLatin1Char('/') + localName, "old", Utc(localTime)));
    TFolderFiles files;
    // Size "3" equals the length of "old", so only the time can decide.
    const TFolderFileItem *item = files.AddItem(serverName, QStringLiteral("3"), serverTime);
    QCOMPARE(
        TFolderSyncController::NeedsDownload(FConfig->PictureDir() + item->FileName, item->Time),
        needed);
}

void tst_FolderSync::hostileNamesAreSkipped_data()
{
    QTest::addColumn<QString>("name"); // "%ROOT%" stands for the folder above the local one

    QTest::newRow("parent") << QStringLiteral("../x.png");
    QTest::newRow("subfolder") << QStringLiteral("a/b.png");
    QTest::newRow("backslash") << QStringLiteral("a\\b.png");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("empty") << QString();
    QTest::newRow("control character") << QStringLiteral("x\ty.png");
    // %ROOT% is replaced in the test because the temporary folder's path is known only after init.
    QTest::newRow("absolute") << QStringLiteral("%ROOT%/abs.png");
}

void tst_FolderSync::hostileNamesAreSkipped()
{
    QFETCH(QString, name);
    // The parent of the picture folder is listed before the cycle and compared after it, to show
    // nothing was written outside the picture folder.
    const QString root = QFileInfo(FPictures).path();
    name.replace(QStringLiteral("%ROOT%"), root);
    // The hostile name is listed first, so the good file after it shows that the refusal does not
    // end the cycle.
    FServerFolder.Set(name, "hostile", QStringLiteral("2024-01-01 00:00:00"));
    FServerFolder.Set(QStringLiteral("good.png"), "good", QStringLiteral("2024-01-01 00:00:00"));
    TRecordingServer server([this](const TRecordedRequest &R) { return FServerFolder.Handle(R); });
    UseServer(server);
    const QStringList rootBefore = QDir(root).entryList(QDir::AllEntries | QDir::Hidden);

    const TLogCapture log;
    QVERIFY(RunPictureCycle());
    QVERIFY2(log.Contains(QStringLiteral("!!PictureSyncing refused file name")),
             qPrintable(log.Text()));
    QCOMPARE(ReadFile(FPictures + QStringLiteral("/good.png")), QByteArray("good"));
    // Only good.png's download was sent; the hostile name never became a download request.
    QCOMPARE(RequestsTo(server, "/velmora/files/download"), 1);
    // Only good.png is present: neither a temporary file nor a subfolder was created for the
    // hostile name.
    QCOMPARE(QDir(FPictures).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"good.png"});
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden), rootBefore);
}

void tst_FolderSync::failedPictureKeepsOldFileAndQueueMovesOn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("logged");

    // The expected lines name request 0, the download of a.png, which is listed first.
    QTest::newRow("fewer bytes than Content-Length, closed")
        << int(TFakeFolder::ShortThenClose)
        << QStringLiteral("!!PictureSyncDownloadRequest0 failed: ");
    QTest::newRow("fewer bytes than Content-Length, stalled")
        << int(TFakeFolder::ShortThenStall)
        << QStringLiteral("!!PictureSyncDownloadRequest0 TIMEOUT");
    QTest::newRow("404") << int(TFakeFolder::NotFound)
                         << QStringLiteral("!!PictureSyncDownloadRequest0: status 404");
    QTest::newRow("wrong media type")
        << int(TFakeFolder::WrongType)
        << QStringLiteral("!!Unsupported content type (PictureSyncDownloadRequest0): text/html");
    QTest::newRow("body differs from Content-Length")
        << int(TFakeFolder::LengthDiffers)
        << QStringLiteral("!!Stream size=4000, Content-Length=4100");
    // A success status with a zero-length body.
    QTest::newRow("empty body")
        << int(TFakeFolder::Empty)
        << QStringLiteral(
               "!!Stream response length=0 (Request=PictureSyncDownloadRequest0, FileName=");
}

void tst_FolderSync::failedPictureKeepsOldFileAndQueueMovesOn()
{
    QFETCH(int, mode);
    QFETCH(QString, logged);

    const QString oldTime = QStringLiteral("2020-01-01 00:00:00");
    const QString newTime = QStringLiteral("2024-05-06 07:08:09");
    const QString a = FPictures + QStringLiteral("/a.png");
    const QString b = FPictures + QStringLiteral("/b.png");
    // a.png exists with a 2020 time, older than its listed one, so it is fetched and fails; b.png
    // is absent and must still be fetched afterward.
    QVERIFY(WriteFile(a, "old picture", Utc(oldTime)));
    FServerFolder.Set(QStringLiteral("a.png"), QByteArray(4000, 'A'), newTime,
                      TFakeFolder::TMode(mode));
    FServerFolder.Set(QStringLiteral("b.png"), QByteArray(3000, 'B'), newTime);
    TRecordingServer server([this](const TRecordedRequest &R) { return FServerFolder.Handle(R); });
    UseServer(server);
    // Short enough for the stalled row to end within RunPictureCycle's wait.
    PictureSyncing->SetDownloadTimeout(1500);

    const TLogCapture log;
    QVERIFY(RunPictureCycle());
    QVERIFY2(log.Contains(logged), qPrintable(log.Text()));
    // The failed download leaves both the bytes and the modification time of the old file as they
    // were.
    QCOMPARE(ReadFile(a), QByteArray("old picture"));
    QCOMPARE(MTime(a), Utc(oldTime).toSecsSinceEpoch());
    QCOMPARE(ReadFile(b), QByteArray(3000, 'B'));
    // A finished download takes the listed time as its modification time.
    QCOMPARE(MTime(b), Utc(newTime).toSecsSinceEpoch());
    // No temporary file survives either the failed download or the finished one.
    QCOMPARE(PartFiles(FPictures), QStringList());
    QCOMPARE(PictureSyncing->DownloadCount(), 0);

    // The requests as sent.
    const QList<TRecordedRequest> requests = server.Requests();
    // Request 0 is the listing with its folder and file pattern; request 1 is the first download.
    const QUrlQuery listing(QString::fromLatin1(requests.value(0).Query()));
    QCOMPARE(requests.value(0).Path(), QByteArray("/velmora/files/files"));
    QCOMPARE(listing.queryItemValue(QStringLiteral("folder"), QUrl::FullyDecoded),
             QStringLiteral("items/pictures"));
    QCOMPARE(listing.queryItemValue(QStringLiteral("regex"), QUrl::FullyDecoded),
             QStringLiteral(".*\\.(png|jpg|gif)"));
    const QUrlQuery download(QString::fromLatin1(requests.value(1).Query()));
    QCOMPARE(download.queryItemValue(QStringLiteral("folder"), QUrl::FullyDecoded),
             QStringLiteral("items/pictures"));
    QCOMPARE(download.queryItemValue(QStringLiteral("file")), QStringLiteral("a.png"));

    // Fetched again on the next cycle, and only that one.
    QVERIFY(RunPictureCycle());
    QCOMPARE(DownloadsOf(server, QStringLiteral("a.png")), 2);
    QCOMPARE(DownloadsOf(server, QStringLiteral("b.png")), 1);
    QCOMPARE(PartFiles(FPictures), QStringList());
}

void tst_FolderSync::advertsStartAtOnceAndBusyCycleIsSkipped()
{
    const QString time = QStringLiteral("2024-05-06 07:08:09");
    // Hold leaves both downloads unanswered, so the cycle stays busy.
    FServerFolder.Set(QStringLiteral("one.png"), "1", time, TFakeFolder::Hold);
    FServerFolder.Set(QStringLiteral("two.jpg"), "2", time, TFakeFolder::Hold);
    TRecordingServer server([this](const TRecordedRequest &R) { return FServerFolder.Handle(R); });
    UseServer(server);

    const TLogCapture log;
    QSignalSpy listed(AdvertSyncing, &TFolderSyncController::ListProcessed);
    AdvertSyncing->GetFileList();
    QVERIFY(listed.wait(30000));
    QCOMPARE(listed.at(0).at(0).toInt(), 2);
    // Both requested while neither has been answered.
    QTRY_COMPARE_WITH_TIMEOUT(RequestsTo(server, "/velmora/files/download"), 2, 30000);
    // Request 0 is the listing, sent for the advert folder.
    QCOMPARE(QUrlQuery(QString::fromLatin1(server.Requests().at(0).Query()))
                 .queryItemValue(QStringLiteral("folder")),
             QStringLiteral("advert"));
    QVERIFY(log.Contains(
        QStringLiteral("AdvertSyncingController.AdvertSyncingListAvailable (count=2)")));
    QVERIFY(log.Contains(QStringLiteral("AdvertSyncing files to download=2")));

    // A call made while downloads are open is refused with a log line and sends no new listing
    // request.
    AdvertSyncing->GetFileList();
    QVERIFY(log.Contains(QStringLiteral("AdvertSyncing still in progress, skipping...")));
    // Gives a listing request sent by mistake time to reach the server before requests are
    // counted.
    QTest::qWait(200);
    QCOMPARE(RequestsTo(server, "/velmora/files/files"), 1);

    // Closing aborts them; nothing is left behind and a new cycle may start.
    AdvertSyncing->AbortAll();
    // AbortAll empties the queue at once and removes the temporary files.
    QCOMPARE(AdvertSyncing->DownloadCount(), 0);
    QCOMPARE(PartFiles(FAdverts), QStringList());
    // The same names are replaced in place with Ok, so the next listing keeps its order and both
    // files arrive.
    FServerFolder.Set(QStringLiteral("one.png"), "1", time);
    FServerFolder.Set(QStringLiteral("two.jpg"), "2", time);
    QSignalSpy done(AdvertSyncing, &TFolderSyncController::DownloadsDone);
    AdvertSyncing->GetFileList();
    QVERIFY(done.wait(30000));
    QCOMPARE(ReadFile(FAdverts + QStringLiteral("/one.png")), QByteArray("1"));
    QCOMPARE(ReadFile(FAdverts + QStringLiteral("/two.jpg")), QByteArray("2"));
}

void tst_FolderSync::queueClearAbortsRunningDownload()
{
    const QString a = FPictures + QStringLiteral("/a.png");
    QVERIFY(WriteFile(a, "old picture", Utc(QStringLiteral("2020-01-01 00:00:00"))));
    // a.png's reply stops after half its body and never ends, and no download timeout is set here,
    // so the download stays running while the test acts.
    FServerFolder.Set(QStringLiteral("a.png"), QByteArray(4000, 'A'),
                      QStringLiteral("2024-05-06 07:08:09"), TFakeFolder::ShortThenStall);
    FServerFolder.Set(QStringLiteral("b.png"), "B", QStringLiteral("2024-05-06 07:08:09"));
    TRecordingServer server([this](const TRecordedRequest &R) { return FServerFolder.Handle(R); });
    UseServer(server);

    const TLogCapture log;
    PictureSyncing->GetFileList();
    // Half of the body is in the temporary file, the rest never comes.
    QTRY_COMPARE_WITH_TIMEOUT(PartFiles(FPictures).size(), 1, 30000);
    // a.png is running and b.png waits behind it.
    QCOMPARE(PictureSyncing->DownloadCount(), 2);

    // Clearing must abort the running request, drop the waiting one and remove the partial file
    // before it returns.
    PictureSyncing->PictureSyncingDownloadListClear();
    QCOMPARE(PictureSyncing->DownloadCount(), 0);
    QCOMPARE(PartFiles(FPictures), QStringList());
    QVERIFY(
        log.Contains(QStringLiteral("PictureSyncDownload.Abort (PictureSyncDownloadRequest0)")));
    // Nothing of the aborted download runs later, and the next picture is not started.
    QTest::qWait(300);
    QVERIFY(!log.Contains(QStringLiteral("PictureSyncingDownload.FileAvailable")));
    // b.png was never requested: clearing does not start the next entry.
    QCOMPARE(RequestsTo(server, "/velmora/files/download"), 1);
    QCOMPARE(ReadFile(a), QByteArray("old picture"));
}

QTEST_GUILESS_MAIN(tst_FolderSync)
#include "tst_FolderSync.moc"
