#pragma once

// What the advert and the picture mirrors share: the listing module of a server folder, one
// file download, the owning list of downloads and the controller that compares the listing
// with the local folder.

#include "core/Types.h"
#include "server/RESTBaseModule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;
class TConfig;
class TFolderFiles;

// Asks the server for the listing of one folder ("files/files") and fills the process-wide
// listing the derived module names.
class TFolderListModule : public TRESTBase
{
    Q_OBJECT

public:
    // AName is the component name ("RESTPictureSyncing"), ALogName the prefix of the request
    // and time-out log texts ("RESTAdvertSync"), AFolder the server folder ("advert").
    TFolderListModule(const QString &AName, const QString &ALogName, const QString &AFolder,
                      QObject *AParent = nullptr);

    // The file names asked for: ".*\.(png|jpg|gif)".
    static const QString FileRegex;

    QString Folder() const { return FFolder; }
    QString LogName() const { return FLogName; }
    // The listing this module fills; null while the main screen has not created it.
    virtual TFolderFiles *Files() const = 0;

    // The folder and file-name pattern the listing asks for; the download folder and
    // FileRegex unless a module lists elsewhere.
    virtual QString ListFolder() const { return FFolder; }
    virtual QString ListRegex() const { return FileRegex; }

    // Empties the listing and asks for it again. AOnCompleted runs on the UI thread once an
    // answer (any status) has arrived. Nothing is sent while a listing is in flight.
    void RequestFileList(const TRequestCompleted &AOnCompleted);
    bool ListInFlight() const;

    // Adds the files of a "folderFiles" answer to the listing; exposed for tests.
    void ProcessXMLResponse() override;
    void ProcessXMLText(const QString &AText);

private:
    QString FLogName;
    QString FFolder;
};

// One file of a listing fetched into its local folder. The answer is streamed into a hidden
// temporary file beside the target (".<name>.part-XXXXXX"), which gets the server's time and
// is renamed over the target only when the answer is complete; otherwise the old file stays.
class TFolderDownload : public QObject
{
    Q_OBJECT

public:
    // ASaved: the target now holds the server's file.
    using TFinished = std::function<void(TFolderDownload *ADownload, bool ASaved)>;

    // AKind names the log texts and components: "AdvertSync" gives "AdvertSyncDownload" and
    // "AdvertSyncDownloadRequest<AIndex>". Neither AModule nor ANetwork is owned.
    TFolderDownload(TFolderListModule *AModule, QNetworkAccessManager *ANetwork,
                    const QString &AKind, int AIndex, QObject *AParent = nullptr);
    ~TFolderDownload() override;

    TRESTClient RESTClient;
    TRESTRequest RESTRequest;
    TRESTResponse RESTResponse;

    int Index() const { return FIndex; }
    // The local file (folder + bare name) and the server's time of it (UTC).
    QString FileName() const { return FFileName; }
    TDateTime FileDate() const { return FFileDate; }
    void SetTarget(const QString &AFileName, TDateTime AFileDate);

    // Starts fetching the stored target unless a request of this object runs. FOnFinished is
    // called once on the UI thread when it ends, saved or not (also when it cannot start).
    void RequestFile();
    // True from RequestFile until FOnFinished was called or the download was aborted.
    bool Running() const { return FRunning; }
    // Stops a running download: the request is aborted, the temporary file removed and
    // FOnFinished not called.
    void Abort();

    TFinished FOnFinished;

    // The listing's time as a UTC date-time; invalid for 0 (unreadable).
    static QDateTime ServerTimeUtc(TDateTime ATime);

protected:
    // Logged with the file name when an answer has arrived
    // ("PictureSyncingDownload.FileAvailable").
    QString FAvailableLogText;

private:
    void StartStream(QNetworkReply *AReply);
    void ReadChunk(QNetworkReply *AReply);
    void ReplyFinished();
    void TimedOut();
    // Checks the answer and installs the file; true when the target was replaced.
    bool FileAvailable();
    bool OpenTemporaryFile();
    // Stops the deadline and hands over the reply (disconnected, to be deleted later), if any.
    QNetworkReply *TakeReply();
    void DropReply();
    void Discard();
    void Finish(bool ASaved);
    void FinishLater();
    QString FileText() const;

    QString FLogName;
    int FIndex;
    QString FFileName;
    TDateTime FFileDate = 0;
    QPointer<TFolderListModule> FModule;
    QPointer<QNetworkAccessManager> FNetwork;
    QPointer<QNetworkReply> FReply;
    QTimer *FTimer = nullptr;
    std::unique_ptr<QTemporaryFile> FTemp;
    bool FRunning = false;
    bool FWriteFailed = false;
    qint64 FReceived = 0;
    qint64 FWritten = 0;
    qint64 FContentLength = -1;
    quint64 FAttempt = 0; // a queued failure of an earlier attempt is ignored
};

// The downloads of one cycle in list order; owns them and frees them with deleteLater, so a
// download may be removed from inside its own completion.
template<class TDownload>
class TFolderDownloadList
{
public:
    TFolderDownloadList() = default;
    TFolderDownloadList(const TFolderDownloadList &) = delete;
    TFolderDownloadList &operator=(const TFolderDownloadList &) = delete;
    ~TFolderDownloadList() { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Null outside 0..Count-1.
    TDownload *Items(int AIndex) const
    {
        return AIndex >= 0 && AIndex < Count() ? FItems.at(AIndex).data() : nullptr;
    }
    TDownload *First() const { return Items(0); }
    void Append(TDownload *ADownload) { FItems.append(ADownload); }

    // Aborts and frees that download; false when it is not in the list.
    bool Remove(const TFolderDownload *ADownload)
    {
        for (int i = 0; i < Count(); ++i) {
            if (FItems.at(i) == ADownload) {
                Free(FItems.takeAt(i));
                return true;
            }
        }
        return false;
    }
    // Aborts the running downloads and frees all.
    void Clear()
    {
        const QList<QPointer<TDownload>> items = std::exchange(FItems, {});
        for (const QPointer<TDownload> &item : items)
            Free(item);
    }
    bool AnyRunning() const
    {
        for (const QPointer<TDownload> &item : FItems) {
            if (item && item->Running())
                return true;
        }
        return false;
    }

private:
    static void Free(TDownload *ADownload)
    {
        if (!ADownload)
            return;
        ADownload->FOnFinished = nullptr;
        ADownload->Abort();
        ADownload->deleteLater();
    }

    QList<QPointer<TDownload>> FItems;
};

// One mirror: asks its listing module for the server's list, deletes local files the server
// no longer lists and fetches every listed file that is missing or older than the server's.
// Lives on the UI thread.
class TFolderSyncController : public QObject
{
    Q_OBJECT

public:
    // AConfig (not owned) gives the local folder. AKind names the log texts
    // ("AdvertSyncing"), AGetFileListName the one of GetFileList ("AdvertSyncController").
    TFolderSyncController(TConfig *AConfig, const QString &AKind, const QString &AGetFileListName,
                          QObject *AParent = nullptr);
    ~TFolderSyncController() override;

    // Starts a cycle: the listing is asked for; the rest follows when it arrives.
    void GetFileList();
    // For closing: an answer of a listing in flight is ignored and every download aborted
    // (temporary files removed) and freed.
    void AbortAll();
    // Downloads of the current cycle not yet freed (for pictures: the queue).
    virtual int DownloadCount() const = 0;

    // Milliseconds one download may take in all; 60000 unless a test shortens it.
    int DownloadTimeout() const { return FDownloadTimeout; }
    void SetDownloadTimeout(int AMilliseconds) { FDownloadTimeout = AMilliseconds; }

    // Needed when the local file is missing, or when the server's time is more than one
    // second later than the file's modification time, both taken in UTC. The size is not
    // compared. An unreadable server time (0) only fetches a missing file.
    static bool NeedsDownload(const QString &ALocalFile, TDateTime AServerTime);
    // A name that can be joined to the local folder: not empty, not "." or "..", no slash,
    // backslash or control character, at most 255 characters.
    static bool IsBareFileName(const QString &AName);

signals:
    // A listing was applied; AToDownload files were handed to downloads.
    void ListProcessed(int AToDownload);
    // The last download of the cycle has ended, saved or not.
    void DownloadsDone();
    // AFileName (folder + name) now holds the server's file.
    void FileSaved(const QString &AFileName);

protected:
    virtual TFolderListModule *Module() const = 0;
    virtual QString LocalDir() const = 0;
    // True while a cycle must not be replaced by a new one.
    virtual bool Busy() const { return false; }
    virtual void ClearDownloads() = 0;
    // One file to fetch: AIndex is its position in the listing.
    virtual void AddDownload(int AIndex, const QString &ALocalFile, TDateTime ATime) = 0;
    // Every download of the cycle has been added.
    virtual void DownloadsAdded() {}
    // A download of the cycle has ended (never called for an aborted one).
    virtual void DownloadFinished(TFolderDownload *ADownload, bool ASaved) = 0;

    // The shared network access of this mirror's downloads.
    QNetworkAccessManager *Network();
    // Gives a new download its target, time-out and completion.
    void PrepareDownload(TFolderDownload *ADownload, const QString &ALocalFile, TDateTime ATime);

    TConfig *FConfig;
    QString FKind;

private:
    void ListAvailable();
    void DeleteUnlisted(const QString &ADir, const TFolderFiles &AFiles);

    QString FGetFileListName;
    QNetworkAccessManager *FNetwork = nullptr;
    int FDownloadTimeout = TRESTRequest::FileTimeout;
    quint64 FCycle = 0;
};
