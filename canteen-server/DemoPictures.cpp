/*
 * Draws the demo pictures as raster images: dish pictures of 800 by 600 and advert posters of 1024
 * by 768, built entirely from vector shapes with QPainter. DemoPictures::dish hashes the dish code
 * into a seed for the Dice generator and strips the dish name to a plain lowercase key. It then
 * passes both to one scene per category letter. Each scene picks a recipe by keyword substrings in
 * the key, falls back on the hash, and layers background, tableware, food and garnish with the
 * shared helpers. All random choices come from one Dice stream in drawing order, so the same code
 * and name give the same image, and changing how many draws any helper takes changes everything
 * drawn after it. The advert reuses the plated main dishes beside text that is shrunk until it
 * fits a column.
 */
#include "DemoPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QVector>
#include <QtMath>

#include <cmath>
#include <vector>

namespace {

// The frame for every dish picture. The plate, bowl and dessert scenes translate the painter to
// sceneCentre and then draw around the origin, so recipe coordinates are offsets from that point.
// The drink scenes use frame coordinates directly.
const QSize dishSize(800, 600);
// The point that plates and bowls are centred on, a little above the frame's middle. drawSoup
// moves 30 further left of it, and the drink scenes don't use it.
const QPointF sceneCentre(400, 292);

// One palette for the whole series.
const QColor plateWhite(0xFC, 0xFB, 0xF7);
// The crust shades are shared by breaded food, fries, roasted potatoes, croutons and crumbs.
// Callers derive further tones with lighter() and darker().
const QColor crust(0xD9, 0x96, 0x34);
const QColor crustLight(0xF0, 0xC2, 0x62);
const QColor crustDark(0xA5, 0x62, 0x20);
const QColor meatBrown(0x8C, 0x4E, 0x2E);
const QColor leafGreen(0x5E, 0xA0, 0x3A);
const QColor leafLight(0x93, 0xC8, 0x55);
const QColor leafDark(0x35, 0x6E, 0x28);
const QColor tomatoRed(0xE2, 0x46, 0x36);
const QColor lemonYellow(0xF7, 0xD0, 0x3E);
const QColor orangePeel(0xF3, 0x8B, 0x1F);
const QColor potatoYellow(0xF0, 0xCB, 0x68);
const QColor creamWhite(0xFB, 0xF4, 0xE2);
const QColor berryBlue(0x3D, 0x48, 0x8C);
const QColor berryRed(0xC8, 0x23, 0x4A);
// The ink for every drop shadow. softShadow only varies its alpha.
const QColor shadowInk(0x3A, 0x22, 0x10);

// Deterministic scatter: the same seed gives the same picture on every run and platform.
class Dice
{
public:
    // A zero state would stay zero through every xorshift step, so a zero seed is replaced by a
    // fixed nonzero value.
    explicit Dice(quint32 ASeed)
        : FState(ASeed ? ASeed : 0x9E3779B9u)
    {}
    // One xorshift step with shifts of 13, 17 and 5 on 32-bit unsigned state. Bits pushed out by
    // the left shifts are simply lost as part of the mixing, and the whole sequence depends only
    // on the seed.
    quint32 next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 17;
        FState ^= FState << 5;
        return FState;
    }
    // Divides the top 24 bits of one step by 2^24, giving a fraction of at least 0 and below 1.
    // For example, a step whose top bits equal 8388608 gives 0.5, which is the midpoint of the
    // range.
    qreal real(qreal ALow, qreal AHigh)
    {
        return ALow + (AHigh - ALow) * ((next() >> 8) / 16777216.0);
    }
    // Takes one step. ACount must be positive, and the result lies between 0 and ACount - 1, so
    // below(2) works as a coin toss. Taking a modulo of the shifted value leaves a slight bias for
    // counts that don't divide 2^24.
    int below(int ACount) { return int((next() >> 8) % quint32(ACount)); }

private:
    // This is the only state. Copying a Dice would fork the stream, so every helper takes it by
    // reference to keep one sequence per picture.
    quint32 FState;
};

// A 32-bit string hash over the UTF-16 code units. Each unit is xored in and the result is
// multiplied by a fixed odd factor, wrapping mod 2^32. The value seeds Dice and picks the fallback
// recipes, so changing a dish code changes its picture.
quint32 fnv(const QString &AText)
{
    quint32 hash = 2166136261u;
    for (const QChar ch : AText) {
        hash ^= ch.unicode();
        hash *= 16777619u;
    }
    return hash;
}

// Lower case without diacritics, so "Guláš" and "gulas" match alike.
QString plain(const QString &AText)
{
    // Decomposes accented letters into a base letter plus combining marks (NFD) and lower-cases
    // them. It then drops the non-spacing marks, leaving only the base letters. Characters without
    // a decomposition pass through unchanged.
    QString result;
    for (const QChar ch : AText.normalized(QString::NormalizationForm_D).toLower()) {
        if (ch.category() != QChar::Mark_NonSpacing)
            result.append(ch);
    }
    return result;
}

// A plain substring test that returns on the first word found. The words are ASCII stems, so they
// only match keys that have already passed through plain(). A stem also matches inside longer
// words, which is how "kurca" or "gulas" catch inflected names.
bool mentions(const QString &AKey, std::initializer_list<const char *> AWords)
{
    for (const char *word : AWords) {
        if (AKey.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// Angles are in degrees from the +x axis. Because the painter's y axis points down, larger angles
// turn clockwise on screen, so 90 points straight down.
QPointF polar(qreal ARadius, qreal ADegrees)
{
    const qreal angle = qDegreesToRadians(ADegrees);
    return {ARadius * std::cos(angle), ARadius * std::sin(angle)};
}

// Takes the colour by value and returns the copy with AAlpha set, from 0 (transparent) to 255
// (opaque).
QColor alpha(QColor AColor, int AAlpha)
{
    AColor.setAlpha(AAlpha);
    return AColor;
}

// A closed Catmull-Rom curve through the points.
QPainterPath smoothClosed(const QVector<QPointF> &APoints)
{
    // Needs at least one point, since at(0) is read unconditionally. Each segment from p1 to p2
    // gets Bezier handles of one sixth of the chord between that point's neighbours, which is the
    // Catmull-Rom conversion. The curve therefore passes through every point with a continuous
    // tangent. The indices wrap, so the last segment returns to the first point.
    QPainterPath path;
    const int n = APoints.size();
    path.moveTo(APoints.at(0));
    for (int i = 0; i < n; ++i) {
        const QPointF &p0 = APoints.at((i + n - 1) % n);
        const QPointF &p1 = APoints.at(i);
        const QPointF &p2 = APoints.at((i + 1) % n);
        const QPointF &p3 = APoints.at((i + 2) % n);
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    path.closeSubpath();
    return path;
}

// An organic, slightly irregular ellipse.
QPainterPath blob(Dice &ADice, const QPointF &ACentre, qreal ARx, qreal ARy, qreal AWobble,
                  int APoints = 9, qreal AAngle = 0)
{
    // The points sit at equal angle steps on an ellipse with radii ARx and ARy. Each point's
    // radius is scaled by 1 plus a random factor within ±AWobble, so a wobble of 0.1 lets a 120
    // radius vary from 108 to 132. The transform then rotates the points by AAngle and moves them
    // to ACentre. Each point takes one Dice draw, so APoints also shifts every later draw.
    QVector<QPointF> points;
    QTransform t;
    t.translate(ACentre.x(), ACentre.y());
    t.rotate(AAngle);
    for (int i = 0; i < APoints; ++i) {
        const qreal k = 1 + ADice.real(-AWobble, AWobble);
        points << t.map(QPointF(ARx * k, 0) * std::cos(2 * M_PI * i / APoints) +
                        QPointF(0, ARy * k) * std::sin(2 * M_PI * i / APoints));
    }
    return smoothClosed(points);
}

// Builds the ellipse around the origin, rotates it by AAngle degrees and moves it to ACentre.
// Unlike blob(), it takes no Dice draws.
QPainterPath ellipsePath(const QPointF &ACentre, qreal ARx, qreal ARy, qreal AAngle = 0)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), ARx, ARy);
    QTransform t;
    t.translate(ACentre.x(), ACentre.y());
    t.rotate(AAngle);
    return t.map(path);
}

// Works like ellipsePath for a rounded rectangle centred on ACentre. With AAngle 0, AWidth runs
// along x.
QPainterPath roundRectPath(const QPointF &ACentre, qreal AWidth, qreal AHeight, qreal ARadius,
                           qreal AAngle = 0)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(-AWidth / 2, -AHeight / 2, AWidth, AHeight), ARadius, ARadius);
    QTransform t;
    t.translate(ACentre.x(), ACentre.y());
    t.rotate(AAngle);
    return t.map(path);
}

// Light from the top left: brighter there, darker towards the bottom right.
QBrush lit(const QPainterPath &AShape, const QColor &AColor, int ALighter = 118, int ADarker = 118)
{
    // The gradient's centre sits 22% of the width left of the shape's centre and 28% of the height
    // above it. Its radius is 0.78 of the longer side, so the far corner reaches the dark stop.
    // ALighter and ADarker are QColor factors in percent, so 118 means about 18% brighter or
    // darker.
    const QRectF b = AShape.boundingRect();
    QRadialGradient g(b.center() - QPointF(b.width() * 0.22, b.height() * 0.28),
                      qMax(b.width(), b.height()) * 0.78);
    g.setColorAt(0, AColor.lighter(ALighter));
    g.setColorAt(0.55, AColor);
    g.setColorAt(1, AColor.darker(ADarker));
    return g;
}

// Rejection sampling: tries up to 40 random points in the bounding box, each costing two Dice
// draws, and returns the first one inside the path. Thin or ring-shaped areas can miss all 40
// tries and then fall back to the box centre, which makes flecks bunch there. The number of draws
// used varies with the shape.
QPointF inside(Dice &ADice, const QPainterPath &AArea)
{
    const QRectF b = AArea.boundingRect();
    for (int i = 0; i < 40; ++i) {
        const QPointF point(ADice.real(b.left(), b.right()), ADice.real(b.top(), b.bottom()));
        if (AArea.contains(point))
            return point;
    }
    return b.center();
}

// Leaves the pen off and the brush set to AColor. Later drawEllipse calls in the caller inherit
// that brush.
void dot(QPainter &APainter, const QPointF &ACentre, qreal ARadius, const QColor &AColor)
{
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(AColor);
    APainter.drawEllipse(ACentre, ARadius, ARadius);
}

// Scatters small flecks (herbs, pepper, sugar, crumbs) over an area.
void sprinkle(QPainter &APainter, Dice &ADice, const QPainterPath &AArea, int ACount,
              const QColor &AColor, qreal ASizeMin, qreal ASizeMax)
{
    // Each fleck takes its spot from inside() and two more draws, one for its size and one for its
    // squash, so its height is 55 to 100% of its width.
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(AColor);
    for (int i = 0; i < ACount; ++i) {
        const QPointF at = inside(ADice, AArea);
        const qreal r = ADice.real(ASizeMin, ASizeMax);
        APainter.drawEllipse(at, r, r * ADice.real(0.55, 1.0));
    }
}

// Raw pointers and plain loops: the server is often built without optimisation.
void blurLine(quint32 *AData, int AStride, int ACount, int ARadius, quint32 *ATmp)
{
    // Copies the line first, because the loop below overwrites pixels while the sliding window
    // still needs their old values.
    for (int i = 0; i < ACount; ++i)
        ATmp[i] = AData[i * AStride];
    // Keeps running sums per channel for a box of 2 * ARadius + 1 pixels. Pixels past either end
    // count as zero while the divisor stays fixed, so the edges of the line fade towards
    // transparent.
    const int window = 2 * ARadius + 1;
    int b = 0, g = 0, r = 0, a = 0;
    // Primes the sums with the pixels the window covers at index 0, that is indices 0 to ARadius,
    // stopping early on lines shorter than that.
    for (int i = 0; i <= ARadius && i < ACount; ++i) {
        const quint32 v = ATmp[i];
        b += v & 0xFF;
        g += (v >> 8) & 0xFF;
        r += (v >> 16) & 0xFF;
        a += v >> 24;
    }
    // Each output is the current sum divided by the window size. The window then slides one step:
    // the pixel leaving on the left is subtracted and the pixel entering on the right is added.
    // With ARadius 1 and alphas 0, 90 and 90, the outputs are 30, 60 and 60.
    for (int i = 0; i < ACount; ++i) {
        // The four 8-bit channels are unpacked from the 32-bit pixel and repacked after division.
        // Since every channel of a premultiplied pixel is at most its alpha, the averages keep
        // that property.
        AData[i * AStride] = quint32(b / window) | quint32(g / window) << 8 |
                             quint32(r / window) << 16 | quint32(a / window) << 24;
        if (i - ARadius >= 0) {
            const quint32 v = ATmp[i - ARadius];
            b -= v & 0xFF;
            g -= (v >> 8) & 0xFF;
            r -= (v >> 16) & 0xFF;
            a -= v >> 24;
        }
        if (i + ARadius + 1 < ACount) {
            const quint32 v = ATmp[i + ARadius + 1];
            b += v & 0xFF;
            g += (v >> 8) & 0xFF;
            r += (v >> 16) & 0xFF;
            a += v >> 24;
        }
    }
}

// Two box passes each way come close to a Gaussian and stay cheap on a small mask.
void boxBlur(QImage &AImage, int ARadius)
{
    // Assumes a 32-bit pixel format. The stride is bytesPerLine counted in pixels, so the column
    // passes step over any row padding.
    const int w = AImage.width();
    const int h = AImage.height();
    const int stride = AImage.bytesPerLine() / 4;
    // One scratch buffer, long enough for either a row or a column, is reused by every line.
    std::vector<quint32> tmp(size_t(qMax(w, h)));
    auto *bits = reinterpret_cast<quint32 *>(AImage.bits());
    // Blurs all rows and then all columns, and does this twice. Each box pass spreads the shape by
    // ARadius, and the second pass rounds off the hard ramp a single box leaves.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            blurLine(bits + y * stride, 1, w, ARadius, tmp.data());
        for (int x = 0; x < w; ++x)
            blurLine(bits + x, stride, h, ARadius, tmp.data());
    }
}

// A soft drop shadow: the shape drawn at quarter size, blurred, and scaled back up smoothly.
void softShadow(QPainter &APainter, const QPainterPath &AShape, const QPointF &AOffset, qreal ABlur,
                int AAlpha)
{
    const QRectF bounds = AShape.boundingRect();
    // Shapes whose bounding box is under 900 square units, about 30 by 30, skip the mask. They get
    // a plain copy shifted by 70% of the offset at half the alpha.
    if (bounds.width() * bounds.height() < 900) {
        // Too small for the blur to show: a plain faint copy is enough.
        APainter.fillPath(AShape.translated(AOffset * 0.7), alpha(shadowInk, AAlpha / 2));
        return;
    }
    // The mask is painted at a quarter of the scene resolution, so blurring it touches only a
    // sixteenth of the pixels.
    const qreal scale = 0.25;
    // The shadow box is the shape's box moved by the offset and widened by twice the blur on every
    // side, so the blurred edge isn't cut off. For example, a plate of radius 232 with blur 20
    // gives a box of 544 by 544 and a mask of 136 by 136.
    const QRectF area = AShape.boundingRect().translated(AOffset).adjusted(-2 * ABlur, -2 * ABlur,
                                                                           2 * ABlur, 2 * ABlur);
    const QSize size(qMax(1, qCeil(area.width() * scale)), qMax(1, qCeil(area.height() * scale)));
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.scale(scale, scale);
        // Painting at quarter scale with the shape moved by the offset relative to the box corner
        // makes the mask's pixel (0, 0) line up with area.topLeft().
        m.translate(-area.topLeft() + AOffset);
        m.fillPath(AShape, alpha(shadowInk, AAlpha));
    }
    // The blur radius is in mask pixels: a quarter of ABlur, halved, rounded, and at least 1. A
    // blur of 20 gives qRound(2.5), which is 3.
    boxBlur(mask, qMax(1, qRound(ABlur * scale / 2)));
    // Draws the mask back at four times its size into the box. Both painters in this file enable
    // SmoothPixmapTransform, so the scaling is filtered. Because of qCeil, the drawn box can be up
    // to four units larger than area.
    APainter.drawImage(QRectF(area.topLeft(), QSizeF(size) / scale), mask);
}

// ---------------------------------------------------------------- backgrounds

// Backgrounds are flat fills with a little pattern: smooth full-frame gradients and fine
// noise make the PNG encoder several times slower, and seeding writes dozens of pictures.

void woodBackground(QPainter &APainter, Dice &ADice, const QColor &ABase)
{
    // Draws four planks of 150 pixels across the 600-high frame. Each plank gets its own slight
    // brightness from lighter(96..104), three wavy grain lines, a knot of three rings on a coin
    // toss, and a dark 3-pixel seam along its top.
    const int planks = 4;
    const int h = dishSize.height() / planks;
    for (int i = 0; i < planks; ++i) {
        const QRect r(0, i * h, dishSize.width(), h);
        APainter.fillRect(r, ABase.lighter(96 + ADice.below(9)));
        APainter.setBrush(Qt::NoBrush);
        APainter.setPen(QPen(alpha(ABase.darker(135), 60), 2));
        for (int k = 0; k < 3; ++k) {
            const qreal y = r.top() + ADice.real(14, h - 14);
            QPainterPath grain;
            grain.moveTo(-20, y);
            // Grain segments are 270 wide and start 20 left of the frame, so each line runs off
            // both edges.
            for (qreal x = -20; x < dishSize.width() + 20; x += 270)
                grain.cubicTo(x + 90, y + ADice.real(-7, 7), x + 180, y + ADice.real(-7, 7),
                              x + 270, y + ADice.real(-2, 2));
            APainter.drawPath(grain);
        }
        if (ADice.below(2) == 0) {
            const QPointF knot(ADice.real(60, dishSize.width() - 60), r.center().y());
            for (int k = 1; k <= 3; ++k)
                APainter.drawEllipse(knot, 10.0 * k, 4.0 * k);
        }
        APainter.fillRect(QRect(0, r.top(), dishSize.width(), 3), ABase.darker(135));
    }
    // Leaves the pen off, as most helpers here do, so the fills that follow draw no outline.
    APainter.setPen(Qt::NoPen);
}

// A gingham table cloth.
void clothBackground(QPainter &APainter, const QColor &ATint)
{
    APainter.fillRect(QRect(QPoint(0, 0), dishSize), QColor(0xFC, 0xF9, 0xF3));
    // Lays translucent vertical and horizontal bands 50 wide every 100 pixels. Where bands cross,
    // the tint is applied twice and comes out darker, which gives the check pattern.
    const int cell = 50;
    const QColor band = alpha(ATint, 80);
    for (int x = 0; x < dishSize.width(); x += 2 * cell)
        APainter.fillRect(QRect(x, 0, cell, dishSize.height()), band);
    for (int y = 0; y < dishSize.height(); y += 2 * cell)
        APainter.fillRect(QRect(0, y, dishSize.width(), cell), band);
}

// A tinted cloth with small dots.
void dottedBackground(QPainter &APainter, const QColor &ATint)
{
    APainter.fillRect(QRect(QPoint(0, 0), dishSize), ATint);
    const int step = 40;
    // Odd rows shift by half a step for a staggered pattern. Both loops run one step past the
    // frame, so dots cut by the edges still show.
    for (int y = 0; y < dishSize.height() + step; y += step) {
        for (int x = (y / step) % 2 ? step / 2 : 0; x < dishSize.width() + step; x += step)
            dot(APainter, QPointF(x, y), 4.5, ATint.lighter(110));
    }
}

// The horizon line of the drink scenes, with the wall above and the counter below. The glasses
// stand at y 520 and the cup at 480, both on the counter.
const qreal tableTop = 415;

// A tinted wall and a light wooden counter, for drinks seen from the side.
void counterBackground(QPainter &APainter, Dice &ADice, const QColor &ATint)
{
    // Fills the wall with the tint and adds one large, slightly lighter disc behind where the
    // drink stands.
    APainter.fillRect(QRectF(0, 0, dishSize.width(), tableTop), ATint);
    dot(APainter, QPointF(dishSize.width() * 0.5, tableTop * 0.55), 240, ATint.lighter(106));
    const QRectF counter(0, tableTop, dishSize.width(), dishSize.height() - tableTop);
    APainter.fillRect(counter, QColor(0xDC, 0xB8, 0x86));
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(QColor(0xB0, 0x84, 0x52, 90), 2));
    // The gaps between grain lines widen towards the viewer. The first line is 22 below the
    // counter edge and each gap grows by 35%, so lines fall at about 437, 453, 475, 504, 543 and
    // 596.
    for (qreal y = tableTop + 22, step = 16; y < dishSize.height(); y += step, step *= 1.35) {
        QPainterPath grain;
        grain.moveTo(-10, y);
        for (qreal x = -10; x < dishSize.width() + 10; x += 270)
            grain.cubicTo(x + 90, y + ADice.real(-3, 3), x + 180, y + ADice.real(-3, 3), x + 270,
                          y);
        APainter.drawPath(grain);
    }
    // A light 4-pixel band marks the counter's front edge. It is drawn after the grain so it stays
    // clean.
    APainter.fillRect(QRectF(0, tableTop, dishSize.width(), 4), QColor(0xF0, 0xD6, 0xAE));
    APainter.setPen(Qt::NoPen);
}

// ---------------------------------------------------------------- tableware (seen from above)

// A crescent of shade along the top-left edge of a round area, as cast by a rim above it.
void rimShade(QPainter &APainter, const QPainterPath &AArea, qreal AOffset, const QColor &AShade)
{
    // Keeps the part of the area not covered by its own copy moved right and down by AOffset, with
    // y moved 1.3 times as far. The result is a crescent along the top-left edge. A negative
    // offset, as used in knedla(), puts the crescent on the bottom-right.
    APainter.fillPath(AArea.subtracted(AArea.translated(AOffset, AOffset * 1.3)), AShade);
}

void plate(QPainter &APainter, const QPointF &ACentre, qreal ARadius, const QColor &ABand)
{
    // Layer order matters here: the shadow first, then a darker rim disc with a white disc 3
    // smaller shifted up-left over it, then the optional band, then the well.
    softShadow(APainter, ellipsePath(ACentre, ARadius, ARadius), QPointF(10, 16), 20, 110);
    APainter.setPen(Qt::NoPen);
    dot(APainter, ACentre, ARadius, plateWhite.darker(110));
    dot(APainter, ACentre - QPointF(2, 3), ARadius - 3, plateWhite);
    // Pass an invalid QColor() for a plain plate. The band ring sits at 90% of the radius and is
    // 2.2% of the radius wide.
    if (ABand.isValid()) {
        APainter.setBrush(Qt::NoBrush);
        APainter.setPen(QPen(ABand, ARadius * 0.022));
        APainter.drawEllipse(ACentre, ARadius * 0.9, ARadius * 0.9);
        APainter.setPen(Qt::NoPen);
    }
    // The well sits a little lower than the rim.
    const QPainterPath well = ellipsePath(ACentre, ARadius * 0.74, ARadius * 0.74);
    // The well fills 74% of the radius, and rimShade darkens its top-left edge as though the rim
    // overhangs it.
    APainter.fillPath(well, plateWhite.darker(103));
    rimShade(APainter, well, ARadius * 0.025, plateWhite.darker(112));
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(QColor(255, 255, 255, 230), 2.5));
    // drawArc takes sixteenths of a degree, counting anticlockwise from 3 o'clock. Starting at
    // -100 and sweeping 120 puts the bright arc along the well's lower-right side.
    APainter.drawArc(QRectF(ACentre.x() - ARadius * 0.76, ACentre.y() - ARadius * 0.76,
                            ARadius * 1.52, ARadius * 1.52),
                     -100 * 16, 120 * 16);
    APainter.setPen(Qt::NoPen);
}

// A bowl seen from above; returns the outline of its content.
QPainterPath bowl(QPainter &APainter, const QPointF &ACentre, qreal ARadius, const QColor &AGlaze,
                  const QColor &AInside = plateWhite)
{
    // Draws the shadow, a darker outer disc and the glaze 4 smaller offset up-left, with a pale
    // arc on the upper-left rim.
    softShadow(APainter, ellipsePath(ACentre, ARadius, ARadius), QPointF(12, 18), 22, 120);
    dot(APainter, ACentre, ARadius, AGlaze.darker(112));
    dot(APainter, ACentre - QPointF(2, 3), ARadius - 4, AGlaze);
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(alpha(AGlaze.lighter(135), 200), 3, Qt::SolidLine, Qt::RoundCap));
    APainter.drawArc(QRectF(ACentre.x() - ARadius * 0.95, ACentre.y() - ARadius * 0.95,
                            ARadius * 1.9, ARadius * 1.9),
                     110 * 16, 70 * 16);
    APainter.setPen(Qt::NoPen);
    // The inner wall: in shade towards the light, bright on the far side.
    const QPainterPath wall = ellipsePath(ACentre, ARadius * 0.9, ARadius * 0.9);
    // The inner wall covers 90% of the radius. The content disc returned below sits inside it,
    // leaving a ring of wall visible.
    APainter.fillPath(wall, AInside);
    rimShade(APainter, wall, ARadius * 0.05, AInside.darker(118));
    // Returns the content disc at 79% of the radius, nudged 2.5% right and 3.5% down. For radius
    // 200 that is a circle of 158 around (5, 7). Callers fill this path with the food.
    return ellipsePath(ACentre + QPointF(ARadius * 0.025, ARadius * 0.035), ARadius * 0.79,
                       ARadius * 0.79);
}

// Shades the content's edge on the side the bowl's wall overhangs.
void innerShade(QPainter &APainter, const QPainterPath &AContent, int AAlpha = 90)
{
    // The offset is 3% of the content's width, about 9.5 for a content disc 316 wide. The alpha is
    // halved, so the default of 90 gives 45.
    rimShade(APainter, AContent, AContent.boundingRect().width() * 0.03,
             QColor(40, 20, 0, AAlpha / 2));
}

void silver(QPainter &APainter, const QPainterPath &AShape)
{
    // Draws the shadow first, then a light-dark-light diagonal gradient across the bounding box
    // and a thin grey outline. All cutlery goes through this.
    softShadow(APainter, AShape, QPointF(6, 10), 7, 110);
    const QRectF b = AShape.boundingRect();
    QLinearGradient g(b.topLeft(), b.bottomRight());
    g.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
    g.setColorAt(0.5, QColor(0xC2, 0xC8, 0xCE));
    g.setColorAt(1, QColor(0xE8, 0xEB, 0xEE));
    APainter.fillPath(AShape, g);
    APainter.strokePath(AShape, QPen(QColor(0x70, 0x78, 0x80, 120), 1.2));
}

QPainterPath placed(const QPainterPath &APath, const QPointF &AAt, qreal AAngle)
{
    // Rotates about the path's own origin and then moves that origin to AAt. Shapes are therefore
    // built around the point they should turn on.
    QTransform t;
    t.translate(AAt.x(), AAt.y());
    t.rotate(AAngle);
    return t.map(APath);
}

// Cutlery is drawn pointing up (-y) from its top end at the origin, then placed.
void fork(QPainter &APainter, const QPointF &AAt, qreal AAngle, qreal ALength = 250)
{
    // The shapes run down the +y axis from the tine tips at the origin. The tines reach 30% of the
    // length, the neck spans 26 to 46%, and the handle runs from 42% to the end. Uniting the
    // overlapping parts gives one outline, so silver() shades and strokes it once.
    const qreal l = ALength;
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-10, l * 0.42, 20, l * 0.58), 10, 10);
    QPainterPath neck;
    neck.moveTo(-5, l * 0.46);
    neck.cubicTo(-6, l * 0.38, -17, l * 0.34, -17, l * 0.26);
    neck.lineTo(17, l * 0.26);
    neck.cubicTo(17, l * 0.34, 6, l * 0.38, 5, l * 0.46);
    neck.closeSubpath();
    QPainterPath head = handle.united(neck);
    // Four tines 6 wide and 9.2 apart start at x -17, so together they span -17 to about 16.6,
    // matching the neck's width of ±17.
    for (int i = 0; i < 4; ++i) {
        QPainterPath tine;
        tine.addRoundedRect(QRectF(-17 + i * 9.2, 0, 6, l * 0.3), 3, 3);
        head = head.united(tine);
    }
    silver(APainter, placed(head, AAt, AAngle));
}

void knife(QPainter &APainter, const QPointF &AAt, qreal AAngle, qreal ALength = 260)
{
    // The blade has a rounded tip and covers the first 56% of the length. A 22-wide handle
    // overlaps it from 54%, and the two are united before shading.
    const qreal l = ALength;
    QPainterPath blade;
    blade.moveTo(-11, l * 0.56);
    blade.lineTo(-11, l * 0.06);
    blade.quadTo(-11, 0, 0, 0);
    blade.quadTo(13, 0, 12, l * 0.12);
    blade.lineTo(9, l * 0.56);
    blade.closeSubpath();
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-11, l * 0.54, 22, l * 0.46), 11, 11);
    silver(APainter, placed(blade.united(handle), AAt, AAngle));
}

void spoon(QPainter &APainter, const QPointF &AAt, qreal AAngle, qreal ALength = 250)
{
    const qreal l = ALength;
    // The bowl is an ellipse 27 across, with a half height of 15% of the length, centred at 15%.
    // The handle flares to ±11 and closes with a curve just past the end.
    QPainterPath bowlShape;
    bowlShape.addEllipse(QPointF(0, l * 0.15), 27, l * 0.15);
    QPainterPath handle;
    handle.moveTo(-4, l * 0.28);
    handle.cubicTo(-5, l * 0.5, -12, l * 0.7, -11, l * 0.95);
    handle.quadTo(0, l * 1.02, 11, l * 0.95);
    handle.cubicTo(12, l * 0.7, 5, l * 0.5, 4, l * 0.28);
    handle.closeSubpath();
    const QPainterPath shape = placed(bowlShape.united(handle), AAt, AAngle);
    silver(APainter, shape);
    // The hollow is a smaller lit ellipse laid over the silver. It uses the same placement, so it
    // turns with the spoon.
    const QPainterPath hollow =
        placed(ellipsePath(QPointF(3, l * 0.16), 19, l * 0.12), AAt, AAngle);
    APainter.fillPath(hollow, lit(hollow, QColor(0xD4, 0xD9, 0xDE), 112, 125));
}

// ---------------------------------------------------------------- garnish and small pieces

void leaf(QPainter &APainter, const QPointF &ABase, qreal ALength, qreal AWidth, qreal AAngle,
          const QColor &AColor)
{
    // A lens shape from the base along +x that bulges by AWidth on either side. The vein is a
    // slightly bowed line from 4% to 88% of the length, drawn at least 1 wide.
    QPainterPath shape;
    shape.moveTo(0, 0);
    shape.cubicTo(ALength * 0.25, -AWidth, ALength * 0.75, -AWidth * 0.8, ALength, 0);
    shape.cubicTo(ALength * 0.75, AWidth * 0.8, ALength * 0.25, AWidth, 0, 0);
    const QPainterPath at = placed(shape, ABase, AAngle);
    softShadow(APainter, at, QPointF(2, 3), 3, 70);
    APainter.fillPath(at, lit(at, AColor, 120, 115));
    QPainterPath vein;
    vein.moveTo(ALength * 0.04, 0);
    vein.quadTo(ALength * 0.5, -AWidth * 0.12, ALength * 0.88, 0);
    APainter.strokePath(placed(vein, ABase, AAngle),
                        QPen(alpha(AColor.lighter(145), 200), qMax(1.0, AWidth * 0.1)));
}

void parsley(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ASize)
{
    // Three stems 120 degrees apart from a random start. Each stem carries three lobes spread 70
    // degrees around its end, with the middle lobe lighter, plus a pale midrib. Each lobe is a
    // seven-point blob, so one sprig takes 67 Dice draws.
    const qreal base = ADice.real(0, 360);
    APainter.setPen(QPen(leafDark, ASize * 0.08, Qt::SolidLine, Qt::RoundCap));
    for (int k = 0; k < 3; ++k)
        APainter.drawLine(AAt, AAt + polar(ASize * 0.45, base + k * 120));
    APainter.setPen(Qt::NoPen);
    for (int k = 0; k < 3; ++k) {
        const qreal angle = base + k * 120 + ADice.real(-15, 15);
        const QPointF centre = AAt + polar(ASize * 0.55, angle);
        for (int lobe = 0; lobe < 3; ++lobe) {
            const QPointF at = centre + polar(ASize * 0.2, angle + (lobe - 1) * 70);
            const QPainterPath piece = blob(ADice, at, ASize * 0.3, ASize * 0.26, 0.18, 7);
            APainter.fillPath(piece, lit(piece, lobe == 1 ? leafGreen : leafGreen.darker(112)));
        }
        APainter.setPen(QPen(alpha(leafLight.lighter(130), 160), 1.2));
        APainter.drawLine(centre - polar(ASize * 0.15, angle), centre + polar(ASize * 0.3, angle));
        APainter.setPen(Qt::NoPen);
    }
}

void dill(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ASize, qreal AAngle)
{
    // Draws seven pairs of side strokes at ±50 degrees, spaced 14% of ASize along the stem. Only
    // the stroke lengths are random. The main stem is drawn last, over the branch ends.
    APainter.setPen(QPen(leafGreen.darker(115), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 7; ++i) {
        const QPointF stem = AAt + polar(i * ASize * 0.14, AAngle);
        for (int side = -1; side <= 1; side += 2) {
            const QPointF tip = stem + polar(ASize * ADice.real(0.18, 0.3), AAngle + side * 50);
            APainter.drawLine(stem, tip);
        }
    }
    APainter.drawLine(AAt, AAt + polar(ASize, AAngle));
    APainter.setPen(Qt::NoPen);
}

void chives(QPainter &APainter, Dice &ADice, const QPainterPath &AArea, int ACount)
{
    // Each piece is a short rounded stroke 10 to 18 long at a random angle. Pieces whose index
    // divides by 3 use the lighter green.
    for (int i = 0; i < ACount; ++i) {
        const QPointF at = inside(ADice, AArea);
        const QPointF along = polar(ADice.real(5, 9), ADice.real(0, 180));
        APainter.setPen(QPen(i % 3 ? leafGreen : leafLight, 3.2, Qt::SolidLine, Qt::RoundCap));
        APainter.drawLine(at - along, at + along);
    }
    APainter.setPen(Qt::NoPen);
}

void rosemary(QPainter &APainter, const QPointF &AAt, qreal ALength, qreal AAngle)
{
    // A brown twig with ten pairs of needles at ±55 degrees. The pairs start at 8% of its length
    // and recur every 9%, up to 89%.
    APainter.setPen(QPen(QColor(0x6B, 0x5A, 0x3A), 2.5, Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(AAt, AAt + polar(ALength, AAngle));
    APainter.setPen(QPen(QColor(0x3E, 0x6A, 0x45), 3.5, Qt::SolidLine, Qt::RoundCap));
    for (qreal s = 0.08; s < 0.95; s += 0.09) {
        const QPointF at = AAt + polar(ALength * s, AAngle);
        APainter.drawLine(at, at + polar(ALength * 0.12, AAngle - 55));
        APainter.drawLine(at, at + polar(ALength * 0.12, AAngle + 55));
    }
    APainter.setPen(Qt::NoPen);
}

// A citrus slice from above; ASpan 180 gives a half slice (a wedge lying on the plate).
void citrus(QPainter &APainter, const QPointF &AAt, qreal ARadius, const QColor &APeel,
            const QColor &AFlesh, qreal ASpan = 360, qreal AAngle = 0)
{
    // A full circle when ASpan is 360 or more, otherwise a pie slice. arcTo counts anticlockwise
    // while polar() turns clockwise on screen, so both angles are negated to keep the peel and the
    // segments on the same side.
    const QRectF outer(AAt.x() - ARadius, AAt.y() - ARadius, 2 * ARadius, 2 * ARadius);
    QPainterPath peel;
    if (ASpan >= 360) {
        peel.addEllipse(outer);
    } else {
        peel.moveTo(AAt);
        peel.arcTo(outer, -AAngle, -ASpan);
        peel.closeSubpath();
    }
    softShadow(APainter, peel, QPointF(3, 5), 4, 90);
    APainter.fillPath(peel, lit(peel, APeel, 110, 112));
    const qreal pith = ARadius * 0.88;
    const int segments = 9;
    const qreal step = 360.0 / segments;
    // Nine 40-degree segments, each trimmed by 4 degrees at both ends to leave pith between them.
    // The loop stops at the first segment that would end past the span. With ASpan 180, segments
    // end at 36, 76, 116 and 156 degrees; the fifth would end at 196, so it stops the loop and
    // four are drawn.
    for (int i = 0; i < segments; ++i) {
        const qreal from = AAngle + i * step + 4;
        if (from + step - 8 > AAngle + ASpan + 0.1)
            break;
        QPainterPath segment;
        // Each segment starts at 10% of the radius along its middle direction and arcs around at
        // 0.88 × 0.94 of the radius.
        const QPointF start = AAt + polar(ARadius * 0.1, from + step / 2 - 4);
        segment.moveTo(start);
        segment.arcTo(
            QRectF(AAt.x() - pith * 0.94, AAt.y() - pith * 0.94, 2 * pith * 0.94, 2 * pith * 0.94),
            -from, -(step - 8));
        segment.closeSubpath();
        QRadialGradient g(AAt, pith);
        g.setColorAt(0, AFlesh.lighter(118));
        g.setColorAt(1, AFlesh);
        APainter.fillPath(segment, g);
    }
    // The shine is only added to a whole slice; wedges skip it.
    if (ASpan >= 360) {
        APainter.setBrush(QColor(255, 255, 255, 60));
        APainter.drawEllipse(AAt - QPointF(ARadius * 0.3, ARadius * 0.3), ARadius * 0.3,
                             ARadius * 0.16);
    }
}

void lemonWedge(QPainter &APainter, const QPointF &AAt, qreal ARadius, qreal AAngle)
{
    // A half slice whose straight edge follows AAngle, with the peel slightly darker than plain
    // lemon.
    citrus(APainter, AAt, ARadius, lemonYellow.darker(105), QColor(0xFA, 0xE8, 0x8A), 180, AAngle);
}

void cherryTomato(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ARadius)
{
    // The body is turned at random, so its slight squash differs each time. Five sepals sit 72
    // degrees apart around the stem, all turned by one shared random offset.
    const QPainterPath body = ellipsePath(AAt, ARadius, ARadius * 0.94, ADice.real(0, 180));
    softShadow(APainter, body, QPointF(3, 5), 5, 110);
    APainter.fillPath(body, lit(body, tomatoRed, 125, 125));
    APainter.setBrush(QColor(255, 255, 255, 150));
    APainter.drawEllipse(AAt + QPointF(-ARadius * 0.38, -ARadius * 0.4), ARadius * 0.22,
                         ARadius * 0.13);
    const qreal turn = ADice.real(0, 72);
    for (int i = 0; i < 5; ++i) {
        const QPainterPath sepal = ellipsePath(AAt + polar(ARadius * 0.2, turn + i * 72),
                                               ARadius * 0.24, ARadius * 0.08, turn + i * 72);
        APainter.fillPath(sepal, leafGreen.darker(115));
    }
}

void tomatoSlice(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ARadius)
{
    // Draws a red skin blob, a lighter flesh disc at 86%, and four seed chambers 90 degrees apart
    // with three seeds across each. A pale core goes on last.
    const QPainterPath body = blob(ADice, AAt, ARadius, ARadius, 0.05, 10);
    softShadow(APainter, body, QPointF(2, 4), 4, 80);
    APainter.fillPath(body, tomatoRed);
    APainter.setBrush(QColor(0xF2, 0x6A, 0x52));
    APainter.drawEllipse(AAt, ARadius * 0.86, ARadius * 0.86);
    const qreal turn = ADice.real(0, 90);
    for (int i = 0; i < 4; ++i) {
        const QPointF at = AAt + polar(ARadius * 0.46, turn + i * 90);
        const QPainterPath chamber = ellipsePath(at, ARadius * 0.3, ARadius * 0.2, turn + i * 90);
        APainter.fillPath(chamber, QColor(0xF8, 0x9A, 0x6E));
        for (int s = -1; s <= 1; ++s)
            dot(APainter, at + polar(ARadius * 0.1 * s, turn + i * 90 + 90), ARadius * 0.05,
                QColor(0xF7, 0xE0, 0x9A));
    }
    APainter.setBrush(QColor(0xF4, 0x84, 0x68));
    APainter.drawEllipse(AAt, ARadius * 0.16, ARadius * 0.16);
}

void cucumberSlice(QPainter &APainter, const QPointF &AAt, qreal ARadius)
{
    // Three concentric discs for the skin, flesh and core, plus six seeds at 60-degree steps on a
    // ring at a third of the radius. It takes no Dice draws.
    softShadow(APainter, ellipsePath(AAt, ARadius, ARadius), QPointF(2, 4), 4, 80);
    dot(APainter, AAt, ARadius, QColor(0x3E, 0x7A, 0x2E));
    dot(APainter, AAt, ARadius * 0.88, QColor(0xCB, 0xE3, 0x9A));
    dot(APainter, AAt, ARadius * 0.55, QColor(0xE4, 0xF0, 0xC0));
    for (int i = 0; i < 6; ++i) {
        const QPainterPath seed = ellipsePath(AAt + polar(ARadius * 0.33, i * 60 + 30),
                                              ARadius * 0.1, ARadius * 0.05, i * 60 + 30);
        APainter.fillPath(seed, QColor(0xF6, 0xF8, 0xE6));
    }
}

void onionRing(QPainter &APainter, const QPointF &AAt, qreal ARadius, qreal AAngle,
               const QColor &AColor)
{
    // Uses stroked outlines rather than fills: a ring 20% of the radius thick with a thin white
    // inner line. Both are squashed to 80% height and turned by AAngle.
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(AColor, ARadius * 0.2));
    APainter.drawPath(ellipsePath(AAt, ARadius, ARadius * 0.8, AAngle));
    APainter.setPen(QPen(alpha(Qt::white, 150), ARadius * 0.06));
    APainter.drawPath(ellipsePath(AAt, ARadius * 0.9, ARadius * 0.72, AAngle));
    APainter.setPen(Qt::NoPen);
}

void whippedCream(QPainter &APainter, const QPointF &AAt, qreal ARadius)
{
    softShadow(APainter, ellipsePath(AAt, ARadius, ARadius), QPointF(3, 6), 6, 90);
    // Three rings of eight petals at 100%, 70% and 40% of the radius. Each ring is turned 22
    // degrees further, so the petals of one ring sit between those of the next.
    for (int ring = 0; ring < 3; ++ring) {
        const qreal r = ARadius * (1 - ring * 0.3);
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * 45 + ring * 22;
            const QPainterPath petal =
                ellipsePath(AAt + polar(r * 0.6, angle), r * 0.42, r * 0.26, angle);
            APainter.fillPath(petal, lit(petal, QColor(0xFE, 0xFB, 0xF4), 104, 112));
            APainter.strokePath(petal, QPen(QColor(0xD9, 0xCF, 0xBE, 150), 1));
        }
    }
    dot(APainter, AAt, ARadius * 0.16, QColor(0xF4, 0xEE, 0xE2));
}

void mint(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ASize)
{
    // Three leaves from one base point, 110 degrees apart after one random turn.
    const qreal turn = ADice.real(0, 360);
    for (int i = 0; i < 3; ++i)
        leaf(APainter, AAt, ASize, ASize * 0.42, turn + i * 110, QColor(0x4F, 0xA8, 0x4E));
}

void blueberry(QPainter &APainter, const QPointF &AAt, qreal ARadius)
{
    // A lit ball with a darker spot placed down and to the right of centre.
    const QPainterPath body = ellipsePath(AAt, ARadius, ARadius);
    softShadow(APainter, body, QPointF(2, 3), 3, 90);
    APainter.fillPath(body, lit(body, berryBlue, 135, 125));
    dot(APainter, AAt + QPointF(ARadius * 0.2, ARadius * 0.15), ARadius * 0.25,
        berryBlue.darker(150));
}

void raspberry(QPainter &APainter, const QPointF &AAt, qreal ARadius)
{
    softShadow(APainter, ellipsePath(AAt, ARadius, ARadius), QPointF(2, 3), 3, 90);
    dot(APainter, AAt, ARadius, berryRed.darker(110));
    // Ten drupelets on a ring at 72% of the radius and six at 38%, each with a small highlight
    // up-left. It takes no Dice draws.
    for (int ring = 0; ring < 2; ++ring) {
        const int count = ring ? 6 : 10;
        for (int i = 0; i < count; ++i) {
            const QPointF at = AAt + polar(ARadius * (ring ? 0.38 : 0.72), i * 360.0 / count);
            dot(APainter, at, ARadius * 0.3, berryRed);
            dot(APainter, at - QPointF(ARadius * 0.08, ARadius * 0.08), ARadius * 0.1,
                berryRed.lighter(150));
        }
    }
}

void strawberryHalf(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ASize, qreal AAngle)
{
    // A heart outline around the origin, placed and lit. The same heart is then scaled to 72% for
    // the pale flesh, and by a further 45% by 60% for the core. One transform serves all three, so
    // they share the rotation.
    QPainterPath heart;
    heart.moveTo(0, -ASize * 0.55);
    heart.cubicTo(ASize * 0.75, -ASize * 0.75, ASize * 0.75, ASize * 0.2, 0, ASize * 0.7);
    heart.cubicTo(-ASize * 0.75, ASize * 0.2, -ASize * 0.75, -ASize * 0.75, 0, -ASize * 0.55);
    const QPainterPath shape = placed(heart, AAt, AAngle);
    softShadow(APainter, shape, QPointF(2, 4), 4, 90);
    APainter.fillPath(shape, lit(shape, QColor(0xE0, 0x2F, 0x45), 115, 120));
    QTransform t;
    t.translate(AAt.x(), AAt.y());
    t.rotate(AAngle);
    t.scale(0.72, 0.72);
    APainter.fillPath(t.map(heart), QColor(0xF4, 0x8A, 0x8E));
    t.scale(0.45, 0.6);
    APainter.fillPath(t.map(heart), QColor(0xFB, 0xD6, 0xCF));
    // Ten seeds near the edge, at 40 to 50% of the size. They fall within 150 degrees either side
    // of the direction 90 degrees past AAngle.
    for (int i = 0; i < 10; ++i)
        dot(APainter,
            AAt + polar(ASize * ADice.real(0.4, 0.5), AAngle + 90 + ADice.real(-150, 150)), 1.6,
            QColor(0xFF, 0xE7, 0x9A));
}

// ---------------------------------------------------------------- sides (also on main plates)

// Spots for a pile of pieces: a sunflower spread that fills a disc evenly.
QPointF pileSpot(Dice &ADice, int AIndex, int ACount, qreal ARadius)
{
    // Piece i of n sits at radius R × sqrt((i + 0.5) / n), so each piece covers an equal share of
    // the disc's area. Each piece turns about 137.5 degrees past the previous one, plus up to 10
    // degrees of jitter. With n 10 and R 88, piece 0 lands about 19.7 from the centre and piece 9
    // about 86 from it.
    return polar(ARadius * std::sqrt((AIndex + 0.5) / ACount),
                 AIndex * 137.508 + ADice.real(-10, 10));
}

void potatoes(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ARadius, int ACount,
              bool ARoasted)
{
    // Draws from the outermost spot inwards, so the central pieces land on top of the outer ones
    // and their shadows.
    for (int i = ACount - 1; i >= 0; --i) {
        const QPointF at = AAt + pileSpot(ADice, i, ACount, ARadius * 0.62);
        const qreal size = ARadius * ADice.real(0.34, 0.42);
        // Roasted pieces are longer, flatter and lumpier, with wobble 0.14 on 7 points. Boiled
        // pieces are rounder, with 0.08 on 8 points.
        const QPainterPath piece =
            ARoasted ? blob(ADice, at, size * 1.1, size * 0.7, 0.14, 7, ADice.real(0, 180))
                     : blob(ADice, at, size, size * 0.78, 0.08, 8, ADice.real(0, 180));
        softShadow(APainter, piece, QPointF(3, 6), 6, 110);
        const QColor colour = ARoasted ? crust.lighter(112) : potatoYellow;
        APainter.fillPath(piece, lit(piece, colour, 118, 120));
        if (ARoasted) {
            sprinkle(APainter, ADice, piece, 10, alpha(crustDark, 150), 2, 5);
        } else {
            // Melted butter shine.
            const QRectF b = piece.boundingRect();
            APainter.setBrush(QColor(255, 255, 240, 120));
            APainter.drawEllipse(b.center() - QPointF(b.width() * 0.16, b.height() * 0.18),
                                 b.width() * 0.18, b.height() * 0.1);
        }
        // Both kinds get six green herb flecks after their own topping.
        sprinkle(APainter, ADice, piece, 6, leafGreen, 1.6, 3.2);
    }
}

void fries(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ARadius, int ACount)
{
    // Also draws outermost first, so the centre of the pile stays on top.
    for (int i = ACount - 1; i >= 0; --i) {
        const QPointF at = AAt + pileSpot(ADice, i, ACount, ARadius * 0.58);
        const qreal angle = ADice.real(0, 180);
        const qreal length = ARadius * ADice.real(0.55, 0.8);
        const QPainterPath fry = roundRectPath(at, length, ARadius * 0.12, 4, angle);
        softShadow(APainter, fry, QPointF(2, 4), 3, 100);
        // The gradient runs along the fry's own axis, so both ends come out darker than the
        // middle.
        QLinearGradient g(at - polar(length / 2, angle), at + polar(length / 2, angle));
        g.setColorAt(0, crust);
        g.setColorAt(0.15, crustLight.lighter(108));
        g.setColorAt(0.85, crustLight);
        g.setColorAt(1, crust.darker(105));
        APainter.fillPath(fry, g);
        APainter.strokePath(fry, QPen(alpha(crustDark, 110), 1.2));
    }
}

void rice(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ARadius)
{
    const QPainterPath dome = blob(ADice, AAt, ARadius, ARadius * 0.94, 0.05, 12);
    softShadow(APainter, dome, QPointF(5, 9), 10, 130);
    APainter.fillPath(dome, lit(dome, QColor(0xF1, 0xEC, 0xDE), 106, 112));
    // The grain count grows with the area: radius 82 gives 240 grains and radius 150 gives 803.
    // Each grain takes its inside() draws plus one for its angle.
    const int grains = int(ARadius * ARadius / 28);
    for (int i = 0; i < grains; ++i) {
        const QPointF at = inside(ADice, dome);
        const QPainterPath piece = ellipsePath(at, 6, 2.6, ADice.real(0, 180));
        APainter.fillPath(piece, i % 3 ? QColor(0xFF, 0xFE, 0xF8) : QColor(0xF6, 0xF1, 0xE2));
        APainter.strokePath(piece, QPen(QColor(0xB4, 0xA8, 0x8C, 150), 0.9));
    }
    // The parsley sits up and right of centre, sized at 30% of the radius.
    parsley(APainter, ADice, AAt + QPointF(ARadius * 0.2, -ARadius * 0.25), ARadius * 0.3);
}

void mash(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ARadius)
{
    const QPainterPath mound = blob(ADice, AAt, ARadius, ARadius * 0.95, 0.07, 11);
    softShadow(APainter, mound, QPointF(5, 9), 10, 110);
    const QColor base(0xF6, 0xE4, 0xAE);
    APainter.fillPath(mound, lit(mound, base, 108, 112));
    APainter.setBrush(Qt::NoBrush);
    QPainterPath swirl;
    swirl.moveTo(AAt + polar(ARadius * 0.85, 0));
    for (qreal a = 0; a < 3 * 360; a += 10)
        swirl.lineTo(AAt + polar(ARadius * 0.85 * (1 - a / 1150), a));
    APainter.strokePath(swirl, QPen(QColor(0xDB, 0xC2, 0x80, 150), 5, Qt::SolidLine, Qt::RoundCap));
    APainter.strokePath(swirl.translated(-3, -3),
                        QPen(QColor(255, 250, 230, 170), 3, Qt::SolidLine, Qt::RoundCap));
    // A knob of melting butter.
    const QPainterPath butter =
        blob(ADice, AAt + QPointF(6, -4), ARadius * 0.2, ARadius * 0.17, 0.1, 7, 20);
    // The butter blob is built before the translucent melt, so its Dice draws come first even
    // though the melt is painted underneath it.
    APainter.fillPath(blob(ADice, AAt + QPointF(8, 0), ARadius * 0.3, ARadius * 0.26, 0.12, 9),
                      QColor(0xFA, 0xDC, 0x6E, 160));
    APainter.fillPath(butter, lit(butter, QColor(0xFB, 0xE0, 0x7A), 115, 108));
    // One chive piece per 5 units of radius, so a radius of 150 gives 30.
    chives(APainter, ADice, mound, int(ARadius / 5));
}

void knedla(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ASize, int ACount,
            qreal AAngle)
{
    for (int i = 0; i < ACount; ++i) {
        // The slices line up along AAngle, spaced 62% of ASize apart and centred on AAt. For four
        // slices the offsets are -1.5, -0.5, 0.5 and 1.5 steps. Each slice is turned across that
        // line with up to 6 degrees of jitter.
        const QPointF at = AAt + polar((i - (ACount - 1) / 2.0) * ASize * 0.62, AAngle);
        const QPainterPath slice = roundRectPath(at, ASize * 1.05, ASize * 0.9, ASize * 0.36,
                                                 AAngle + 90 + ADice.real(-6, 6));
        softShadow(APainter, slice, QPointF(3, 6), 6, 100);
        APainter.fillPath(slice, QColor(0xEF, 0xE3, 0xC6));
        // A negative offset puts the shade on the lower-right edge of each slice.
        rimShade(APainter, slice, -ASize * 0.05, QColor(0xD6, 0xC4, 0x9C));
        APainter.strokePath(slice, QPen(QColor(0xC4, 0xAE, 0x82), 2.5));
        // The fleck counts scale with slice size: 70 gives 35 dark and 14 light flecks.
        sprinkle(APainter, ADice, slice, int(ASize * 0.5), QColor(0xD2, 0xC0, 0x98), 1.2, 3.2);
        sprinkle(APainter, ADice, slice, int(ASize * 0.2), QColor(0xFF, 0xFB, 0xF0), 1, 2.5);
    }
}

// ---------------------------------------------------------------- main dishes (plate at 0,0)

void breaded(QPainter &APainter, Dice &ADice, const QPainterPath &AShape)
{
    // A radial gradient from crustLight at the lit corner through crust to crustDark at the far
    // side, then crumbs, then a darker outline.
    softShadow(APainter, AShape, QPointF(4, 8), 8, 120);
    const QRectF b = AShape.boundingRect();
    QRadialGradient g(b.center() - QPointF(b.width() * 0.2, b.height() * 0.25),
                      qMax(b.width(), b.height()) * 0.7);
    g.setColorAt(0, crustLight);
    g.setColorAt(0.7, crust);
    g.setColorAt(1, crustDark);
    APainter.fillPath(AShape, g);
    // One crumb per 220 square units of the bounding box, with every third crumb dark. Each crumb
    // takes the draws of inside() plus two more.
    const int crumbs = int(b.width() * b.height() / 220);
    for (int i = 0; i < crumbs; ++i) {
        const QPointF at = inside(ADice, AShape);
        const QColor c = i % 3 == 0 ? crustDark : crustLight.lighter(110);
        const qreal r = ADice.real(1.5, 3.8);
        APainter.setBrush(alpha(c, 150));
        APainter.drawEllipse(at, r, r * ADice.real(0.6, 1));
    }
    APainter.strokePath(AShape, QPen(alpha(crustDark, 150), 2.5));
}

void sauce(QPainter &APainter, const QPainterPath &APool, const QColor &AColor)
{
    // A faint shadow, a flat fill, a darker rim and one oval sheen up-left. The pool is drawn
    // before the food that lies on it.
    softShadow(APainter, APool, QPointF(2, 4), 5, 60);
    const QRectF b = APool.boundingRect();
    APainter.fillPath(APool, AColor);
    APainter.strokePath(APool, QPen(alpha(AColor.darker(125), 130), 2));
    APainter.setBrush(QColor(255, 255, 255, 55));
    APainter.drawEllipse(b.center() - QPointF(b.width() * 0.2, b.height() * 0.24), b.width() * 0.12,
                         b.height() * 0.05);
}

void mainSchnitzel(QPainter &APainter, Dice &ADice)
{
    // The sides come first so the meat overlaps them. Coordinates are offsets from the plate
    // centre.
    potatoes(APainter, ADice, QPointF(95, 40), 110, 6, false);
    breaded(APainter, ADice, blob(ADice, QPointF(-50, -10), 120, 86, 0.1, 11, -14));
    lemonWedge(APainter, QPointF(-15, -62), 34, 200);
    parsley(APainter, ADice, QPointF(30, -90), 30);
}

void mainFriedCheese(QPainter &APainter, Dice &ADice)
{
    fries(APainter, ADice, QPointF(100, 45), 110, 18);
    const QPainterPath big = roundRectPath(QPointF(-75, -5), 150, 118, 26, -12);
    const QPainterPath cut = roundRectPath(QPointF(38, -38), 72, 104, 22, -12);
    // Melted cheese running out of the cut.
    const QPainterPath ooze = blob(ADice, QPointF(-6, -22), 34, 50, 0.18, 8, -12);
    // The drawing order makes the melt run between the pieces: the large piece first, then the
    // ooze, then the cut piece over its edge.
    breaded(APainter, ADice, big);
    APainter.fillPath(ooze, lit(ooze, QColor(0xF8, 0xD8, 0x5A), 115, 110));
    breaded(APainter, ADice, cut);
    // Tartar sauce.
    const QPainterPath tartar = blob(ADice, QPointF(-40, 95), 48, 34, 0.12, 9);
    softShadow(APainter, tartar, QPointF(2, 4), 4, 80);
    APainter.fillPath(tartar, lit(tartar, QColor(0xF7, 0xF1, 0xDC), 104, 110));
    sprinkle(APainter, ADice, tartar, 14, leafGreen, 1.5, 2.8);
    sprinkle(APainter, ADice, tartar, 8, QColor(0xD8, 0xC8, 0x6A), 1.5, 2.5);
    parsley(APainter, ADice, QPointF(-120, 90), 24);
}

void mainGrilledChicken(QPainter &APainter, Dice &ADice)
{
    rice(APainter, ADice, QPointF(95, 30), 82);
    const QPainterPath breast = blob(ADice, QPointF(-62, -5), 112, 78, 0.08, 10, -20);
    softShadow(APainter, breast, QPointF(4, 8), 8, 120);
    APainter.fillPath(breast, lit(breast, QColor(0xE5, 0xAE, 0x62), 115, 125));
    // Seven long stripes 30 apart at 115 degrees, clipped to the breast outline with
    // intersected(), form the grill marks.
    for (int i = -3; i <= 3; ++i) {
        const QPainterPath mark =
            roundRectPath(QPointF(-62, -5) + polar(i * 30, 25), 260, 9, 4.5, 115);
        APainter.fillPath(mark.intersected(breast), QColor(0x8E, 0x52, 0x22, 190));
    }
    // Herb butter.
    const QPainterPath butter = ellipsePath(QPointF(-55, -15), 24, 22);
    APainter.fillPath(butter, lit(butter, QColor(0xFA, 0xE3, 0x8C), 110, 108));
    sprinkle(APainter, ADice, butter, 12, leafGreen, 1.2, 2.4);
    cherryTomato(APainter, ADice, QPointF(25, -110), 20);
    cherryTomato(APainter, ADice, QPointF(60, -95), 18);
    parsley(APainter, ADice, QPointF(-5, -115), 24);
}

// The switches that tell mainSauceDish which extras to draw over the pool.
struct SauceDish
{
    // The colour of the pool the meat lies in.
    QColor sauce;
    bool slices; // sliced beef instead of cubes
    // Adds sour cabbage strands and a cream dollop, and tints the meat cubes lighter.
    bool kraut;
    // Adds a lemon slice topped with whipped cream and twelve red berry dots.
    bool cranberries;
    // Adds four onion rings and red paprika flecks over the pool.
    bool onion;
};

void mainSauceDish(QPainter &APainter, Dice &ADice, const SauceDish &ADish)
{
    const QPainterPath pool = blob(ADice, QPointF(-48, 0), 135, 122, 0.07, 12);
    sauce(APainter, pool, ADish.sauce);
    // Draws either three overlapping beef slices or ten cubes spread by pileSpot around the pool
    // centre.
    if (ADish.slices) {
        for (int i = 0; i < 3; ++i) {
            const QPointF at(-100 + i * 32, -40 + i * 30);
            const QPainterPath slice = blob(ADice, at, 62, 36, 0.06, 10, -25);
            softShadow(APainter, slice, QPointF(3, 5), 5, 110);
            APainter.fillPath(slice, lit(slice, QColor(0x9A, 0x5E, 0x3C), 112, 118));
            APainter.strokePath(slice, QPen(QColor(0x6E, 0x3C, 0x22, 170), 3));
            APainter.fillPath(ellipsePath(at + QPointF(-6, -4), 36, 14, -25),
                              QColor(0xB4, 0x74, 0x50, 120));
        }

    } else {
        for (int i = 0; i < 10; ++i) {
            const QPointF at = QPointF(-48, 0) + pileSpot(ADice, i, 10, 88);
            const QPainterPath cube =
                roundRectPath(at, ADice.real(30, 38), ADice.real(26, 34), 10, ADice.real(0, 90));
            softShadow(APainter, cube, QPointF(2, 4), 4, 110);
            APainter.fillPath(
                cube, lit(cube, ADish.kraut ? QColor(0xB0, 0x72, 0x48) : meatBrown, 120, 120));
        }
    }
    if (ADish.kraut) {
        APainter.setBrush(Qt::NoBrush);
        for (int i = 0; i < 45; ++i) {
            const QPointF at = inside(ADice, pool);
            QPainterPath strand;
            strand.moveTo(at);
            strand.quadTo(at + polar(14, ADice.real(0, 360)),
                          at + polar(ADice.real(18, 30), ADice.real(0, 360)));
            APainter.strokePath(
                strand, QPen(QColor(0xEF, 0xE4, 0xB0, 230), 3.5, Qt::SolidLine, Qt::RoundCap));
        }
        const QPainterPath cream = blob(ADice, QPointF(-60, -30), 40, 26, 0.2, 8, 20);
        APainter.fillPath(cream, lit(cream, QColor(0xFD, 0xF8, 0xEE), 104, 108));
    }
    if (ADish.onion) {
        for (int i = 0; i < 4; ++i)
            onionRing(APainter, QPointF(-48, 0) + pileSpot(ADice, i, 4, 70), ADice.real(14, 20),
                      ADice.real(0, 180), QColor(0xF3, 0xE6, 0xD2));
        sprinkle(APainter, ADice, pool, 14, QColor(0xD8, 0x3A, 0x24), 2.5, 4.5);
    }
    if (ADish.cranberries) {
        const QPointF top(-40, -70);
        citrus(APainter, top, 36, lemonYellow.darker(105), QColor(0xFA, 0xE8, 0x8A));
        whippedCream(APainter, top + QPointF(-4, 2), 32);
        for (int i = 0; i < 12; ++i) {
            const QPointF at = top + QPointF(14, 10) + pileSpot(ADice, i, 12, 17);
            dot(APainter, at, 6.5, berryRed.darker(112));
            dot(APainter, at - QPointF(2, 2), 2, berryRed.lighter(160));
        }
    }
    sprinkle(APainter, ADice, pool, 16, leafGreen, 2, 3.5);
    // Four dumpling slices on the right, drawn last so they lie over the pool's edge.
    knedla(APainter, ADice, QPointF(120, 10), 70, 4, 80);
}

void mainChickenLeg(QPainter &APainter, Dice &ADice)
{
    potatoes(APainter, ADice, QPointF(95, 35), 110, 6, true);
    const QPainterPath thigh = blob(ADice, QPointF(-50, 15), 98, 78, 0.06, 10, -30);
    QPainterPath drum;
    drum.moveTo(-105, -25);
    drum.cubicTo(-122, -55, -132, -75, -140, -92);
    drum.lineTo(-122, -102);
    drum.cubicTo(-110, -85, -92, -62, -62, -50);
    drum.closeSubpath();
    // The thigh and drumstick are united into one outline, so they get one shadow, one fill and
    // one stroke.
    const QPainterPath leg = thigh.united(drum);
    softShadow(APainter, leg, QPointF(4, 8), 9, 130);
    // The bone end sticks out of the drumstick.
    dot(APainter, QPointF(-139, -104), 11, QColor(0xF2, 0xE6, 0xCE));
    // The bone ends are drawn before the leg, so the leg's fill covers their inner part.
    dot(APainter, QPointF(-128, -112), 10, QColor(0xF7, 0xEE, 0xDC));
    // The gradient is taken from the thigh's bounds alone, so the drumstick's reach doesn't move
    // the light.
    APainter.fillPath(leg, lit(thigh, QColor(0xC2, 0x6C, 0x28), 125, 120));
    APainter.strokePath(leg, QPen(QColor(0x8A, 0x44, 0x14, 140), 2.5));
    sprinkle(APainter, ADice, leg, 50, QColor(0x8A, 0x40, 0x12, 110), 2, 6);
    sprinkle(APainter, ADice, leg, 20, QColor(0xF0, 0xA8, 0x50, 140), 2, 5);
    APainter.setBrush(QColor(255, 240, 210, 80));
    APainter.drawEllipse(QPointF(-85, -5), 34, 12);
    sprinkle(APainter, ADice, leg, 16, QColor(0x30, 0x28, 0x20, 160), 1, 1.8);
    rosemary(APainter, QPointF(-20, -120), 110, 20);
    rosemary(APainter, QPointF(-5, -105), 90, 35);
}

void mainRisotto(QPainter &APainter, Dice &ADice)
{
    const QPainterPath mound = blob(ADice, QPointF(0, 0), 150, 140, 0.06, 14);
    softShadow(APainter, mound, QPointF(4, 8), 10, 100);
    APainter.fillPath(mound, lit(mound, QColor(0xEE, 0xD6, 0x98), 110, 112));
    // 260 rice grains in two alternating tones, then 22 peas, 18 diced pieces and 10 shavings,
    // each placed with inside().
    for (int i = 0; i < 260; ++i) {
        const QPointF at = inside(ADice, mound);
        APainter.fillPath(ellipsePath(at, 5.5, 2.6, ADice.real(0, 180)),
                          i % 2 ? QColor(0xFA, 0xEC, 0xC4) : QColor(0xE0, 0xC2, 0x7E));
    }
    for (int i = 0; i < 22; ++i) {
        const QPointF at = inside(ADice, mound);
        const QPainterPath pea = ellipsePath(at, 6.5, 6.5);
        APainter.fillPath(pea, lit(pea, QColor(0x6C, 0xB0, 0x3E), 130, 120));
    }
    for (int i = 0; i < 18; ++i) {
        const QPainterPath dice =
            roundRectPath(inside(ADice, mound), 11, 11, 2.5, ADice.real(0, 90));
        APainter.fillPath(dice, lit(dice, QColor(0xF0, 0x8A, 0x2C), 115, 115));
    }
    for (int i = 0; i < 10; ++i) {
        const QPainterPath shaving =
            blob(ADice, inside(ADice, mound), 16, 8, 0.25, 6, ADice.real(0, 180));
        APainter.fillPath(shaving, QColor(0xFC, 0xF1, 0xC4, 235));
        APainter.strokePath(shaving, QPen(QColor(0xD8, 0xC2, 0x80, 150), 1));
    }
    leaf(APainter, QPointF(30, -40), 52, 20, -60, leafGreen);
    leaf(APainter, QPointF(30, -40), 44, 17, 10, leafGreen.darker(105));
}

void mainHalusky(QPainter &APainter, Dice &ADice)
{
    const QPainterPath base = blob(ADice, QPointF(0, 0), 155, 140, 0.06, 13);
    softShadow(APainter, base, QPointF(4, 8), 10, 90);
    APainter.fillPath(base, lit(base, QColor(0xF4, 0xF0, 0xE4), 104, 110));
    // 151 dumplings on a disc of radius 135, drawn outermost first.
    for (int i = 150; i >= 0; --i) {
        const QPointF at = pileSpot(ADice, i, 151, 135);
        const QPainterPath dumpling =
            blob(ADice, at, ADice.real(11, 15), ADice.real(7, 9.5), 0.15, 6, ADice.real(0, 180));
        APainter.fillPath(dumpling, lit(dumpling, QColor(0xEC, 0xE4, 0xCE), 108, 112));
        APainter.strokePath(dumpling, QPen(QColor(0xC8, 0xBC, 0x9C, 160), 1));
    }
    for (int i = 0; i < 14; ++i)
        APainter.fillPath(blob(ADice, inside(ADice, base), 12, 9, 0.3, 7),
                          QColor(0xFF, 0xFD, 0xF6, 220));
    for (int i = 0; i < 34; ++i) {
        // Scaling the spot by 0.88 pulls the bacon towards the origin, which is the centre of the
        // base here, keeping it clear of the edge.
        const QPointF at = inside(ADice, base) * 0.88;
        const qreal angle = ADice.real(0, 180);
        const QPainterPath bacon = roundRectPath(at, 17, 13, 4, angle);
        softShadow(APainter, bacon, QPointF(1, 3), 2, 90);
        APainter.fillPath(bacon, lit(bacon, QColor(0xC0, 0x6A, 0x40), 120, 115));
        APainter.fillPath(roundRectPath(at + polar(2, angle + 90), 13, 3, 1.5, angle),
                          QColor(0xF6, 0xD6, 0xBE));
    }
    chives(APainter, ADice, base, 40);
}

void mainFish(QPainter &APainter, Dice &ADice)
{
    potatoes(APainter, ADice, QPointF(100, 40), 105, 5, false);
    const QPainterPath fillet = blob(ADice, QPointF(-55, -5), 135, 64, 0.07, 11, -12);
    softShadow(APainter, fillet, QPointF(4, 8), 8, 120);
    QLinearGradient g(fillet.boundingRect().topLeft(), fillet.boundingRect().bottomRight());
    g.setColorAt(0, QColor(0xF0, 0xB8, 0x62));
    g.setColorAt(0.5, QColor(0xF6, 0xDD, 0xAE));
    g.setColorAt(1, QColor(0xE2, 0xA4, 0x58));
    APainter.fillPath(fillet, g);
    APainter.setBrush(Qt::NoBrush);
    // Six pale curved strokes across the fillet suggest flakes. They aren't clipped to the
    // fillet's outline.
    for (int i = 0; i < 6; ++i) {
        QPainterPath flake;
        const QPointF at(-150 + i * 38, -40);
        flake.moveTo(at);
        flake.quadTo(at + QPointF(26, 30), at + QPointF(8, 75));
        APainter.strokePath(flake,
                            QPen(QColor(255, 246, 225, 150), 3, Qt::SolidLine, Qt::RoundCap));
    }
    lemonWedge(APainter, QPointF(-30, -72), 32, 200);
    lemonWedge(APainter, QPointF(-110, 80), 28, 20);
    dill(APainter, ADice, QPointF(-5, -95), 70, -20);
}

void mainPasta(QPainter &APainter, Dice &ADice)
{
    const QPainterPath nest = ellipsePath(QPointF(0, 0), 140, 132);
    softShadow(APainter, nest, QPointF(4, 8), 10, 90);
    APainter.fillPath(nest, QColor(0xEC, 0xCC, 0x74));
    APainter.setBrush(Qt::NoBrush);
    // Each of 110 strands is an arc of a random circle, with its centre within 60 of the middle
    // and a radius of 40 to 128, spanning 50 to 140 degrees. Each arc is stroked dark and wide,
    // then light and narrow, for a rounded edge.
    for (int i = 0; i < 110; ++i) {
        const QPointF centre = polar(ADice.real(0, 60), ADice.real(0, 360));
        const qreal r = ADice.real(40, 128);
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QPainterPath strand;
        const qreal from = ADice.real(0, 360);
        strand.arcMoveTo(box, from);
        strand.arcTo(box, from, ADice.real(50, 140));
        APainter.strokePath(strand,
                            QPen(QColor(0xD2, 0xA8, 0x4C), 6.5, Qt::SolidLine, Qt::RoundCap));
        APainter.strokePath(strand, QPen(QColor(0xF8, 0xDE, 0x8E), 4, Qt::SolidLine, Qt::RoundCap));
    }
    const QPainterPath ragu = blob(ADice, QPointF(-5, -5), 68, 60, 0.14, 10);
    softShadow(APainter, ragu, QPointF(2, 4), 4, 80);
    APainter.fillPath(ragu, lit(ragu, QColor(0xC8, 0x36, 0x22), 115, 115));
    sprinkle(APainter, ADice, ragu, 26, QColor(0x8E, 0x2A, 0x18, 200), 3, 6);
    sprinkle(APainter, ADice, ragu, 30, QColor(0xFF, 0xF6, 0xD8, 230), 1.5, 3);
    leaf(APainter, QPointF(10, -20), 50, 20, -70, leafGreen);
    leaf(APainter, QPointF(10, -20), 44, 18, 0, leafGreen.darker(108));
}

void mainGnocchi(QPainter &APainter, Dice &ADice)
{
    const QPainterPath pool = blob(ADice, QPointF(0, 0), 150, 138, 0.06, 12);
    sauce(APainter, pool, QColor(0xE9, 0xC6, 0x7A));
    // Sixteen pieces, drawn outermost first. Each has three ridges placed in the piece's own
    // rotation.
    for (int i = 15; i >= 0; --i) {
        const QPointF at = pileSpot(ADice, i, 16, 115);
        const qreal angle = ADice.real(0, 180);
        const QPainterPath piece = blob(ADice, at, 25, 17, 0.06, 8, angle);
        softShadow(APainter, piece, QPointF(2, 4), 4, 110);
        APainter.fillPath(piece, lit(piece, QColor(0xF3, 0xE2, 0xB4), 110, 115));
        for (int k = -1; k <= 1; ++k)
            APainter.strokePath(placed(ellipsePath(QPointF(k * 8, 0), 2, 12), at, angle),
                                QPen(QColor(0xC9, 0xB0, 0x78, 180), 1.8));
    }
    for (int i = 0; i < 5; ++i)
        leaf(APainter, inside(ADice, pool), 34, 13, ADice.real(0, 360), QColor(0x6B, 0x8E, 0x52));
    sprinkle(APainter, ADice, pool, 40, QColor(0xFD, 0xF6, 0xDC), 1.5, 3);
}

void mainEggs(QPainter &APainter, Dice &ADice)
{
    // Two slices of bread on the right.
    for (int i = 0; i < 2; ++i) {
        // Each bread slice is a rounded rectangle with two ellipses on top for the crown, and
        // WindingFill plus simplified() merges them into one outline. The crumb is the same
        // outline scaled to 84% around the slice's local origin.
        const QPointF at(105 + i * 22, -30 + i * 75);
        QPainterPath slice;
        slice.addRoundedRect(QRectF(-55, -40, 110, 95), 16, 16);
        slice.addEllipse(QRectF(-62, -72, 62, 60));
        slice.addEllipse(QRectF(0, -72, 62, 60));
        slice.setFillRule(Qt::WindingFill);
        const QPainterPath bread = placed(slice.simplified(), at, -12 + i * 18);
        softShadow(APainter, bread, QPointF(3, 6), 6, 110);
        APainter.fillPath(bread, QColor(0x9C, 0x62, 0x2E));
        QTransform inner;
        inner.translate(at.x(), at.y());
        inner.rotate(-12 + i * 18);
        inner.scale(0.84, 0.84);
        const QPainterPath crumb = inner.map(slice.simplified());
        APainter.fillPath(crumb, lit(crumb, QColor(0xE6, 0xCC, 0x98), 108, 110));
        sprinkle(APainter, ADice, crumb, 40, QColor(0xC9, 0xA8, 0x70), 1.4, 3.2);
    }
    for (int i = 10; i >= 0; --i) {
        const QPointF at = QPointF(-55, 0) + pileSpot(ADice, i, 11, 95);
        const QPainterPath curd = blob(ADice, at, ADice.real(34, 46), ADice.real(28, 38), 0.16, 8);
        softShadow(APainter, curd, QPointF(2, 5), 5, 80);
        APainter.fillPath(curd, lit(curd, QColor(0xF6, 0xD2, 0x50), 118, 112));
    }
    // The chives go over a disc of radius 100 around the eggs, not over the eggs' own shapes.
    chives(APainter, ADice, ellipsePath(QPointF(-55, 0), 100, 100), 36);
    cherryTomato(APainter, ADice, QPointF(-120, -110), 19);
    cherryTomato(APainter, ADice, QPointF(-85, -125), 17);
}

void porridge(QPainter &APainter, Dice &ADice)
{
    // A bowl scene with no plate; drawMain returns right after it with a spoon.
    const QPainterPath content = bowl(APainter, QPointF(0, 0), 200, QColor(0x7F, 0xA8, 0xC9));
    APainter.fillPath(content, lit(content, QColor(0xE9, 0xD5, 0xAA), 106, 110));
    sprinkle(APainter, ADice, content, 90, QColor(0xD4, 0xBB, 0x86, 180), 2, 5);
    innerShade(APainter, content);
    for (int i = 0; i < 6; ++i) {
        // Six pale rounds along an arc of radius 55 around (45, 20), 40 degrees apart starting at
        // -100.
        const QPointF at = QPointF(45, 20) + polar(55, i * 40 - 100);
        softShadow(APainter, ellipsePath(at, 25, 25), QPointF(2, 3), 3, 80);
        dot(APainter, at, 25, QColor(0xF9, 0xF1, 0xCE));
        dot(APainter, at, 7, QColor(0xE8, 0xDB, 0xA8));
    }
    for (int i = 0; i < 8; ++i)
        blueberry(APainter, QPointF(-60, -20) + pileSpot(ADice, i, 8, 45), 11);
    for (int i = 0; i < 4; ++i)
        raspberry(APainter, QPointF(-30, 70) + pileSpot(ADice, i, 4, 35), 15);
    QPainterPath honey;
    honey.moveTo(-120, -60);
    honey.cubicTo(-40, -120, 40, 40, 110, -40);
    APainter.strokePath(honey, QPen(QColor(0xE8, 0xA0, 0x2A, 180), 6, Qt::SolidLine, Qt::RoundCap));
    mint(APainter, ADice, QPointF(30, -70), 36);
}

void baguette(QPainter &APainter, Dice &ADice)
{
    // Every part is built level around the origin and turned by the same -18 degrees with
    // placed().
    const qreal angle = -18;
    // The filling shows along the lower edge.
    QPainterPath lettuce;
    // The lettuce edge zigzags from 48 to 68 below the axis, past the bread's lower edge at 46, so
    // a frilly strip shows under it. The filling layers are drawn before the bread so that the
    // bread hides their upper parts.
    lettuce.moveTo(-200, 30);
    for (int i = 0; i <= 16; ++i)
        lettuce.quadTo(-200 + i * 25 + 12, 58 + (i % 2) * 10, -200 + (i + 1) * 25, 48);
    lettuce.lineTo(200, 0);
    lettuce.lineTo(-200, 0);
    lettuce.closeSubpath();
    const QPainterPath greens = placed(lettuce, QPointF(0, 0), angle);
    softShadow(APainter, greens, QPointF(3, 6), 6, 90);
    APainter.fillPath(greens, leafLight);
    APainter.fillPath(placed(roundRectPath(QPointF(0, 30), 380, 28, 10), QPointF(0, 0), angle),
                      QColor(0xEE, 0x9C, 0x9C));
    APainter.fillPath(placed(roundRectPath(QPointF(10, 22), 360, 24, 8), QPointF(0, 0), angle),
                      QColor(0xF7, 0xD0, 0x4E));
    const QPainterPath bread =
        placed(roundRectPath(QPointF(0, 0), 420, 92, 46), QPointF(0, 0), angle);
    softShadow(APainter, bread, QPointF(3, 6), 6, 90);
    APainter.fillPath(bread, lit(bread, QColor(0xD8, 0x98, 0x40), 120, 120));
    for (int i = -3; i <= 3; ++i) {
        const QPainterPath score =
            placed(ellipsePath(QPointF(i * 52, -4), 26, 9, -30), QPointF(0, 0), angle);
        APainter.fillPath(score, QColor(0xF2, 0xD3, 0x92));
    }
    sprinkle(APainter, ADice, bread, 40, QColor(0xFF, 0xF4, 0xDC, 160), 1.2, 2.5);
    tomatoSlice(APainter, ADice, QPointF(60, -120), 34);
    tomatoSlice(APainter, ADice, QPointF(115, -85), 30);
    cucumberSlice(APainter, QPointF(-100, 110), 30);
    cucumberSlice(APainter, QPointF(-50, 125), 28);
}

void drawMain(QPainter &APainter, Dice &ADice, const QString &AKey, quint32 AHash)
{
    // The background is painted in frame coordinates before the painter moves to the scene centre.
    woodBackground(APainter, ADice, QColor(0xA8, 0x74, 0x48));
    APainter.translate(sceneCentre);
    // Porridge-like keys get a bowl and spoon, with no plate or cutlery.
    if (mentions(AKey, {"ovsen", "kasa", "musli", "jogurt"})) {
        porridge(APainter, ADice);
        spoon(APainter, QPointF(255, -150), 20, 240);
        return;
    }
    // Every other main dish gets the same plate, fork and knife before its recipe draws on top.
    plate(APainter, QPointF(0, 0), 232, QColor(0x9A, 0xB8, 0xC8));
    fork(APainter, QPointF(-300, -150), 0);
    knife(APainter, QPointF(300, -160), 0);
    // The first matching group wins, so the order decides overlaps: a key containing both "syr"
    // and "rezen" gets fried cheese. For example, "Bravčový guláš" becomes "bravcovy gulas",
    // misses every earlier group, and lands on the dark sauce dish with onion.
    if (mentions(AKey, {"halusk"}))
        mainHalusky(APainter, ADice);
    else if (mentions(AKey, {"rizot"}))
        mainRisotto(APainter, ADice);
    else if (mentions(AKey, {"prirod", "grilov", "prsia"}))
        mainGrilledChicken(APainter, ADice);
    else if (mentions(AKey, {"syr", "hermel"}))
        mainFriedCheese(APainter, ADice);
    else if (mentions(AKey, {"sviec"}))
        mainSauceDish(APainter, ADice, {QColor(0xE3, 0xA0, 0x5A), true, false, true, false});
    else if (mentions(AKey, {"segedin", "kapust"}))
        mainSauceDish(APainter, ADice, {QColor(0xD8, 0x9A, 0x58), false, true, false, false});
    else if (mentions(AKey, {"gulas", "perkel", "dusen"}))
        mainSauceDish(APainter, ADice, {QColor(0xA4, 0x3C, 0x20), false, false, false, true});
    else if (mentions(AKey, {"stehn", "pecen", "kurca"}))
        mainChickenLeg(APainter, ADice);
    else if (mentions(AKey, {"prazenic", "vajc", "omelet"}))
        mainEggs(APainter, ADice);
    else if (mentions(AKey, {"baget", "sendvic"}))
        baguette(APainter, ADice);
    else if (mentions(AKey, {"ryb", "losos", "pstruh", "treska", "filet"}))
        mainFish(APainter, ADice);
    else if (mentions(AKey, {"cestovin", "spaget", "penne", "lasagn", "makaron"}))
        mainPasta(APainter, ADice);
    else if (mentions(AKey, {"gnocchi", "noky"}))
        mainGnocchi(APainter, ADice);
    else if (mentions(AKey, {"rezen", "vyprazan"}))
        mainSchnitzel(APainter, ADice);
    else {
        // Names that match no group pick one of five plates by hash, so the choice stays stable
        // for a given dish code.
        switch (AHash % 5) {
        case 0:
            mainSchnitzel(APainter, ADice);
            break;
        case 1:
            mainFish(APainter, ADice);
            break;
        case 2:
            mainGnocchi(APainter, ADice);
            break;
        case 3:
            mainPasta(APainter, ADice);
            break;
        default:
            mainChickenLeg(APainter, ADice);
            break;
        }
    }
}

// ---------------------------------------------------------------- soups

struct Soup
{
    // The fill colour of the soup's surface.
    QColor colour;
    // Bit flags combined with |, so one soup can carry several toppings. drawSoup tests each bit
    // in a fixed order, and that order also decides which topping lies on top.
    enum Topping {
        None = 0,
        Noodles = 1,
        Kraut = 2,
        Sausage = 4,
        Lentils = 8,
        Beans = 16,
        CreamSwirl = 32,
        Croutons = 64,
        Carrot = 128,
        Floret = 256,
        SourCream = 512,
        Meat = 1024,
        Paprika = 2048
    };
    // An OR of Topping values, stored as a plain int.
    int toppings;
};

Soup soupFor(const QString &AKey, quint32 AHash)
{
    // Checked in order, and the first match wins. "fazul" comes before "gulasov", so a name
    // containing both gets beans.
    if (mentions(AKey, {"kapustn"}))
        return {QColor(0xD8, 0x6A, 0x30), Soup::Kraut | Soup::Sausage | Soup::SourCream};
    if (mentions(AKey, {"vyvar", "slepac", "hovadz"}))
        return {QColor(0xEC, 0xB8, 0x48), Soup::Noodles | Soup::Carrot};
    if (mentions(AKey, {"sosovic"}))
        return {QColor(0x8E, 0x5C, 0x2C), Soup::Lentils | Soup::Carrot | Soup::SourCream};
    if (mentions(AKey, {"paradajk"}))
        return {QColor(0xD8, 0x3E, 0x2A), Soup::CreamSwirl | Soup::Croutons};
    if (mentions(AKey, {"fazul"}))
        return {QColor(0xA8, 0x58, 0x30), Soup::Beans | Soup::Meat | Soup::Paprika};
    if (mentions(AKey, {"brokol", "hrach", "spenat"}))
        return {QColor(0x84, 0xAE, 0x42), Soup::CreamSwirl | Soup::Croutons | Soup::Floret};
    if (mentions(AKey, {"gulasov"}))
        return {QColor(0xB0, 0x3E, 0x22), Soup::Meat | Soup::Paprika | Soup::Carrot};
    if (mentions(AKey, {"tekv", "mrkv"}))
        return {QColor(0xEE, 0x92, 0x2E), Soup::CreamSwirl | Soup::Croutons};
    // Soups that match no keyword pick one of three looks by hash modulo 3.
    const Soup fallback[] = {
        {QColor(0xEE, 0x92, 0x2E), Soup::CreamSwirl | Soup::Croutons},
        {QColor(0xEC, 0xB8, 0x48), Soup::Noodles | Soup::Carrot},
        {QColor(0xE8, 0xD8, 0xA8), Soup::Croutons | Soup::SourCream},
    };
    return fallback[AHash % 3];
}

void drawSoup(QPainter &APainter, Dice &ADice, const QString &AKey, quint32 AHash)
{
    clothBackground(APainter, QColor(0xC8, 0x3C, 0x32));
    // The scene sits 30 left of the usual centre. A plain saucer of radius 250, with no band
    // because the colour is invalid, goes under the bowl.
    APainter.translate(sceneCentre - QPointF(30, 0));
    // A saucer under the bowl, then the bowl.
    plate(APainter, QPointF(0, 0), 250, QColor());
    const QPainterPath content = bowl(APainter, QPointF(0, 0), 200, QColor(0xF4, 0xF1, 0xEA));
    const Soup soup = soupFor(AKey, AHash);
    const QRectF b = content.boundingRect();
    // The soup is a flat fill. Depth comes from the fat rings, the toppings and the later inner
    // shade.
    APainter.fillPath(content, soup.colour);
    // Droplets of fat on the surface.
    for (int i = 0; i < 26; ++i) {
        const qreal r = ADice.real(2.5, 8);
        APainter.setBrush(Qt::NoBrush);
        APainter.setPen(QPen(alpha(soup.colour.lighter(135), 150), 1.5));
        APainter.drawEllipse(inside(ADice, content), r, r);
    }
    APainter.setPen(Qt::NoPen);
    // Toppings stay within a disc of 40% of the content's width around its centre, that is 80% of
    // its diameter, so they keep off the shaded edge.
    const QPainterPath area = ellipsePath(b.center(), b.width() * 0.4, b.width() * 0.4);
    if (soup.toppings & Soup::Noodles) {
        APainter.setBrush(Qt::NoBrush);
        for (int i = 0; i < 40; ++i) {
            const QPointF at = inside(ADice, area);
            QPainterPath noodle;
            noodle.moveTo(at);
            noodle.cubicTo(at + polar(25, ADice.real(0, 360)), at + polar(30, ADice.real(0, 360)),
                           at + polar(ADice.real(30, 50), ADice.real(0, 360)));
            APainter.strokePath(
                noodle, QPen(QColor(0xC8, 0x98, 0x3C, 200), 5.5, Qt::SolidLine, Qt::RoundCap));
            APainter.strokePath(noodle,
                                QPen(QColor(0xFA, 0xE4, 0x9A), 3.5, Qt::SolidLine, Qt::RoundCap));
        }
    }
    if (soup.toppings & Soup::Kraut) {
        for (int i = 0; i < 40; ++i) {
            const QPointF at = inside(ADice, area);
            QPainterPath strand;
            strand.moveTo(at);
            strand.quadTo(at + polar(14, ADice.real(0, 360)),
                          at + polar(ADice.real(20, 34), ADice.real(0, 360)));
            APainter.strokePath(
                strand, QPen(QColor(0xF2, 0xE4, 0xA8, 230), 4, Qt::SolidLine, Qt::RoundCap));
        }
    }
    if (soup.toppings & Soup::Lentils)
        sprinkle(APainter, ADice, area, 160, QColor(0x6E, 0x44, 0x1E), 3.5, 5.5);
    if (soup.toppings & Soup::Beans) {
        for (int i = 0; i < 26; ++i) {
            const QPainterPath bean = ellipsePath(inside(ADice, area), 12, 7.5, ADice.real(0, 180));
            APainter.fillPath(bean, lit(bean, QColor(0xE6, 0xC6, 0x96), 112, 120));
        }
    }
    if (soup.toppings & Soup::Meat) {
        for (int i = 0; i < 12; ++i) {
            const QPainterPath cube =
                roundRectPath(inside(ADice, area), 22, 18, 5, ADice.real(0, 90));
            softShadow(APainter, cube, QPointF(1, 3), 2, 80);
            APainter.fillPath(cube, lit(cube, QColor(0x9A, 0x50, 0x38), 125, 115));
        }
    }
    if (soup.toppings & Soup::Sausage) {
        for (int i = 0; i < 8; ++i) {
            const QPointF at = inside(ADice, area);
            softShadow(APainter, ellipsePath(at, 18, 18), QPointF(1, 3), 2, 80);
            dot(APainter, at, 18, QColor(0x8A, 0x2E, 0x1E));
            dot(APainter, at, 15, QColor(0xB8, 0x48, 0x36));
            sprinkle(APainter, ADice, ellipsePath(at, 12, 12), 6, QColor(0xF2, 0xC8, 0xB0), 1.5,
                     2.8);
        }
    }
    if (soup.toppings & Soup::Carrot) {
        for (int i = 0; i < 16; ++i) {
            const QPointF at = inside(ADice, area);
            dot(APainter, at, 9, QColor(0xE8, 0x7A, 0x1C));
            dot(APainter, at, 5, QColor(0xF6, 0xA0, 0x40));
        }
    }
    if (soup.toppings & Soup::Floret) {
        for (int i = 0; i < 3; ++i) {
            const QPointF at = b.center() + polar(55, 200 + i * 45);
            softShadow(APainter, ellipsePath(at, 26, 26), QPointF(2, 4), 4, 90);
            for (int k = 0; k < 7; ++k)
                dot(APainter, at + pileSpot(ADice, k, 7, 18), 11,
                    k % 2 ? QColor(0x3F, 0x7A, 0x2C) : QColor(0x56, 0x94, 0x36));
        }
    }
    if (soup.toppings & Soup::CreamSwirl) {
        QPainterPath swirl;
        const QPointF c = b.center() + QPointF(15, 10);
        swirl.moveTo(c);
        // The swirl's radius grows by one unit for every nine degrees, reaching about 87 after 2.2
        // turns.
        for (qreal a = 0; a < 2.2 * 360; a += 8)
            swirl.lineTo(c + polar(a / 9.0, a));
        APainter.strokePath(swirl,
                            QPen(QColor(0xFF, 0xFB, 0xF2, 230), 7, Qt::SolidLine, Qt::RoundCap));
    }
    if (soup.toppings & Soup::SourCream) {
        const QPainterPath dollop = blob(ADice, b.center() + QPointF(10, 5), 34, 30, 0.15, 8);
        softShadow(APainter, dollop, QPointF(2, 4), 4, 70);
        APainter.fillPath(dollop, lit(dollop, QColor(0xFE, 0xFB, 0xF4), 104, 108));
    }
    if (soup.toppings & Soup::Croutons) {
        for (int i = 0; i < 9; ++i) {
            // Croutons sit 70 to 110 from the centre, between -60 and 100 degrees, a band on the
            // right-hand side.
            const QPointF at = b.center() + polar(ADice.real(70, 110), ADice.real(-60, 100));
            const QPainterPath crouton = roundRectPath(at, 20, 20, 4, ADice.real(0, 90));
            softShadow(APainter, crouton, QPointF(2, 3), 3, 100);
            APainter.fillPath(crouton, lit(crouton, crust, 125, 115));
        }
    }
    if (soup.toppings & Soup::Paprika)
        sprinkle(APainter, ADice, area, 30, QColor(0xC8, 0x2A, 0x18, 200), 1.5, 3);
    sprinkle(APainter, ADice, area, 30, leafGreen, 1.8, 3.5);
    parsley(APainter, ADice, b.center() + QPointF(-35, -40), 24);
    // The inner shade and gloss go on after all the toppings, so they darken and shine over them
    // too.
    innerShade(APainter, content);
    // Gloss.
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(QColor(255, 255, 255, 90), 6, Qt::SolidLine, Qt::RoundCap));
    APainter.drawArc(b.adjusted(14, 14, -14, -14), 120 * 16, 40 * 16);
    APainter.setPen(Qt::NoPen);
    spoon(APainter, QPointF(300, -150), 18, 280);
}

// ---------------------------------------------------------------- sides (category C)

void drawSide(QPainter &APainter, Dice &ADice, const QString &AKey, quint32 AHash)
{
    woodBackground(APainter, ADice, QColor(0xD2, 0xA8, 0x78));
    APainter.translate(sceneCentre);
    // The hash picks a kind from 0 to 3, and the keyword groups override it. Kind 4, dumplings on
    // a plate, comes only from "knedl".
    int kind = int(AHash % 4);
    if (mentions(AKey, {"kasa", "pyre"}))
        kind = 3;
    else if (mentions(AKey, {"hranol", "fries", "krokety"}))
        kind = 1;
    else if (mentions(AKey, {"ryz"}))
        kind = 2;
    else if (mentions(AKey, {"knedl"}))
        kind = 4;
    else if (mentions(AKey, {"zemiak", "americk"}))
        kind = 0;
    // One glaze per kind, indexed by kind, covering kinds 0 to 4.
    const QColor glazes[] = {QColor(0x3F, 0x7E, 0x9C), QColor(0xD8, 0x7A, 0x3A),
                             QColor(0x5C, 0x8E, 0x5A), QColor(0xE0, 0xB0, 0x3E),
                             QColor(0xB8, 0x5A, 0x4E)};
    // Dumplings go on a plate rather than in a bowl, and the function returns early.
    if (kind == 4) {
        plate(APainter, QPointF(0, 0), 225, glazes[kind]);
        knedla(APainter, ADice, QPointF(-25, 0), 115, 5, 12);
        parsley(APainter, ADice, QPointF(90, -95), 28);
        return;
    }
    const QPainterPath content = bowl(APainter, QPointF(0, 0), 215, glazes[kind]);
    innerShade(APainter, content, 70);
    // The food is centred on the content disc, which bowl() offsets slightly from the origin.
    const QPointF c = content.boundingRect().center();
    switch (kind) {
    case 0:
        potatoes(APainter, ADice, c, 160, 9, false);
        break;
    case 1: {
        // Paper lining under the fries, a ketchup dip on top.
        const QPainterPath paper = blob(ADice, c, 170, 165, 0.05, 10, 20);
        APainter.fillPath(paper, QColor(0xFA, 0xF6, 0xEC));
        fries(APainter, ADice, c + QPointF(-15, 5), 165, 34);
        const QPainterPath dip = ellipsePath(c + QPointF(75, -70), 38, 38);
        softShadow(APainter, dip, QPointF(3, 6), 5, 110);
        dot(APainter, c + QPointF(75, -70), 38, QColor(0xF6, 0xF4, 0xEE));
        const QPainterPath ketchup = ellipsePath(c + QPointF(76, -69), 30, 30);
        APainter.fillPath(ketchup, lit(ketchup, QColor(0xC8, 0x22, 0x1A), 120, 115));
        break;
    }
    case 2:
        rice(APainter, ADice, c, 150);
        break;
    default:
        mash(APainter, ADice, c, 150);
        break;
    }
}

// ---------------------------------------------------------------- salads (category D)

void lettuce(QPainter &APainter, Dice &ADice, const QPointF &AAt, qreal ASize, qreal AAngle)
{
    // A 14-point blob with strong wobble for a ruffled edge. A coin toss picks one of two greens,
    // and a pale central vein runs along AAngle.
    const QPainterPath shape = blob(ADice, AAt, ASize, ASize * 0.7, 0.18, 14, AAngle);
    softShadow(APainter, shape, QPointF(2, 4), 4, 70);
    APainter.fillPath(shape,
                      lit(shape, ADice.below(2) ? leafLight : QColor(0x7E, 0xBC, 0x48), 118, 118));
    APainter.strokePath(shape, QPen(alpha(leafDark, 90), 1.5));
    QPainterPath vein;
    vein.moveTo(AAt - polar(ASize * 0.8, AAngle));
    vein.quadTo(AAt + polar(ASize * 0.1, AAngle + 90), AAt + polar(ASize * 0.8, AAngle));
    APainter.strokePath(vein, QPen(QColor(0xE6, 0xF4, 0xC4, 200), 3, Qt::SolidLine, Qt::RoundCap));
}

void drawSalad(QPainter &APainter, Dice &ADice, const QString &AKey, quint32 AHash)
{
    clothBackground(APainter, QColor(0x4E, 0x9A, 0x48));
    APainter.translate(sceneCentre);
    const QPainterPath content = bowl(APainter, QPointF(0, 0), 225, QColor(0xF6, 0xF4, 0xEE));
    const QPointF c = content.boundingRect().center();
    // r is the content's radius, used to scale each pile to the bowl.
    const qreal r = content.boundingRect().width() / 2;
    // The hash picks a kind from 0 to 3, and the keyword groups override it, checked in order.
    int kind = int(AHash % 4);
    if (mentions(AKey, {"uhork"}))
        kind = 0;
    else if (mentions(AKey, {"kapust", "coleslaw", "mrkv"}))
        kind = 2;
    else if (mentions(AKey, {"paradajk", "rajc"}))
        kind = 3;
    else if (mentions(AKey, {"miesan", "zeleninov", "grecky", "caesar"}))
        kind = 1;
    switch (kind) {
    case 0:
        APainter.fillPath(content, QColor(0xEE, 0xF0, 0xDC));
        // 34 cucumber slices, drawn outermost first so the centre lies on top.
        for (int i = 33; i >= 0; --i)
            cucumberSlice(APainter, c + pileSpot(ADice, i, 34, r * 0.8), 30);
        sprinkle(APainter, ADice, content, 40, QColor(0x40, 0x36, 0x30), 1, 2);
        dill(APainter, ADice, c + QPointF(-40, -30), 80, -30);
        dill(APainter, ADice, c + QPointF(20, 40), 70, 150);
        break;
    case 1:
        APainter.fillPath(content, QColor(0x6E, 0xA8, 0x40));
        for (int i = 14; i >= 0; --i)
            lettuce(APainter, ADice, c + pileSpot(ADice, i, 15, r * 0.7), 62, ADice.real(0, 180));
        for (int i = 0; i < 5; ++i)
            cucumberSlice(APainter, c + polar(r * 0.5, 20 + i * 72), 24);
        for (int i = 0; i < 5; ++i)
            cherryTomato(APainter, ADice, c + polar(r * 0.35, 60 + i * 72), 20);
        for (int i = 0; i < 6; ++i) {
            const QPainterPath strip = roundRectPath(
                c + polar(r * ADice.real(0.15, 0.6), i * 60 + 5), 50, 10, 5, ADice.real(0, 180));
            APainter.fillPath(strip, lit(strip, QColor(0xF6, 0xC8, 0x2A), 115, 112));
        }
        for (int i = 0; i < 3; ++i)
            onionRing(APainter, c + polar(r * 0.25, i * 120), 20, ADice.real(0, 180),
                      QColor(0xA8, 0x4E, 0x9A));
        break;
    case 2: {
        APainter.fillPath(content, QColor(0xE6, 0xEC, 0xC8));
        APainter.setBrush(Qt::NoBrush);
        for (int i = 0; i < 320; ++i) {
            const QPointF at = inside(ADice, content);
            QPainterPath strand;
            strand.moveTo(at);
            strand.quadTo(at + polar(12, ADice.real(0, 360)),
                          at + polar(ADice.real(18, 28), ADice.real(0, 360)));
            // Every fourth strand is orange and the next is pale green; the other two of each four
            // are near white. Each strand is stroked dark and wide, then in its own colour and
            // narrower.
            const QColor colour = i % 4 == 0   ? QColor(0xF0, 0x86, 0x2A)
                                  : i % 4 == 1 ? QColor(0xD4, 0xE4, 0xA4)
                                               : QColor(0xF4, 0xF6, 0xE2);
            APainter.strokePath(
                strand, QPen(alpha(colour.darker(115), 200), 4.5, Qt::SolidLine, Qt::RoundCap));
            APainter.strokePath(strand, QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
        }
        parsley(APainter, ADice, c + QPointF(20, -20), 30);
        break;
    }
    default:
        APainter.fillPath(content, QColor(0xE8, 0x6A, 0x52));
        for (int i = 13; i >= 0; --i)
            tomatoSlice(APainter, ADice, c + pileSpot(ADice, i, 14, r * 0.72), 42);
        for (int i = 0; i < 7; ++i)
            onionRing(APainter, c + pileSpot(ADice, i, 7, r * 0.6), ADice.real(16, 24),
                      ADice.real(0, 180), QColor(0xB8, 0x70, 0xB0));
        chives(APainter, ADice, content, 30);
        sprinkle(APainter, ADice, content, 30, QColor(0x40, 0x36, 0x30), 1, 2);
        break;
    }
    innerShade(APainter, content, 80);
    // The fork is turned 15 degrees and sits top right, partly off the bowl.
    fork(APainter, QPointF(290, -170), 15, 260);
}

// ---------------------------------------------------------------- desserts (category E)

void strudel(QPainter &APainter, Dice &ADice)
{
    // The roll is a rounded rectangle tilted -15 degrees. Short dark curved strokes suggest pastry
    // layers.
    const QPainterPath log = roundRectPath(QPointF(-40, -30), 270, 110, 50, -15);
    softShadow(APainter, log, QPointF(4, 8), 8, 120);
    APainter.fillPath(log, lit(log, QColor(0xE2, 0xA8, 0x56), 118, 118));
    APainter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 30; ++i) {
        const QPointF at = inside(ADice, log);
        QPainterPath flake;
        flake.moveTo(at);
        flake.quadTo(at + QPointF(8, -6), at + QPointF(18, 0));
        APainter.strokePath(flake,
                            QPen(QColor(0xA8, 0x64, 0x22, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
    }
    // A slice lying on its side shows the rolled filling.
    const QPointF at(95, 75);
    const QPainterPath slice = ellipsePath(at, 64, 54, -10);
    softShadow(APainter, slice, QPointF(3, 6), 6, 120);
    APainter.fillPath(slice, lit(slice, QColor(0xE8, 0xB4, 0x68), 110, 115));
    APainter.fillPath(ellipsePath(at, 55, 46, -10), QColor(0xE4, 0xBE, 0x6E));
    QPainterPath spiral;
    spiral.moveTo(at);
    // An elliptical spiral, a/21 across and a/25 down, ending about 51 by 43 from the centre,
    // inside the 55 by 46 filling.
    for (qreal a = 0; a < 3 * 360; a += 8)
        spiral.lineTo(at + QPointF(std::cos(qDegreesToRadians(a)) * a / 21,
                                   std::sin(qDegreesToRadians(a)) * a / 25));
    APainter.strokePath(spiral, QPen(QColor(0xF8, 0xE6, 0xB8), 3));
    sprinkle(APainter, ADice, ellipsePath(at, 44, 36), 8, QColor(0x6A, 0x34, 0x22), 2.5, 4);
    // Icing sugar.
    sprinkle(APainter, ADice, log, 160, QColor(255, 255, 255, 200), 1, 2.2);
    sprinkle(APainter, ADice, slice, 80, QColor(255, 255, 255, 170), 1, 2);
    whippedCream(APainter, QPointF(100, -90), 34);
    mint(APainter, ADice, QPointF(130, -110), 30);
}

void pancakes(QPainter &APainter, Dice &ADice)
{
    for (int i = 0; i < 2; ++i) {
        // Two rolls, each drawn over a jam strip that is 20 longer and narrower, so the jam shows
        // only at both ends.
        const QPointF at(-20, -40 + i * 82);
        const qreal angle = -12;
        // Jam peeking out of the ends.
        APainter.fillPath(roundRectPath(at, 290, 46, 23, angle), QColor(0xA8, 0x14, 0x38));
        const QPainterPath roll = roundRectPath(at, 270, 70, 35, angle);
        softShadow(APainter, roll, QPointF(4, 8), 8, 120);
        QLinearGradient g(at + polar(35, angle - 90), at + polar(35, angle + 90));
        g.setColorAt(0, QColor(0xF8, 0xDC, 0xA0));
        g.setColorAt(0.5, QColor(0xF0, 0xC8, 0x80));
        g.setColorAt(1, QColor(0xD2, 0x9A, 0x50));
        APainter.fillPath(roll, g);
        sprinkle(APainter, ADice, roll, 26, QColor(0xC2, 0x80, 0x38, 120), 3, 8);
        sprinkle(APainter, ADice, roll, 110, QColor(255, 255, 255, 190), 1, 2.2);
    }
    const QPainterPath jam = blob(ADice, QPointF(110, 110), 40, 30, 0.18, 9);
    softShadow(APainter, jam, QPointF(2, 4), 4, 80);
    APainter.fillPath(jam, lit(jam, QColor(0xB2, 0x18, 0x3C), 130, 115));
    raspberry(APainter, QPointF(-120, 110), 16);
    raspberry(APainter, QPointF(-90, 125), 14);
    blueberry(APainter, QPointF(-60, 118), 10);
    blueberry(APainter, QPointF(-140, 85), 9);
    mint(APainter, ADice, QPointF(-100, 100), 28);
}

void cheesecake(QPainter &APainter, Dice &ADice)
{
    for (int i = 0; i < 2; ++i) {
        const QPointF at(-55 + i * 120, -20 + i * 40);
        const qreal angle = -10 + i * 22;
        // Each piece is a dark base with a lighter top inset by 18 units. Flecks, crumbs, dark
        // bits and sugar go on the top.
        const QPainterPath piece = roundRectPath(at, 150, 140, 12, angle);
        softShadow(APainter, piece, QPointF(4, 8), 8, 120);
        APainter.fillPath(piece, QColor(0xC6, 0x82, 0x36));
        const QPainterPath top = roundRectPath(at, 132, 122, 10, angle);
        APainter.fillPath(top, lit(top, QColor(0xF8, 0xE6, 0xB2), 106, 112));
        sprinkle(APainter, ADice, top, 16, QColor(0xE4, 0xB0, 0x58, 120), 6, 14);
        for (int k = 0; k < 26; ++k) {
            const QPainterPath crumb = blob(ADice, inside(ADice, top), 8, 7, 0.25, 6);
            APainter.fillPath(crumb, lit(crumb, crust, 130, 115));
        }
        sprinkle(APainter, ADice, top, 8, QColor(0x5A, 0x2A, 0x1E), 3, 4.5);
        sprinkle(APainter, ADice, top, 70, QColor(255, 255, 255, 180), 1, 2);
    }
    strawberryHalf(APainter, ADice, QPointF(-90, 110), 30, 20);
    strawberryHalf(APainter, ADice, QPointF(-40, 125), 26, -15);
    mint(APainter, ADice, QPointF(-65, 95), 26);
}

void yoghurt(QPainter &APainter, Dice &ADice)
{
    const QPainterPath content = bowl(APainter, QPointF(-10, 0), 165, QColor(0xF2, 0xB8, 0xC4));
    const QRectF b = content.boundingRect();
    APainter.fillPath(content, lit(content, QColor(0xFA, 0xEC, 0xEE), 104, 106));
    QPainterPath swirl;
    swirl.moveTo(b.center());
    // The swirl radius is a/8.5, ending about 105 from the centre after 2.5 turns.
    for (qreal a = 0; a < 2.5 * 360; a += 8)
        swirl.lineTo(b.center() + polar(a / 8.5, a));
    APainter.strokePath(swirl, QPen(QColor(0xE8, 0x6A, 0x8A, 210), 9, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        const QPainterPath oat =
            blob(ADice, b.center() + polar(ADice.real(60, 95), ADice.real(150, 260)), 9, 7, 0.3, 6);
        APainter.fillPath(oat, lit(oat, QColor(0xC8, 0x8E, 0x4A), 125, 115));
    }
    strawberryHalf(APainter, ADice, b.center() + QPointF(45, -30), 30, 30);
    strawberryHalf(APainter, ADice, b.center() + QPointF(60, 30), 26, 100);
    blueberry(APainter, b.center() + QPointF(-20, 50), 11);
    blueberry(APainter, b.center() + QPointF(5, 62), 10);
    blueberry(APainter, b.center() + QPointF(-40, 30), 10);
    innerShade(APainter, content, 60);
    mint(APainter, ADice, b.center() + QPointF(10, -60), 26);
}

void cakeSlice(QPainter &APainter, Dice &ADice)
{
    // A wedge with two straight sides and a curved back, stroked with round joins so the corners
    // stay soft.
    QPainterPath wedge;
    wedge.moveTo(-120, 90);
    wedge.lineTo(130, 40);
    wedge.quadTo(150, -40, 100, -110);
    wedge.closeSubpath();
    softShadow(APainter, wedge, QPointF(4, 8), 8, 120);
    APainter.fillPath(wedge, lit(wedge, QColor(0x6E, 0x3C, 0x26), 125, 120));
    APainter.strokePath(
        wedge, QPen(QColor(0x4A, 0x26, 0x16), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    whippedCream(APainter, QPointF(85, -20), 30);
    strawberryHalf(APainter, ADice, QPointF(85, -25), 22, 0);
    sprinkle(APainter, ADice, wedge, 40, QColor(0x3E, 0x1E, 0x10), 1.5, 3);
}

void drawDessert(QPainter &APainter, Dice &ADice, const QString &AKey, quint32 AHash)
{
    dottedBackground(APainter, QColor(0xF3, 0xD2, 0xDA));
    APainter.translate(sceneCentre);
    plate(APainter, QPointF(0, 0), 225, QColor(0xE8, 0x9A, 0xB0));
    fork(APainter, QPointF(300, -150), 10, 220);
    // The hash picks a kind from 0 to 4, and the keyword groups override it in order.
    int kind = int(AHash % 5);
    if (mentions(AKey, {"zavin", "strudl", "retes"}))
        kind = 0;
    else if (mentions(AKey, {"palacin", "lievan"}))
        kind = 1;
    else if (mentions(AKey, {"tvaroh", "kolac", "buchta"}))
        kind = 2;
    else if (mentions(AKey, {"jogurt", "puding", "krem"}))
        kind = 3;
    else if (mentions(AKey, {"torta", "cokolad", "rez"}))
        kind = 4;
    switch (kind) {
    case 0:
        strudel(APainter, ADice);
        break;
    case 1:
        pancakes(APainter, ADice);
        break;
    case 2:
        cheesecake(APainter, ADice);
        break;
    case 3:
        yoghurt(APainter, ADice);
        break;
    default:
        cakeSlice(APainter, ADice);
        break;
    }
}

// ---------------------------------------------------------------- drinks (category F, side view)

struct Glass
{
    // Frame coordinates for a side view, where y grows downward, so bottom is numerically larger
    // than top.
    qreal x, bottom, top; // centre line, lowest point, rim height
    // Full widths at the rim and at the bottom; the walls are straight lines between them.
    qreal topWidth, bottomWidth;
    // The half height of the rim ellipse. Narrower levels get a proportionally flatter ellipse.
    qreal rimDepth; // half height of the rim ellipse
};

qreal widthAt(const Glass &AGlass, qreal AY)
{
    // k is 0 at the bottom and 1 at the rim. For the drink glass (bottom 520, top 175, widths 215
    // and 170), y 235 gives k of about 0.83 and a width of about 207.
    const qreal k = (AGlass.bottom - AY) / (AGlass.bottom - AGlass.top);
    return AGlass.bottomWidth + (AGlass.topWidth - AGlass.bottomWidth) * k;
}

// The body from the level AY down to the rounded bottom, inset by AInset.
QPainterPath glassBody(const Glass &AGlass, qreal AY, qreal AInset, qreal ABase)
{
    const qreal topHalf = widthAt(AGlass, AY) / 2 - AInset;
    const qreal bottomHalf = AGlass.bottomWidth / 2 - AInset;
    // The half height of the bottom ellipse shrinks with the width: 22 × 170 / 215, about 17.4,
    // for the drink glass.
    const qreal depth = AGlass.rimDepth * AGlass.bottomWidth / AGlass.topWidth;
    // ABase raises the bottom. liquid() passes 16, together with an inset of 6, so the glass wall
    // and thick base stay visible around the drink.
    const qreal low = AGlass.bottom - ABase;
    QPainterPath path;
    path.moveTo(AGlass.x - topHalf, AY);
    path.lineTo(AGlass.x - bottomHalf, low - depth);
    // Starting at 180 degrees and sweeping 180 anticlockwise traces the lower half of the ellipse,
    // left to right through the bottom.
    path.arcTo(QRectF(AGlass.x - bottomHalf, low - 2 * depth, 2 * bottomHalf, 2 * depth), 180, 180);
    path.lineTo(AGlass.x + topHalf, AY);
    path.closeSubpath();
    return path;
}

QRectF levelEllipse(const Glass &AGlass, qreal AY, qreal AInset)
{
    const qreal half = widthAt(AGlass, AY) / 2 - AInset;
    // The depth is rimDepth scaled by this level's width over the rim's width, so the surface
    // ellipse keeps the rim's perspective.
    const qreal depth = AGlass.rimDepth * half * 2 / AGlass.topWidth;
    return QRectF(AGlass.x - half, AY - depth, 2 * half, 2 * depth);
}

void glassShadow(QPainter &APainter, const Glass &AGlass, const QColor &ATint)
{
    // A grey blurred oval offset right of the foot. For a valid tint, a coloured glow is added
    // further right, like light through the drink; cola passes an invalid colour and gets none.
    softShadow(
        APainter,
        ellipsePath(QPointF(AGlass.x + 30, AGlass.bottom - 6), AGlass.bottomWidth * 0.62, 16),
        QPointF(0, 0), 12, 110);
    if (ATint.isValid()) {
        QRadialGradient g(QPointF(AGlass.x + 60, AGlass.bottom + 4), AGlass.bottomWidth * 0.6);
        g.setColorAt(0, alpha(ATint, 90));
        g.setColorAt(1, alpha(ATint, 0));
        APainter.setBrush(g);
        APainter.drawEllipse(QPointF(AGlass.x + 60, AGlass.bottom + 4), AGlass.bottomWidth * 0.6,
                             18);
    }
}

void glassBack(QPainter &APainter, const Glass &AGlass)
{
    // A faint white fill and rim ellipse drawn before the contents, so they read as the back wall
    // seen through them.
    const QPainterPath whole = glassBody(AGlass, AGlass.top, 0, 0);
    APainter.fillPath(whole, QColor(255, 255, 255, 45));
    APainter.setBrush(QColor(255, 255, 255, 40));
    APainter.drawEllipse(levelEllipse(AGlass, AGlass.top, 0));
}

void liquid(QPainter &APainter, const Glass &AGlass, qreal ALevel, const QColor &AColour)
{
    const QPainterPath body = glassBody(AGlass, ALevel, 6, 16);
    const QRectF b = body.boundingRect();
    // A horizontal gradient, dark to light to mid to dark across the body, gives a rounded look.
    // The surface is a lighter ellipse at the level.
    QLinearGradient g(b.topLeft(), b.topRight());
    g.setColorAt(0, AColour.darker(118));
    g.setColorAt(0.35, AColour.lighter(112));
    g.setColorAt(0.7, AColour);
    g.setColorAt(1, AColour.darker(125));
    APainter.fillPath(body, g);
    APainter.setBrush(AColour.lighter(118));
    APainter.drawEllipse(levelEllipse(AGlass, ALevel, 6));
}

void glassFront(QPainter &APainter, const Glass &AGlass)
{
    // Drawn after the contents, so the outline, the rim ring, the thick base and two highlight
    // strokes sit in front of them.
    const QPainterPath whole = glassBody(AGlass, AGlass.top, 0, 0);
    APainter.strokePath(whole, QPen(QColor(255, 255, 255, 170), 3));
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(QColor(255, 255, 255, 220), 3));
    APainter.drawEllipse(levelEllipse(AGlass, AGlass.top, 0));
    APainter.setPen(Qt::NoPen);
    // Thick glass bottom and highlights.
    const qreal depth = AGlass.rimDepth * AGlass.bottomWidth / AGlass.topWidth;
    APainter.setBrush(QColor(255, 255, 255, 70));
    APainter.drawEllipse(QRectF(AGlass.x - AGlass.bottomWidth / 2 + 4,
                                AGlass.bottom - 2 * depth - 6, AGlass.bottomWidth - 8, 2 * depth));
    const qreal h = AGlass.bottom - AGlass.top;
    const qreal left = AGlass.x - widthAt(AGlass, AGlass.top + h * 0.2) / 2;
    QPainterPath shine;
    shine.moveTo(left + 16, AGlass.top + h * 0.12);
    // The shine slants by a quarter of the width difference so that it follows the tapering wall.
    shine.lineTo(left + 16 + (AGlass.topWidth - AGlass.bottomWidth) * 0.25,
                 AGlass.bottom - h * 0.15);
    APainter.strokePath(shine, QPen(QColor(255, 255, 255, 150), 12, Qt::SolidLine, Qt::RoundCap));
    QPainterPath glint;
    const qreal right = AGlass.x + widthAt(AGlass, AGlass.top + h * 0.3) / 2;
    glint.moveTo(right - 16, AGlass.top + h * 0.25);
    glint.lineTo(right - 18, AGlass.top + h * 0.5);
    APainter.strokePath(glint, QPen(QColor(255, 255, 255, 110), 5, Qt::SolidLine, Qt::RoundCap));
}

void iceCube(QPainter &APainter, const QPointF &AAt, qreal ASize, qreal AAngle)
{
    // A translucent rounded square with a brighter outline and a small highlight up-left.
    const QPainterPath cube = roundRectPath(AAt, ASize, ASize, ASize * 0.2, AAngle);
    APainter.fillPath(cube, QColor(255, 255, 255, 80));
    APainter.strokePath(cube, QPen(QColor(255, 255, 255, 170), 2));
    APainter.fillPath(roundRectPath(AAt - QPointF(ASize * 0.15, ASize * 0.15), ASize * 0.35,
                                    ASize * 0.12, 3, AAngle),
                      QColor(255, 255, 255, 150));
}

void straw(QPainter &APainter, const QPointF &AFrom, const QPointF &ATo, const QColor &AColour)
{
    APainter.setPen(QPen(AColour, 14, Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(AFrom, ATo);
    APainter.setPen(QPen(QColor(255, 255, 255, 200), 14, Qt::CustomDashLine, Qt::FlatCap));
    QPen stripes(QColor(255, 255, 255, 220), 14, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths are in pen widths, so 0.8 on and 0.8 off gives stripes of about 11 pixels over
    // the coloured line, which is 14 wide.
    stripes.setDashPattern({0.8, 0.8});
    APainter.setPen(stripes);
    APainter.drawLine(AFrom, ATo);
    APainter.setPen(Qt::NoPen);
}

// A citrus slice standing upright on the rim.
void rimSlice(QPainter &APainter, const QPointF &AAt, qreal ARadius, const QColor &APeel,
              const QColor &AFlesh)
{
    citrus(APainter, AAt, ARadius, APeel, AFlesh);
}

void bubbles(QPainter &APainter, Dice &ADice, const Glass &AGlass, qreal ALevel, int ACount)
{
    APainter.setBrush(Qt::NoBrush);
    for (int i = 0; i < ACount; ++i) {
        // Bubbles stay at least 20 below the level and 30 above the bottom, and 20 inside the wall
        // at their height.
        const qreal y = ADice.real(ALevel + 20, AGlass.bottom - 30);
        const qreal half = widthAt(AGlass, y) / 2 - 20;
        const qreal r = ADice.real(2, 5.5);
        APainter.setPen(QPen(QColor(255, 255, 255, 170), 1.4));
        APainter.drawEllipse(QPointF(AGlass.x + ADice.real(-half, half), y), r, r);
    }
    APainter.setPen(Qt::NoPen);
}

void drawGlassDrink(QPainter &APainter, Dice &ADice, int AKind)
{
    // 0 water, 1 orange juice, 2 cola with foam, 3 lemonade
    const Glass glass{400, 520, 175, 215, 170, 22};
    // Cola's level sits 10 higher than the other drinks; the foam drawn later rises another 22
    // above it.
    const qreal level = AKind == 2 ? 225 : 235;
    // Indexed by AKind from 0 to 3. The lower alphas let the back of the glass and the counter
    // show through water and lemonade.
    const QColor colours[] = {QColor(0xD4, 0xEC, 0xF6, 150), QColor(0xF6, 0x98, 0x1E, 240),
                              QColor(0x4A, 0x22, 0x12, 245), QColor(0xF6, 0xE6, 0x86, 210)};
    const QColor colour = colours[AKind];
    if (AKind == 1) {
        // A whole orange and a half behind the glass.
        const QPainterPath orange = ellipsePath(QPointF(225, 455), 72, 70);
        softShadow(APainter, orange, QPointF(20, 30), 14, 100);
        APainter.fillPath(orange, lit(orange, orangePeel, 125, 118));
        sprinkle(APainter, ADice, orange, 60, QColor(0xD8, 0x70, 0x10, 120), 1, 2);
        leaf(APainter, QPointF(230, 390), 46, 16, -40, leafGreen);
        softShadow(APainter, ellipsePath(QPointF(590, 500), 62, 20), QPointF(10, 6), 10, 110);
        citrus(APainter, QPointF(585, 470), 58, orangePeel, QColor(0xF9, 0xA8, 0x38));
    }
    if (AKind == 0) {
        // A bottle of water behind.
        QPainterPath bottle;
        bottle.addRoundedRect(QRectF(560, 190, 120, 330), 30, 30);
        bottle.addRoundedRect(QRectF(595, 130, 50, 90), 10, 10);
        bottle.setFillRule(Qt::WindingFill);
        const QPainterPath shape = bottle.simplified();
        softShadow(APainter, shape, QPointF(25, 5), 14, 60);
        APainter.fillPath(shape, QColor(0xBC, 0xE0, 0xF2, 150));
        APainter.strokePath(shape, QPen(QColor(255, 255, 255, 200), 3));
        APainter.fillPath(roundRectPath(QPointF(620, 120), 56, 26, 6), QColor(0x3C, 0x8C, 0xC8));
        APainter.fillPath(roundRectPath(QPointF(620, 340), 120, 80, 0),
                          QColor(0x5A, 0xA8, 0xD8, 200));
        APainter.setPen(QPen(QColor(255, 255, 255, 160), 10, Qt::SolidLine, Qt::RoundCap));
        APainter.drawLine(QPointF(580, 230), QPointF(580, 490));
        APainter.setPen(Qt::NoPen);
    }
    // The order builds depth: props behind the glass, its shadow, the back wall, the straw, the
    // liquid, the items in the drink, the front glass, and finally the rim slices on top.
    glassShadow(APainter, glass, AKind == 2 ? QColor() : colour);
    glassBack(APainter, glass);
    // The straw is drawn before the liquid, so the translucent drink covers its lower part.
    if (AKind == 3 || AKind == 2)
        straw(APainter, QPointF(430, 420), QPointF(500, 95),
              AKind == 2 ? QColor(0xD8, 0x2A, 0x2A) : QColor(0x3C, 0xA0, 0x5A));
    liquid(APainter, glass, level, colour);
    if (AKind == 0) {
        citrus(APainter, QPointF(380, 380), 40, lemonYellow, QColor(0xFA, 0xEA, 0x90));
        // The same body is refilled at low alpha after the lemon, so the slice looks submerged.
        APainter.fillPath(glassBody(glass, level, 6, 16), QColor(0xD4, 0xEC, 0xF6, 90));
        bubbles(APainter, ADice, glass, level, 40);
    }
    if (AKind == 3) {
        citrus(APainter, QPointF(360, 360), 38, lemonYellow, QColor(0xFA, 0xEA, 0x90));
        citrus(APainter, QPointF(430, 440), 34, lemonYellow, QColor(0xFA, 0xEA, 0x90));
        APainter.fillPath(glassBody(glass, level, 6, 16), QColor(0xF6, 0xE6, 0x86, 90));
        bubbles(APainter, ADice, glass, level, 30);
    }
    if (AKind == 2) {
        // A head of foam and ice showing through the dark drink.
        const QRectF head = levelEllipse(glass, level, 6);
        QPainterPath foam;
        // A rectangle joined to the surface ellipse and to a copy 22 higher, merged with
        // WindingFill and simplified(), forms the side of the foam head.
        foam.addRect(QRectF(head.left(), level - 22, head.width(), 22));
        foam.addEllipse(head.translated(0, -22));
        foam.addEllipse(head);
        foam.setFillRule(Qt::WindingFill);
        APainter.fillPath(foam.simplified(), QColor(0xE6, 0xC8, 0x98));
        APainter.setBrush(QColor(0xF6, 0xE6, 0xC8));
        APainter.drawEllipse(head.translated(0, -22));
        sprinkle(APainter, ADice,
                 ellipsePath(head.translated(0, -22).center(), head.width() / 2 - 8,
                             head.height() / 2 - 4),
                 40, QColor(255, 255, 255, 160), 1.5, 3.5);
        for (int i = 0; i < 3; ++i)
            iceCube(APainter, QPointF(355 + i * 42, 280 + (i % 2) * 22), 38, ADice.real(-20, 20));
        bubbles(APainter, ADice, glass, level + 40, 14);
    }
    if (AKind == 0 || AKind == 3) {
        for (int i = 0; i < 3; ++i)
            iceCube(APainter, QPointF(350 + i * 48, level + 5 + (i % 2) * 14), 40,
                    ADice.real(-25, 25));
        mint(APainter, ADice, QPointF(380, level - 10), 30);
    }
    glassFront(APainter, glass);
    if (AKind == 1)
        rimSlice(APainter, QPointF(glass.x + glass.topWidth / 2 - 10, glass.top + 10), 48,
                 orangePeel, QColor(0xF9, 0xA8, 0x38));
    if (AKind == 3)
        rimSlice(APainter, QPointF(glass.x + glass.topWidth / 2 - 10, glass.top + 10), 42,
                 lemonYellow, QColor(0xFA, 0xEA, 0x90));
}

void drawCup(QPainter &APainter, Dice &ADice, bool ACoffee)
{
    const qreal x = 380;
    const qreal rim = 300;
    const qreal base = 480;
    // Saucer.
    const QPainterPath saucer = ellipsePath(QPointF(x + 10, base + 8), 200, 40);
    softShadow(APainter, saucer, QPointF(10, 14), 14, 120);
    APainter.fillPath(saucer, lit(saucer, plateWhite, 104, 118));
    // The layers run saucer, handle, body, optional band, rim and drink top, so each one covers
    // the part of the previous one that should be hidden.
    APainter.fillPath(ellipsePath(QPointF(x + 10, base + 2), 130, 24), plateWhite.darker(108));
    // Handle.
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(plateWhite.darker(112), 22, Qt::SolidLine, Qt::RoundCap));
    APainter.drawArc(QRectF(x + 80, rim + 30, 110, 100), -80 * 16, 190 * 16);
    APainter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
    APainter.drawArc(QRectF(x + 80, rim + 30, 110, 100), -40 * 16, 110 * 16);
    APainter.setPen(Qt::NoPen);
    // Body.
    QPainterPath body;
    body.moveTo(x - 125, rim);
    body.cubicTo(x - 125, rim + 120, x - 90, base, x - 60, base);
    body.lineTo(x + 60, base);
    body.cubicTo(x + 90, base, x + 125, rim + 120, x + 125, rim);
    body.closeSubpath();
    QLinearGradient g(x - 125, 0, x + 125, 0);
    g.setColorAt(0, plateWhite.darker(104));
    g.setColorAt(0.3, Qt::white);
    g.setColorAt(1, plateWhite.darker(122));
    APainter.fillPath(body, g);
    // The blue band has alpha 0 for coffee, so only tea shows it.
    APainter.fillPath(roundRectPath(QPointF(x, rim + 60), 250, 16, 0),
                      QColor(0x5E, 0x9C, 0xC8, ACoffee ? 0 : 160));
    APainter.setBrush(plateWhite.darker(106));
    APainter.drawEllipse(QPointF(x, rim), 125, 28);
    const QColor drink = ACoffee ? QColor(0x7A, 0x48, 0x28) : QColor(0xC0, 0x6A, 0x1E);
    const QPainterPath top = ellipsePath(QPointF(x, rim + 4), 112, 22);
    QRadialGradient t(QPointF(x - 30, rim), 120);
    t.setColorAt(0, drink.lighter(130));
    t.setColorAt(1, drink.darker(110));
    APainter.fillPath(top, t);
    if (ACoffee) {
        // A milk heart on the crema.
        APainter.fillPath(ellipsePath(QPointF(x, rim + 4), 80, 15), QColor(0xC8, 0x8E, 0x5A));
        QPainterPath heart;
        heart.moveTo(x, rim + 16);
        heart.cubicTo(x - 60, rim + 4, x - 40, rim - 12, x, rim - 2);
        heart.cubicTo(x + 40, rim - 12, x + 60, rim + 4, x, rim + 16);
        APainter.fillPath(heart, QColor(0xFB, 0xF2, 0xE2));
    } else {
        // A slice of lemon floating, seen flat.
        APainter.save();
        // save() and restore() limit the flattening to this lemon, which is squashed to 22% height
        // so it lies on the tea's surface.
        APainter.translate(x + 30, rim + 4);
        APainter.scale(1, 0.22);
        citrus(APainter, QPointF(0, 0), 46, lemonYellow, QColor(0xFA, 0xEA, 0x90));
        APainter.restore();
        // Tea bag string and tag.
        APainter.setPen(QPen(QColor(0xF4, 0xEE, 0xE2), 2));
        APainter.drawLine(QPointF(x - 70, rim + 2), QPointF(x - 120, rim + 8));
        APainter.drawLine(QPointF(x - 120, rim + 8), QPointF(x - 140, rim + 110));
        APainter.setPen(Qt::NoPen);
        const QPainterPath tag = roundRectPath(QPointF(x - 140, rim + 130), 36, 44, 3, 6);
        softShadow(APainter, tag, QPointF(2, 3), 3, 80);
        APainter.fillPath(tag, QColor(0x6E, 0xAE, 0x5A));
        APainter.fillPath(roundRectPath(QPointF(x - 140, rim + 134), 22, 22, 11, 6),
                          QColor(0xF6, 0xF2, 0xE6));
        // Lemon wedge and sugar on the saucer.
        citrus(APainter, QPointF(x + 150, base - 8), 30, lemonYellow, QColor(0xFA, 0xEA, 0x90), 180,
               180);
    }
    // Steam.
    APainter.setBrush(Qt::NoBrush);
    // Three wisps of steam 45 apart, each rising a random extra of up to 30.
    for (int i = -1; i <= 1; ++i) {
        QPainterPath wisp;
        const qreal sx = x + i * 45;
        wisp.moveTo(sx, rim - 30);
        wisp.cubicTo(sx - 30, rim - 80, sx + 30, rim - 110, sx, rim - 170 - ADice.real(0, 30));
        APainter.strokePath(wisp, QPen(QColor(255, 255, 255, 120), 9, Qt::SolidLine, Qt::RoundCap));
    }
}

void drawDrink(QPainter &APainter, Dice &ADice, const QString &AKey, quint32 AHash)
{
    // The hash picks a glass drink from 0 to 3. Tea (4) and coffee (5) come only from keywords.
    int kind = int(AHash % 4);
    if (mentions(AKey, {"voda", "mineral", "sod"}))
        kind = 0;
    else if (mentions(AKey, {"dzus", "pomaran", "juice"}))
        kind = 1;
    else if (mentions(AKey, {"kofola", "cola"}))
        kind = 2;
    else if (mentions(AKey, {"limonad", "citron"}) && !mentions(AKey, {"caj"}))
        kind = 3;
    else if (mentions(AKey, {"caj"}))
        kind = 4;
    else if (mentions(AKey, {"kava", "cappuc", "latte"}))
        kind = 5;
    // Six wall tints, one per kind.
    const QColor walls[] = {QColor(0xCF, 0xE6, 0xF2), QColor(0xFB, 0xDF, 0xB8),
                            QColor(0xF2, 0xD4, 0xC4), QColor(0xE4, 0xF0, 0xC6),
                            QColor(0xE2, 0xEC, 0xD2), QColor(0xEA, 0xDC, 0xCE)};
    counterBackground(APainter, ADice, walls[kind]);
    // Kinds 4 and 5 draw a cup, and kind 5 makes it coffee; the others draw a glass.
    if (kind >= 4)
        drawCup(APainter, ADice, kind == 5);
    else
        drawGlassDrink(APainter, ADice, kind);
}

// Height of the wrapped text, or -1 when a single word is wider than the column.
qreal wrappedHeight(const QFont &AFont, const QPaintDevice *ADevice, qreal AWidth,
                    const QString &AText)
{
    // The metrics are taken for the target device, so sizes match what painting on it will
    // produce.
    const QFontMetricsF metrics(AFont, ADevice);
    for (const QString &word :
         AText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > AWidth)
            return -1;
    }
    // A box a million units tall never limits the wrap, so the returned height is that of the
    // whole text.
    return metrics.boundingRect(QRectF(0, 0, AWidth, 1e6), Qt::TextWordWrap, AText).height();
}

// Largest font (down to AMinimum points) whose wrapped text fits the box without cutting a word.
QFont fitted(const QPaintDevice *ADevice, QFont AFont, const QSizeF &ABox, const QString &AText,
             int AMinimum)
{
    // Steps down two points at a time and stops at the first fit, or once the size is at or below
    // AMinimum. From 50 with a minimum of 16 it tries 50, 48 and so on to 16, and returns 16 even
    // if the text still doesn't fit.
    for (;;) {
        const qreal height = wrappedHeight(AFont, ADevice, ABox.width(), AText);
        if ((height >= 0 && height <= ABox.height()) || AFont.pointSize() <= AMinimum)
            return AFont;
        AFont.setPointSize(AFont.pointSize() - 2);
    }
}

QImage drawDish(const QString &ACode, QChar ACategory, const QString &AName)
{
    // The image is filled white first because the format has alpha, and it is converted to RGB32
    // at the end to drop it.
    QImage image(dishSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // The code alone seeds the dice and picks the fallbacks; the name only steers the keyword
    // choices.
    const quint32 hash = fnv(ACode);
    Dice dice(hash);
    const QString key = plain(AName);
    // Categories B to F pick their scene, and any other letter draws a main dish.
    switch (ACategory.unicode()) {
    case 'B':
        drawSoup(painter, dice, key, hash);
        break;
    case 'C':
        drawSide(painter, dice, key, hash);
        break;
    case 'D':
        drawSalad(painter, dice, key, hash);
        break;
    case 'E':
        drawDessert(painter, dice, key, hash);
        break;
    case 'F':
        drawDrink(painter, dice, key, hash);
        break;
    default:
        drawMain(painter, dice, key, hash);
        break;
    }
    // The painter is ended before converting, so every command has reached the image.
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage DemoPictures::dish(const QString &ACode, QChar ACategory, const QString &AName)
{
    // The raster engine hands every larger fill to the global thread pool; with hundreds of
    // small shapes the hand-offs cost far more than the drawing. Fills started from a pool
    // thread stay inline, so the picture is drawn on one.
    QThreadPool *pool = QThreadPool::globalInstance();
    // A thread that already belongs to the pool draws directly, keeping the raster engine's fills
    // inline.
    if (pool->contains(QThread::currentThread()))
        return drawDish(ACode, ACategory, AName);
    QImage image;
    QSemaphore done;
    // The lambda captures the locals by reference. acquire() below waits until the task has stored
    // the image and released, so the locals outlive the task.
    if (!pool->tryStart([&]() {
            image = drawDish(ACode, ACategory, AName);
            done.release();
        }))
        return drawDish(ACode, ACategory, AName);
    done.acquire();
    return image;
}

QImage DemoPictures::advert(const QString &ATitle, const QString &AText, const QColor &AColor)
{
    // A poster of 1024 by 768, filled with the given colour and overlaid with darker, lighter and
    // translucent white circles.
    const QSize size(1024, 768);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    // Flat colour fields like the dish pictures (a full-screen gradient also slows the PNG).
    painter.fillRect(image.rect(), AColor);
    // The circles are cut off by the frame edges on purpose, so only arcs of the first two show in
    // the corners.
    painter.setPen(Qt::NoPen);
    painter.setBrush(AColor.darker(112));
    painter.drawEllipse(QPointF(1010, 800), 420, 330);
    painter.setBrush(AColor.lighter(110));
    painter.drawEllipse(QPointF(-40, -60), 330, 260);
    painter.setBrush(QColor(255, 255, 255, 30));
    painter.drawEllipse(QPointF(300, 400), 290, 290);
    painter.setBrush(QColor(255, 255, 255, 20));
    painter.drawEllipse(QPointF(930, 90), 200, 200);
    painter.drawEllipse(QPointF(760, 720), 120, 120);

    // A plated dish on the left, chosen by the title.
    const QString key = plain(ATitle);
    // The title is both the keyword key and the seed, so the same title always draws the same
    // plate.
    const quint32 hash = fnv(ATitle);
    Dice dice(hash);
    // save() and restore() confine the move to (300, 400) and the 95% scale to the plate and its
    // food.
    painter.save();
    painter.translate(300, 400);
    painter.scale(0.95, 0.95);
    plate(painter, QPointF(0, 0), 232, QColor());
    // Titles containing "talian", "pizza" or "cestovin" get pasta. Any other title gets one of
    // three plates by its hash.
    if (mentions(key, {"talian", "pizza", "cestovin"}))
        mainPasta(painter, dice);
    else if (hash % 3 == 0)
        mainSchnitzel(painter, dice);
    else if (hash % 3 == 1)
        mainSauceDish(painter, dice, {QColor(0xE3, 0xA0, 0x5A), true, false, true, false});
    else
        mainChickenLeg(painter, dice);
    painter.restore();

    // The text on the right, made smaller until it fits, the block centred on the plate.
    const qreal left = 590;
    // The text column runs from x 590 to 980, to the right of the plate.
    const qreal width = 390;
    const QString family = QStringLiteral("DejaVu Sans");
    // The title starts at 50 point bold in a 390 by 330 box and can shrink to 16. The body text
    // starts at 26 in a 390 by 220 box and can shrink to 12.
    const QFont titleFont =
        fitted(&image, QFont(family, 50, QFont::Bold), QSizeF(width, 330), ATitle, 16);
    const QFont textFont = fitted(&image, QFont(family, 26), QSizeF(width, 220), AText, 12);
    const qreal titleHeight = wrappedHeight(titleFont, &image, width, ATitle);
    const qreal textHeight = wrappedHeight(textFont, &image, width, AText);
    const qreal gap = 56;
    // The block of title, gap and text is centred on y 400, the plate's centre, but never starts
    // above 40. For example, heights of 120 and 100 with the 56 gap give a top of 262.
    const qreal top = qMax(40.0, 400 - (titleHeight + gap + textHeight) / 2);
    // Each text is drawn twice: a faint black copy shifted by (2, 3) for a shadow, then white on
    // top.
    const auto shadowed = [&painter](const QRectF &ABox, int AFlags, const QString &AText) {
        painter.setPen(QColor(0, 0, 0, 70));
        painter.drawText(ABox.translated(2, 3), AFlags, AText);
        painter.setPen(Qt::white);
        painter.drawText(ABox, AFlags, AText);
    };
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    painter.setFont(titleFont);
    // Each box is at least 1 high plus 10 spare, so a measured height of zero or less still yields
    // a box to draw into.
    shadowed(QRectF(left, top, width, qMax<qreal>(titleHeight, 1) + 10), flags, ATitle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    // A short white bar centred in the gap separates the title from the text.
    painter.drawRoundedRect(QRectF(left, top + titleHeight + gap / 2 - 4, 90, 7), 3.5, 3.5);
    painter.setFont(textFont);
    shadowed(QRectF(left, top + titleHeight + gap, width, qMax<qreal>(textHeight, 1) + 10), flags,
             AText);
    painter.setFont(QFont(family, 18, QFont::Bold));
    // A fixed footer line, right-aligned 44 from the right edge within the bottom 70 pixels.
    shadowed(QRectF(0, size.height() - 70, size.width() - 44, 40),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Vaša jedáleň"));
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}
