#pragma once

#include "server/FolderDownload.h"

// Listing of the server folder "items/pictures" into PictureFiles; starts the picture queue.
class TRESTPictureSyncing : public TFolderListModule
{
    Q_OBJECT

public:
    explicit TRESTPictureSyncing(QObject *AParent = nullptr);
    TFolderFiles *Files() const override;

    // Starts the first download of PictureSyncing's queue, if any (one already running goes on).
    void ProcessNextFileDownload();
};

// One dish picture; queued, then fetched when its turn comes.
class TPictureSyncingDownload : public TFolderDownload
{
    Q_OBJECT

public:
    TPictureSyncingDownload(TFolderListModule *AModule, QNetworkAccessManager *ANetwork, int AIndex,
                            QObject *AParent = nullptr);

    // Stores the target (folder + bare name) and its server time (UTC) for RequestFile.
    void QueueFile(const QString &AFileName, TDateTime AFileDate);
};

// Mirrors the server's "items/pictures" folder into Config->PictureDir(), one download after
// another. A new cycle empties the queue (the running download is aborted) and builds it again.
class TPictureSyncingController : public TFolderSyncController
{
    Q_OBJECT

public:
    explicit TPictureSyncingController(TConfig *AConfig, QObject *AParent = nullptr);
    ~TPictureSyncingController() override;

    // Aborts the running download (its temporary file removed, no completion) and frees the queue.
    void PictureSyncingDownloadListClear();
    // Queue length: downloads waiting or running.
    int DownloadCount() const override { return FPictureSyncDownloadList.Count(); }
    // The download whose turn it is; null when the queue is empty.
    TPictureSyncingDownload *FirstDownload() const { return FPictureSyncDownloadList.First(); }

protected:
    TFolderListModule *Module() const override;
    QString LocalDir() const override;
    void ClearDownloads() override { PictureSyncingDownloadListClear(); }
    void AddDownload(int AIndex, const QString &ALocalFile, TDateTime ATime) override;
    void DownloadsAdded() override;
    void DownloadFinished(TFolderDownload *ADownload, bool ASaved) override;

private:
    TFolderDownloadList<TPictureSyncingDownload> FPictureSyncDownloadList;
};

// The process-wide picture listing module and mirror; null until the main screen makes them.
extern TRESTPictureSyncing *RESTPictureSyncing;
extern TPictureSyncingController *PictureSyncing;
