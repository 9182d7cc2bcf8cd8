// The picture folder mirror against the reference canteen server on loopback: 200 pictures of
// 100 KiB each on the server, empty local folder. Times the first cycle (listing, decision and
// the 200 downloads one after another until the queue is empty) and a second cycle with
// nothing changed (listing and decision, no download). Each round starts from a new empty
// local folder; the first round warms caches and is not counted.
// Run: ./bench_folder_sync [rounds=5]

#include "CanteenServerFixture.h"
#include "ServerConfig.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"
#include "server/FolderFilesClass.h"
#include "server/RESTPictureSyncingModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int PictureCount = 200;
constexpr qint64 PictureBytes = 100 * 1024;
// An upper bound for one cycle; a cycle that hits it returns with Ended still false.
constexpr int CycleTimeoutMs = 120000;

QTextStream &Out()
{
    static QTextStream out(stdout);
    return out;
}

int Fail(const QString &AText)
{
    QTextStream(stderr) << "bench_folder_sync: " << AText << "\n";
    return 1;
}

// Takes the upper middle value for an even count. The values must not be empty; each result vector
// gets rounds entries, at least one.
double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

QString Range(const std::vector<double> &AValues, int APrecision = 1)
{
    const auto [low, high] = std::minmax_element(AValues.begin(), AValues.end());
    return QStringLiteral("median %1 (min %2, max %3)")
        .arg(Median(AValues), 0, 'f', APrecision)
        .arg(*low, 0, 'f', APrecision)
        .arg(*high, 0, 'f', APrecision);
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when unreadable.
qint64 StatusKiB(const char *AKey)
{
    // Read whole: a /proc file reports size 0, so atEnd() holds from the start.
    QFile file(QStringLiteral("/proc/self/status"));
    // -1 is returned both when the file cannot be opened and when the key is missing.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(AKey) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A line such as "VmHWM:   12345 kB" becomes "12345 kB" after the prefix and trimming, and
        // its first word gives 12345.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QStringList FilesIn(const QString &ADir)
{
    // Hidden ones too: a leftover temporary file of a download must show.
    return QDir(ADir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Download requests the server has logged so far.
int ServerDownloads(const CanteenServerFixture &AServer)
{
    // With MultilineOption, ^ matches at each line start, so every logged download request counts
    // once. Counting before and after a cycle gives that cycle's downloads.
    static const QRegularExpression line(QStringLiteral("^.* /velmora/files/download\\?\\S* -> "),
                                         QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = line.globalMatch(AServer.log()); it.hasNext(); it.next())
        ++count;
    return count;
}

// Empty when the local folder holds exactly the server's files, byte for byte.
QString MirrorError(const QString &AServerDir, const QString &ALocalDir)
{
    const QStringList served = FilesIn(AServerDir);
    const QStringList local = FilesIn(ALocalDir);
    if (local != served)
        return QStringLiteral("local folder has %1 files, server %2")
            .arg(local.size())
            .arg(served.size());
    for (const QString &name : served) {
        const QByteArray mine = ReadFile(ALocalDir + QLatin1Char('/') + name);
        // The size check against PictureBytes also rejects a short local file.
        if (mine.size() != PictureBytes || mine != ReadFile(AServerDir + QLatin1Char('/') + name))
            return QStringLiteral("%1 differs from the server's file").arg(name);
    }
    return {};
}

bool WritePictures(const QString &ADir)
{
    // Random bytes do not compress, like JPEG data; a fixed seed gives the same files each run.
    QRandomGenerator random(20261214);
    // The buffer is reused for every file. fillRange writes 102400 / 4 = 25600 words, which fill
    // it exactly. The generator keeps running, so each file gets different bytes, named dish_000
    // to dish_199.
    QByteArray bytes(PictureBytes, Qt::Uninitialized);
    for (int i = 0; i < PictureCount; ++i) {
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile file(ADir + QStringLiteral("/dish_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

struct TCycle
{
    bool Ended = false;
    int ToDownload = -1;
    double ListMs = 0;  // GetFileList -> ListProcessed
    double TotalMs = 0; // GetFileList -> queue empty
};

// One cycle of the picture mirror; ends at DownloadsDone, or at ListProcessed when nothing
// is to be fetched (DownloadsDone then never comes).
TCycle RunCycle()
{
    TCycle cycle;
    QEventLoop loop;
    QElapsedTimer clock;
    // The loop is the context object, so the lambdas never run once it is gone. They are still
    // disconnected explicitly, because PictureSyncing outlives this call.
    const QMetaObject::Connection listed = QObject::connect(
        PictureSyncing, &TFolderSyncController::ListProcessed, &loop, [&](int AToDownload) {
            cycle.ListMs = clock.nsecsElapsed() / 1e6;
            cycle.ToDownload = AToDownload;
            if (AToDownload == 0) {
                cycle.TotalMs = cycle.ListMs;
                cycle.Ended = true;
                loop.quit();
            }
        });
    const QMetaObject::Connection done =
        QObject::connect(PictureSyncing, &TFolderSyncController::DownloadsDone, &loop, [&] {
            cycle.TotalMs = clock.nsecsElapsed() / 1e6;
            cycle.Ended = true;
            loop.quit();
        });
    QTimer::singleShot(CycleTimeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    PictureSyncing->GetFileList();
    // A quit() issued before exec() has no effect. If the cycle already ended inside GetFileList,
    // exec() would wait for the time-out, so it is skipped.
    if (!cycle.Ended)
        loop.exec();
    QObject::disconnect(listed);
    QObject::disconnect(done);
    return cycle;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-number or 0 still gives one counted round.
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);

    CanteenServerFixture server;
    if (!server.start())
        return Fail(server.errorString());
    // Only the generated pictures: the demo data's own ones go.
    const QString serverDir = server.filesDir() + QStringLiteral("/items/pictures");
    for (const QString &name : FilesIn(serverDir)) {
        if (!QFile::remove(serverDir + QLatin1Char('/') + name))
            return Fail(QStringLiteral("cannot remove the demo picture ") + name);
    }
    if (!WritePictures(serverDir))
        return Fail(QStringLiteral("cannot write the pictures into ") + serverDir);

    QTemporaryDir work;
    if (!work.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    std::unique_ptr<TConfig> config =
        PlateWiseTest::NewServerConfig(server, work.filePath(QStringLiteral("PlateWise")));
    Config = config.get();
    // The three globals are created in this order and deleted in reverse below.
    PictureFiles = new TFolderFiles;
    RESTPictureSyncing = new TRESTPictureSyncing;
    PictureSyncing = new TPictureSyncingController(Config);
    // The set-up peak is taken before any cycle, as a baseline for the peak after all cycles.
    const qint64 setupPeakKiB = StatusKiB("VmHWM");

    std::vector<double> firstMs, firstListMs, perPictureMs, mbPerS, secondMs;
    QString error;
    // Runs rounds + 1 times and stops at the first error.
    for (int round = 0; round <= rounds && error.isEmpty(); ++round) {
        // A new folder each round means the first cycle always starts from an empty mirror.
        const QString local = work.filePath(QStringLiteral("pictures%1").arg(round));
        if (!QDir().mkpath(local)) {
            error = QStringLiteral("cannot create ") + local;
            break;
        }
        Config->SetPictureDir(local);

        const int before = ServerDownloads(server);
        const TCycle first = RunCycle();
        // The server log confirms exactly 200 downloads in the first cycle and none in the second.
        const int fetched = ServerDownloads(server) - before;
        if (!first.Ended || first.ToDownload != PictureCount ||
            PictureSyncing->DownloadCount() != 0 || fetched != PictureCount) {
            error = QStringLiteral("round %1, first cycle: ended=%2, to download=%3, queue=%4, "
                                   "downloads on the server=%5")
                        .arg(round)
                        .arg(first.Ended)
                        .arg(first.ToDownload)
                        .arg(PictureSyncing->DownloadCount())
                        .arg(fetched);
            break;
        }
        error = MirrorError(serverDir, local);
        if (!error.isEmpty())
            break;

        const int beforeSecond = ServerDownloads(server);
        const TCycle second = RunCycle();
        const int fetchedSecond = ServerDownloads(server) - beforeSecond;
        if (!second.Ended || second.ToDownload != 0 || PictureSyncing->DownloadCount() != 0 ||
            fetchedSecond != 0) {
            error = QStringLiteral("round %1, second cycle: ended=%2, to download=%3, queue=%4, "
                                   "downloads on the server=%5")
                        .arg(round)
                        .arg(second.Ended)
                        .arg(second.ToDownload)
                        .arg(PictureSyncing->DownloadCount())
                        .arg(fetchedSecond);
            break;
        }
        error = MirrorError(serverDir, local);
        if (!error.isEmpty())
            break;

        if (round > 0) {
            // 200 * 102400 / 1048576 = 19.53 MiB. For example, 2000 ms for the cycle gives 9.77
            // MB/s.
            const double mebibytes = PictureCount * PictureBytes / (1024.0 * 1024.0);
            firstMs.push_back(first.TotalMs);
            firstListMs.push_back(first.ListMs);
            // The time after the listing is spread evenly over the 200 pictures.
            perPictureMs.push_back((first.TotalMs - first.ListMs) / PictureCount);
            mbPerS.push_back(mebibytes / (first.TotalMs / 1000.0));
            secondMs.push_back(second.TotalMs);
        }
        // Keeps the disk use at one mirror.
        QDir(local).removeRecursively();
    }
    const qint64 peakKiB = StatusKiB("VmHWM");
    const qint64 rssKiB = StatusKiB("VmRSS");

    // Downloads still running are aborted before the controller is deleted.
    PictureSyncing->AbortAll();
    delete std::exchange(PictureSyncing, nullptr);
    delete std::exchange(RESTPictureSyncing, nullptr);
    delete std::exchange(PictureFiles, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Config = nullptr;
    config.reset();
    LogReset();
    LogSetExePath(QString());
    // Failures are reported only after teardown, so both paths clean up the same way.
    if (!error.isEmpty())
        return Fail(error);

    Out() << "picture mirror, " << PictureCount << " pictures of " << PictureBytes / 1024
          << " KiB on the server, empty local folder, " << rounds << " rounds (+1 warm-up)\n";
    Out() << "  first cycle (listing + " << PictureCount << " downloads): " << Range(firstMs)
          << " ms\n";
    Out() << "    listing + decision:   " << Range(firstListMs, 2) << " ms\n";
    Out() << "    per picture:          " << Range(perPictureMs, 2) << " ms\n";
    Out() << "    throughput:           " << Range(mbPerS) << " MB/s (MB = 2^20 bytes)\n";
    Out() << "  second cycle, nothing changed (listing + decision, 0 downloads): "
          << Range(secondMs, 2) << " ms\n";
    Out() << "  peak RSS (VmHWM): " << setupPeakKiB << " KiB after set-up, " << peakKiB
          << " KiB after all cycles (VmRSS " << rssKiB << " KiB)\n";
    // Reaching this line means every MirrorError check returned empty.
    Out() << "  every file byte-equal to the server's: yes\n";
    return 0;
}
