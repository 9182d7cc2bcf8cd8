#pragma once

#include <QLabel>

// A one-line label that takes the room it is given: it asks for no minimum width and, when its
// text does not fit, shows it cut with an ellipsis. text() keeps the whole text.
class TElideLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElideLabel(QWidget *AParent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};
