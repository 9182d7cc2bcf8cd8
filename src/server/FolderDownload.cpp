/*
 * Keeps a local folder in step with a server folder of png, jpg and gif files. TFolderListModule
 * requests the folder's listing and parses the XML answer into its file list.
 * TFolderSyncController starts that listing, and when it arrives it deletes local files that are
 * not listed and hands each listed file that is missing or older locally to AddDownload. Each
 * TFolderDownload streams one file into a hidden temporary file beside its target, then checks
 * status, type and length. It stamps the server's time on the file and renames it over the target,
 * reporting through FOnFinished. Counters (FCycle in the controller, FAttempt in a download) make
 * completions that arrive after an abort or a newer attempt do nothing.
 */
#include "server/FolderDownload.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "server/FolderFilesClass.h"
#include "server/SimpleXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Marks a body as a file. It is compared case-insensitively both when the stream starts and when
// the finished answer is checked.
const QString OctetStream = QStringLiteral("application/octet-stream");

} // namespace

// --- TFolderListModule ---

const QString TFolderListModule::FileRegex = QStringLiteral(".*\\.(png|jpg|gif)");

TFolderListModule::TFolderListModule(const QString &AName, const QString &ALogName,
                                     const QString &AFolder, QObject *AParent)
    : TRESTBase(AName, QStringLiteral("files"), TRESTRequest::FileTimeout, AParent)
    , FLogName(ALogName)
    , FFolder(AFolder)
{
    // Timeout lines in the log carry the module's log name, not its REST name.
    FTimeoutText = ALogName + QStringLiteral(".Request TIMEOUT");
    if (Config)
        SetBaseURL();
}

bool TFolderListModule::ListInFlight() const
{
    // The completion callback set up in GetFileList stops this timer, so while it runs a listing
    // is treated as outstanding.
    return RequestTimeoutTimer->isActive();
}

void TFolderListModule::RequestFileList(const TRequestCompleted &AOnCompleted)
{
    LogDebug(FLogName + QStringLiteral(".RequestFileList"));
    TFolderFiles *files = Files();
    if (!files) {
        LogDebug(QStringLiteral("!!") + FLogName +
                 QStringLiteral(".RequestFileList: no file list"));
        return;
    }
    // A second call during an outstanding listing is dropped, and its AOnCompleted is never
    // called.
    if (ListInFlight())
        return;
    // The list is emptied before the new request, so a failed or unparsable answer leaves it empty
    // rather than stale.
    files->Clear();
    // The operator may have changed the server address since the last cycle.
    if (Config)
        SetBaseURL();
    TRESTParams params;
    params.Add(QStringLiteral("folder"), ListFolder());
    params.Add(QStringLiteral("regex"), ListRegex());
    RequestAsync(QStringLiteral("files"), AOnCompleted, params);
}

void TFolderListModule::ProcessXMLResponse()
{
    ProcessXMLText(RESTResponse.Content());
}

// Malformed XML, a root other than folderFiles, or a missing file list are only logged. Exceptions
// are logged and not rethrown, so items added before the throw stay in the list.
void TFolderListModule::ProcessXMLText(const QString &AText)
{
    LogDebug(Name() + QStringLiteral(".ProcessXMLResponse.Start"));
    try {
        TXmlDocument document;
        if (!document.LoadFromText(AText)) {
            LogDebug(QStringLiteral("!!") + Name() + QStringLiteral(".ProcessXMLResponse: ") +
                     document.ErrorString());
        } else if (const TXmlNode *root = document.DocumentElement()) {
            TFolderFiles *files = Files();
            if (!root->NameIs(QStringLiteral("folderFiles"))) {
                LogDebug(QStringLiteral("!!Unknown XML response: ") + root->Name());
            } else if (!files) {
                LogDebug(QStringLiteral("!!") + Name() +
                         QStringLiteral(".ProcessXMLResponse: no file list"));
            } else {
                for (const TXmlNode *node : root->ChildNodes()) {
                    if (!node->NameIs(QStringLiteral("file")))
                        continue;
                    files->AddItem(node->FindText(QStringLiteral("file")),
                                   node->FindText(QStringLiteral("size")),
                                   node->FindText(QStringLiteral("time")));
                }
            }
        }
    } catch (const std::exception &E) {
        LogDebug(QStringLiteral("!!") + Name() + QStringLiteral(".ProcessXMLResponse: ") +
                 QString::fromStdString(E.what()));
    }
    LogDebug(Name() + QStringLiteral(".ProcessXMLResponse.End"));
}

// --- TFolderDownload ---

TFolderDownload::TFolderDownload(TFolderListModule *AModule, QNetworkAccessManager *ANetwork,
                                 const QString &AKind, int AIndex, QObject *AParent)
    : QObject(AParent)
    , FLogName(AKind + QStringLiteral("Download"))
    , FIndex(AIndex)
    , FModule(AModule)
    , FNetwork(ANetwork)
{
    // The index numbers the object and its request and response names, so log lines from several
    // downloads can be told apart.
    const QString number = QString::number(AIndex);
    setObjectName(FLogName + QStringLiteral("Client") + number);
    RESTRequest.Name = FLogName + QStringLiteral("Request") + number;
    RESTResponse.Name = FLogName + QStringLiteral("Response") + number;
    RESTRequest.Resource = QStringLiteral("files");
    RESTRequest.Timeout = TRESTRequest::FileTimeout;
    // Without a module the base URL stays empty, and RequestFile later fails through FinishLater.
    if (AModule) {
        // The same form as the listing's, from the configuration as it is now.
        if (Config)
            AModule->SetBaseURL();
        RESTClient.BaseURL = AModule->RESTClient.BaseURL;
        RESTClient.UserAgent = AModule->RESTClient.UserAgent;
    }
    RESTClient.FallbackCharset.clear();
    // Owned by this object and single-shot. RequestFile starts it for the whole transfer, not per
    // chunk.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TFolderDownload::TimedOut);
}

TFolderDownload::~TFolderDownload()
{
    // No completion is reported for a download being destroyed. Abort then drops the reply and
    // removes the temporary file.
    FOnFinished = nullptr;
    Abort();
}

void TFolderDownload::SetTarget(const QString &AFileName, TDateTime AFileDate)
{
    FFileName = AFileName;
    FFileDate = AFileDate;
}

QDateTime TFolderDownload::ServerTimeUtc(TDateTime ATime)
{
    // Zero or negative values count as unreadable and give an invalid QDateTime, which callers
    // treat as unknown time.
    if (ATime <= 0)
        return {};
    const QDateTime naive = DateUtil::ToQDateTime(ATime);
    // The wall-clock value is relabelled as UTC, not converted: a value of 10:00 becomes 10:00
    // UTC.
    return QDateTime(naive.date(), naive.time(), Qt::UTC);
}

QString TFolderDownload::FileText() const
{
    return QStringLiteral(" (FileName=") + FFileName + QLatin1Char(')');
}

void TFolderDownload::RequestFile()
{
    // Ignored while running. Each new attempt bumps FAttempt, so a FinishLater still queued from
    // an earlier attempt does nothing.
    if (FRunning)
        return;
    FRunning = true;
    ++FAttempt;
    if (FFileName.isEmpty()) {
        LogDebug(QStringLiteral("!!") + FLogName +
                 QStringLiteral(".RequestFile: empty file name!"));
        // Every failure before the request is sent reports through FinishLater, so the caller
        // always hears back asynchronously.
        FinishLater();
        return;
    }
    LogDebug(FLogName + QStringLiteral(".RequestFile (") + RESTRequest.Name +
             QStringLiteral("): files/download"));
    TFolderListModule *module = FModule;
    QNetworkAccessManager *network = FNetwork;
    if (!module || !network) {
        LogDebug(QStringLiteral("!!") + RESTRequest.Name +
                 QStringLiteral(" Execute error: no listing module"));
        FinishLater();
        return;
    }
    TRESTParams params;
    params.Add(QStringLiteral("folder"), module->Folder());
    // Only the bare name of the local target is sent, together with the module's folder.
    params.Add(QStringLiteral("file"), QFileInfo(FFileName).fileName());
    RESTRequest.ResourceSuffix = QStringLiteral("download");
    // Per-attempt state is reset so a retry on the same object starts from zero bytes and an
    // unknown length.
    RESTResponse.Clear();
    FWriteFailed = false;
    FReceived = 0;
    FWritten = 0;
    FContentLength = -1;
    if (!module->CheckParams(RESTRequest, params)) {
        FinishLater();
        return;
    }
    try {
        module->PrepareQuery(RESTRequest, params);
        const QNetworkRequest request = RESTClient.NetworkRequest(RESTRequest);
        LogDebug(RESTRequest.Name + QStringLiteral(".ExecuteAsync"));
        QNetworkReply *reply = network->get(request);
        FReply = reply;
        // The lambdas capture this reply and use this object as context, so their connections end
        // when the download is destroyed.
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { ReadChunk(reply); });
        connect(reply, &QNetworkReply::metaDataChanged, this,
                [this, reply] { StartStream(reply); });
        connect(reply, &QNetworkReply::finished, this, &TFolderDownload::ReplyFinished);
        // When this expires, TimedOut aborts the reply and reports failure.
        FTimer->start(RESTRequest.Timeout);
    } catch (const ERESTError &E) {
        LogDebug(QStringLiteral("!!") + RESTRequest.Name + QStringLiteral(" Execute error: ") +
                 E.Message());
        FinishLater();
    }
}

bool TFolderDownload::OpenTemporaryFile()
{
    const QFileInfo target(FFileName);
    // Created in the target's folder so the later rename stays on one file system. For example
    // /img/a.png gets /img/.a.png.part-XXXXXX, hidden by the leading dot.
    FTemp = std::make_unique<QTemporaryFile>(target.path() + QStringLiteral("/.") +
                                             target.fileName() + QStringLiteral(".part-XXXXXX"));
    // Auto-removal stays on until the rename succeeds, so every failure path deletes the partial
    // file just by resetting FTemp.
    FTemp->setAutoRemove(true);
    // Named at once: Qt may keep it unnamed until asked, which not every file system allows.
    if (FTemp->open() && !FTemp->fileName().isEmpty())
        return true;
    LogDebug(QStringLiteral("!!") + FLogName + QStringLiteral(".FileCreate: ") +
             FTemp->errorString() + FileText());
    FTemp.reset();
    return false;
}

// Runs on metaDataChanged and again before each chunk. Once FTemp exists, or after a failed create
// or write, it does nothing.
void TFolderDownload::StartStream(QNetworkReply *AReply)
{
    // Only a file answer goes to disk; the file is made as soon as its headers are in.
    if (FTemp || FWriteFailed ||
        AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    QString type, charset;
    TRESTResponse::SplitContentType(QString::fromLatin1(AReply->rawHeader("Content-Type")), type,
                                    charset);
    // A failed create sets FWriteFailed, so later chunks are not written and FileAvailable rejects
    // the download.
    if (type.compare(OctetStream, Qt::CaseInsensitive) == 0 && !OpenTemporaryFile())
        FWriteFailed = true;
}

void TFolderDownload::ReadChunk(QNetworkReply *AReply)
{
    StartStream(AReply);
    const QByteArray chunk = AReply->readAll();
    if (chunk.isEmpty())
        return;
    FReceived += chunk.size();
    // For non-file bodies at most about 2 KB is kept: with 1000 bytes stored, the next chunk may
    // add 1024 more, giving 2024.
    if (!FTemp) {
        // Other bodies are dropped; the start is kept for the log.
        if (RESTResponse.RawBytes.size() < 1024)
            RESTResponse.RawBytes += chunk.left(1024);
        return;
    }
    const qint64 written = FTemp->write(chunk);
    if (written > 0)
        FWritten += written;
    if (written != chunk.size()) {
        // The rest of the answer is read and dropped; the old file stays.
        LogDebug(QStringLiteral("!!Stream size=") + QString::number(FReceived) +
                 QStringLiteral(", data written=") + QString::number(FWritten) + FileText());
        // FTemp is discarded and StartStream now returns early, so later chunks only feed the
        // capped log buffer.
        FWriteFailed = true;
        Discard();
    }
}

// Stops the timeout and detaches the reply. It returns null once the reply was taken, so a
// finished signal after a timeout, or a timeout after finishing, does nothing.
QNetworkReply *TFolderDownload::TakeReply()
{
    FTimer->stop();
    QNetworkReply *reply = std::exchange(FReply, nullptr);
    if (reply) {
        // Disconnected first: an abort() reports finished at once.
        reply->disconnect(this);
        // Deleted later, not now, because the reply may be the sender of the signal being handled.
        reply->deleteLater();
    }
    return reply;
}

void TFolderDownload::ReplyFinished()
{
    QNetworkReply *reply = TakeReply();
    if (!reply)
        return;
    // A transport error with no HTTP answer fails at once, without status or type checks.
    if (!TRESTClient::HasAnswer(reply)) {
        LogDebug(QStringLiteral("!!") + RESTRequest.Name + QStringLiteral(" failed: ") +
                 TRESTClient::TransportError(reply, false).Message() + FileText());
        Discard();
        Finish(false);
        return;
    }
    // Picks up bytes that arrived without a readyRead before finished.
    ReadChunk(reply);
    RESTResponse.StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    RESTResponse.StatusText = QString::fromLatin1(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    TRESTResponse::SplitContentType(QString::fromLatin1(reply->rawHeader("Content-Type")),
                                    RESTResponse.ContentType, RESTResponse.ContentCharset);
    // A compressed answer counts its length before decoding.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A compressed answer's header counts encoded bytes. For example, gzip with Content-Length 500
    // decoding to 2000 bytes would otherwise fail the size check.
    if (length.isValid() && (encoding.isEmpty() || encoding == "identity"))
        FContentLength = length.toLongLong();
    // After success FTemp is already gone. After failure Discard removes the partial file, leaving
    // the old target as it was.
    const bool saved = FileAvailable();
    Discard();
    Finish(saved);
}

// The checks run in order and the first failure returns false. The temporary file is left for the
// caller's Discard.
bool TFolderDownload::FileAvailable()
{
    if (!FAvailableLogText.isEmpty())
        LogDebug(FAvailableLogText + FileText());
    if (RESTResponse.StatusCode != 200) {
        LogDebug(QStringLiteral("!!") + RESTRequest.Name + QStringLiteral(": status ") +
                 QString::number(RESTResponse.StatusCode) + QLatin1Char(' ') +
                 RESTResponse.StatusText + FileText());
        return false;
    }
    if (RESTResponse.ContentType.compare(OctetStream, Qt::CaseInsensitive) != 0) {
        LogDebug(QStringLiteral("!!Unsupported content type (") + RESTRequest.Name +
                 QStringLiteral("): ") + RESTResponse.ContentType + FileText());
        return false;
    }
    if (FFileName.isEmpty() || FWriteFailed)
        return false;
    if (FReceived <= 0) {
        LogDebug(QStringLiteral("!!Stream response length=") + QString::number(FReceived) +
                 QStringLiteral(" (Request=") + RESTRequest.Name + QStringLiteral(", FileName=") +
                 FFileName + QStringLiteral(", Status=") + RESTResponse.StatusText +
                 QLatin1Char(')'));
        return false;
    }
    // The length is checked only when a usable Content-Length was kept. A chunked answer skips
    // this check.
    if (FContentLength >= 0 && FContentLength != FReceived) {
        LogDebug(QStringLiteral("!!Stream size=") + QString::number(FReceived) +
                 QStringLiteral(", Content-Length=") + QString::number(FContentLength) +
                 FileText());
        return false;
    }
    if (!FTemp || !FTemp->flush()) {
        LogDebug(QStringLiteral("!!Stream size=") + QString::number(FReceived) +
                 QStringLiteral(", data written=") + QString::number(FWritten) + FileText());
        return false;
    }
    // Set after the last write: writing would move the time again.
    const QDateTime time = ServerTimeUtc(FFileDate);
    if (!time.isValid()) {
        LogDebug(QStringLiteral("!!FileSetDate skipped, unreadable server time") + FileText());
    } else if (!FTemp->setFileTime(time, QFileDevice::FileModificationTime)) {
        LogDebug(QStringLiteral("!!FileSetDate result=false: ") + FTemp->errorString() +
                 FileText());
    }
    // Owner read-write, group and others read-only (0644), whatever mode the temporary file was
    // created with.
    FTemp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // rename(2) replaces the target in one step: a reader sees the old or the new file.
    if (std::rename(QFile::encodeName(FTemp->fileName()).constData(),
                    QFile::encodeName(FFileName).constData()) != 0) {
        LogDebug(QStringLiteral("!!RenameFile result=") +
                 QString::fromLocal8Bit(std::strerror(errno)) + FileText());
        return false;
    }
    // The temporary name no longer exists after the rename. Auto-removal is turned off so closing
    // the file touches nothing.
    FTemp->setAutoRemove(false);
    FTemp.reset();
    LogDebug(FLogName + QStringLiteral(".FileSaved (Size=") + QString::number(FReceived) +
             QStringLiteral(", FileName=") + FFileName + QLatin1Char(')'));
    return true;
}

void TFolderDownload::TimedOut()
{
    // A reply already taken by ReplyFinished means the download has finished, so a late timer does
    // nothing.
    if (!FReply)
        return;
    LogDebug(QStringLiteral("!!") + RESTRequest.Name + QStringLiteral(" TIMEOUT") + FileText());
    DropReply();
    Discard();
    Finish(false);
}

void TFolderDownload::DropReply()
{
    // Disconnected inside TakeReply before abort, so the abort's finished signal does not reach
    // ReplyFinished.
    if (QNetworkReply *reply = TakeReply())
        reply->abort();
}

void TFolderDownload::Discard()
{
    FTemp.reset(); // removes the temporary file
}

void TFolderDownload::Abort()
{
    // Bumping the attempt makes a queued FinishLater do nothing. Abort itself never reports a
    // completion.
    ++FAttempt;
    const bool wasRunning = FRunning;
    FRunning = false;
    DropReply();
    Discard();
    if (wasRunning)
        LogDebug(FLogName + QStringLiteral(".Abort (") + RESTRequest.Name + QLatin1Char(')'));
}

void TFolderDownload::Finish(bool ASaved)
{
    // Cleared before the callback, so the callback may call RequestFile again on this object.
    FRunning = false;
    // A copy: the completion may free this object (later) and clear the field.
    const TFinished finished = FOnFinished;
    if (finished)
        finished(this, ASaved);
}

void TFolderDownload::FinishLater()
{
    // Never from inside RequestFile: a queue of failing downloads must not recurse.
    const quint64 attempt = FAttempt;
    // Example: attempt 3 fails early and queues this. If Abort or a new RequestFile bumps FAttempt
    // to 4 first, the queued call does nothing.
    QMetaObject::invokeMethod(
        this,
        [this, attempt] {
            if (attempt == FAttempt && FRunning)
                Finish(false);
        },
        Qt::QueuedConnection);
}

// --- TFolderSyncController ---

TFolderSyncController::TFolderSyncController(TConfig *AConfig, const QString &AKind,
                                             const QString &AGetFileListName, QObject *AParent)
    : QObject(AParent)
    , FConfig(AConfig)
    , FKind(AKind)
    , FGetFileListName(AGetFileListName)
{
    setObjectName(AKind + QStringLiteral("Controller"));
}

TFolderSyncController::~TFolderSyncController() = default;

QNetworkAccessManager *TFolderSyncController::Network()
{
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(this);
    return FNetwork;
}

void TFolderSyncController::GetFileList()
{
    LogDebug(FGetFileListName + QStringLiteral(".GetFileList"));
    if (Busy()) {
        LogDebug(FKind + QStringLiteral(" still in progress, skipping..."));
        return;
    }
    TFolderListModule *module = Module();
    if (!module) {
        LogDebug(QStringLiteral("!!") + FGetFileListName +
                 QStringLiteral(".GetFileList: no listing module"));
        return;
    }
    // Guarded pointers and a cycle snapshot let the callback outlive either object, or an
    // AbortAll, without acting on stale state.
    const QPointer<TFolderSyncController> self(this);
    const QPointer<TFolderListModule> owner(module);
    const quint64 cycle = FCycle;
    module->RequestFileList([self, owner, cycle] {
        // Stopped even when the controller is gone, so ListInFlight turns false and the next
        // listing can start.
        if (owner)
            owner->RequestTimeoutTimer->stop();
        // A controller that was freed or aborted meanwhile takes no part.
        if (self && self->FCycle == cycle)
            self->ListAvailable();
    });
}

void TFolderSyncController::AbortAll()
{
    LogDebug(objectName() + QStringLiteral(".AbortAll"));
    // A listing still outstanding then finds a different cycle and skips ListAvailable.
    ++FCycle;
    ClearDownloads();
}

bool TFolderSyncController::IsBareFileName(const QString &AName)
{
    // Rejects anything that could leave the folder. "a.png" passes, while "..", "../x.png",
    // "sub\\x.png" and names with control characters or more than 255 characters fail.
    if (AName.isEmpty() || AName.size() > 255 || AName == QLatin1String(".") ||
        AName == QLatin1String(".."))
        return false;
    for (const QChar c : AName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool TFolderSyncController::NeedsDownload(const QString &ALocalFile, TDateTime AServerTime)
{
    const QFileInfo local(ALocalFile);
    // A missing file is always fetched.
    if (!local.exists())
        return true;
    const QDateTime server = TFolderDownload::ServerTimeUtc(AServerTime);
    // With no readable server time an existing file is kept, never overwritten.
    if (!server.isValid())
        return false;
    // Fetched only when the server is more than a second newer. With local 10:00:00, server
    // 10:00:01 is skipped and 10:00:02 is fetched. Saved files carry the server time, so they are
    // not fetched again.
    return server > local.lastModified().toUTC().addSecs(1);
}

void TFolderSyncController::PrepareDownload(TFolderDownload *ADownload, const QString &ALocalFile,
                                            TDateTime ATime)
{
    ADownload->SetTarget(ALocalFile, ATime);
    ADownload->RESTRequest.Timeout = FDownloadTimeout;
    const QPointer<TFolderSyncController> self(this);
    // Reports through a guarded pointer, so a download that outlives the controller reports
    // nowhere.
    ADownload->FOnFinished = [self](TFolderDownload *ADone, bool ASaved) {
        if (self)
            self->DownloadFinished(ADone, ASaved);
    };
}

void TFolderSyncController::ListAvailable()
{
    TFolderListModule *module = Module();
    if (!module)
        return;
    module->RequestTimeoutTimer->stop();
    module->GetResponse();
    const TFolderFiles *files = module->Files();
    // A failed, missing or empty listing returns before DeleteUnlisted, so it never empties the
    // local folder.
    if (module->RESTResponse.StatusCode != 200 || !files || files->Count() == 0)
        return;
    const int count = files->Count();
    LogDebug(objectName() + QLatin1Char('.') + FKind + QStringLiteral("ListAvailable (count=") +
             QString::number(count) + QLatin1Char(')'));
    if (Busy()) {
        LogDebug(FKind + QStringLiteral(" still in progress, skipping..."));
        return;
    }
    // Before the deletion below: a running download's temporary file is not the deletion's.
    ClearDownloads();

    QString dir = LocalDir();
    if (dir.isEmpty()) {
        LogDebug(QStringLiteral("!!") + FKind + QStringLiteral(": no local folder"));
        return;
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // An existing folder is pruned. A newly created one has nothing to prune.
    if (QFileInfo(dir).isDir()) {
        DeleteUnlisted(dir, *files);
    } else if (!QDir().mkpath(dir)) {
        LogDebug(QStringLiteral("!!") + FKind + QStringLiteral(": cannot create folder ") + dir);
        return;
    }

    int toDownload = 0;
    for (int i = 0; i < count; ++i) {
        const TFolderFileItem *item = files->GetItem(i);
        if (!IsBareFileName(item->FileName)) {
            LogDebug(QStringLiteral("!!") + FKind + QStringLiteral(" refused file name \"") +
                     LogPrintable(item->FileName) + QLatin1Char('"'));
            continue;
        }
        if (files->IndexByName(item->FileName) != i)
            continue; // listed twice: fetched once
        const QString local = dir + item->FileName;
        if (!NeedsDownload(local, item->Time))
            continue;
        ++toDownload;
        // The listing index i is passed along with the local path and the server time.
        AddDownload(i, local, item->Time);
    }
    LogDebug(FKind + QStringLiteral(" files to download=") + QString::number(toDownload));
    // Emitted even when nothing needs fetching, with a count of 0.
    emit ListProcessed(toDownload);
    DownloadsAdded();
}

void TFolderSyncController::DeleteUnlisted(const QString &ADir, const TFolderFiles &AFiles)
{
    // Regular files directly in the folder, hidden ones (leftover temporary files) included;
    // subfolders are neither entered nor deleted.
    const QFileInfoList local =
        QDir(ADir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &file : local) {
        // A name is kept when the listing has it, even if that entry was refused above. Failed
        // removals are logged and the loop goes on.
        if (AFiles.IndexByName(file.fileName()) >= 0)
            continue;
        if (QFile::remove(file.filePath()))
            LogDebug(FKind + QStringLiteral(" deleted ") + file.filePath());
        else
            LogDebug(QStringLiteral("!!") + FKind + QStringLiteral(" cannot delete ") +
                     file.filePath());
    }
}
