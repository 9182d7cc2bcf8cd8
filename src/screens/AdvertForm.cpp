#include "screens/AdvertForm.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/PictureCache.h"

#include <QDir>
#include <QEasingCurve>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

QPointer<TfrmAdvert> frmAdvert;

namespace {

constexpr int LoadDelayMs = 50;
constexpr int FadeMs = 1000;
constexpr qreal FadeStart = 0.01;
constexpr QSize DesignSize(1024, 768);

// Lower-case file extensions the installed picture decoders read.
const QSet<QString> &PictureSuffixes()
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> result;
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const QByteArray &format : formats)
            result.insert(QString::fromLatin1(format).toLower());
        return result;
    }();
    return suffixes;
}

} // namespace

TAdvertImageViewer::TAdvertImageViewer(QWidget *AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("ImageViewer"));
    // Every pixel is painted, black where the picture leaves room.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TAdvertImageViewer::SetPicture(const QImage &APicture)
{
    FPicture = APicture;
    FScaled = QImage();
    update();
}

void TAdvertImageViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (FPicture.isNull())
        return;
    const QSize fitted =
        FPicture.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio);
    if (fitted.isEmpty())
        return;
    const QPoint place((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(fitted) * ratio).toSize();
    if (FPicture.size() == pixels) {
        painter.drawImage(place, FPicture);
        return;
    }
    // Scaled once per picture and size: the fade repaints it many times.
    if (FScaled.size() != pixels) {
        FScaled = FPicture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        FScaled.setDevicePixelRatio(ratio);
    }
    painter.drawImage(place, FScaled);
}

void TAdvertImageViewer::mousePressEvent(QMouseEvent *AEvent)
{
    // The slideshow closes on the release, so that the press and its release both land here.
    AEvent->accept();
}

void TAdvertImageViewer::mouseReleaseEvent(QMouseEvent *AEvent)
{
    AEvent->accept();
    if (AEvent->button() == Qt::LeftButton)
        emit Clicked();
}

TfrmAdvert::TfrmAdvert(QWidget *AMainWindow)
    : TKioskDialog(AMainWindow, QStringLiteral("frmAdvert"))
{
    setStyleSheet(QStringLiteral("#frmAdvert { background-color: #000000; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    ImageViewer = new TAdvertImageViewer(this);
    connect(ImageViewer, &TAdvertImageViewer::Clicked, this, &TfrmAdvert::ImageViewerClick);
    root->addWidget(ImageViewer);

    ImageOpacity = new QGraphicsOpacityEffect(ImageViewer);
    ImageOpacity->setOpacity(1.0);
    ImageViewer->setGraphicsEffect(ImageOpacity);
    FadeAnimation = new QPropertyAnimation(ImageOpacity, "opacity", this);
    FadeAnimation->setStartValue(FadeStart);
    FadeAnimation->setEndValue(1.0);
    FadeAnimation->setDuration(FadeMs);
    FadeAnimation->setEasingCurve(QEasingCurve::Linear);

    AdvertTimer = new QTimer(this);
    AdvertTimer->setObjectName(QStringLiteral("AdvertTimer"));
    const qint64 interval = Config ? qint64(Config->AdvertTime()) * 1000 : 0;
    AdvertTimer->setInterval(int(qBound(qint64(0), interval, qint64(INT_MAX))));
    connect(AdvertTimer, &QTimer::timeout, this, &TfrmAdvert::AdvertTimerTimer);

    LoadTimer = new QTimer(this);
    LoadTimer->setObjectName(QStringLiteral("LoadTimer"));
    LoadTimer->setSingleShot(true);
    LoadTimer->setInterval(LoadDelayMs);
    connect(LoadTimer, &QTimer::timeout, this, &TfrmAdvert::LoadTimerTimer);

    CoverMainWindow();
    RegisterCurrent(frmAdvert);
    LoadTimer->start();
}

void TfrmAdvert::CoverMainWindow()
{
    const QRect area = MainWindowArea();
    if (area.isEmpty())
        resize(DesignSize);
    else
        setGeometry(area);
}

int TfrmAdvert::GetImagesList()
{
    FImageIndex = -1;
    FImagesList.clear();
    const QDir dir(Config ? Config->AdvertDir() : QString());
    if (Config && dir.exists()) {
        // Hidden files are left out: the folder sync writes its downloads as ".<name>.part-*".
        QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        // Folders list in hash order on ext4, not by name; the order shows, so sort by name.
        std::sort(files.begin(), files.end(), [](const QFileInfo &A, const QFileInfo &B) {
            const int order = A.fileName().compare(B.fileName(), Qt::CaseInsensitive);
            return order != 0 ? order < 0 : A.fileName() < B.fileName();
        });
        const QSet<QString> &suffixes = PictureSuffixes();
        for (const QFileInfo &file : std::as_const(files)) {
            if (suffixes.contains(file.suffix().toLower()))
                FImagesList.append(file.absoluteFilePath());
        }
    }
    LogDebug(QStringLiteral("frmAdvert.GetImagesList (count=") +
             QString::number(FImagesList.size()) + QStringLiteral(")"));
    return int(FImagesList.size());
}

void TfrmAdvert::LoadTimerTimer()
{
    LoadTimer->stop();
    LoadNextImage();
}

void TfrmAdvert::AdvertTimerTimer()
{
    LoadNextImage();
}

void TfrmAdvert::LoadNextImage()
{
    ++FImageIndex;
    if (FImageIndex >= FImagesList.size())
        FImageIndex = 0;
    if (FImagesList.isEmpty())
        return;
    AdvertTimer->stop();
    FadeAnimation->stop();
    ImageOpacity->setOpacity(FadeStart);

    const QString file = FImagesList.at(FImageIndex);
    LogDebug(QStringLiteral("frmAdvert.LoadNextImage (") + file + QStringLiteral(")"));
    // Decoded at the size it is shown at: a camera JPEG is never decoded at full size.
    const qreal ratio = devicePixelRatioF();
    const TPictureResult loaded = TPictureCache::Decode(file, (QSizeF(size()) * ratio).toSize());
    if (!loaded.Picture.isNull()) {
        QImage picture = loaded.Picture;
        picture.setDevicePixelRatio(ratio);
        ImageViewer->SetPicture(picture);
        ImageViewer->setAccessibleName(QFileInfo(file).completeBaseName());
        FadeAnimation->start();
    } else {
        // Black until the next picture is due: the previous one must not stand in for it.
        ImageViewer->SetPicture(QImage());
        ImageViewer->setAccessibleName(QString());
        ImageOpacity->setOpacity(1.0);
        LogDebug(QStringLiteral("!!Advert.LoadNextImage: cannot load ") + file +
                 QStringLiteral(" (") + loaded.Error + QStringLiteral(")"));
    }
    // A 0 ms timer would spin through the pictures: an interval of 0 keeps the first one.
    if (FImagesList.size() > 1 && AdvertTimer->interval() > 0)
        AdvertTimer->start();
}

void TfrmAdvert::ImageViewerClick()
{
    CloseAdvert();
}

void TfrmAdvert::CloseAdvert()
{
    // Also closes a slideshow that was never shown, which close() would not.
    done(QDialog::Rejected);
}

void TfrmAdvert::AutoCancelTimeout()
{
    CloseAdvert();
}

void TfrmAdvert::FormShow()
{
    CoverMainWindow();
}

void TfrmAdvert::FormClose()
{
    AdvertTimer->stop();
    LoadTimer->stop();
    FadeAnimation->stop();
    FImagesList.clear();
    deleteLater();
}
