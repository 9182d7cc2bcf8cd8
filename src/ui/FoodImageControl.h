#pragma once

#include "model/FoodClasses.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;
struct TPictureResult;

// One dish as a touchable tile: number, price, name, description, picture, allergens and
// remaining portions, a blue frame while the dish is picked and a white veil when no portion
// is left. The tile is not on screen itself: it builds and holds the element tree hanging
// from MainLayout, which lives in the container (and is owned by it). The elements paint
// themselves and are placed by the tile, so a grid of tiles is cheap to lay out and paint.
class TFoodImageControl : public QObject, public TFoodImageControlBase
{
    Q_OBJECT

public:
    // A text element: one font, one colour, optional word wrap that breaks inside a word
    // when it must and ends with an ellipsis when the text needs more lines than fit, optional
    // fill behind the text.
    class TText : public QWidget
    {
    public:
        explicit TText(QWidget *AParent);
        QString text() const { return FText; }
        void setText(const QString &AText);
        QColor color() const { return FColor; }
        void setColor(const QColor &AColor);
        Qt::Alignment alignment() const { return FAlignment; }
        void setAlignment(Qt::Alignment AAlignment);
        bool wordWrap() const { return FWordWrap; }
        void setWordWrap(bool AOn);
        // A single line too long for the element is cut with an ellipsis instead of clipped;
        // the whole text then stays the accessible name and tool tip.
        Qt::TextElideMode elideMode() const { return FElideMode; }
        void setElideMode(Qt::TextElideMode AMode);
        // Transparent (the default) lets what lies below show through.
        QColor backgroundColor() const { return FBackground; }
        void setBackgroundColor(const QColor &AColor);
        // Width of the text on one line in the element's font.
        int TextWidth() const;

    protected:
        void paintEvent(QPaintEvent *AEvent) override;

    private:
        QString FText;
        QColor FColor = Qt::black;
        Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool FWordWrap = false;
        Qt::TextElideMode FElideMode = Qt::ElideNone;
        QColor FBackground = Qt::transparent;
    };

    // A rectangle: fill, frame drawn inside its edge, opacity; optionally touchable.
    class TBox : public QWidget
    {
    public:
        explicit TBox(QWidget *AParent);
        QColor FillColor() const { return FFill; }
        void SetFillColor(const QColor &AColor);
        // A transparent colour draws no frame.
        QColor FrameColor() const { return FFrame; }
        void SetFrameColor(const QColor &AColor);
        int FrameThickness() const { return FThickness; }
        void SetFrameThickness(int AThickness);
        qreal Opacity() const { return FOpacity; }
        void SetOpacity(qreal AOpacity);
        // Called for a press and release inside the box; may destroy the tile.
        std::function<void()> OnClick;

    protected:
        void paintEvent(QPaintEvent *AEvent) override;
        void mousePressEvent(QMouseEvent *AEvent) override;
        void mouseReleaseEvent(QMouseEvent *AEvent) override;

    private:
        QColor FFill = Qt::transparent;
        QColor FFrame = Qt::transparent;
        int FThickness = 0;
        qreal FOpacity = 1.0;
        bool FPressed = false;
    };

    // The picture, fitted into the element with its aspect ratio kept and centred. The
    // smoothly scaled copy is made once per size, not on every paint.
    class TPicture : public QWidget
    {
    public:
        explicit TPicture(QWidget *AParent);
        void SetPicture(const QImage &AImage);
        void ClearPicture();
        bool IsEmpty() const { return FSource.isNull(); }
        QImage Picture() const { return FSource; }
        // Where the picture is drawn inside the element; empty without picture.
        QRect PictureRect() const;

    protected:
        void paintEvent(QPaintEvent *AEvent) override;
        void resizeEvent(QResizeEvent *AEvent) override;

    private:
        QImage FSource;
        QPixmap FScaled;
    };

    // Builds the tile of AFoodMenuItem (not owned) inside AOwner, or inside the menu's
    // ParentLayout when AOwner is null. The container is a QWidget (its layout receives the
    // cell; without a layout the container places its children itself, as the order screen's
    // dish grid does), a QGridLayout (the next free cell, row by row) or another QLayout.
    // Throws std::runtime_error without a dish or without a container.
    TFoodImageControl(TFoodMenuItem *AFoodMenuItem, bool AImageVisible, QObject *AOwner = nullptr);
    ~TFoodImageControl() override;

    // Makes the menus create these tiles (FoodMenu->CreateImageControls).
    static void RegisterFactory();
    // The picture of ABaseName (folder + dish code): ABaseName + ".png", ".bmp", ".jpg",
    // ".jpeg" in this order, letter case of the stored name ignored; the path with the name
    // as stored on disk, empty when none exists.
    static QString FindImageFile(const QString &ABaseName);
    // A picture is decoded scaled down to fit its place on the tile (in device pixels), and
    // never larger than this, also while the tile has no size yet.
    static constexpr int MaxPictureWidth = 800;
    static constexpr int MaxPictureHeight = 600;

    TFoodMenuItem *FoodItem() const { return FFoodMenuItem; }
    bool ImageVisible() const override { return FImageVisible; }
    void SetImageVisible(bool AValue) { FImageVisible = AValue; }
    QString ImageFileName() const { return FImageFileName; }
    void AssignImageFileName(const QString &AValue) { FImageFileName = AValue; }
    bool HasPicture() const { return Image && !Image->IsEmpty(); }
    bool Selected() const;

    void FreeControls() override;
    void RefreshImage() override;
    void ShowPrice(bool ARealignDescription) override;
    void HidePrice(bool ARealignDescription) override;
    void SetSelected(bool ASelected) override;
    void ShowFoodName(const QString &AFoodName) override;
    void SetImageFileName(const QString &AImagesDir) override;
    void LoadImageFromFile(const QString &AFileName) override;

    void Select();
    void Unselect();
    // All seven texts become a single blank and the picture is emptied.
    void Clear();
    void ClearImage();
    // Re-reads the dish after it was changed in place.
    void RefreshInfo(bool AShowRemains);
    void LoadImage(const QString &AImagesDir);
    // Loads the picture 10 ms later, outside the current event.
    void LoadImageDelayed(const QString &AFileName);
    // The delayed load: a picture decoded before for this place shows at once, another is
    // decoded on a worker thread and shows when it is ready.
    void ImageDelayedLoadTimerTimer();
    void RealignDescription();

    // Elements (object names equal these names, MainLayout's is "MainLayout_" + the tile's
    // name). All but MainLayout are freed with Border.
    QWidget *MainLayout = nullptr;
    TBox *Border = nullptr;
    TPicture *Image = nullptr;
    QWidget *TopLayout = nullptr;
    QWidget *TextLayout = nullptr;
    TText *LabelNumber = nullptr;
    TText *LabelName = nullptr;
    TText *LabelPrice = nullptr;
    TText *LabelInfoOnTextLayout = nullptr;
    TText *LabelInfoOnBorder = nullptr;
    TBox *BottomBar = nullptr;
    TText *LabelAllergens = nullptr;
    TText *LabelRemains = nullptr;
    TBox *Overlay = nullptr;
    QTimer *ImageDelayedLoadTimer = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    static QString RandomSuffix();
    void PlaceMainLayout(QObject *AContainer);
    void ApplyCellMargins();
    void Arrange();
    // The touch area is named after what the tile shows, for screen readers and test tools.
    void UpdateAccessibleName();
    void UpdateBottomBar();
    QString AllergensText() const;
    void BorderClick();
    // Drops the pointers to the elements freed with Border (all but MainLayout).
    void ForgetElements();
    // Where the picture goes, in device pixels.
    QSize PictureBox() const;
    void LoadPicture(const QString &AFileName, bool AInBackground);
    void ShowDecoded(const QString &AFileName, const QSize &ABox, const TPictureResult &AResult);
    void ShowPicture(const QString &AFileName, const QSize &ABox, const QImage &APicture);
    void RepaintImage();
    // Once the tile has its size: decodes its picture ahead of the delayed load, or refits a
    // shown picture to a new size.
    void SchedulePrepareImage();
    void PrepareImage();

    TFoodMenuItem *FFoodMenuItem = nullptr;
    bool FImageVisible = true;
    QString FImageFileName;
    QPointer<QWidget> FMainLayout;
    QPointer<TBox> FBorder;
    // Raised by every load and clear: a picture decoded for an earlier one is dropped.
    quint64 FLoadGeneration = 0;
    bool FPreparePending = false;
    QString FShownFile;
    QSize FShownBox;
};
