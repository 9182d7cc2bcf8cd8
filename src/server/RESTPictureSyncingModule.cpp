/*
 * Syncs the picture folder. The module, at the "items/pictures" resource, fetches files for
 * PictureFiles. The controller queues one download per file in FPictureSyncDownloadList.
 * DownloadsAdded asks the module to start the first queued download. Each DownloadFinished removes
 * the finished entry and starts the next, and emits DownloadsDone once the list is empty. The
 * globals RESTPictureSyncing and PictureSyncing link the two objects; each may be null, and every
 * use checks for that.
 */
#include "server/RESTPictureSyncingModule.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "server/FolderFilesClass.h"

TRESTPictureSyncing *RESTPictureSyncing = nullptr;
TPictureSyncingController *PictureSyncing = nullptr;

TRESTPictureSyncing::TRESTPictureSyncing(QObject *AParent)
    : TFolderListModule(QStringLiteral("RESTPictureSyncing"), QStringLiteral("RESTPictureSyncing"),
                        QStringLiteral("items/pictures"), AParent)
{}

TFolderFiles *TRESTPictureSyncing::Files() const
{
    return PictureFiles;
}

void TRESTPictureSyncing::ProcessNextFileDownload()
{
    // With no controller or an empty queue nothing starts, so the finish of the last download ends
    // the chain.
    if (!PictureSyncing || PictureSyncing->DownloadCount() == 0)
        return;
    LogDebug(Name() + QStringLiteral(".ProcessNextFileDownload"));
    PictureSyncing->FirstDownload()->RequestFile();
}

TPictureSyncingDownload::TPictureSyncingDownload(TFolderListModule *AModule,
                                                 QNetworkAccessManager *ANetwork, int AIndex,
                                                 QObject *AParent)
    : TFolderDownload(AModule, ANetwork, QStringLiteral("PictureSync"), AIndex, AParent)
{
    FAvailableLogText = QStringLiteral("PictureSyncingDownload.FileAvailable");
}

void TPictureSyncingDownload::QueueFile(const QString &AFileName, TDateTime AFileDate)
{
    SetTarget(AFileName, AFileDate);
}

TPictureSyncingController::TPictureSyncingController(TConfig *AConfig, QObject *AParent)
    : TFolderSyncController(AConfig, QStringLiteral("PictureSyncing"),
                            QStringLiteral("PictureSyncingController"), AParent)
{}

TPictureSyncingController::~TPictureSyncingController()
{
    FPictureSyncDownloadList.Clear();
}

void TPictureSyncingController::PictureSyncingDownloadListClear()
{
    FPictureSyncDownloadList.Clear();
}

TFolderListModule *TPictureSyncingController::Module() const
{
    return RESTPictureSyncing;
}

QString TPictureSyncingController::LocalDir() const
{
    return FConfig ? FConfig->PictureDir() : QString();
}

void TPictureSyncingController::AddDownload(int AIndex, const QString &ALocalFile, TDateTime ATime)
{
    // The controller is the QObject parent of each download, which is also kept in the download
    // list.
    auto *download = new TPictureSyncingDownload(Module(), Network(), AIndex, this);
    PrepareDownload(download, ALocalFile, ATime);
    download->QueueFile(ALocalFile, ATime);
    FPictureSyncDownloadList.Append(download);
}

void TPictureSyncingController::DownloadsAdded()
{
    if (RESTPictureSyncing)
        RESTPictureSyncing->ProcessNextFileDownload();
}

void TPictureSyncingController::DownloadFinished(TFolderDownload *ADownload, bool ASaved)
{
    if (ASaved)
        emit FileSaved(ADownload->FileName());
    // Saved or not, the queue moves on: a failed picture is fetched again next cycle.
    if (!FPictureSyncDownloadList.Remove(ADownload))
        return;
    if (RESTPictureSyncing)
        RESTPictureSyncing->ProcessNextFileDownload();
    // DownloadsDone follows only a removal that empties the list, so it is emitted once per
    // emptied queue.
    if (FPictureSyncDownloadList.Count() == 0)
        emit DownloadsDone();
}
