// Prints how long the advert slideshow takes from an AdvertTimer tick to the next 4000 x 3000
// JPEG decoded, scaled and painted once (the fade that follows is not counted), and from the
// slideshow's creation to its first picture painted (offscreen).
// Run: QT_QPA_PLATFORM=offscreen ./bench_advert [ticks=20 [creations=10]]

#include "core/ConfigClass.h"
#include "model/PictureCache.h"
#include "screens/AdvertForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A camera-like picture: soft shapes and noise, so that it compresses like a photograph.
QImage MakePhoto(int ASeed)
{
    // The seed fixes every random choice below, so the three pictures differ from each other but
    // come out the same on each run.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(ASeed);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 160, 90));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    // Each of the 400 ellipses has alpha 40 to 199 and radii of 20 to 519 by 20 to 419 pixels, so
    // the shapes overlap and blend.
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256),
                                         random.bounded(256), 40 + random.bounded(160)));
        painter.drawEllipse(QPoint(random.bounded(4000), random.bounded(3000)),
                            20 + random.bounded(500), 20 + random.bounded(400));
    }
    painter.end();
    // Sensor noise: it makes the file as large as a camera's (a few MB).
    for (int y = 0; y < image.height(); ++y) {
        // In Format_RGB32 each pixel is one QRgb, so the scan line can be indexed by x directly.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                           qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

// Sees a timer's ticks before its handlers run.
class TTickWatch : public QObject
{
public:
    std::function<void()> OnTick;

protected:
    // QTimer emits timeout from its timer event, so this filter runs before any timeout slot.
    // OnTick therefore stamps the tick before the form's handler starts its work. The base call
    // returns false, so the event is still delivered.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Timer && OnTick)
            OnTick();
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// Runs the event loop in slices of at most 5 ms until ADone holds or AMs milliseconds have passed.
// It returns ADone's final value, so a condition met during the last slice still counts.
bool WaitFor(const std::function<bool()> &ADone, int AMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ADone() && clock.elapsed() < AMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ADone();
}

struct TStats
{
    double Median, P95, Min;
};

// Sorts a copy. The values must not be empty, since front() and index n - 1 would be invalid. The
// median averages the two middle values when n is even. The p95 index is floor(n * 0.95), capped
// at n - 1: with n = 20 it is 19, the maximum, and with n = 10 it is 9.
TStats Stats(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return {n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2,
            AValues[std::min(n - 1, size_t(double(n) * 0.95))], AValues.front()};
}

// The label is padded to 58 columns so the five result lines line up.
void Print(const char *AWhat, const std::vector<double> &AValues)
{
    const TStats s = Stats(AValues);
    std::printf("%-58s median %7.1f ms  p95 %7.1f ms  min %7.1f ms  (n=%zu)\n", AWhat, s.Median,
                s.P95, s.Min, AValues.size());
}

} // namespace

int main(int argc, char *argv[])
{
    // This runs before QApplication is built, because the platform plugin is chosen during
    // construction. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // toInt gives 0 for a non-number. qMax then makes it one counted run, so no vector handed to
    // Stats is empty.
    const int ticks = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    const int creations = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 10;

    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("PlateWise")));
    config.SetAdvertDir(dir.filePath(QStringLiteral("advert")));
    config.SetAdvertTime(60); // the benchmark ticks the timer itself
    // Config is cleared again before main returns, while config still exists.
    Config = &config;
    QDir().mkpath(config.AdvertDir());
    for (int i = 1; i <= 3; ++i) {
        const QString name = config.AdvertDir() + QStringLiteral("photo%1.jpg").arg(i);
        if (!MakePhoto(i).save(name, "jpg", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    const QString first = config.AdvertDir() + QStringLiteral("photo1.jpg");
    std::printf("pictures: 3 JPEGs 4000 x 3000, %.0f KiB each (first)\n",
                QFileInfo(first).size() / 1024.0);

    // The advert forms are children of this 1024 x 768 window. The decoding comparison below uses
    // the same size.
    QWidget main;
    main.setObjectName(QStringLiteral("frmMain"));
    main.setGeometry(0, 0, 1024, 768);
    main.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    TTickWatch watch;
    qint64 tickAt = 0;
    qint64 shownAt = 0;
    int paints = 0;
    int unpainted = 0;
    // Counts Paint events that reach the image viewer. paintNow compares the count before and
    // after repaint() to detect a repaint that painted nothing.
    class TPaintCount : public QObject
    {
    public:
        int *Count = nullptr;

    protected:
        bool eventFilter(QObject *AWatched, QEvent *AEvent) override
        {
            if (AEvent->type() == QEvent::Paint)
                ++*Count;
            return QObject::eventFilter(AWatched, AEvent);
        }
    } paintCount;
    paintCount.Count = &paints;
    // Times are nanoseconds since the latest clock.start(). In the creation runs, that start is
    // just before the form is built.
    watch.OnTick = [&] {
        tickAt = clock.nsecsElapsed();
    };

    // Connected after the form's own handler, which has decoded the picture and asked for a
    // repaint: paint now, as the event loop would next.
    const auto paintNow = [&](TfrmAdvert *AForm) {
        const int before = paints;
        // repaint() paints synchronously, so a paint shows up in the counter before this call
        // returns.
        AForm->ImageViewer->repaint();
        if (paints == before)
            ++unpainted;
        // A non-zero shownAt is what WaitFor polls for; each run resets it to 0 first.
        shownAt = clock.nsecsElapsed();
        // The fade is not counted: let it be over, as it is long before the next tick.
        AForm->FadeAnimation->stop();
        AForm->ImageOpacity->setOpacity(1.0);
    };

    std::vector<double> createToShown, loadTickToShown;
    // Runs creations + 1 times, because run 0 is discarded.
    for (int i = 0; i <= creations; ++i) {
        shownAt = 0;
        clock.start();
        auto *form = new TfrmAdvert(&main);
        form->GetImagesList();
        form->LoadTimer->installEventFilter(&watch);
        form->ImageViewer->installEventFilter(&paintCount);
        // The form is captured by value: the loop's form pointer is a new variable on each pass.
        QObject::connect(form->LoadTimer, &QTimer::timeout, form, [&, form] { paintNow(form); });
        form->show();
        if (!WaitFor([&] { return shownAt != 0; })) {
            std::fprintf(stderr, "the first picture never showed\n");
            return 1;
        }
        // The first run warms caches and is not counted.
        if (i > 0) {
            createToShown.push_back(shownAt / 1e6);
            // This subtracts the LoadTimer tick, so it leaves out the construction and show time
            // counted in createToShown.
            loadTickToShown.push_back((shownAt - tickAt) / 1e6);
        }
        form->CloseAdvert();
        // Posted deferred deletions are delivered now, so objects queued with deleteLater go
        // before the next run starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // This form's LoadTimer is neither watched nor connected to paintNow, so its first picture
    // paints through the normal event loop. Only AdvertTimer ticks are measured after it.
    auto *form = new TfrmAdvert(&main);
    form->GetImagesList();
    form->ImageViewer->installEventFilter(&paintCount);
    form->show();
    clock.start();
    if (!WaitFor([&] { return form->ImageIndex() == 0; }))
        return 1;
    // A 300 ms interval replaces the configured 60, so the ticks come quickly. The fade is stopped
    // in paintNow well before the next tick.
    form->AdvertTimer->setInterval(300);
    form->AdvertTimer->installEventFilter(&watch);
    QObject::connect(form->AdvertTimer, &QTimer::timeout, form, [&] { paintNow(form); });
    form->AdvertTimer->start();
    std::vector<double> tickToShown;
    // Each pass waits for one tick's paint; pass 0 is discarded, as in the creation runs.
    for (int i = 0; i <= ticks; ++i) {
        shownAt = 0;
        if (!WaitFor([&] { return shownAt != 0; })) {
            std::fprintf(stderr, "no tick\n");
            return 1;
        }
        if (i > 0)
            tickToShown.push_back((shownAt - tickAt) / 1e6);
    }
    form->CloseAdvert();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // For comparison: the decoding alone, at the size shown and at full size.
    std::vector<double> decodeFitted, decodeFull;
    for (int i = 0; i <= ticks; ++i) {
        clock.start();
        const TPictureResult fitted = TPictureCache::Decode(first, QSize(1024, 768));
        const double fittedMs = clock.nsecsElapsed() / 1e6;
        clock.start();
        // 4000 x 3000 and 1024 x 768 are both 4:3, so KeepAspectRatio gives exactly 1024 x 768.
        // The size check below aborts otherwise.
        const QImage full = QImageReader(first).read().scaled(QSize(1024, 768), Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation);
        const double fullMs = clock.nsecsElapsed() / 1e6;
        if (fitted.Picture.size() != QSize(1024, 768) || full.size() != QSize(1024, 768))
            return 1;
        if (i > 0) {
            decodeFitted.push_back(fittedMs);
            decodeFull.push_back(fullMs);
        }
    }

    Print("AdvertTimer tick -> next picture painted", tickToShown);
    Print("creation -> first picture painted (50 ms LoadTimer)", createToShown);
    Print("LoadTimer tick -> first picture painted", loadTickToShown);
    Print("decoding alone, at 1024 x 768 (as the slideshow does)", decodeFitted);
    Print("decoding at full size, then scaled (for comparison)", decodeFull);
    if (unpainted)
        std::printf("warning: %d pictures were not painted\n", unpainted);
    Config = nullptr;
    return 0;
}
