/*
 * Runs the picture and advert sync modules against a real server fixture that serves files from
 * its items/pictures and advert folders. Each test checks that the local folder ends up as a
 * mirror of the served one, with the same names, bytes and modification seconds. The fixture
 * starts once per run. init gives every test a new config, fresh local folders and cleared faults
 * before the modules are built, and cleanup frees them in reverse order. Download counts come from
 * the fixture's request log, and fault settings hold replies back so a test can act while a
 * download waits.
 */
#include "CanteenServerFixture.h"
#include "FolderSyncModules.h"
#include "LogCapture.h"
#include "ServerConfig.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTPictureSyncingModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A missing file reads as a marker, so it never equals real content.
QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The time is set after the flush, since a later flush could move it; an invalid ATime leaves the
// time as written.
bool WriteFile(const QString &APath, const QByteArray &ABytes, const QDateTime &ATime = {})
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size() || !file.flush())
        return false;
    return !ATime.isValid() || file.setFileTime(ATime, QFileDevice::FileModificationTime);
}

// Whole UTC seconds, the precision the listing carries.
qint64 MTime(const QString &APath)
{
    return QFileInfo(APath).lastModified().toUTC().toSecsSinceEpoch();
}

// Regular files directly in a folder, hidden ones included, by name.
QStringList FilesIn(const QString &ADir)
{
    // Sorted by name so that two lists compare in order; subfolders are left out.
    return QDir(ADir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_FolderSyncServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstCycleMirrorsBothFolders();
    void changedPictureIsFetchedAloneNextCycle();
    void pictureDeletedBeforeItsDownloadKeepsLocalCopy();
    void queueClearDuringDownloadAbortsCleanly();

private:
    // A picture cycle: listing, decision and the queue drained; false when it did not end.
    bool RunCycle(TFolderSyncController *AController);
    // Download requests of files in the server's log; AName limits them to one file.
    int Downloads(const QString &AName = QString()) const;
    void VerifyMirror(const QString &AServerDir, const QString &ALocalDir);

    // Started once in initTestCase and shared by all tests; its faults are reset in init.
    CanteenServerFixture FServer;
    QTemporaryDir FDir;
    std::unique_ptr<QTemporaryDir> FLocal;
    // Installed as the global Config in init and destroyed in cleanup, only after the global has
    // been cleared.
    std::unique_ptr<TConfig> FConfig;
    QString FServerPictures;
    QString FServerAdverts;
};

void tst_FolderSyncServer::initTestCase()
{
    QVERIFY(FDir.isValid());
    QVERIFY2(FServer.start(), qPrintable(FServer.errorString()));
    FServerPictures = FServer.filesDir() + QStringLiteral("/items/pictures");
    FServerAdverts = FServer.filesDir() + QStringLiteral("/advert");
    // At least three pictures and one advert must be served, since tests pick served files by
    // position.
    QVERIFY(FilesIn(FServerPictures).size() >= 3);
    QVERIFY(!FilesIn(FServerAdverts).isEmpty());
}

void tst_FolderSyncServer::init()
{
    FConfig = PlateWiseTest::NewServerConfig(FServer, FDir.filePath(QStringLiteral("PlateWise")));
    // The global points at this test's config before CreateFolderSyncModules builds the modules.
    Config = FConfig.get();
    FLocal = std::make_unique<QTemporaryDir>();
    QVERIFY(FLocal->isValid());
    // The local folders are not created here; the first test creates them itself.
    FConfig->SetPictureDir(FLocal->filePath(QStringLiteral("pictures")));
    FConfig->SetAdvertDir(FLocal->filePath(QStringLiteral("advert")));
    QVERIFY(FServer.resetFaults());

    PlateWiseTest::CreateFolderSyncModules();
}

void tst_FolderSyncServer::cleanup()
{
    // The modules are freed first, then the global is cleared before the config it points to is
    // destroyed.
    PlateWiseTest::FreeFolderSyncModules();
    Config = nullptr;
    FConfig.reset();
}

void tst_FolderSyncServer::cleanupTestCase()
{
    LogReset();
    LogSetExePath(QString());
}

bool tst_FolderSyncServer::RunCycle(TFolderSyncController *AController)
{
    QSignalSpy listed(AController, &TFolderSyncController::ListProcessed);
    QSignalSpy done(AController, &TFolderSyncController::DownloadsDone);
    AController->GetFileList();
    if (!listed.wait(60000))
        return false;
    // The same rule as RunPictureCycle in the other test file, with a longer wait for the real
    // server.
    return listed.at(0).at(0).toInt() == 0 || !done.isEmpty() || done.wait(60000);
}

int tst_FolderSyncServer::Downloads(const QString &AName) const
{
    // Without a name, any file value up to the next & or space matches; a given name is escaped so
    // that its dots match literally.
    const QString file =
        AName.isEmpty() ? QStringLiteral("[^&\\s]+") : QRegularExpression::escape(AName);
    // MultilineOption makes ^ anchor at each line, so each log line counts at most once. The file
    // item must follow another query item, and the line must go on with " -> ".
    const QRegularExpression line(
        QStringLiteral("^.* /velmora/files/download\\?\\S*&file=%1(&\\S*)? -> ").arg(file),
        QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = line.globalMatch(FServer.log()); it.hasNext(); it.next())
        ++count;
    return count;
}

void tst_FolderSyncServer::VerifyMirror(const QString &AServerDir, const QString &ALocalDir)
{
    const QStringList served = FilesIn(AServerDir);
    // Equal sorted lists mean there is no extra and no missing local file.
    QCOMPARE(FilesIn(ALocalDir), served);
    for (const QString &name : served) {
        const QString local = ALocalDir + QLatin1Char('/') + name;
        const QString remote = AServerDir + QLatin1Char('/') + name;
        QVERIFY2(ReadFile(local) == ReadFile(remote), qPrintable(name));
        // The listing gives whole seconds.
        QCOMPARE(MTime(local), MTime(remote));
    }
}

void tst_FolderSyncServer::firstCycleMirrorsBothFolders()
{
    const QString pictures = FLocal->filePath(QStringLiteral("pictures"));
    const QString adverts = FLocal->filePath(QStringLiteral("advert"));
    const QString first = FilesIn(FServerPictures).first();
    // A subfolder with a file in it, which must survive the mirroring.
    QVERIFY(QDir().mkpath(pictures + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(adverts));
    // Unlisted: a stale picture, another file, a temporary file of a crashed download and a
    // listed name in another letter case.
    QVERIFY(WriteFile(pictures + QStringLiteral("/stale.png"), "stale"));
    QVERIFY(WriteFile(pictures + QStringLiteral("/notes.txt"), "notes"));
    // A hidden temporary file, as a crashed download leaves it.
    QVERIFY(WriteFile(pictures + QStringLiteral("/.") + first + QStringLiteral(".part-Ab12Cd"),
                      "half"));
    QVERIFY(WriteFile(pictures + QLatin1Char('/') + first.toUpper(), "case"));
    QVERIFY(WriteFile(pictures + QStringLiteral("/sub/inner.png"), "inner"));
    QVERIFY(WriteFile(adverts + QStringLiteral("/old_advert.png"), "old"));

    QVERIFY(RunCycle(PictureSyncing));
    QVERIFY(RunCycle(AdvertSyncing));
    // Passing means every unlisted regular file above was removed; sub/inner.png is checked
    // separately because FilesIn skips folders.
    VerifyMirror(FServerPictures, pictures);
    VerifyMirror(FServerAdverts, adverts);
    QCOMPARE(ReadFile(pictures + QStringLiteral("/sub/inner.png")), QByteArray("inner"));
    QCOMPARE(PictureSyncing->DownloadCount(), 0);

    // Nothing changed: nothing fetched.
    const int before = Downloads();
    QVERIFY(RunCycle(PictureSyncing));
    QVERIFY(RunCycle(AdvertSyncing));
    QCOMPARE(Downloads(), before);
}

void tst_FolderSyncServer::changedPictureIsFetchedAloneNextCycle()
{
    const QString pictures = FLocal->filePath(QStringLiteral("pictures"));
    QVERIFY(RunCycle(PictureSyncing));
    VerifyMirror(FServerPictures, pictures);

    const QString name = FilesIn(FServerPictures).at(1);
    const QString remote = FServerPictures + QLatin1Char('/') + name;
    // 30 s later is well over the 2 s the sync needs before it treats the server copy as newer.
    const QDateTime later = QFileInfo(remote).lastModified().addSecs(30);
    QVERIFY(WriteFile(remote, QByteArray("changed on the server ") + name.toUtf8(), later));
    const int before = Downloads();
    const int beforeThis = Downloads(name);

    QVERIFY(RunCycle(PictureSyncing));
    // One new download in all, and it is this file.
    QCOMPARE(Downloads() - before, 1);
    QCOMPARE(Downloads(name) - beforeThis, 1);
    VerifyMirror(FServerPictures, pictures);
}

void tst_FolderSyncServer::pictureDeletedBeforeItsDownloadKeepsLocalCopy()
{
    const QString pictures = FLocal->filePath(QStringLiteral("pictures"));
    QVERIFY(RunCycle(PictureSyncing));
    const QStringList names = FilesIn(FServerPictures);
    const QString gone = names.at(0);
    const QString next = names.at(1);
    const QByteArray kept = ReadFile(pictures + QLatin1Char('/') + gone);
    // Both newer on the server; the first is deleted there while its download waits.
    for (const QString &name : {gone, next}) {
        const QString remote = FServerPictures + QLatin1Char('/') + name;
        QVERIFY(WriteFile(remote, "newer " + name.toUtf8(),
                          QFileInfo(remote).lastModified().addSecs(30)));
    }
    // Holds the download replies back so that gone can be removed from the server while its
    // request waits.
    QVERIFY(FServer.setFault(QStringLiteral("download"), QStringLiteral("delay-before"), 1, 2000));

    const TLogCapture log;
    QSignalSpy listed(PictureSyncing, &TFolderSyncController::ListProcessed);
    QSignalSpy done(PictureSyncing, &TFolderSyncController::DownloadsDone);
    PictureSyncing->GetFileList();
    QVERIFY(listed.wait(60000));
    // Both pictures are queued before gone is removed.
    QCOMPARE(listed.at(0).at(0).toInt(), 2);
    QVERIFY(QFile::remove(FServerPictures + QLatin1Char('/') + gone));
    QVERIFY(done.wait(60000));

    QVERIFY2(log.Contains(QStringLiteral("!!PictureSyncDownloadRequest")) &&
                 log.Contains(QStringLiteral(": status 404")),
             qPrintable(log.Text()));
    // The 404 leaves the old local copy in place, while next still gets its new bytes.
    QCOMPARE(ReadFile(pictures + QLatin1Char('/') + gone), kept);
    QCOMPARE(ReadFile(pictures + QLatin1Char('/') + next), "newer " + next.toUtf8());
    QCOMPARE(PictureSyncing->DownloadCount(), 0);
    QCOMPARE(FilesIn(pictures).filter(QStringLiteral(".part-")), QStringList());

    // The next cycle deletes what the server no longer lists.
    QVERIFY(RunCycle(PictureSyncing));
    // gone is no longer served, so this cycle deletes its local copy and the mirror matches.
    VerifyMirror(FServerPictures, pictures);
}

void tst_FolderSyncServer::queueClearDuringDownloadAbortsCleanly()
{
    const QString pictures = FLocal->filePath(QStringLiteral("pictures"));
    // The delay keeps the first download running when the queue is cleared.
    QVERIFY(FServer.setFault(QStringLiteral("download"), QStringLiteral("delay"), 1, 1500));
    const TLogCapture log;
    QSignalSpy listed(PictureSyncing, &TFolderSyncController::ListProcessed);
    PictureSyncing->GetFileList();
    QVERIFY(listed.wait(60000));
    // More than one file is queued, and the first request is already out.
    QVERIFY(PictureSyncing->DownloadCount() > 1);
    QVERIFY(PictureSyncing->FirstDownload()->Running());

    PictureSyncing->PictureSyncingDownloadListClear();
    QCOMPARE(PictureSyncing->DownloadCount(), 0);
    // The held-back answer comes and goes without touching the freed download.
    QTest::qWait(2500);
    // The wait outlasts the held-back reply, and no file handling may follow it.
    QVERIFY(!log.Contains(QStringLiteral("PictureSyncingDownload.FileAvailable")));
    // Nothing was written, not even a temporary file.
    QCOMPARE(FilesIn(pictures), QStringList());

    // A new cycle starts from scratch.
    QVERIFY(RunCycle(PictureSyncing));
    VerifyMirror(FServerPictures, pictures);
}

QTEST_GUILESS_MAIN(tst_FolderSyncServer)
#include "tst_FolderSyncServer.moc"
