/*
 * Draws a label's text at the largest pixel size that fits the current contents width, searching
 * from its own size down to 60 percent of it, and cuts the text with an ellipsis only when even
 * that smallest size is too wide. ShownFont does the fitting, ShownText elides with the chosen
 * font, and paintEvent hands over to QLabel's own painting whenever no shrinking is needed.
 */
#include "ui/ElideLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr double SmallestScale = 0.6;

} // namespace

TElideLabel::TElideLabel(QWidget *AParent)
    : QLabel(AParent)
{
    // An Ignored horizontal policy lets layouts give the label less width than its text needs,
    // which is what starts the shrinking.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize TElideLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QFont TElideLabel::ShownFont() const
{
    const int room = contentsRect().width();
    const int needed = QFontMetrics(font()).horizontalAdvance(text());
    // needed <= 0 covers empty text, which never shrinks.
    if (needed <= room || needed <= 0)
        return font();
    QFont smaller = font();
    // A font set in points reports pixelSize -1, so the real pixel size is taken from QFontInfo.
    const int size = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    // This is the floor of the search: 60 percent of the size, never below 1 px. Example: a 20 px
    // font that needs 200 px in 150 px of room tries 16, 15 and so on, down to 12.
    int pixels = qMax(1, int(size * SmallestScale));
    // The largest size that fits, found downwards from the proportional guess.
    for (int candidate = qMin(size - 1, int(size * double(room) / needed) + 1); candidate >= pixels;
         --candidate) {
        smaller.setPixelSize(candidate);
        if (QFontMetrics(smaller).horizontalAdvance(text()) <= room)
            return smaller;
    }
    // Nothing fits, so the floor size is kept and ShownText cuts off the rest with an ellipsis.
    smaller.setPixelSize(pixels);
    return smaller;
}

QString TElideLabel::ShownText() const
{
    return QFontMetrics(ShownFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TElideLabel::paintEvent(QPaintEvent *AEvent)
{
    const QFont shown = ShownFont();
    // An unchanged font means the text fits as it is, so QLabel's own painting is enough.
    if (shown == font()) {
        QLabel::paintEvent(AEvent);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // This path skips QLabel::paintEvent, so the style draws the widget background itself before
    // the text.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setFont(shown);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          ShownText(), foregroundRole());
}
