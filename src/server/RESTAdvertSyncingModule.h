#pragma once

#include "server/FolderDownload.h"

// Listing of the server folder "advert" into AdvertFiles.
class TRESTAdvertSyncing : public TFolderListModule
{
    Q_OBJECT

public:
    explicit TRESTAdvertSyncing(QObject *AParent = nullptr);
    TFolderFiles *Files() const override;
};

// One advert file; started as soon as it is made.
class TAdvertSyncingDownload : public TFolderDownload
{
    Q_OBJECT

public:
    TAdvertSyncingDownload(TFolderListModule *AModule, QNetworkAccessManager *ANetwork, int AIndex,
                           QObject *AParent = nullptr);

    using TFolderDownload::RequestFile;
    // Stores the target (folder + bare name) and its server time (UTC), then starts.
    void RequestFile(const QString &AFileName, TDateTime AFileDate);
};

// Mirrors the server's "advert" folder into Config->AdvertDir(): every file to fetch is
// requested at once. A cycle is skipped while downloads of the previous one still run.
class TAdvertSyncingController : public TFolderSyncController
{
    Q_OBJECT

public:
    explicit TAdvertSyncingController(TConfig *AConfig, QObject *AParent = nullptr);
    ~TAdvertSyncingController() override;

    int DownloadCount() const override { return FAdvertSyncDownloadList.Count(); }

protected:
    TFolderListModule *Module() const override;
    QString LocalDir() const override;
    bool Busy() const override { return FAdvertSyncDownloadList.AnyRunning(); }
    void ClearDownloads() override { FAdvertSyncDownloadList.Clear(); }
    void AddDownload(int AIndex, const QString &ALocalFile, TDateTime ATime) override;
    void DownloadFinished(TFolderDownload *ADownload, bool ASaved) override;

private:
    // The downloads of the last cycle; freed when the next cycle starts.
    TFolderDownloadList<TAdvertSyncingDownload> FAdvertSyncDownloadList;
};

// The process-wide advert listing module and mirror; null until the main screen makes them.
extern TRESTAdvertSyncing *RESTAdvertSyncing;
extern TAdvertSyncingController *AdvertSyncing;
