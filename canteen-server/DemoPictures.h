#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Flat illustrations for the demo data: dish pictures and advert cards. The advert text needs a
// QGuiApplication for its fonts.
class DemoPictures
{
public:
    // An 800 × 600 picture without text: a plate, bowl, dessert or drink by category letter,
    // the food chosen from the dish name (or, for unknown names, from the code), so the same
    // dish always gets the same picture.
    static QImage dish(const QString &ACode, QChar ACategory, const QString &AName);
    // A coloured 1024 × 768 card with a dish, a title and a line of text; the text is made
    // smaller rather than cut off.
    static QImage advert(const QString &ATitle, const QString &AText, const QColor &AColor);
};
