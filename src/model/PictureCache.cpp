/*
 * Caches decoded pictures under a key made of the file path, the fitting box and the file's time
 * and size. Load decodes on the calling thread. Request answers from the cache through a queued
 * call, or joins a decode already running for the key, or records the key in FPending and starts a
 * pool task. That task decodes on a worker thread and queues Deliver back to the cache's own
 * thread, which stores the picture and runs the waiters. FPending is touched only by Request and
 * Deliver on that thread.
 */
#include "model/PictureCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

TPictureKey TPictureKey::Of(const QFileInfo &AFile, const QSize &ABox)
{
    TPictureKey key;
    key.FileName = AFile.filePath();
    key.Box = ABox;
    // A missing file keeps Modified 0 and Size -1, so every key for that absent file and box
    // compares equal.
    if (AFile.exists()) {
        key.Modified = AFile.lastModified().toMSecsSinceEpoch();
        key.Size = AFile.size();
    }
    return key;
}

bool TPictureKey::operator==(const TPictureKey &AOther) const
{
    return Modified == AOther.Modified && Size == AOther.Size && Box == AOther.Box &&
           FileName == AOther.FileName;
}

size_t qHash(const TPictureKey &AKey, size_t ASeed)
{
    return qHashMulti(ASeed, AKey.FileName, AKey.Box.width(), AKey.Box.height(), AKey.Modified,
                      AKey.Size);
}

TPictureCache::TPictureCache(QObject *AParent)
    : QObject(AParent)
{
    // The cost of each entry is its byte count, so the least recently used pictures are dropped
    // once their bytes pass MaxBytes.
    FPictures.setMaxCost(MaxBytes);
    FPool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

TPictureCache::~TPictureCache()
{
    // No worker may hand a result to a cache that is gone.
    FPool.clear();
    FPool.waitForDone();
}

TPictureCache *TPictureCache::Instance()
{
    // The QPointer goes null if the application object deletes the cache, and the next call then
    // makes a new one.
    static QPointer<TPictureCache> instance;
    if (!instance)
        instance = new TPictureCache(QCoreApplication::instance());
    return instance;
}

QImage TPictureCache::Find(const TPictureKey &AKey)
{
    const QImage *picture = FPictures.object(AKey);
    // The cached QImage is copied before returning, because a later insert may evict and delete
    // the object the cache holds.
    return picture ? *picture : QImage();
}

TPictureResult TPictureCache::Load(const TPictureKey &AKey)
{
    const QImage cached = Find(AKey);
    if (!cached.isNull())
        return {cached, QString()};
    const TPictureResult result = Decode(AKey.FileName, AKey.Box);
    // Failed decodes are not cached, so every Load of a broken file reads it again.
    if (!result.Picture.isNull())
        Store(AKey, result.Picture);
    return result;
}

void TPictureCache::Request(const TPictureKey &AKey, QObject *AReceiver, TDone ADone)
{
    // Done is dropped for a null receiver, so such a request only fills the cache and never calls
    // back.
    const TWaiter waiter{AReceiver, AReceiver ? std::move(ADone) : TDone()};
    const QImage cached = Find(AKey);
    if (!cached.isNull()) {
        if (waiter.Done) {
            // Even a cache hit answers through the event loop, so ADone never runs inside Request,
            // and the receiver is checked again when it does run.
            QMetaObject::invokeMethod(
                this,
                [waiter, cached] {
                    if (waiter.Receiver)
                        waiter.Done({cached, QString()});
                },
                Qt::QueuedConnection);
        }
        return;
    }
    const auto pending = FPending.find(AKey);
    if (pending != FPending.end()) {
        if (waiter.Done)
            pending->append(waiter);
        return;
    }
    // An entry with no waiters still marks the key as being decoded, so later requests for it join
    // this decode instead of starting another.
    FPending.insert(AKey, waiter.Done ? QList<TWaiter>{waiter} : QList<TWaiter>());
    FPool.start([this, AKey] {
        const TPictureResult result = Decode(AKey.FileName, AKey.Box);
        QMetaObject::invokeMethod(
            this, [this, AKey, result] { Deliver(AKey, result); }, Qt::QueuedConnection);
    });
}

void TPictureCache::Deliver(const TPictureKey &AKey, const TPictureResult &AResult)
{
    if (!AResult.Picture.isNull())
        Store(AKey, AResult.Picture);
    // The entry is removed before the handlers run, so a handler that requests the same key gets
    // the stored picture or starts a new decode.
    const QList<TWaiter> waiters = FPending.take(AKey);
    for (const TWaiter &waiter : waiters) {
        // Checked right before each call: an earlier handler may have freed a later receiver.
        if (waiter.Receiver && waiter.Done)
            waiter.Done(AResult);
    }
}

void TPictureCache::Store(const TPictureKey &AKey, const QImage &APicture)
{
    const qsizetype bytes = APicture.sizeInBytes();
    // A picture larger than the whole budget is not kept at all.
    if (bytes <= MaxBytes)
        FPictures.insert(AKey, new QImage(APicture), bytes);
}

void TPictureCache::Clear()
{
    // Running decodes are not cancelled; their pictures are stored again when Deliver runs.
    FPictures.clear();
}

TPictureResult TPictureCache::Decode(const QString &AFileName, const QSize &ABox)
{
    TPictureResult result;
    QImageReader reader(AFileName);
    reader.setAutoTransform(true);
    // The size comes from the file header; it is invalid when the format cannot tell, and the
    // picture is then decoded at full size.
    const QSize stored = reader.size();
    if (stored.isValid() && ABox.isValid()) {
        // The box is upright; a picture turned by its EXIF data is stored on its side.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // Stored 4000x3000 and turned gives shown 3000x4000; in a 400x300 box that fits as
        // 225x300, and the reader is given 300x225, because it scales before it rotates.
        const QSize shown = turned ? stored.transposed() : stored;
        if (shown.width() > ABox.width() || shown.height() > ABox.height()) {
            // Big files are decoded at this size (JPEG natively), not at full size.
            const QSize fitted = shown.scaled(ABox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(turned ? fitted.transposed() : fitted);
        }
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        result.Error = reader.errorString();
        return result;
    }
    // Painted without a conversion on the UI thread.
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    result.Picture = picture;
    return result;
}
