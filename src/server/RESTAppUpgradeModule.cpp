/*
 * Installs application upgrades from zip packages listed on the server. TRESTAppUpgrade lists the
 * upgrade folder and fetches one package through a TFolderDownload. TAppUpgrade picks the first
 * newer package that was not refused before, checks the archive entry by entry, unpacks it into a
 * staging folder and moves each file in, keeping replaced files in a backup folder so that
 * RestoreInstall or the generated shell script can put them back. The script starts the new build,
 * then writes an ok or rolledback result, which ProcessUpgradeResult reads on a later start to
 * refuse rolled-back packages.
 */
#include "server/RESTAppUpgradeModule.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "server/FolderFilesClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

TAppUpgrade *AppUpgrade = nullptr;
TRESTAppUpgrade *RESTAppUpgrade = nullptr;

namespace {

const QString LogPrefix = QStringLiteral("  PerformAppUpgrade: ");

// Unix file types in the upper half of a zip entry's external attributes.
constexpr quint32 TypeMask = 0170000;
// Compared after the external attributes are shifted right by 16 and masked with TypeMask. A type
// of 0 means the archive carries no Unix type.
constexpr quint32 TypeLink = 0120000;
constexpr quint32 TypeDir = 0040000;
constexpr quint32 TypeFile = 0100000;

// Why an entry name may not be unpacked; empty when it is a plain relative path.
QString EntryNameProblem(const QString &AName)
{
    // A single trailing slash marks a folder entry and is dropped before the checks, so "lib/" is
    // checked as "lib".
    QString name = AName;
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.isEmpty())
        return QStringLiteral("empty entry name");
    // Rejects a leading slash, any backslash, and a drive form such as "C:x", which has a colon as
    // its second character.
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QStringLiteral("absolute entry \"") + LogPrintable(AName) + QLatin1Char('"');
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("control character in entry \"") + LogPrintable(AName) +
                   QLatin1Char('"');
    }
    // Each part between slashes must be non-empty and neither "." nor "..". "a//b", "./x" and
    // "a/../b" are all refused, so the name joined to a folder stays inside it.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("entry climbs out \"") + LogPrintable(AName) + QLatin1Char('"');
    }
    return {};
}

// True for the fixed configuration name, or for the executable's name with its last suffix
// replaced by ".ini" ("kiosk.bin" gives "kiosk.ini"), letter case ignored.
bool IsConfigEntry(const QString &AName, const QString &AExeName)
{
    return AName.compare(QStringLiteral("PlateWise.ini"), Qt::CaseInsensitive) == 0 ||
           AName.compare(QFileInfo(AExeName).completeBaseName() + QStringLiteral(".ini"),
                         Qt::CaseInsensitive) == 0;
}

// Returns false on any error and leaves errno set for SysError.
bool RenamePath(const QString &AFrom, const QString &ATo)
{
    // rename(2): one step, never a copy.
    return std::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) ==
           0;
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
QString SysError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Wraps the text in single quotes for sh and turns each quote inside into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
QString ShellQuote(const QString &AText)
{
    QString quoted = AText;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString WithSlash(const QString &ADir)
{
    return ADir.endsWith(QLatin1Char('/')) ? ADir : ADir + QLatin1Char('/');
}

// rw-r--r-- for unpacked files; ExeMode adds execute for everyone (rwxr-xr-x) and is used for the
// executable and the script.
const QFileDevice::Permissions FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions ExeMode =
    FileMode | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

// --- TAppUpgrade ---

void TAppUpgrade::SetValues(int AVersionMajor, int AVersionMinor, int ASize, TDateTime ATime)
{
    // Available is reset to false with every new set of values.
    VersionMajor = AVersionMajor;
    VersionMinor = AVersionMinor;
    ZipSize = ASize;
    ZipTimeStamp = ATime;
    Available = false;
}

QString TAppUpgrade::VersionStr(const QString &ASeparator) const
{
    // Each part is padded to two digits: 3 and 7 with "_" give "03_07".
    return QStringLiteral("%1").arg(VersionMajor, 2, 10, QLatin1Char('0')) + ASeparator +
           QStringLiteral("%1").arg(VersionMinor, 2, 10, QLatin1Char('0'));
}

QString TAppUpgrade::ZipFileName() const
{
    return QStringLiteral("PLATE_WISE_") + VersionStr(QStringLiteral("_")) + QStringLiteral(".zip");
}

bool TAppUpgrade::ParsePackageName(const QString &AName, int &AMajor, int &AMinor)
{
    // Exactly two digits per part, letter case ignored. A name with "_3_7" does not parse.
    static const QRegularExpression pattern(
        QStringLiteral("^plate_wise_([0-9]{2})_([0-9]{2})\\.zip$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(AName);
    if (!match.hasMatch())
        return false;
    AMajor = match.captured(1).toInt();
    AMinor = match.captured(2).toInt();
    return true;
}

int TAppUpgrade::ChooseFile(const TFolderFiles &AFiles, int AOwnMajor, int AOwnMinor,
                            const QStringList &ARefused)
{
    // Versions compare as major*100+minor. With own 3.7 (307), 3.8 (308) and 4.0 (400) are newer
    // and 3.7 itself is skipped. The first newer package that was not refused wins, in listing
    // order, which is not necessarily the highest.
    const int own = AOwnMajor * 100 + AOwnMinor;
    for (int i = 0; i < AFiles.Count(); ++i) {
        const TFolderFileItem *item = AFiles.GetItem(i);
        int major = 0;
        int minor = 0;
        if (!ParsePackageName(item->FileName, major, minor) || major * 100 + minor <= own)
            continue;
        // Refused names are compared ignoring case, the same way RefusePackage checks them.
        if (ARefused.contains(item->FileName, Qt::CaseInsensitive)) {
            LogDebug(QStringLiteral("  refused before, skipped: ") + item->FileName);
            continue;
        }
        return i;
    }
    return -1;
}

QString TAppUpgrade::CheckPackage(const QString &AZipPath, const QString &AExeName,
                                  qint64 AExpectedSize)
{
    // The package must be a regular file, not a link, and exactly the listed size before the
    // archive is even opened.
    const QFileInfo file(AZipPath);
    if (!file.isFile() || file.isSymLink())
        return QStringLiteral("no package file");
    if (file.size() != AExpectedSize)
        return QStringLiteral("size %1, listed %2").arg(file.size()).arg(AExpectedSize);
    QuaZip zip(AZipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return QStringLiteral("not a zip archive (%1)").arg(zip.getZipError());
    bool exeFound = false;
    QSet<QString> names;
    QString problem;
    // Every entry is checked and fully read. The loop stops at the first problem, which is
    // returned so that nothing is installed.
    for (bool more = zip.goToFirstFile(); more && problem.isEmpty(); more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            problem = QStringLiteral("unreadable entry");
            break;
        }
        const QString name = info.name;
        problem = EntryNameProblem(name);
        if (!problem.isEmpty())
            break;
        // The Unix type comes from the high 16 bits. With type 0 the entry counts as a file, or as
        // a folder when its name ends in a slash.
        const quint32 type = (info.externalAttr >> 16) & TypeMask;
        const bool isDir = name.endsWith(QLatin1Char('/')) || type == TypeDir;
        if (type == TypeLink) {
            problem = QStringLiteral("link entry \"") + LogPrintable(name) + QLatin1Char('"');
            break;
        }
        if (type != 0 && type != TypeFile && type != TypeDir) {
            problem = QStringLiteral("special entry \"") + LogPrintable(name) + QLatin1Char('"');
            break;
        }
        // Names are compared without the trailing slash and with case counted, so a file "lib" and
        // a folder "lib/" count as one entry twice.
        QString key = name;
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (names.contains(key)) {
            problem = QStringLiteral("entry twice \"") + LogPrintable(name) + QLatin1Char('"');
            break;
        }
        names.insert(key);
        if (isDir)
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            problem =
                QStringLiteral("cannot read entry \"") + LogPrintable(name) + QLatin1Char('"');
            break;
        }
        // Every byte must be read for the CRC check on close, and the count must also match the
        // declared uncompressed size.
        qint64 total = 0;
        char buffer[65536];
        for (qint64 n; (n = entry.read(buffer, sizeof buffer)) > 0;)
            total += n;
        entry.close();
        // Closing after the last byte compares the CRC.
        if (entry.getZipError() != UNZ_OK || total != static_cast<qint64>(info.uncompressedSize)) {
            problem = QStringLiteral("CRC or length error in entry \"") + LogPrintable(name) +
                      QLatin1Char('"');
            break;
        }
        // Only an entry whose whole name equals AExeName counts as the executable.
        if (name == AExeName)
            exeFound = true;
    }
    zip.close();
    if (!problem.isEmpty())
        return problem;
    if (!exeFound)
        return QStringLiteral("no executable \"") + AExeName + QStringLiteral("\" at the top");
    return {};
}

void TAppUpgrade::RemoveWorkFolders(const QString &AAppDir)
{
    // Removing both folders also discards whatever an earlier attempt left half done.
    QDir(WithSlash(AAppDir) + StagingDirName()).removeRecursively();
    QDir(WithSlash(AAppDir) + BackupDirName()).removeRecursively();
}

// Undoes a partial install in three steps. The executable comes back from ".old", files listed in
// "added" are deleted, and every backed-up file is moved back to its relative place.
void TAppUpgrade::RestoreInstall(const QString &AAppDir, const QString &AExeName)
{
    const QString app = WithSlash(AAppDir);
    const QString backup = app + BackupDirName() + QLatin1Char('/');
    const QString exe = app + AExeName;
    // Both the marker and the ".old" copy must exist. Without the marker, a ".old" file is not
    // taken as the replaced executable.
    if (QFileInfo::exists(backup + QStringLiteral("exe-replaced")) &&
        QFileInfo::exists(exe + QStringLiteral(".old"))) {
        QFile::remove(exe);
        if (!RenamePath(exe + QStringLiteral(".old"), exe))
            LogDebug(QStringLiteral("!!PerformAppUpgrade: cannot restore ") + exe +
                     QStringLiteral(": ") + SysError());
    }
    QFile added(backup + QStringLiteral("added"));
    if (added.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(added.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            // Lines are checked again as entry names before deleting, so only relative paths
            // inside the application folder are removed.
            if (!line.isEmpty() && EntryNameProblem(line).isEmpty())
                QFile::remove(app + line);
        }
    }
    const QString files = backup + QStringLiteral("files");
    // Hidden and system files are included. Each target's folder is recreated if needed and any
    // file already there is removed before the move.
    QDirIterator it(files, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(files).relativeFilePath(path);
        const QString target = app + rel;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!RenamePath(path, target))
            LogDebug(QStringLiteral("!!PerformAppUpgrade: cannot restore ") + target +
                     QStringLiteral(": ") + SysError());
    }
}

// A package that fails CheckPackage comes back Refused with nothing changed on disk. Any later
// failure goes through fail, which leaves Refused false. Ok is set only after every file has been
// moved in.
TAppUpgrade::TInstall TAppUpgrade::InstallPackage(const QString &AZipPath, const QString &AAppDir,
                                                  const QString &AExeName, qint64 AExpectedSize)
{
    TInstall result;
    const QString problem = CheckPackage(AZipPath, AExeName, AExpectedSize);
    if (!problem.isEmpty()) {
        result.Refused = true;
        result.Error = problem;
        return result;
    }
    const QString app = WithSlash(AAppDir);
    const QString staging = app + StagingDirName() + QLatin1Char('/');
    const QString backup = app + BackupDirName() + QLatin1Char('/');
    RemoveWorkFolders(app);

    // Restores the install and removes the work folders, so every early return undoes what was
    // done so far, as far as RestoreInstall can.
    const auto fail = [&](const QString &AError) {
        LogDebug(QStringLiteral("!!PerformAppUpgrade: ") + AError);
        RestoreInstall(app, AExeName);
        RemoveWorkFolders(app);
        result.Error = AError;
        return result;
    };
    // backup/files holds the replaced files under their relative paths.
    if (!QDir().mkpath(staging) || !QDir().mkpath(backup + QStringLiteral("files")))
        return fail(QStringLiteral("cannot create the work folders in ") + app);

    // Unpack into the staging folder.
    QStringList staged;
    {
        QuaZip zip(AZipPath);
        if (!zip.open(QuaZip::mdUnzip))
            return fail(QStringLiteral("cannot open ") + AZipPath);
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            QuaZipFileInfo64 info;
            // Entries have passed CheckPackage already, so the names here are relative paths
            // without links or special types.
            zip.getCurrentFileInfo(&info);
            const QString name = info.name;
            const quint32 type = (info.externalAttr >> 16) & TypeMask;
            if (name.endsWith(QLatin1Char('/')) || type == TypeDir)
                continue;
            // Only a configuration file at the top level is skipped; one in a subfolder is
            // installed like any other file.
            if (!name.contains(QLatin1Char('/')) && IsConfigEntry(name, AExeName)) {
                LogDebug(LogPrefix + QStringLiteral("skipping ") + name +
                         QStringLiteral(", the terminal keeps its configuration"));
                continue;
            }
            const QString target = staging + name;
            QDir().mkpath(QFileInfo(target).path());
            QuaZipFile entry(&zip);
            QFile out(target);
            if (!entry.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                return fail(QStringLiteral("cannot unpack ") + name);
            char buffer[65536];
            for (qint64 n; (n = entry.read(buffer, sizeof buffer)) > 0;) {
                if (out.write(buffer, n) != n)
                    return fail(QStringLiteral("cannot write ") + target);
            }
            entry.close();
            if (entry.getZipError() != UNZ_OK || !out.flush())
                return fail(QStringLiteral("cannot unpack ") + name);
            out.close();
            // Modes from the archive are never used: no setuid, and a zip made elsewhere has none.
            if (!QFile::setPermissions(target, name == AExeName ? ExeMode : FileMode))
                return fail(QStringLiteral("cannot set the mode of ") + target);
            // staged keeps archive order for every file except the executable, which is appended
            // after the loop.
            if (name != AExeName)
                staged << name;
        }
        zip.close();
    }
    // With the executable moved last, a failure on any other file happens while the old executable
    // is still in place.
    staged << AExeName; // the executable goes last

    // "added" lists files that had no earlier copy. Each line is flushed at once so that
    // RestoreInstall and the script can delete those files even if the install stops midway.
    QFile added(backup + QStringLiteral("added"));
    if (!added.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write ") + added.fileName());
    for (const QString &name : std::as_const(staged)) {
        const QString target = app + name;
        const QFileInfo existing(target);
        // A real folder where a file belongs fails the install. A link to a folder is moved aside
        // like a file.
        if (existing.isDir() && !existing.isSymLink())
            return fail(QStringLiteral("a folder stands where ") + name + QStringLiteral(" goes"));
        QDir().mkpath(existing.path());
        if (name == AExeName) {
            const QString old = target + QStringLiteral(".old");
            LogDebug(LogPrefix + QStringLiteral("Renaming EXE"));
            // isSymLink also catches a dangling link, which exists() reports as missing.
            if (existing.exists() || existing.isSymLink()) {
                // The executable is kept beside itself as ".old", and the marker is written only
                // after that rename succeeded, so a restore happens only when the rename took
                // place.
                QFile::remove(old);
                if (!RenamePath(target, old))
                    return fail(QStringLiteral("cannot rename ") + target + QStringLiteral(": ") +
                                SysError());
                QFile marker(backup + QStringLiteral("exe-replaced"));
                marker.open(QIODevice::WriteOnly);
            }
        } else if (existing.exists() || existing.isSymLink()) {
            // Other replaced files move into backup/files under the same relative path.
            const QString saved = backup + QStringLiteral("files/") + name;
            QDir().mkpath(QFileInfo(saved).path());
            if (!RenamePath(target, saved))
                return fail(QStringLiteral("cannot back up ") + target + QStringLiteral(": ") +
                            SysError());
        } else {
            added.write((name + QLatin1Char('\n')).toUtf8());
            added.flush();
        }
        // The staged file takes the target's place in a single rename.
        if (!RenamePath(staging + name, target))
            return fail(QStringLiteral("cannot move in ") + target + QStringLiteral(": ") +
                        SysError());
        LogDebug(LogPrefix + QStringLiteral("installed ") + name);
    }
    added.close();
    // The backup folder stays after success. The script deletes it once the new build has started,
    // or uses it to roll back.
    QDir(staging).removeRecursively();
    result.Ok = true;
    return result;
}

// --- the update script ---

std::function<bool(const TAppUpgrade::TScript &)> TAppUpgrade::LaunchProc =
    [](const TAppUpgrade::TScript &AScript) {
        // Detached, with the kiosk's environment and arguments.
        return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                       QStringList{AScript.ScriptPath} + AScript.Arguments,
                                       AScript.AppDir);
    };

// Builds a sh script that holds the quoted values in variables, followed by a fixed body. The body
// waits up to about 30 s (150 × 0.2 s) for the old process to end, then stops it, and starts the
// new executable unless the supervised variable is 1. It then waits up to WAIT seconds (60 by
// default, and 60 for a value that is not a number) for the started marker. On success it deletes
// the backup and writes "ok <package>". Otherwise it stops the new process, restores the way
// RestoreInstall does, writes "rolledback <package>" and starts the restored build. Finally it
// deletes itself.
QString TAppUpgrade::UpdateScriptText(const TScript &AScript)
{
    QString app = AScript.AppDir;
    // Trailing slashes are dropped but "/" itself stays, so "$APP/$EXE" holds no doubled slash.
    while (app.size() > 1 && app.endsWith(QLatin1Char('/')))
        app.chop(1);
    QString text;
    text +=
        QStringLiteral("#!/bin/sh\n"
                       "# Starts the new build; puts the old one back when it does not come up.\n"
                       "echo 'AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...'\n");
    text += QStringLiteral("APP=") + ShellQuote(app) + QLatin1Char('\n');
    text += QStringLiteral("EXE=") + ShellQuote(AScript.ExeName) + QLatin1Char('\n');
    text += QStringLiteral("PKG=") + ShellQuote(AScript.Package) + QLatin1Char('\n');
    text +=
        QStringLiteral("OLDPID=") + ShellQuote(QString::number(AScript.OldPid)) + QLatin1Char('\n');
    text += QStringLiteral("SELF=") + ShellQuote(AScript.ScriptPath) + QLatin1Char('\n');
    text += QStringLiteral("BK=\"$APP/") + BackupDirName() + QStringLiteral("\"\n");
    // alive treats a zombie as ended, reading its state from /proc/<pid>/stat. stop sends TERM,
    // waits up to 5 s (25 × 0.2 s), then sends KILL. Without a new process id, the script stops
    // the holder named on the lock file's first line.
    text += QStringLiteral(R"SH(MARKER="$APP/$EXE.started"
RESULT="$APP/$EXE.upgrade-result"
WAIT="${PLATEWISE_UPGRADE_WAIT:-60}"
case "$WAIT" in ''|*[!0-9]*) WAIT=60 ;; esac

# A zombie counts as ended.
alive() {
    case "$1" in ''|0|*[!0-9]*) return 1 ;; esac
    kill -0 "$1" 2>/dev/null || return 1
    st=$(sed -n 's/^.*) \(.\) .*$/\1/p' "/proc/$1/stat" 2>/dev/null)
    [ "$st" != Z ]
}

stop() {
    alive "$1" || return 0
    kill -TERM "$1" 2>/dev/null
    n=0
    while alive "$1" && [ "$n" -lt 25 ]; do sleep 0.2; n=$((n + 1)); done
    alive "$1" && kill -KILL "$1" 2>/dev/null
    return 0
}

start_kiosk() {
    [ "$PLATEWISE_SUPERVISED" = 1 ] && return 0
    "$APP/$EXE" "$@" </dev/null >/dev/null 2>&1 &
    NEWPID=$!
}

# The old kiosk ends on its own after starting this script.
n=0
while alive "$OLDPID"; do
    if [ "$n" -ge 150 ]; then stop "$OLDPID"; break; fi
    sleep 0.2
    n=$((n + 1))
done

rm -f "$MARKER" "$RESULT"
NEWPID=
start_kiosk "$@"

started=0
end=$(($(date +%s) + WAIT))
while :; do
    if [ -f "$MARKER" ]; then started=1; break; fi
    if [ -n "$NEWPID" ] && ! alive "$NEWPID"; then
        [ -f "$MARKER" ] && started=1
        break
    fi
    [ "$(date +%s)" -ge "$end" ] && break
    sleep 0.2
done

if [ "$started" = 1 ]; then
    rm -rf "$BK"
    echo "ok $PKG" >"$RESULT"
else
    if [ -n "$NEWPID" ]; then
        stop "$NEWPID"
    else
        LOCKPID=$(head -n 1 "$APP/$EXE.lock" 2>/dev/null)
        [ "$LOCKPID" != "$$" ] && stop "$LOCKPID"
    fi
    if [ -f "$BK/exe-replaced" ] && [ -f "$APP/$EXE.old" ]; then
        mv -f "$APP/$EXE.old" "$APP/$EXE"
    fi
    if [ -f "$BK/added" ]; then
        while IFS= read -r f; do
            [ -n "$f" ] && rm -f "$APP/$f"
        done <"$BK/added"
    fi
    if [ -d "$BK/files" ]; then
        (cd "$BK/files" && find . -type f) | while IFS= read -r f; do
            mkdir -p "$(dirname "$APP/$f")" && mv -f "$BK/files/$f" "$APP/$f"
        done
    fi
    rm -rf "$BK"
    echo "rolledback $PKG" >"$RESULT"
    NEWPID=
    start_kiosk "$@"
fi
rm -f "$SELF"
)SH");
    return text;
}

bool TAppUpgrade::WriteUpdateScript(const TScript &AScript)
{
    // The old file is removed first, so the script is written to a new file rather than through
    // whatever stood at that path.
    QFile::remove(AScript.ScriptPath);
    QFile file(AScript.ScriptPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = UpdateScriptText(AScript).toUtf8();
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // The mode is set even after a failed write; the result reports only whether every byte was
    // written and flushed.
    file.setPermissions(ExeMode);
    return ok;
}

// --- files beside the executable ---

QString TAppUpgrade::StartedMarkerPath(const QString &AAppDir, const QString &AExeName)
{
    // These files sit beside the executable and carry its name; the script uses the same
    // ".started" and ".upgrade-result" names.
    return WithSlash(AAppDir) + AExeName + QStringLiteral(".started");
}

QString TAppUpgrade::ResultPath(const QString &AAppDir, const QString &AExeName)
{
    return WithSlash(AAppDir) + AExeName + QStringLiteral(".upgrade-result");
}

QString TAppUpgrade::RefusedPath(const QString &AAppDir, const QString &AExeName)
{
    return WithSlash(AAppDir) + AExeName + QStringLiteral(".refused");
}

// One package name per line, trimmed, with empty lines dropped. With no file, nothing is refused.
QStringList TAppUpgrade::RefusedPackages(const QString &AAppDir, const QString &AExeName)
{
    QFile file(RefusedPath(AAppDir, AExeName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void TAppUpgrade::RefusePackage(const QString &AAppDir, const QString &AExeName,
                                const QString &APackage)
{
    // A name already listed (case ignored) is not written again.
    if (RefusedPackages(AAppDir, AExeName).contains(APackage, Qt::CaseInsensitive))
        return;
    QFile file(RefusedPath(AAppDir, AExeName));
    if (!file.open(QIODevice::Append) || file.write((APackage + QLatin1Char('\n')).toUtf8()) < 0)
        LogDebug(QStringLiteral("!!AppUpgrade: cannot write ") + file.fileName());
}

void TAppUpgrade::ProcessUpgradeResult(const QString &AAppDir, const QString &AExeName,
                                       int AOwnMajor, int AOwnMinor)
{
    // The file is removed before its line is judged, so each result is handled on one start only.
    QFile file(ResultPath(AAppDir, AExeName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the first line is read, capped at 1024 bytes. Its first word is the kind and the rest
    // is the package name.
    const QString line = QString::fromUtf8(file.readLine(1024)).trimmed();
    file.close();
    file.remove();
    const QString kind = line.section(QLatin1Char(' '), 0, 0);
    const QString package = line.section(QLatin1Char(' '), 1).trimmed();
    int major = 0;
    int minor = 0;
    if (!ParsePackageName(package, major, minor)) {
        LogDebug(QStringLiteral("!!AppUpgrade: unreadable upgrade result \"") + LogPrintable(line) +
                 QLatin1Char('"'));
        return;
    }
    if (kind == QLatin1String("rolledback")) {
        LogDebug(QStringLiteral("!!AppUpgrade: the upgrade to ") + package +
                 QStringLiteral(" was rolled back; the package is not installed again"));
        RefusePackage(AAppDir, AExeName, package);
    } else if (kind == QLatin1String("ok")) {
        // After "ok", a package still newer than the running version is refused as well, since the
        // build that started is not that version. With own 3.7 and package 3.8, 308 > 307, so it
        // is refused.
        if (major * 100 + minor > AOwnMajor * 100 + AOwnMinor) {
            LogDebug(QStringLiteral("!!AppUpgrade: ") + package +
                     QStringLiteral(" installed a build of version %1.%2; the package is not "
                                    "installed again")
                         .arg(AOwnMajor)
                         .arg(AOwnMinor, 2, 10, QLatin1Char('0')));
            RefusePackage(AAppDir, AExeName, package);
        } else {
            LogDebug(QStringLiteral("AppUpgrade: upgraded with ") + package);
        }
    } else {
        LogDebug(QStringLiteral("!!AppUpgrade: unreadable upgrade result \"") + LogPrintable(line) +
                 QLatin1Char('"'));
    }
}

bool TAppUpgrade::WriteStartedMarker(const QString &AAppDir, const QString &AExeName,
                                     const QString &AVersion)
{
    // QSaveFile writes to a temporary file, and the marker appears under its name only at commit.
    QSaveFile file(StartedMarkerPath(AAppDir, AExeName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content is the version and this process's id on one line.
    file.write((AVersion + QLatin1Char(' ') + QString::number(QCoreApplication::applicationPid()) +
                QLatin1Char('\n'))
                   .toUtf8());
    return file.commit();
}

std::unique_ptr<QLockFile> TAppUpgrade::TakeInstanceLock(const QString &AAppDir,
                                                         const QString &AExeName)
{
    auto lock =
        std::make_unique<QLockFile>(WithSlash(AAppDir) + AExeName + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait: a lock held by a live process gives null at once. The script reads
    // the lock's first line as the holder's process id.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// --- TRESTAppUpgrade ---

const QString TRESTAppUpgrade::UpgradeListFolder = QStringLiteral("update_plate_wise");
const QString TRESTAppUpgrade::UpgradeListRegex = QStringLiteral("plate_wise_\\d\\d_\\d\\d\\.zip");
const QString TRESTAppUpgrade::UpgradeDownloadFolder = QStringLiteral("update_PLATE_WISE");

TRESTAppUpgrade::TRESTAppUpgrade(QObject *AParent)
    : TFolderListModule(QStringLiteral("RESTAppUpgrade"), QStringLiteral("RESTAppUpgrade"),
                        UpgradeDownloadFolder, AParent)
{
    FClassifyStartError = true;
}

TRESTAppUpgrade::~TRESTAppUpgrade()
{
    // The callback is cleared before the abort, so nothing reaches the caller while the module is
    // destroyed.
    AbortDownload();
}

TFolderFiles *TRESTAppUpgrade::Files() const
{
    return UpgradeFiles;
}

bool TRESTAppUpgrade::DownloadRunning() const
{
    return FDownload && FDownload->Running();
}

void TRESTAppUpgrade::AbortDownload()
{
    if (FDownload) {
        // The callback is cleared as well, so no later completion can reach the caller's AOnDone.
        FDownload->FOnFinished = nullptr;
        FDownload->Abort();
    }
}

void TRESTAppUpgrade::RequestFile(TDateTime ATime, const TFileDone &AOnDone)
{
    // Does nothing while a download runs or while no target name is set, and AOnDone is then never
    // called.
    if (DownloadRunning() || FUpgradeFileName.isEmpty())
        return;
    // A package left at the target by an earlier run is removed first.
    if (QFileInfo::exists(FUpgradeFileName) && QFile::remove(FUpgradeFileName))
        LogDebug(Name() + QStringLiteral(".RequestFile: removed an earlier ") + FUpgradeFileName);
    // Made only once and owned by this module as its QObject child.
    if (!FNetwork)
        FNetwork = new QNetworkAccessManager(this);
    // The previous download may be finishing on the stack: freed later.
    if (FDownload)
        FDownload.release()->deleteLater();
    // Made without a QObject parent; FDownload alone owns it.
    FDownload = std::make_unique<TFolderDownload>(this, FNetwork, QStringLiteral("AppUpgrade"), 0);
    FDownload->SetTarget(FUpgradeFileName, ATime);
    // Captures this; AbortDownload in the destructor clears the callback before the module is
    // gone.
    FDownload->FOnFinished = [this, AOnDone](TFolderDownload *, bool ASaved) {
        LogDebug(Name() + QStringLiteral(".ProcessStreamResponse.Start"));
        if (AOnDone)
            AOnDone(ASaved);
    };
    FDownload->RequestFile();
}
