#pragma once

#include <QLabel>

// A one-line label that takes the room it is given: it asks for no minimum width and, when its
// text does not fit, draws it smaller (down to three fifths of its size) and only then cut with
// an ellipsis. text() keeps the whole text.
class TElideLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElideLabel(QWidget *AParent = nullptr);

    QSize minimumSizeHint() const override;
    // The font and text as drawn in the current width.
    QFont ShownFont() const;
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};
