/*
 * Binds the shared folder mirroring to the server's advert folder. The listing module fills
 * AdvertFiles. The controller makes one download per file to fetch, starts it at once and keeps it
 * in its list, then reports saved files and the end of the cycle through its signals.
 */
#include "server/RESTAdvertSyncingModule.h"

#include "core/ConfigClass.h"
#include "server/FolderFilesClass.h"

TRESTAdvertSyncing *RESTAdvertSyncing = nullptr;
TAdvertSyncingController *AdvertSyncing = nullptr;

TRESTAdvertSyncing::TRESTAdvertSyncing(QObject *AParent)
    : TFolderListModule(QStringLiteral("RESTAdvertSyncing"), QStringLiteral("RESTAdvertSync"),
                        QStringLiteral("advert"), AParent)
{}

TFolderFiles *TRESTAdvertSyncing::Files() const
{
    return AdvertFiles;
}

TAdvertSyncingDownload::TAdvertSyncingDownload(TFolderListModule *AModule,
                                               QNetworkAccessManager *ANetwork, int AIndex,
                                               QObject *AParent)
    : TFolderDownload(AModule, ANetwork, QStringLiteral("AdvertSync"), AIndex, AParent)
{}

void TAdvertSyncingDownload::RequestFile(const QString &AFileName, TDateTime AFileDate)
{
    SetTarget(AFileName, AFileDate);
    RequestFile();
}

TAdvertSyncingController::TAdvertSyncingController(TConfig *AConfig, QObject *AParent)
    : TFolderSyncController(AConfig, QStringLiteral("AdvertSyncing"),
                            QStringLiteral("AdvertSyncController"), AParent)
{}

TAdvertSyncingController::~TAdvertSyncingController()
{
    FAdvertSyncDownloadList.Clear();
}

TFolderListModule *TAdvertSyncingController::Module() const
{
    return RESTAdvertSyncing;
}

QString TAdvertSyncingController::LocalDir() const
{
    return FConfig ? FConfig->AdvertDir() : QString();
}

void TAdvertSyncingController::AddDownload(int AIndex, const QString &ALocalFile, TDateTime ATime)
{
    // The controller is the QObject parent and the list holds the download as well.
    // PrepareDownload runs before RequestFile so that the target, time-out and completion are
    // already set when the request starts.
    auto *download = new TAdvertSyncingDownload(Module(), Network(), AIndex, this);
    PrepareDownload(download, ALocalFile, ATime);
    FAdvertSyncDownloadList.Append(download);
    download->RequestFile(ALocalFile, ATime);
}

void TAdvertSyncingController::DownloadFinished(TFolderDownload *ADownload, bool ASaved)
{
    if (ASaved)
        emit FileSaved(ADownload->FileName());
    // Checked on every completion, so DownloadsDone is emitted when this completion leaves no
    // download of the list running, whatever order they end in.
    if (!FAdvertSyncDownloadList.AnyRunning())
        emit DownloadsDone();
}
