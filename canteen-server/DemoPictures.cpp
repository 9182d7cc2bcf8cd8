#include "DemoPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace {

const QSize dishSize(400, 300);

QColor backgroundFor(QChar ACategory)
{
    switch (ACategory.unicode()) {
    case 'A':
        return QColor(0xF6, 0xE7, 0xC8);
    case 'B':
        return QColor(0xFC, 0xDD, 0xC4);
    case 'C':
        return QColor(0xF4, 0xF0, 0xD0);
    case 'D':
        return QColor(0xDD, 0xF0, 0xD2);
    case 'E':
        return QColor(0xF8, 0xDC, 0xE6);
    default:
        return QColor(0xD6, 0xEA, 0xF6);
    }
}

void drawPlate(QPainter &APainter, const QPointF &ACenter, qreal ARadius)
{
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(0, 0, 0, 30));
    APainter.drawEllipse(ACenter + QPointF(6, 8), ARadius, ARadius * 0.62);
    APainter.setBrush(QColor(0xFA, 0xFA, 0xF7));
    APainter.drawEllipse(ACenter, ARadius, ARadius * 0.62);
    APainter.setBrush(QColor(0xEC, 0xEC, 0xE6));
    APainter.drawEllipse(ACenter, ARadius * 0.78, ARadius * 0.48);
}

void drawMain(QPainter &APainter, QRandomGenerator &ARandom, const QPointF &ACenter)
{
    drawPlate(APainter, ACenter, 140);
    // Meat, a side of potatoes and a sprig of green.
    const QColor meat = QColor::fromHsv(20 + ARandom.bounded(15), 150 + ARandom.bounded(60),
                                        130 + ARandom.bounded(50));
    APainter.setBrush(meat);
    APainter.drawRoundedRect(QRectF(ACenter.x() - 90, ACenter.y() - 40, 110, 62), 28, 28);
    APainter.setBrush(meat.darker(125));
    for (int i = 0; i < 3; ++i)
        APainter.drawRoundedRect(QRectF(ACenter.x() - 75 + i * 30, ACenter.y() - 30, 8, 44), 4, 4);
    APainter.setBrush(QColor(0xF2, 0xC9, 0x4C));
    for (int i = 0; i < 5; ++i)
        APainter.drawEllipse(
            QPointF(ACenter.x() + 45 + (i % 3) * 22, ACenter.y() - 22 + (i / 3) * 26), 16, 13);
    APainter.setBrush(QColor(0x4C, 0xA6, 0x4C));
    APainter.drawEllipse(QPointF(ACenter.x() - 20, ACenter.y() + 35), 22, 9);
    APainter.drawEllipse(QPointF(ACenter.x() + 5, ACenter.y() + 40), 18, 7);
}

void drawSoup(QPainter &APainter, QRandomGenerator &ARandom, const QPointF &ACenter)
{
    drawPlate(APainter, ACenter + QPointF(0, 25), 150);
    APainter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    QPainterPath bowl;
    bowl.moveTo(ACenter.x() - 110, ACenter.y() - 10);
    bowl.cubicTo(ACenter.x() - 100, ACenter.y() + 80, ACenter.x() + 100, ACenter.y() + 80,
                 ACenter.x() + 110, ACenter.y() - 10);
    bowl.closeSubpath();
    APainter.drawPath(bowl);
    const QColor soup = QColor::fromHsv(10 + ARandom.bounded(40), 170, 220);
    APainter.setBrush(soup);
    APainter.drawEllipse(ACenter + QPointF(0, -10), 108, 26);
    APainter.setBrush(soup.lighter(130));
    for (int i = 0; i < 6; ++i)
        APainter.drawEllipse(QPointF(ACenter.x() - 70 + ARandom.bounded(140),
                                     ACenter.y() - 18 + ARandom.bounded(16)),
                             7, 4);
    QPen steam(QColor(255, 255, 255, 170), 5, Qt::SolidLine, Qt::RoundCap);
    APainter.setPen(steam);
    APainter.setBrush(Qt::NoBrush);
    for (int i = -1; i <= 1; ++i) {
        QPainterPath wave;
        const qreal x = ACenter.x() + i * 40;
        wave.moveTo(x, ACenter.y() - 45);
        wave.cubicTo(x - 15, ACenter.y() - 65, x + 15, ACenter.y() - 80, x, ACenter.y() - 100);
        APainter.drawPath(wave);
    }
    APainter.setPen(Qt::NoPen);
}

void drawSide(QPainter &APainter, QRandomGenerator &ARandom, const QPointF &ACenter)
{
    drawPlate(APainter, ACenter, 130);
    const QColor side = QColor::fromHsv(40 + ARandom.bounded(20), 80 + ARandom.bounded(120), 240);
    for (int i = 0; i < 14; ++i) {
        APainter.setBrush(i % 2 ? side : side.darker(110));
        APainter.drawEllipse(QPointF(ACenter.x() - 60 + ARandom.bounded(120),
                                     ACenter.y() - 30 + ARandom.bounded(50)),
                             18, 14);
    }
}

void drawSalad(QPainter &APainter, QRandomGenerator &ARandom, const QPointF &ACenter)
{
    drawPlate(APainter, ACenter, 130);
    for (int i = 0; i < 12; ++i) {
        APainter.setBrush(
            QColor::fromHsv(90 + ARandom.bounded(40), 160, 160 + ARandom.bounded(60)));
        APainter.save();
        APainter.translate(ACenter.x() - 60 + ARandom.bounded(120),
                           ACenter.y() - 30 + ARandom.bounded(50));
        APainter.rotate(ARandom.bounded(180));
        APainter.drawEllipse(QPointF(0, 0), 26, 10);
        APainter.restore();
    }
    APainter.setBrush(QColor(0xE0, 0x3B, 0x2E));
    for (int i = 0; i < 4; ++i)
        APainter.drawEllipse(QPointF(ACenter.x() - 50 + ARandom.bounded(100),
                                     ACenter.y() - 20 + ARandom.bounded(40)),
                             10, 10);
}

void drawDessert(QPainter &APainter, QRandomGenerator &ARandom, const QPointF &ACenter)
{
    drawPlate(APainter, ACenter + QPointF(0, 20), 120);
    const QColor dough = QColor(0xE8, 0xC0, 0x7A);
    const QColor filling = QColor::fromHsv(ARandom.bounded(2) ? 350 : 30, 140, 220);
    QPolygonF slice;
    slice << QPointF(ACenter.x() - 80, ACenter.y() + 30)
          << QPointF(ACenter.x() + 80, ACenter.y() + 30)
          << QPointF(ACenter.x() + 50, ACenter.y() - 50)
          << QPointF(ACenter.x() - 50, ACenter.y() - 50);
    APainter.setBrush(dough);
    APainter.drawPolygon(slice);
    APainter.setBrush(filling);
    APainter.drawRect(QRectF(ACenter.x() - 65, ACenter.y() - 12, 130, 16));
    APainter.setBrush(QColor(255, 255, 255, 220));
    APainter.drawEllipse(QPointF(ACenter.x(), ACenter.y() - 58), 26, 14);
    APainter.setBrush(QColor(0xC0, 0x1F, 0x3A));
    APainter.drawEllipse(QPointF(ACenter.x(), ACenter.y() - 70), 9, 9);
}

void drawDrink(QPainter &APainter, QRandomGenerator &ARandom, const QPointF &ACenter)
{
    const QColor drink = QColor::fromHsv(ARandom.bounded(360), 150, 210, 220);
    APainter.setBrush(QColor(0, 0, 0, 30));
    APainter.drawEllipse(ACenter + QPointF(0, 88), 70, 14);
    QPolygonF glass;
    glass << QPointF(ACenter.x() - 60, ACenter.y() - 90)
          << QPointF(ACenter.x() + 60, ACenter.y() - 90)
          << QPointF(ACenter.x() + 45, ACenter.y() + 85)
          << QPointF(ACenter.x() - 45, ACenter.y() + 85);
    APainter.setBrush(QColor(255, 255, 255, 170));
    APainter.drawPolygon(glass);
    QPolygonF fill;
    fill << QPointF(ACenter.x() - 55, ACenter.y() - 50)
         << QPointF(ACenter.x() + 55, ACenter.y() - 50)
         << QPointF(ACenter.x() + 44, ACenter.y() + 80)
         << QPointF(ACenter.x() - 44, ACenter.y() + 80);
    APainter.setBrush(drink);
    APainter.drawPolygon(fill);
    APainter.setPen(QPen(QColor(0xE0, 0x3B, 0x2E), 8, Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(QPointF(ACenter.x() + 10, ACenter.y() + 40),
                      QPointF(ACenter.x() + 50, ACenter.y() - 120));
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(255, 255, 255, 160));
    for (int i = 0; i < 5; ++i)
        APainter.drawEllipse(QPointF(ACenter.x() - 30 + ARandom.bounded(60),
                                     ACenter.y() - 30 + ARandom.bounded(100)),
                             5, 5);
}

} // namespace

QImage DemoPictures::dish(const QString &ACode, QChar ACategory, const QString &AName)
{
    QImage image(dishSize, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(qHash(ACode));
    const QColor background = backgroundFor(ACategory);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A checked table cloth along the bottom.
    for (int x = 0; x < dishSize.width(); x += 25) {
        for (int y = 200; y < dishSize.height(); y += 25) {
            if (((x + y) / 25) % 2 == 0) {
                painter.setBrush(background.darker(108));
                painter.drawRect(x, y, 25, 25);
            }
        }
    }
    const QPointF center(dishSize.width() / 2.0, 130);
    switch (ACategory.unicode()) {
    case 'A':
        drawMain(painter, random, center);
        break;
    case 'B':
        drawSoup(painter, random, center);
        break;
    case 'C':
        drawSide(painter, random, center);
        break;
    case 'D':
        drawSalad(painter, random, center);
        break;
    case 'E':
        drawDessert(painter, random, center);
        break;
    default:
        drawDrink(painter, random, center);
        break;
    }
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRect(QRect(0, 240, dishSize.width(), 60));
    QFont font(QStringLiteral("DejaVu Sans"), 15, QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(12, 240, dishSize.width() - 24, 60), Qt::AlignCenter | Qt::TextWordWrap,
                     AName);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage DemoPictures::advert(const QString &ATitle, const QString &AText, const QColor &AColor)
{
    const QSize size(1024, 768);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, AColor.lighter(125));
    gradient.setColorAt(1, AColor.darker(130));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 35));
    painter.drawEllipse(QPointF(880, 130), 260, 260);
    painter.drawEllipse(QPointF(120, 700), 200, 200);
    painter.setBrush(QColor(255, 255, 255, 20));
    painter.drawEllipse(QPointF(640, 600), 120, 120);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 54, QFont::Bold));
    painter.drawText(QRect(80, 180, size.width() - 160, 240), Qt::AlignCenter | Qt::TextWordWrap,
                     ATitle);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    painter.drawText(QRect(100, 430, size.width() - 200, 200), Qt::AlignCenter | Qt::TextWordWrap,
                     AText);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18, QFont::Bold));
    painter.drawText(QRect(0, size.height() - 70, size.width() - 40, 40),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Vaša jedáleň"));
    painter.end();
    return image;
}
