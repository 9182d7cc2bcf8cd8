/*
 * Qt Test cases for the picture cache. The static Decode scales an image file to fit a box,
 * keeping its proportions and never enlarging it. The shared Instance keeps decoded pictures under
 * keys built from a file's QFileInfo and the box. Load decodes at once; Request merges matching
 * pending decodes and answers later on the application thread; Find returns only what is already
 * kept. Because the instance is a single process-wide object, pictures from one test stay cached
 * for the next unless Clear is called.
 */
#include "model/PictureCache.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// A flat single-colour image, so the scaled picture's centre pixel has a known colour however the
// scaling samples it.
QImage Filled(const QSize &ASize, const QColor &AColor)
{
    QImage image(ASize, QImage::Format_RGB32);
    image.fill(AColor);
    return image;
}

} // namespace

class tst_PictureCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodeFitsTheBox_data();
    void decodeFitsTheBox();
    void replacedFileIsAnotherPicture();
    void requestDecodesOnceAndAnswersOnThisThread();
    void requestSkipsDestroyedReceiver();
    void brokenFileIsNotKept();
    void memoryIsBounded();

private:
    QString Save(const QString &AName, const QImage &AImage);
    TPictureKey Key(const QString &AFileName, const QSize &ABox) const;

    // One temporary folder for the whole test case. It is removed when the test object is
    // destroyed.
    QTemporaryDir FDir;
};

void tst_PictureCache::initTestCase()
{
    // A failed check in initTestCase stops the whole test case, so no test writes files without a
    // folder.
    QVERIFY(FDir.isValid());
}

QString tst_PictureCache::Save(const QString &AName, const QImage &AImage)
{
    const QString path = FDir.filePath(AName);
    // QImage::save picks the format from the file name's extension. A failed write only warns, and
    // then shows up later as a decode error.
    if (!AImage.save(path))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

TPictureKey tst_PictureCache::Key(const QString &AFileName, const QSize &ABox) const
{
    // The key is read from the file as it is at the moment of the call, so it must be built again
    // after the file changes.
    return TPictureKey::Of(QFileInfo(AFileName), ABox);
}

void tst_PictureCache::decodeFitsTheBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("decoded");
    // 800×600 into a 200×200 box: the width limits the scale to 0.25, giving 200×150. For 300×900
    // the scale is 200/900, and the width 66.7 becomes 66.
    QTest::newRow("wide, down to the width")
        << "wide.png" << QSize(800, 600) << QSize(200, 200) << QSize(200, 150);
    QTest::newRow("tall, down to the height")
        << "tall.png" << QSize(300, 900) << QSize(200, 200) << QSize(66, 200);
    QTest::newRow("JPEG") << "photo.jpg" << QSize(1600, 1200) << QSize(320, 320) << QSize(320, 240);
    QTest::newRow("smaller, never enlarged")
        << "small.png" << QSize(100, 50) << QSize(200, 200) << QSize(100, 50);
}

void tst_PictureCache::decodeFitsTheBox()
{
    QFETCH(QString, name);
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QSize, decoded);
    const QString file = Save(name, Filled(picture, QColor(40, 120, 200)));
    const TPictureResult result = TPictureCache::Decode(file, box);
    // The decode error text, if any, is printed with the failure.
    QVERIFY2(result.Error.isEmpty(), qPrintable(result.Error));
    QCOMPARE(result.Picture.size(), decoded);
    // Flat colour stays flat when scaled (JPEG within its rounding).
    const QColor centre = result.Picture.pixelColor(decoded.width() / 2, decoded.height() / 2);
    QVERIFY2(qAbs(centre.red() - 40) <= 3 && qAbs(centre.green() - 120) <= 3 &&
                 qAbs(centre.blue() - 200) <= 3,
             qPrintable(centre.name()));
}

void tst_PictureCache::replacedFileIsAnotherPicture()
{
    TPictureCache *cache = TPictureCache::Instance();
    // BMP of the same size: the same number of bytes, so only the time tells them apart.
    const QString file = Save(QStringLiteral("replaced.bmp"), Filled(QSize(40, 30), Qt::green));
    const TPictureKey before = Key(file, QSize(100, 100));
    QCOMPARE(cache->Load(before).Picture.pixelColor(1, 1), QColor(Qt::green));
    QCOMPARE(cache->Find(before).pixelColor(1, 1), QColor(Qt::green));

    const QDateTime written = QFileInfo(file).lastModified();
    Save(QStringLiteral("replaced.bmp"), Filled(QSize(40, 30), Qt::red));
    QFile replaced(file);
    QVERIFY(replaced.open(QIODevice::ReadWrite));
    // The replaced file's modification time is moved back 60 seconds. That way it differs from the
    // first file's even if both writes fall within the file system's timestamp resolution.
    QVERIFY(replaced.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
    replaced.close();

    const TPictureKey after = Key(file, QSize(100, 100));
    QCOMPARE(after.Size, before.Size);
    QVERIFY(after != before);
    // The new key finds nothing, so the picture kept for the old file contents is never handed out
    // for the new ones.
    QVERIFY(cache->Find(after).isNull());
    QCOMPARE(cache->Load(after).Picture.pixelColor(1, 1), QColor(Qt::red));
    // Another box is another picture as well.
    QVERIFY(cache->Find(Key(file, QSize(20, 20))).isNull());
}

void tst_PictureCache::requestDecodesOnceAndAnswersOnThisThread()
{
    TPictureCache *cache = TPictureCache::Instance();
    const QString file = Save(QStringLiteral("shared.png"), Filled(QSize(800, 600), Qt::blue));
    const TPictureKey key = Key(file, QSize(400, 300));
    QObject receiver;
    QList<QSize> answers;
    const auto answer = [&answers](const TPictureResult &AResult) {
        // Every answer must arrive on the application's main thread, even though decoding happens
        // elsewhere.
        QCOMPARE(QThread::currentThread(), qApp->thread());
        answers << AResult.Picture.size();
    };
    // Three requests for one key give one pending decode. The third has no receiver and no
    // callback, so it only adds to the cache.
    cache->Request(key, &receiver, answer);
    cache->Request(key, &receiver, answer);
    cache->Request(key, nullptr, {});
    QCOMPARE(cache->Pending(), 1);
    // No callback runs inside Request itself, even for the first asker.
    QVERIFY(answers.isEmpty());
    // QTRY_COMPARE keeps the event loop running until both callbacks have run. The request with no
    // receiver adds no answer.
    QTRY_COMPARE(answers, (QList<QSize>{QSize(400, 300), QSize(400, 300)}));
    QCOMPARE(cache->Pending(), 0);
    QVERIFY(!cache->Find(key).isNull());

    // Once kept, a request is answered from the cache, still outside the asking call.
    cache->Request(key, &receiver, answer);
    // A key already in the cache is still answered later through the event loop, so the count is
    // unchanged right after the call.
    QCOMPARE(answers.size(), 2);
    QTRY_COMPARE(answers.size(), 3);
}

void tst_PictureCache::requestSkipsDestroyedReceiver()
{
    TPictureCache *cache = TPictureCache::Instance();
    const QString file = Save(QStringLiteral("gone.png"), Filled(QSize(300, 200), Qt::cyan));
    const TPictureKey key = Key(file, QSize(100, 100));
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    cache->Request(key, receiver.get(), [&calls](const TPictureResult &) { ++calls; });
    // The receiver is destroyed before the decode ends, so its callback must be skipped.
    receiver.reset();
    QTRY_COMPARE(cache->Pending(), 0);
    QCOMPARE(calls, 0);
    // The work is not lost: the picture is kept for the next asker.
    QVERIFY(!cache->Find(key).isNull());
}

void tst_PictureCache::brokenFileIsNotKept()
{
    TPictureCache *cache = TPictureCache::Instance();
    QFile broken(FDir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Bytes that no image reader accepts, under a .png name.
    broken.write("this is not a picture");
    broken.close();
    const TPictureKey key = Key(broken.fileName(), QSize(100, 100));
    // A failed Load returns a null picture with error text and keeps nothing.
    const TPictureResult result = cache->Load(key);
    QVERIFY(result.Picture.isNull());
    QVERIFY(!result.Error.isEmpty());
    QVERIFY(cache->Find(key).isNull());

    TPictureResult answered;
    bool called = false;
    QObject receiver;
    cache->Request(key, &receiver, [&](const TPictureResult &AResult) {
        answered = AResult;
        called = true;
    });
    // Request also reports the failure through its callback, and afterwards the key is still not
    // cached.
    QTRY_VERIFY(called);
    QVERIFY(answered.Picture.isNull());
    QVERIFY(!answered.Error.isEmpty());
    QVERIFY(cache->Find(key).isNull());
}

void tst_PictureCache::memoryIsBounded()
{
    TPictureCache *cache = TPictureCache::Instance();
    // The shared cache still holds pictures from earlier tests, so it is emptied first.
    cache->Clear();
    const QString file = Save(QStringLiteral("large.png"), Filled(QSize(1100, 1100), Qt::gray));
    // About 4 MB each, 48 MB in all: more than the cache keeps.
    for (int i = 0; i < 12; ++i) {
        // The height limits every box, so each decode is 1000×1000. The different widths make
        // twelve distinct keys for one file.
        const TPictureKey key = Key(file, QSize(1000 + i, 1000));
        QVERIFY(!cache->Load(key).Picture.isNull());
        // The byte bound is checked after every load, not only at the end.
        QVERIFY(cache->Bytes() <= TPictureCache::MaxBytes);
    }
    QVERIFY(cache->Count() < 12);
    // The most recent stay.
    QVERIFY(!cache->Find(Key(file, QSize(1011, 1000))).isNull());
    QVERIFY(cache->Find(Key(file, QSize(1000, 1000))).isNull());
}

QTEST_GUILESS_MAIN(tst_PictureCache)
#include "tst_PictureCache.moc"
