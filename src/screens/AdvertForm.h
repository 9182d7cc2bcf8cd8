#pragma once

#include "ui/KioskDialog.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

// The slideshow's picture area: one picture fitted into it (proportions kept, reduced or
// enlarged) and centred on black. A tap on it emits Clicked on the release. It has nothing
// to scroll or zoom.
class TAdvertImageViewer : public QWidget
{
    Q_OBJECT

public:
    explicit TAdvertImageViewer(QWidget *AParent);

    // A null picture shows black.
    void SetPicture(const QImage &APicture);
    QImage Picture() const { return FPicture; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    QImage FPicture;
    QImage FScaled; // FPicture at its place on the viewer, made when first painted there
};

// The advert slideshow, the kiosk's screen saver: the pictures of Config->AdvertDir one after
// another over the whole main window, each faded in, until a tap or CloseAdvert closes it.
// The main screen creates it, calls GetImagesList and either closes it at once (no pictures)
// or shows it modally. Created for one use: it frees itself after closing. While it exists
// it is the current instance in frmAdvert.
class TfrmAdvert : public TKioskDialog
{
    Q_OBJECT

public:
    // AMainWindow (may be null: the window named frmMain, else the primary screen) is the area
    // the slideshow covers.
    explicit TfrmAdvert(QWidget *AMainWindow = nullptr);

    // Reads AdvertDir afresh and returns the number of pictures to show; starts over.
    int GetImagesList();
    // Shows the next picture, the first after the last, and starts its interval.
    void LoadNextImage();
    // Closes the slideshow from outside (a card arrived, an upgrade starts).
    void CloseAdvert();
    // The main screen never hands the timeout to the slideshow; it closes it all the same.
    void AutoCancelTimeout() override;

    const QStringList &ImagesList() const { return FImagesList; }
    // -1 before the first picture.
    int ImageIndex() const { return FImageIndex; }

    // Components.
    TAdvertImageViewer *ImageViewer = nullptr;
    QGraphicsOpacityEffect *ImageOpacity = nullptr;
    QPropertyAnimation *FadeAnimation = nullptr;
    QTimer *AdvertTimer = nullptr;
    QTimer *LoadTimer = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void LoadTimerTimer();
    void AdvertTimerTimer();
    void ImageViewerClick();
    void CoverMainWindow();

    QStringList FImagesList;
    int FImageIndex = -1;
};

// The open slideshow, null while none exists.
extern QPointer<TfrmAdvert> frmAdvert;
