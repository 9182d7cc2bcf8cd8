#include "ui/ElideLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TElideLabel::TElideLabel(QWidget *AParent)
    : QLabel(AParent)
{
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

QSize TElideLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void TElideLabel::paintEvent(QPaintEvent *AEvent)
{
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(text()) <= area.width()) {
        QLabel::paintEvent(AEvent);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
