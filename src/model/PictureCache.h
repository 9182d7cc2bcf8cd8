#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>

class QFileInfo;

// A picture file as decoded for one place on the screen: the file, the box it is fitted into
// (device pixels) and the file's stamp, so that a file replaced on disk is another picture.
struct TPictureKey
{
    QString FileName;
    QSize Box;
    qint64 Modified = 0; // ms since the epoch
    qint64 Size = -1;

    // The file as it is on disk now.
    static TPictureKey Of(const QFileInfo &AFile, const QSize &ABox);
    bool operator==(const TPictureKey &AOther) const;
    bool operator!=(const TPictureKey &AOther) const { return !(*this == AOther); }
};

size_t qHash(const TPictureKey &AKey, size_t ASeed = 0);

// A decoded picture, or a null picture and the image reader's error.
struct TPictureResult
{
    QImage Picture;
    QString Error;
};

// The process-wide cache of decoded pictures, each scaled down to fit its box, and the worker
// threads that decode them. Everything but Decode is for the UI thread only.
class TPictureCache : public QObject
{
public:
    // Pixels kept, counted in bytes: 32 MB hold about a hundred pictures of the largest tile
    // (400 x 300 at 4 bytes a pixel); the least recently used go first.
    static constexpr qsizetype MaxBytes = 32 * 1024 * 1024;

    using TDone = std::function<void(const TPictureResult &AResult)>;

    // Created on first use as a child of the application object.
    static TPictureCache *Instance();

    // The cached picture, null when there is none.
    QImage Find(const TPictureKey &AKey);
    // The cached picture, or the file decoded now on this thread and cached.
    TPictureResult Load(const TPictureKey &AKey);
    // The picture decoded on a worker thread (once for all who ask for the same key while it
    // runs) and cached; ADone is then called on this thread unless AReceiver (not owned) was
    // destroyed meanwhile. A null receiver with an empty ADone only fills the cache.
    void Request(const TPictureKey &AKey, QObject *AReceiver, TDone ADone);

    void Clear();
    qsizetype Bytes() const { return FPictures.totalCost(); }
    qsizetype Count() const { return FPictures.count(); }
    // Keys being decoded or waiting to be handed over.
    qsizetype Pending() const { return FPending.count(); }

    // AFileName decoded and scaled down, aspect kept, to fit ABox; never enlarged. Safe on
    // any thread.
    static TPictureResult Decode(const QString &AFileName, const QSize &ABox);

private:
    explicit TPictureCache(QObject *AParent);
    ~TPictureCache() override;
    void Store(const TPictureKey &AKey, const QImage &APicture);
    void Deliver(const TPictureKey &AKey, const TPictureResult &AResult);

    struct TWaiter
    {
        QPointer<QObject> Receiver;
        TDone Done;
    };

    QCache<TPictureKey, QImage> FPictures;
    QHash<TPictureKey, QList<TWaiter>> FPending;
    QThreadPool FPool;
};
