/*
 * Fills and searches a server folder listing. AddItem appends one entry, with its size and time
 * parsed from the answer's text, and IndexByName finds an entry by its exact name through a linear
 * scan.
 */
#include "server/FolderFilesClass.h"

#include "core/General.h"

TFolderFiles *AdvertFiles = nullptr;
TFolderFiles *PictureFiles = nullptr;
TFolderFiles *UpgradeFiles = nullptr;

TFolderFileItem *TFolderFiles::AddItem(const QString &AFileName, const QString &ASize,
                                       const QString &ATime)
{
    TFolderFileItem *item = Add();
    item->FileName = AFileName;
    item->Size = TextToIntDef(ASize, 0);
    item->Time = ParseRESTDateTime(ATime);
    return item;
}

int TFolderFiles::IndexByName(const QString &AFileName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->FileName == AFileName)
            return i;
    }
    return -1;
}
