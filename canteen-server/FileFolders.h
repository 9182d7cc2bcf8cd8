#pragma once

#include "ServerReply.h"

#include <QString>

// The file folders the terminal mirrors, below one root folder on disk. Folder and file names
// are looked up without regard to letter case; nothing outside the root is ever listed or served.
class FileFolders
{
public:
    explicit FileFolders(const QString &ARoot);

    QString root() const { return FRoot; }

    // "folderFiles" listing of the regular files of AFolder whose whole name matches ARegex
    // (case-insensitive; empty matches all), times in UTC.
    ServerReply list(const QString &AFolder, const QString &ARegex) const;
    // The bytes of one file of AFolder; AFile must be a bare file name.
    ServerReply download(const QString &AFolder, const QString &AFile) const;

    // Absolute path of an existing folder below the root, or empty when it is missing or unsafe.
    QString resolveFolder(const QString &AFolder) const;
    // Absolute path of an existing regular file directly in AFolderPath, or empty.
    static QString resolveFile(const QString &AFolderPath, const QString &AFile);
    static bool isBareFileName(const QString &AName);

    // The folders the terminal asks for: dish pictures, adverts and upgrade packages.
    static const char *const PictureFolder;
    static const char *const AdvertFolder;
    static const char *const UpgradeFolder;
    // Creates the three folders below ARoot when missing; false when one cannot be made.
    static bool createStandardFolders(const QString &ARoot);

private:
    QString FRoot;
};
