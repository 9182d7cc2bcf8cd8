#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Flat illustrations for the demo data: dish pictures and advert cards. Needs a
// QGuiApplication for text rendering.
class DemoPictures
{
public:
    // A plate, bowl, cake or glass by category letter, with the dish name on a band.
    static QImage dish(const QString &ACode, QChar ACategory, const QString &AName);
    // A coloured 1024 × 768 card with a title and a line of text.
    static QImage advert(const QString &ATitle, const QString &AText, const QColor &AColor);
};
