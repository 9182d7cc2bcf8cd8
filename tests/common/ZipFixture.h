#pragma once

// Zip packages made in a test, with the entries' unix modes as a packer on Linux writes them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace PlateWiseTest {

struct ZipEntry
{
    QString Name;
    QByteArray Data;
    quint32 Mode = 0100644; // unix type and mode; 0 for none (as from another system)
};
using ZipEntries = QList<ZipEntry>;

inline bool MakeZip(const QString &APath, const ZipEntries &AEntries)
{
    QuaZip zip(APath);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry &entry : AEntries) {
        QuaZipNewInfo info(entry.Name);
        info.externalAttr = entry.Mode << 16;
        QuaZipFile file(&zip);
        // Stored, so a test can find and spoil the bytes of an entry.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0) ||
            file.write(entry.Data) != entry.Data.size())
            return false;
        file.close();
        if (file.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

} // namespace PlateWiseTest
