/*
 * Lists and serves files below one root folder and keeps requests from reaching outside it.
 * resolveFolder walks the requested folder one '/'-separated segment at a time, matching each
 * segment exactly or case-insensitively among real subfolders, then checks through canonical paths
 * that the result lies inside the root. resolveFile does the same for a single file name. list()
 * and download() both start from resolveFolder and turn failures into 404, 400 or 500 replies;
 * list() builds an XML answer and download() returns the raw bytes.
 */
#include "FileFolders.h"

#include "ServerTexts.h"
#include "XmlAnswer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Canonical paths resolve symlinks and "..", and are empty for a missing path, which counts as
// outside. The added '/' keeps "/srv/rootx" from passing as inside "/srv/root".
bool isInside(const QString &APath, const QString &ARoot)
{
    const QString canonical = QFileInfo(APath).canonicalFilePath();
    const QString root = QFileInfo(ARoot).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty())
        return false;
    return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
}

// Exact name first, then the first entry that differs only in letter case.
QString findEntry(const QDir &ADir, const QString &AName, QDir::Filters AFilters)
{
    // NoSymLinks keeps linked entries out of the match, and name order decides which of several
    // case variants wins the fallback.
    const QStringList entries =
        ADir.entryList(AFilters | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    if (entries.contains(AName))
        return AName;
    for (const QString &entry : entries) {
        if (entry.compare(AName, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

const char *const FileFolders::PictureFolder = "items/pictures";
const char *const FileFolders::AdvertFolder = "advert";
const char *const FileFolders::UpgradeFolder = "update_plate_wise";

// Every folder is attempted even after one fails, and the result is false if any is missing;
// mkpath also creates parents such as "items" for "items/pictures".
bool FileFolders::createStandardFolders(const QString &ARoot)
{
    bool ok = true;
    for (const char *folder : {PictureFolder, AdvertFolder, UpgradeFolder}) {
        if (!QDir(ARoot).mkpath(QString::fromLatin1(folder))) {
            qWarning().noquote() << "!!FileFolders.createStandardFolders: cannot create" << ARoot
                                 << folder;
            ok = false;
        }
    }
    return ok;
}

FileFolders::FileFolders(const QString &ARoot)
    : FRoot(QDir(ARoot).absolutePath())
{}

// Accepts only a single entry name: no separators and no control characters.
bool FileFolders::isBareFileName(const QString &AName)
{
    if (AName.isEmpty() || AName.size() > 255 || AName == QLatin1String(".") ||
        AName == QLatin1String(".."))
        return false;
    for (const QChar c : AName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString FileFolders::resolveFolder(const QString &AFolder) const
{
    // An empty folder name, or a root that does not exist, means the folder is not found.
    if (AFolder.isEmpty() || !QFileInfo(FRoot).isDir())
        return {};
    QDir dir(FRoot);
    // "items/pictures" enters "items", then "pictures"; a leading or trailing slash yields an
    // empty segment, which isBareFileName refuses.
    const QStringList segments = AFolder.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (!isBareFileName(segment))
            return {};
        const QString entry = findEntry(dir, segment, QDir::Dirs);
        if (entry.isEmpty() || !dir.cd(entry))
            return {};
    }
    const QString path = dir.absolutePath();
    // This final containment test rejects any folder that the walk reached outside the root.
    return isInside(path, FRoot) ? path : QString();
}

QString FileFolders::resolveFile(const QString &AFolderPath, const QString &AFile)
{
    if (!isBareFileName(AFile))
        return {};
    const QString entry = findEntry(QDir(AFolderPath), AFile, QDir::Files);
    if (entry.isEmpty())
        return {};
    const QString path = AFolderPath + QLatin1Char('/') + entry;
    const QFileInfo info(path);
    // Re-checked on the joined path, since the name found by findEntry may differ in case from the
    // one requested.
    if (!info.isFile() || info.isSymLink() || !isInside(path, AFolderPath))
        return {};
    return path;
}

ServerReply FileFolders::list(const QString &AFolder, const QString &ARegex) const
{
    const QString folder = resolveFolder(AFolder);
    if (folder.isEmpty()) {
        qInfo().noquote() << "FileFolders.list: unknown folder" << AFolder;
        return ServerReply::text(404, QString::fromUtf8(ServerTexts::UnknownFolder));
    }
    // The anchored pattern must match the whole file name, ignoring case: "menu.*" matches
    // "Menu.png", but "menu" does not; an empty pattern lists everything.
    QRegularExpression re(
        QRegularExpression::anchoredPattern(ARegex.isEmpty() ? QStringLiteral(".*") : ARegex),
        QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) {
        qInfo().noquote() << "FileFolders.list: invalid regex" << ARegex << re.errorString();
        return ServerReply::badRequest(QString::fromUtf8(ServerTexts::BadRegex));
    }
    XmlAnswer xml(QStringLiteral("folderFiles"));
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : files) {
        if (!re.match(info.fileName()).hasMatch())
            continue;
        xml.open(QStringLiteral("file"));
        xml.add(QStringLiteral("file"), info.fileName());
        xml.add(QStringLiteral("size"), QString::number(info.size()));
        // Times are given in UTC in a fixed format, so they do not depend on the server's time
        // zone.
        xml.add(QStringLiteral("time"),
                info.lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        xml.close();
    }
    return ServerReply::xml(xml.finish());
}

ServerReply FileFolders::download(const QString &AFolder, const QString &AFile) const
{
    const QString folder = resolveFolder(AFolder);
    if (folder.isEmpty()) {
        qInfo().noquote() << "FileFolders.download: unknown folder" << AFolder;
        return ServerReply::text(404, QString::fromUtf8(ServerTexts::UnknownFolder));
    }
    // A malformed name gets 400, while a well-formed name with no such file gets 404 below.
    if (!isBareFileName(AFile)) {
        qInfo().noquote() << "FileFolders.download: refused file name" << AFile;
        return ServerReply::badRequest(QString::fromUtf8(ServerTexts::BadFileName));
    }
    const QString path = resolveFile(folder, AFile);
    if (path.isEmpty())
        return ServerReply::text(404, QString::fromUtf8(ServerTexts::UnknownFile));
    QFile file(path);
    // A file that resolved but cannot be opened is a server-side failure, so it gets 500 rather
    // than 404.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "!!FileFolders.download: cannot read" << path << file.errorString();
        return ServerReply::text(500, QString::fromUtf8(ServerTexts::InternalError));
    }
    return ServerReply::bytes(file.readAll());
}
