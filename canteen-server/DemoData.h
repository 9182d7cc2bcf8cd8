#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class CanteenDatabase;

// Realistic Slovak demo data relative to a given moment: canteens, meal periods with menus,
// customers and cards (DemoCards.h), orders, account movements, survey questions, and the
// dish pictures and advert images drawn into the file folders.
class DemoData
{
public:
    // Fills ADb (expected empty) and the folders below AFilesRoot; false when a step failed.
    static bool seed(CanteenDatabase &ADb, const QString &AFilesRoot, const QDateTime &ANow,
                     const QString &ATerminal, const QString &APassword);
    // One line per demo card, for the start-up listing.
    static QStringList cardLines();
};
