#pragma once

#include "core/Collection.h"
#include "core/Types.h"

#include <QString>

// One file of a server folder listing.
class TFolderFileItem : public TCollectionItem
{
public:
    QString FileName;   // as listed: not checked to be a bare name
    int Size = 0;       // kept for the log; never decides a download
    TDateTime Time = 0; // UTC; 0 when the server's text was unreadable
};

// A server folder listing, in the server's order.
class TFolderFiles : public TCollection<TFolderFileItem>
{
public:
    // ASize is read with TextToIntDef (0), ATime with ParseRESTDateTime (0).
    TFolderFileItem *AddItem(const QString &AFileName, const QString &ASize, const QString &ATime);
    // Position of the first item of exactly that name (letter case counts); -1 when none.
    int IndexByName(const QString &AFileName) const;
    // Null outside 0..Count-1.
    TFolderFileItem *GetItem(int AIndex) const { return Items(AIndex); }
};

// The process-wide listings of the advert, picture and upgrade folders; the main screen
// creates and frees them, null before.
extern TFolderFiles *AdvertFiles;
extern TFolderFiles *PictureFiles;
extern TFolderFiles *UpgradeFiles;
