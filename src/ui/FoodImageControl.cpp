/*
 * Builds and runs one menu tile for a dish: a framed, clickable box showing the number, name,
 * price, an optional picture, a description, allergens and the portions left, with a white veil
 * over it when none remain. The constructor finds a container, places a cell widget in it and
 * hangs every element under the frame box. Resize events on the cell and the box reach the event
 * filter and drive ApplyCellMargins and Arrange, which lay everything out by hand. Pictures are
 * looked up by dish code, decoded through the shared picture cache, and guarded by FLoadGeneration
 * so that stale results are dropped.
 */
#include "ui/FoodImageControl.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "model/PictureCache.h"
#include "texts/Texts.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextLayout>
#include <QTimer>

#include <stdexcept>

namespace {

// The frame color doubles as the selection state: Selected compares against exactly this value.
const QColor SelectionBlue(0x46, 0x98, 0xCB);
const QColor White(Qt::white);
const QColor Black(Qt::black);
const QColor Red(Qt::red);
const QColor NoColor(Qt::transparent);

// A single space stands for an empty label: TText draws nothing for it, UpdateBottomBar treats it
// as no content, and Clear writes it into every label.
const QString Blank = QStringLiteral(" ");

// A cell larger than these limits gets equal margins, so the tile stays at most this size and
// centred; e.g. a 500 x 300 cell gets 50 px left and right and none above or below.
constexpr int MaxTileWidth = 400;
constexpr int MaxTileHeight = 300;
constexpr int TopBarHeight = 38;
constexpr int NumberWidth = 35;
// Room beside a number wider than the usual column, so it does not run into the name.
constexpr int NumberGap = 8;
// Height of the one-line description strip, cut from the bottom of the name area or placed just
// under the top bar.
constexpr int DescriptionHeight = 15;
constexpr int BottomBarHeight = 20;
// LoadImageDelayed restarts the timer on every call, so requests that come within this interval
// end in a single load.
constexpr int DelayedLoadMs = 10;

QFont TileFont(int APixelSize, bool ABold)
{
    QFont font;
    font.setPixelSize(APixelSize);
    font.setBold(ABold);
    return font;
}

// Tiles are refreshed far more often than they change: repaint only on a real change.
template<typename T>
void SetAndRepaint(QWidget *AWidget, T &AField, const T &AValue)
{
    if (AField == AValue)
        return;
    AField = AValue;
    AWidget->update();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TFoodImageControl::TText

TFoodImageControl::TText::TText(QWidget *AParent)
    : QWidget(AParent)
{
    // Labels let the mouse pass through so that presses reach the frame box underneath, whose
    // OnClick is the tile's click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TFoodImageControl::TText::setText(const QString &AText)
{
    if (FText == AText)
        return;
    FText = AText;
    update();
    // Only eliding labels carry their full text as tooltip and accessible name, since only they
    // may show it cut short.
    if (FElideMode != Qt::ElideNone) {
        setAccessibleName(FText);
        setToolTip(FText);
    }
}

void TFoodImageControl::TText::setColor(const QColor &AColor)
{
    SetAndRepaint(this, FColor, AColor);
}

void TFoodImageControl::TText::setAlignment(Qt::Alignment AAlignment)
{
    FAlignment = AAlignment;
    update();
}

void TFoodImageControl::TText::setWordWrap(bool AOn)
{
    FWordWrap = AOn;
    update();
}

void TFoodImageControl::TText::setElideMode(Qt::TextElideMode AMode)
{
    FElideMode = AMode;
    setAccessibleName(AMode == Qt::ElideNone ? QString() : FText);
    setToolTip(AMode == Qt::ElideNone ? QString() : FText);
    update();
}

void TFoodImageControl::TText::setBackgroundColor(const QColor &AColor)
{
    SetAndRepaint(this, FBackground, AColor);
}

int TFoodImageControl::TText::TextWidth() const
{
    return fontMetrics().horizontalAdvance(FText);
}

void TFoodImageControl::TText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    // A fully transparent background is not filled, so the parent shows through.
    if (FBackground.alpha() > 0)
        painter.fillRect(area, FBackground);
    // Empty and single-space texts draw nothing, which leaves Blank labels showing only their
    // background.
    if (FText.isEmpty() || FText == Blank)
        return;
    painter.setFont(font());
    painter.setPen(FColor);
    // A non-wrapping label, or a text that fits, is drawn on one line, and it is elided only when
    // an elide mode is set and the text is too wide.
    if (!FWordWrap || TextWidth() <= area.width()) {
        const QString shown = FElideMode != Qt::ElideNone && TextWidth() > area.width()
                                  ? fontMetrics().elidedText(FText, FElideMode, area.width())
                                  : FText;
        painter.drawText(area, static_cast<int>(FAlignment) | Qt::TextSingleLine, shown);
        return;
    }
    // Break at words where possible, inside a word where not, and end the last line that
    // fits with an ellipsis.
    const QFontMetrics metrics = fontMetrics();
    QTextLayout layout(FText, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int lineHeight = metrics.height();
    // The number of lines that fit, at least one; e.g. a 38 px area with 17 px lines gives 2.
    const int maxLines = qMax(1, area.height() / qMax(1, lineHeight));
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        // The last line that fits takes all the remaining text, elided at the right, instead of
        // only its own layout line.
        if (lines.size() == maxLines - 1) {
            const QString rest = FText.mid(line.textStart()).trimmed();
            lines << metrics.elidedText(rest, Qt::ElideRight, area.width());
            break;
        }
        // trimmed drops the space that a word break leaves at the start or end of a line.
        lines << FText.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const int total = lines.size() * lineHeight;
    int y = area.top();
    // The whole block of lines is placed by the vertical alignment; with neither flag set it stays
    // at the top.
    if (FAlignment & Qt::AlignVCenter)
        y += (area.height() - total) / 2;
    else if (FAlignment & Qt::AlignBottom)
        y += area.height() - total;
    const int hAlign = static_cast<int>(FAlignment & Qt::AlignHorizontal_Mask);
    for (const QString &line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight),
                         hAlign | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

// ---------------------------------------------------------------------------------------------
// TFoodImageControl::TBox

TFoodImageControl::TBox::TBox(QWidget *AParent)
    : QWidget(AParent)
{}

void TFoodImageControl::TBox::SetFillColor(const QColor &AColor)
{
    FFill = AColor;
    update();
}

void TFoodImageControl::TBox::SetFrameColor(const QColor &AColor)
{
    SetAndRepaint(this, FFrame, AColor);
}

void TFoodImageControl::TBox::SetFrameThickness(int AThickness)
{
    FThickness = qMax(0, AThickness);
    update();
}

void TFoodImageControl::TBox::SetOpacity(qreal AOpacity)
{
    FOpacity = qBound(0.0, AOpacity, 1.0);
    update();
}

void TFoodImageControl::TBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(FOpacity);
    const QRect area = rect();
    if (FFill.alpha() > 0)
        painter.fillRect(area, FFill);
    if (FThickness > 0 && FFrame.alpha() > 0) {
        // The frame lies inside the edge, as four bands: no antialiasing work.
        const int t = qMin(FThickness, qMin(area.width(), area.height()) / 2);
        painter.fillRect(QRect(0, 0, area.width(), t), FFrame);
        painter.fillRect(QRect(0, area.height() - t, area.width(), t), FFrame);
        // The side bands run only between the top and bottom bands, so the corners are not painted
        // twice under a partial opacity.
        painter.fillRect(QRect(0, t, t, area.height() - 2 * t), FFrame);
        painter.fillRect(QRect(area.width() - t, t, t, area.height() - 2 * t), FFrame);
    }
}

void TFoodImageControl::TBox::mousePressEvent(QMouseEvent *AEvent)
{
    // Without a handler, or for another button, the press goes to the base class, which lets it
    // pass on to the parent.
    if (!OnClick || AEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    FPressed = true;
    AEvent->accept();
}

void TFoodImageControl::TBox::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const bool wasPressed = FPressed;
    FPressed = false;
    // A click counts only when a left press on this box is followed by a left release inside it,
    // as with an ordinary button.
    if (!wasPressed || !OnClick || AEvent->button() != Qt::LeftButton ||
        !rect().contains(AEvent->position().toPoint())) {
        QWidget::mouseReleaseEvent(AEvent);
        return;
    }
    AEvent->accept();
    // The handler may free the tile and reset OnClick: run a copy, touch nothing afterwards.
    const std::function<void()> handler = OnClick;
    handler();
}

// ---------------------------------------------------------------------------------------------
// TFoodImageControl::TPicture

TFoodImageControl::TPicture::TPicture(QWidget *AParent)
    : QWidget(AParent)
{}

void TFoodImageControl::TPicture::SetPicture(const QImage &AImage)
{
    FSource = AImage;
    // Dropping the scaled copy makes the next paint rescale from the new source.
    FScaled = QPixmap();
    update();
}

void TFoodImageControl::TPicture::ClearPicture()
{
    if (FSource.isNull())
        return;
    FSource = QImage();
    FScaled = QPixmap();
    update();
}

QRect TFoodImageControl::TPicture::PictureRect() const
{
    if (FSource.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    // Example: a 400 x 300 picture in a 200 x 200 widget fits as 200 x 150 and sits 25 px down.
    const QSize fitted = FSource.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TFoodImageControl::TPicture::resizeEvent(QResizeEvent *AEvent)
{
    // Any change of size makes the scaled copy stale; paintEvent rebuilds it on demand.
    FScaled = QPixmap();
    QWidget::resizeEvent(AEvent);
}

void TFoodImageControl::TPicture::paintEvent(QPaintEvent *)
{
    const QRect target = PictureRect();
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Scaling happens in device pixels so dense screens get a sharp copy; e.g. a 200 x 150 target
    // at ratio 2 is scaled to 400 x 300.
    const QSize pixels = target.size() * ratio;
    // The picture is rescaled only when the needed pixel size differs, so ordinary repaints reuse
    // FScaled.
    if (FScaled.isNull() || FScaled.size() != pixels) {
        FScaled = QPixmap::fromImage(
            FSource.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        FScaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), FScaled);
}

// ---------------------------------------------------------------------------------------------
// TFoodImageControl

TFoodImageControl::TFoodImageControl(TFoodMenuItem *AFoodMenuItem, bool AImageVisible,
                                     QObject *AOwner)
    : QObject(nullptr)
    , FFoodMenuItem(AFoodMenuItem)
    , FImageVisible(AImageVisible)
{
    // A tile with no dish, or later with no container, is refused with an exception.
    if (!AFoodMenuItem)
        throw std::runtime_error("TFoodImageControl: no dish");
    // The name joins the dish number with a random suffix, so log lines can tell apart tiles that
    // share a number, e.g. "FoodImageControl12_" followed by five characters.
    setObjectName(QStringLiteral("FoodImageControl%1_").arg(AFoodMenuItem->FoodNumber()) +
                  RandomSuffix());
    QObject *container = AOwner;
    // With no owner given, the dish's menu supplies its parent layout as the container.
    if (!container && AFoodMenuItem->Menu())
        container = AFoodMenuItem->Menu()->ParentLayout();
    if (!container)
        throw std::runtime_error("TFoodImageControl: no container for the tile");

    PlaceMainLayout(container);

    Border = new TBox(MainLayout);
    // FBorder is kept apart from Border: ForgetElements clears Border, while FreeControls works
    // through FBorder.
    FBorder = Border;
    Border->setObjectName(QStringLiteral("Border"));
    Border->SetFillColor(White);
    Border->SetFrameThickness(5);
    // A dish already ordered starts selected, because the blue frame is the selection mark.
    Border->SetFrameColor(AFoodMenuItem->Ordered() ? SelectionBlue : NoColor);
    // The click goes through BorderClick, which ignores dishes with no portions left.
    Border->OnClick = [this] {
        BorderClick();
    };
    // When the container deletes the tile's widgets, every element pointer is cleared, so later
    // calls return early instead of using freed widgets.
    connect(Border, &QObject::destroyed, this, [this] {
        // The container freed the tile's elements: forget them all.
        MainLayout = nullptr;
        ForgetElements();
    });

    TopLayout = new QWidget(Border);
    TopLayout->setObjectName(QStringLiteral("TopLayout"));
    TopLayout->setAttribute(Qt::WA_TransparentForMouseEvents);

    LabelNumber = new TText(TopLayout);
    LabelNumber->setObjectName(QStringLiteral("LabelNumber"));
    LabelNumber->setFont(TileFont(24, true));
    LabelNumber->setAlignment(Qt::AlignCenter);
    // A number of 0 or less shows nothing.
    LabelNumber->setText(
        AFoodMenuItem->FoodNumber() > 0 ? QString::number(AFoodMenuItem->FoodNumber()) : QString());

    LabelPrice = new TText(TopLayout);
    LabelPrice->setObjectName(QStringLiteral("LabelPrice"));
    LabelPrice->setFont(TileFont(24, true));
    LabelPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Image = new TPicture(Border);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAttribute(Qt::WA_TransparentForMouseEvents);

    // With a picture, the name sits in the top bar between the number and the price; without one,
    // it takes the picture's area on the box.
    TextLayout = new QWidget(FImageVisible ? TopLayout : static_cast<QWidget *>(Border));
    TextLayout->setObjectName(QStringLiteral("TextLayout"));
    TextLayout->setAttribute(Qt::WA_TransparentForMouseEvents);

    LabelName = new TText(TextLayout);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    LabelName->setFont(TileFont(FImageVisible ? 14 : 22, true));
    LabelName->setAlignment(FImageVisible ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    LabelName->setWordWrap(true);
    LabelName->setText(AFoodMenuItem->FoodName());

    LabelInfoOnTextLayout = new TText(TextLayout);
    LabelInfoOnTextLayout->setObjectName(QStringLiteral("LabelInfoOnTextLayout"));
    LabelInfoOnBorder = new TText(Border);
    LabelInfoOnBorder->setObjectName(QStringLiteral("LabelInfoOnBorder"));
    // There are two description labels; RealignDescription shows one, either inside the text area
    // or over the top of the picture, depending on whether the name fits.
    for (TText *label : {LabelInfoOnTextLayout, LabelInfoOnBorder}) {
        label->setFont(TileFont(12, false));
        label->setAlignment((FImageVisible ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        label->setElideMode(Qt::ElideRight);
        label->hide();
    }
    // It lies over the top of the picture: black text needs the tile's white behind it.
    LabelInfoOnBorder->setBackgroundColor(Border->FillColor());

    // The bottom bar is a child of the picture, so its geometry is relative to the picture area.
    BottomBar = new TBox(Image);
    BottomBar->setObjectName(QStringLiteral("BottomBar"));
    BottomBar->SetFillColor(White);
    BottomBar->SetFrameColor(White);
    BottomBar->SetFrameThickness(0);
    BottomBar->setAttribute(Qt::WA_TransparentForMouseEvents);

    LabelAllergens = new TText(BottomBar);
    LabelAllergens->setObjectName(QStringLiteral("LabelAllergens"));
    LabelAllergens->setFont(TileFont(10, false));
    LabelAllergens->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    LabelAllergens->setText(AllergensText());

    LabelRemains = new TText(BottomBar);
    LabelRemains->setObjectName(QStringLiteral("LabelRemains"));
    LabelRemains->setFont(TileFont(16, true));
    LabelRemains->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Portions left are shown only when positive; otherwise the label holds Blank, which
    // UpdateBottomBar treats as nothing to show.
    LabelRemains->setText(AFoodMenuItem->Remains() > 0
                              ? Blank + QString::number(AFoodMenuItem->Remains()) +
                                    Texts::TileRemainsUnit
                              : Blank);
    UpdateBottomBar();

    // Only a dish with exactly zero portions gets the 70 percent white veil.
    if (AFoodMenuItem->Remains() == 0) {
        Overlay = new TBox(Border);
        Overlay->setObjectName(QStringLiteral("Overlay"));
        Overlay->SetFillColor(White);
        Overlay->SetOpacity(0.7);
        Overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The description label over the picture, and the veil over everything.
    LabelInfoOnBorder->raise();
    // Without a picture, the name area shares the picture's rectangle, so it is raised above the
    // picture.
    if (!FImageVisible)
        TextLayout->raise();
    if (Overlay)
        Overlay->raise();

    // The price is set without arranging, because Arrange runs a few lines later.
    ShowPrice(false);
    UpdateAccessibleName();
    // These filters turn resize events of the box and of the cell into Arrange and
    // ApplyCellMargins.
    Border->installEventFilter(this);
    MainLayout->installEventFilter(this);
    ApplyCellMargins();
    Arrange();
    // Shown once complete: children added to a shown widget would stay hidden.
    if (MainLayout->parentWidget()->isVisible())
        MainLayout->show();
}

TFoodImageControl::~TFoodImageControl()
{
    FreeControls();
}

void TFoodImageControl::RegisterFactory()
{
    // Makes the menu build its tiles with this class, passing its parent layout on as the tile's
    // container.
    TFoodMenu::SetImageControlFactory(
        [](TFoodMenuItem *AItem, QObject *AParentLayout, bool AImageVisible) {
            return std::unique_ptr<TFoodImageControlBase>(
                new TFoodImageControl(AItem, AImageVisible, AParentLayout));
        });
}

QString TFoodImageControl::RandomSuffix()
{
    // The suffix follows the pattern lower, upper, lower, digit, upper; it only helps tell names
    // apart and may repeat.
    QRandomGenerator *random = QRandomGenerator::global();
    const auto letter = [random](char AFirst) {
        return QChar(AFirst + static_cast<char>(random->bounded(26)));
    };
    QString suffix;
    suffix += letter('a');
    suffix += letter('A');
    suffix += letter('a');
    suffix += QChar('0' + static_cast<char>(random->bounded(10)));
    suffix += letter('A');
    return suffix;
}

void TFoodImageControl::PlaceMainLayout(QObject *AContainer)
{
    QWidget *parentWidget = qobject_cast<QWidget *>(AContainer);
    QLayout *layout = qobject_cast<QLayout *>(AContainer);
    // A widget container uses the layout installed on it, and a layout container uses the widget
    // it is installed on.
    if (parentWidget)
        layout = parentWidget->layout();
    else if (layout)
        parentWidget = layout->parentWidget();
    if (!parentWidget && !layout)
        throw std::runtime_error("TFoodImageControl: the container is neither widget nor layout");
    // A layout that is not installed on any widget has no widget to hold the cell.
    if (!parentWidget)
        throw std::runtime_error("TFoodImageControl: the container layout is not installed");

    MainLayout = new QWidget(parentWidget);
    FMainLayout = MainLayout;
    MainLayout->setObjectName(QStringLiteral("MainLayout_") + objectName());
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        // The tile takes the first free cell in row-major order; e.g. with 3 columns and cells 0
        // to 4 taken, cell 5 is row 1, column 2. Cells beyond the last row are free, so the search
        // always ends.
        const int columns = qMax(1, grid->columnCount());
        for (int cell = 0;; ++cell) {
            const int row = cell / columns;
            const int column = cell % columns;
            if (!grid->itemAtPosition(row, column)) {
                grid->addWidget(MainLayout, row, column);
                break;
            }
        }
    } else if (layout) {
        layout->addWidget(MainLayout);
    } else {
        // The container places its cells itself; until it does the tile fills it.
        MainLayout->setGeometry(parentWidget->rect());
    }
}

void TFoodImageControl::ApplyCellMargins()
{
    if (!MainLayout)
        return;
    const int w = MainLayout->width();
    const int h = MainLayout->height();
    const int horizontal = w > MaxTileWidth ? (w - MaxTileWidth) / 2 : 0;
    const int vertical = h > MaxTileHeight ? (h - MaxTileHeight) / 2 : 0;
    MainLayout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    if (Border)
        Border->setGeometry(MainLayout->contentsRect().adjusted(1, 1, -1, -1));
}

bool TFoodImageControl::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A resize of the cell recomputes the margins, which resizes the box, and a resize of the box
    // re-lays out its elements.
    if (AEvent->type() == QEvent::Resize) {
        if (MainLayout && AWatched == MainLayout)
            ApplyCellMargins();
        else if (Border && AWatched == Border)
            Arrange();
    }
    // Events are only observed, never filtered out.
    return QObject::eventFilter(AWatched, AEvent);
}

void TFoodImageControl::Arrange()
{
    if (!Border)
        return;
    const int w = Border->width();
    const int h = Border->height();

    // Top bar: 5 px insets at both sides, 2 px from the top, fixed height.
    TopLayout->setGeometry(5, 2, qMax(0, w - 10), TopBarHeight);
    const int topWidth = TopLayout->width();
    // The number column is at least NumberWidth and widens for a long number; e.g. a text 40 px
    // wide gives 48.
    const int numberWidth = qMax(NumberWidth, LabelNumber->TextWidth() + NumberGap);
    LabelNumber->setGeometry(0, 0, numberWidth, TopBarHeight);
    const int priceWidth = LabelPrice->TextWidth();
    // The price is right-aligned 3 px from the bar's edge but never starts inside the number
    // column; e.g. a 380 px bar and a 60 px price start the price at 317.
    const int priceLeft = qMax(numberWidth, topWidth - 3 - priceWidth);
    LabelPrice->setGeometry(priceLeft, 0, qMax(0, topWidth - 3 - priceLeft), TopBarHeight);

    // The picture fills what is left below the top bar, keeping 7 px free at the bottom.
    const QRect imageRect(5, 2 + TopBarHeight + 2, qMax(0, w - 10),
                          qMax(0, h - (2 + TopBarHeight + 2) - 7));
    Image->setGeometry(imageRect);
    // The bottom bar is pinned to the bottom edge of the picture area, 1 px lower and 1 px
    // narrower.
    BottomBar->setGeometry(0, imageRect.height() - BottomBarHeight + 1,
                           qMax(0, imageRect.width() - 1), BottomBarHeight);
    LabelAllergens->setGeometry(1, 0, qMax(0, BottomBar->width() - 1), BottomBarHeight - 2);
    LabelRemains->setGeometry(0, 0, BottomBar->width(), BottomBarHeight);

    if (FImageVisible) {
        const int left = numberWidth;
        // With a picture, the name area runs from the number column to 4 px before the price.
        TextLayout->setGeometry(left, 0, qMax(0, priceLeft - 4 - left), TopBarHeight);
    } else {
        TextLayout->setGeometry(imageRect);
    }
    if (Overlay)
        Overlay->setGeometry(5, 5, qMax(0, w - 10), qMax(0, h - 10));

    RealignDescription();
    // Any re-layout may change the picture box, so a picture preparation is queued.
    SchedulePrepareImage();
}

void TFoodImageControl::RealignDescription()
{
    if (!Border)
        return;
    const QRect text(QPoint(0, 0), TextLayout->size());
    const QString description = FFoodMenuItem->FoodDescription();
    LabelName->setGeometry(text);
    // Without a description, neither description label is moved and the name keeps the whole area.
    if (description.isEmpty())
        return;
    TText *shown = LabelInfoOnTextLayout;
    if (FImageVisible) {
        // In the top bar, a name that fits on one line shares the area with the description below
        // it; a longer name keeps the area, and the description moves just under the top bar, over
        // the picture.
        if (LabelName->width() >= LabelName->TextWidth()) {
            LabelInfoOnTextLayout->setGeometry(0, text.height() - DescriptionHeight, text.width(),
                                               DescriptionHeight);
        } else {
            shown = LabelInfoOnBorder;
            const int left = LabelNumber->width() + 5;
            LabelInfoOnBorder->setGeometry(left, TopLayout->y() + TopLayout->height(),
                                           qMax(0, Border->width() - left - 8), DescriptionHeight);
        }
    } else {
        LabelInfoOnTextLayout->setGeometry(3, text.height() - DescriptionHeight,
                                           qMax(0, text.width() - 6), DescriptionHeight);
    }
    // The name is shortened to make room only when the description shares its text area.
    if (shown == LabelInfoOnTextLayout)
        LabelName->setGeometry(0, 0, text.width(), qMax(0, text.height() - DescriptionHeight));
    shown->setText(description);
    shown->show();
    (shown == LabelInfoOnBorder ? LabelInfoOnTextLayout : LabelInfoOnBorder)->hide();
}

QString TFoodImageControl::AllergensText() const
{
    const QString allergens = FFoodMenuItem->FoodAllergens();
    // No allergens gives Blank, which lets the bottom bar hide.
    return allergens.isEmpty() ? Blank : Blank + Texts::TileAllergens + allergens;
}

void TFoodImageControl::UpdateBottomBar()
{
    if (!BottomBar)
        return;
    // The bar hides when both of its labels hold only Blank.
    BottomBar->setVisible(LabelAllergens->text() != Blank || LabelRemains->text() != Blank);
}

void TFoodImageControl::BorderClick()
{
    // A dish with zero portions left ignores the click, as its veil shows.
    TFoodMenuItem *item = FFoodMenuItem;
    if (!item || item->Remains() == 0)
        return;
    // Last statement: the click may destroy this tile.
    item->FoodClick();
}

void TFoodImageControl::FreeControls()
{
    // Filters and connections are removed before the box is deleted, so its destroyed signal no
    // longer runs the lambda and no event reaches this object afterwards.
    if (FMainLayout)
        FMainLayout->removeEventFilter(this);
    if (FBorder) {
        TBox *border = FBorder;
        disconnect(border, nullptr, this, nullptr);
        border->OnClick = nullptr;
        border->removeEventFilter(this);
        border->hide();
        // Deferred: this may run inside the tile's own click.
        border->deleteLater();
        FBorder = nullptr;
    }
    ForgetElements();
    // Raising the generation makes any pending cache callback drop its result.
    ++FLoadGeneration;
    if (ImageDelayedLoadTimer)
        ImageDelayedLoadTimer->stop();
}

void TFoodImageControl::ForgetElements()
{
    Border = nullptr;
    Image = nullptr;
    TopLayout = TextLayout = nullptr;
    LabelNumber = LabelName = LabelPrice = nullptr;
    LabelInfoOnTextLayout = LabelInfoOnBorder = nullptr;
    BottomBar = Overlay = nullptr;
    LabelAllergens = LabelRemains = nullptr;
}

bool TFoodImageControl::Selected() const
{
    // Selection is read back from the frame color, so only SelectionBlue counts as selected.
    return Border && Border->FrameColor() == SelectionBlue;
}

void TFoodImageControl::Select()
{
    if (Border)
        Border->SetFrameColor(SelectionBlue);
}

void TFoodImageControl::Unselect()
{
    if (Border)
        Border->SetFrameColor(NoColor);
}

void TFoodImageControl::SetSelected(bool ASelected)
{
    if (ASelected)
        Select();
    else
        Unselect();
}

void TFoodImageControl::ShowFoodName(const QString &AFoodName)
{
    if (LabelName)
        LabelName->setText(AFoodName);
    UpdateAccessibleName();
}

void TFoodImageControl::ShowPrice(bool ARealignDescription)
{
    if (!LabelPrice)
        return;
    const Currency price = FFoodMenuItem->Price();
    // A price below a default-constructed Currency is hidden instead of shown.
    if (price < Currency()) {
        HidePrice(ARealignDescription);
        return;
    }
    const TFoodMenu *menu = FFoodMenuItem->Menu();
    // The price is drawn red when it equals the full price, the canteen has mandatory orders, and
    // PriceIsSubv is false.
    const bool fullPriceInMandatory = price == FFoodMenuItem->PriceFull() && menu &&
                                      menu->CanteenOrderMandatory() &&
                                      !FFoodMenuItem->PriceIsSubv();
    LabelPrice->setColor(fullPriceInMandatory ? Red : Black);
    LabelPrice->setText(Blank + FormatPrice(price));
    UpdateAccessibleName();
    // Arrange measures the new price width again to place its column.
    if (ARealignDescription)
        Arrange();
}

void TFoodImageControl::HidePrice(bool ARealignDescription)
{
    if (!LabelPrice)
        return;
    LabelPrice->setText(Blank);
    UpdateAccessibleName();
    if (ARealignDescription)
        Arrange();
}

void TFoodImageControl::Clear()
{
    for (TText *label : {LabelNumber, LabelName, LabelPrice, LabelInfoOnTextLayout,
                         LabelInfoOnBorder, LabelAllergens, LabelRemains}) {
        if (label)
            label->setText(Blank);
    }
    // Labels get Blank instead of empty text, so the Blank checks elsewhere still apply.
    ClearImage();
}

void TFoodImageControl::ClearImage()
{
    // Raising the generation and forgetting the shown file and box cancels pending loads and makes
    // PrepareImage treat the tile as new.
    ++FLoadGeneration;
    FShownFile.clear();
    FShownBox = QSize();
    if (Image)
        Image->ClearPicture();
}

void TFoodImageControl::RefreshInfo(bool AShowRemains)
{
    if (!FFoodMenuItem || !Border)
        return;
    const QString number = QString::number(FFoodMenuItem->FoodNumber());
    // The texts are compared before setText, because afterwards they would always be equal.
    const bool numberChanged = number != LabelNumber->text();
    LabelNumber->setText(number);
    LabelName->setText(FFoodMenuItem->FoodName());
    LabelAllergens->setText(AllergensText());
    LabelRemains->setText(AShowRemains && FFoodMenuItem->Remains() > 0
                              ? Blank + QString::number(FFoodMenuItem->Remains()) +
                                    Texts::TileRemainsUnit
                              : Blank);
    UpdateBottomBar();
    UpdateAccessibleName();
    // The number's column follows its width.
    if (numberChanged)
        Arrange();
}

void TFoodImageControl::UpdateAccessibleName()
{
    if (!Border)
        return;
    // What a person reads on the tile: number, dish, price, portions left.
    QStringList parts;
    for (const TText *label : {LabelNumber, LabelName, LabelPrice, LabelRemains}) {
        // simplified turns a Blank-only label into empty text, so it is left out of the name.
        const QString text = label ? label->text().simplified() : QString();
        if (!text.isEmpty())
            parts.append(text);
    }
    Border->setAccessibleName(parts.join(QStringLiteral(", ")));
}

// ---------------------------------------------------------------------------------------------
// Picture handling

QString TFoodImageControl::FindImageFile(const QString &ABaseName)
{
    // Exact names are tried first, in the order png, bmp, jpg, jpeg; only then is the folder
    // listed and compared ignoring case, e.g. base 7 with only 7.Jpg present is found in the
    // second pass.
    const QFileInfo base(ABaseName);
    const QDir folder = base.dir();
    const QString name = base.fileName();
    static const char *const Extensions[] = {"png", "bmp", "jpg", "jpeg"};
    for (const char *extension : Extensions) {
        const QString candidate = name + QLatin1Char('.') + QLatin1String(extension);
        if (QFileInfo(folder.filePath(candidate)).isFile())
            return folder.filePath(candidate);
    }
    // Pictures mirrored from the server may differ in letter case (12.PNG).
    const QStringList stored = folder.entryList(QDir::Files);
    for (const char *extension : Extensions) {
        const QString candidate = name + QLatin1Char('.') + QLatin1String(extension);
        for (const QString &file : stored) {
            if (file.compare(candidate, Qt::CaseInsensitive) == 0)
                return folder.filePath(file);
        }
    }
    // Empty when no file with a listed extension exists.
    return QString();
}

void TFoodImageControl::SetImageFileName(const QString &AImagesDir)
{
    FImageFileName.clear();
    QString folder = AImagesDir;
    // An empty argument takes the picture folder from the menu's configuration; without one, the
    // file name stays empty.
    if (folder.isEmpty()) {
        const TFoodMenu *menu = FFoodMenuItem->Menu();
        if (!menu || !menu->Config())
            return;
        folder = menu->Config()->PictureDir();
    }
    // A code with a separator or a NUL, or equal to "." or "..", is unusable and leaves
    // FImageFileName empty.
    const QString code = FFoodMenuItem->FoodCode();
    // The code comes from the server: it must name a file inside the picture folder.
    if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) ||
        code.contains(QChar(0)) || code == QLatin1String(".") || code == QLatin1String("..")) {
        LogDebug(QStringLiteral("!!") + objectName() +
                 QStringLiteral(".SetImageFileName: unusable food code \"%1\"").arg(code));
        return;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // No matching file leaves the name empty, so SchedulePrepareImage returns at once.
    FImageFileName = FindImageFile(folder + code);
    SchedulePrepareImage();
}

QSize TFoodImageControl::PictureBox() const
{
    // The decode size is the picture widget's size in device pixels, capped at MaxPictureWidth x
    // MaxPictureHeight, or the cap itself while the widget has no size.
    const QSize limit(MaxPictureWidth, MaxPictureHeight);
    const QSize area = Image ? Image->size() * Image->devicePixelRatioF() : QSize();
    return area.isEmpty() ? limit : area.boundedTo(limit);
}

void TFoodImageControl::LoadImageFromFile(const QString &AFileName)
{
    LoadPicture(AFileName, false);
}

void TFoodImageControl::LoadPicture(const QString &AFileName, bool AInBackground)
{
    // An empty argument falls back to the resolved FImageFileName.
    const QString file = AFileName.isEmpty() ? FImageFileName : AFileName;
    if (file.isEmpty() || !Image)
        return;
    LogDebug(objectName() + QStringLiteral(".LoadImageFromFile: ") + file);
    // Every load takes a new generation, so a later load, a clear or a free makes this load's
    // callback stale.
    const quint64 generation = ++FLoadGeneration;
    const QFileInfo info(file);
    // A zero-byte file is only logged; nothing is decoded, but the picture is still repainted.
    if (info.isFile() && info.size() == 0) {
        LogDebug(QStringLiteral("  ") + objectName() + QStringLiteral(" bitmap is empty"));
    } else {
        const TPictureKey key = TPictureKey::Of(info, PictureBox());
        TPictureCache *cache = TPictureCache::Instance();
        const QImage cached = cache->Find(key);
        // A cached picture is shown at once, whichever mode was asked for.
        if (!cached.isNull()) {
            ShowPicture(file, key.Box, cached);
        } else if (AInBackground && info.isFile()) {
            cache->Request(
                key, this, [this, generation, file, box = key.Box](const TPictureResult &AResult) {
                    // Meanwhile the tile may have been cleared, reloaded or given another file.
                    if (generation != FLoadGeneration || file != FImageFileName || !Image)
                        return;
                    ShowDecoded(file, box, AResult);
                    RepaintImage();
                });
            // The return skips the repaint below, because the callback repaints once the picture
            // arrives.
            return;
        } else {
            ShowDecoded(file, key.Box, cache->Load(key));
        }
    }
    RepaintImage();
}

void TFoodImageControl::ShowDecoded(const QString &AFileName, const QSize &ABox,
                                    const TPictureResult &AResult)
{
    if (!AResult.Picture.isNull()) {
        ShowPicture(AFileName, ABox, AResult.Picture);
        return;
    }
    LogDebug(QStringLiteral("  !!") + objectName() + QStringLiteral(".LoadImageFromFile: ") +
             AResult.Error);
    // A failed decode keeps any picture already shown; the retry runs only when the tile is empty.
    if (!Image->IsEmpty())
        return;
    const QFileInfo info(AFileName);
    if (info.isFile()) {
        // One more try: the syncing may have been writing the file just now.
        const TPictureResult again = TPictureCache::Instance()->Load(TPictureKey::Of(info, ABox));
        if (!again.Picture.isNull())
            ShowPicture(AFileName, ABox, again.Picture);
    } else {
        LogDebug(objectName() + QStringLiteral(".LoadImageFromFile: FILE DOES NOT EXISTS \"") +
                 AFileName + QLatin1Char('"'));
    }
}

void TFoodImageControl::ShowPicture(const QString &AFileName, const QSize &ABox,
                                    const QImage &APicture)
{
    // The file and box are recorded with the picture, so PrepareImage can tell whether a rescale
    // is needed.
    Image->SetPicture(APicture);
    FShownFile = AFileName;
    FShownBox = ABox;
}

void TFoodImageControl::RepaintImage()
{
    // Shown at once; pending events are not processed here, as a handler run from them
    // could free this tile while it is still loading.
    if (Image && Image->isVisible())
        Image->repaint();
}

void TFoodImageControl::SchedulePrepareImage()
{
    // FPreparePending merges the several Arrange calls of one pass into one queued preparation.
    if (FPreparePending || !FImageVisible || FImageFileName.isEmpty() || !Image)
        return;
    FPreparePending = true;
    // Queued: the grid gives the tile its final size later in the same pass.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FPreparePending = false;
            PrepareImage();
        },
        Qt::QueuedConnection);
}

void TFoodImageControl::PrepareImage()
{
    if (!FImageVisible || FImageFileName.isEmpty() || !Image)
        return;
    const QSize box = PictureBox();
    // Nothing to do when the shown picture already has this box, or when it shows a file other
    // than the current one.
    if (!Image->IsEmpty() && (box == FShownBox || FShownFile != FImageFileName))
        return;
    const QFileInfo info(FImageFileName);
    if (!info.isFile() || info.size() == 0)
        return;
    const TPictureKey key = TPictureKey::Of(info, box);
    TPictureCache *cache = TPictureCache::Instance();
    if (Image->IsEmpty()) {
        // Decoded only: the picture still appears with the delayed load.
        cache->Request(key, nullptr, {});
        return;
    }
    // The generation is captured without being raised, so a newer load still wins over this
    // rescale.
    const quint64 generation = FLoadGeneration;
    cache->Request(key, this,
                   [this, generation, file = FImageFileName, box](const TPictureResult &AResult) {
                       if (generation == FLoadGeneration && file == FImageFileName && Image &&
                           !AResult.Picture.isNull())
                           ShowPicture(file, box, AResult.Picture);
                   });
}

void TFoodImageControl::LoadImage(const QString &AImagesDir)
{
    // Order matters: SetImageFileName resets FImageFileName, which the empty argument of
    // LoadImageFromFile then falls back on, and the load runs synchronously.
    ClearImage();
    SetImageFileName(AImagesDir);
    LoadImageFromFile(QString());
}

void TFoodImageControl::LoadImageDelayed(const QString &AFileName)
{
    // An empty argument keeps the file already resolved.
    if (!AFileName.isEmpty())
        FImageFileName = AFileName;
    if (!ImageDelayedLoadTimer) {
        ImageDelayedLoadTimer = new QTimer(this);
        ImageDelayedLoadTimer->setObjectName(objectName() + QStringLiteral("_DelayedLoadTimer"));
        connect(ImageDelayedLoadTimer, &QTimer::timeout, this,
                &TFoodImageControl::ImageDelayedLoadTimerTimer);
    }
    // Stopping and restarting pushes the load back by the full interval on every call.
    ImageDelayedLoadTimer->stop();
    ImageDelayedLoadTimer->setInterval(DelayedLoadMs);
    ImageDelayedLoadTimer->start();
}

void TFoodImageControl::ImageDelayedLoadTimerTimer()
{
    if (ImageDelayedLoadTimer) {
        ImageDelayedLoadTimer->stop();
        LogDebug(objectName() + QLatin1Char('.') + ImageDelayedLoadTimer->objectName() +
                 QStringLiteral(" event"));
    }
    // The tile is cleared before the background load, so the picture disappears until it is
    // decoded, unless the cache already holds it.
    ClearImage();
    LoadPicture(QString(), true);
}

void TFoodImageControl::RefreshImage()
{
    // Reloads the current file through the delayed path, so the cache can return a picture sized
    // for the new box.
    LoadImageDelayed(FImageFileName);
}
