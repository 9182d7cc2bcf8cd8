#pragma once

// The self-upgrade: the listing and download of packages from the server's upgrade folder,
// the checks a package must pass, the install into the program folder and the update script
// that starts the new build and rolls back when it does not come up.

#include "core/Types.h"
#include "server/FolderDownload.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;
class TFolderFiles;

// What the upgrade found and where it stands; one process-wide instance (AppUpgrade).
class TAppUpgrade
{
public:
    bool Available = false; // a checked-out download waits to be installed
    int VersionMajor = 0;
    int VersionMinor = 0;
    int ZipSize = 0;            // as listed; the download must have exactly this size
    TDateTime ZipTimeStamp = 0; // as listed (UTC)

    // Stores the chosen package and clears Available.
    void SetValues(int AVersionMajor, int AVersionMinor, int ASize, TDateTime ATime);
    // "01_06" for 1.06 with "_".
    QString VersionStr(const QString &ASeparator) const;
    // "PLATE_WISE_01_06.zip".
    QString ZipFileName() const;

    // Reads "plate_wise_MM_mm.zip" in any letter case; false for any other name.
    static bool ParsePackageName(const QString &AName, int &AMajor, int &AMinor);
    // Position of the first listed package newer than AOwnMajor.AOwnMinor whose name is not in
    // ARefused (letter case ignored); -1 when none.
    static int ChooseFile(const TFolderFiles &AFiles, int AOwnMajor, int AOwnMinor,
                          const QStringList &ARefused);

    // Checks a downloaded package: size equal to AExpectedSize, every entry reads with a
    // correct CRC, AExeName is a regular top-level entry, no entry is absolute, climbs out or
    // is a link. Empty when it passes, otherwise why not.
    static QString CheckPackage(const QString &AZipPath, const QString &AExeName,
                                qint64 AExpectedSize);

    // How an install went; on success the files named here belong to the update script.
    struct TInstall
    {
        bool Ok = false;
        bool Refused = false; // the package failed its checks; nothing was touched
        QString Error;
    };
    // Installs into AAppDir (trailing "/"): unpacks into a staging folder there, backs up every
    // file it replaces, moves the files in by rename with AExeName last (the old one kept as
    // AExeName + ".old") and makes the executable runnable. The terminal's INI is never
    // replaced. On failure the folder is put back as it was.
    static TInstall InstallPackage(const QString &AZipPath, const QString &AAppDir,
                                   const QString &AExeName, qint64 AExpectedSize);
    // Puts back what an install of AExeName into AAppDir replaced and removes what it added.
    static void RestoreInstall(const QString &AAppDir, const QString &AExeName);
    // Removes the staging and backup folders.
    static void RemoveWorkFolders(const QString &AAppDir);

    // Names inside the program folder.
    static QString StagingDirName() { return QStringLiteral(".upgrade-staging"); }
    static QString BackupDirName() { return QStringLiteral(".upgrade-backup"); }

    struct TScript
    {
        QString AppDir;  // trailing "/"
        QString ExeName; // "PlateWise"
        QString Package; // "PLATE_WISE_01_06.zip"
        QString ScriptPath;
        qint64 OldPid = 0;     // the kiosk that ends before the new build starts
        QStringList Arguments; // passed on to the build it starts
    };
    // "<exe>_update.sh": waits for OldPid to end, starts the new build (unless supervised by
    // systemd), waits for its started marker (PLATEWISE_UPGRADE_WAIT seconds, 60 by default),
    // otherwise ends it, restores the old build, starts it (unsupervised) and records the
    // result; deletes itself at the end.
    static QString UpdateScriptText(const TScript &AScript);
    static bool WriteUpdateScript(const TScript &AScript);
    // Starts the written script detached with the kiosk's environment; false when it cannot.
    // Tests replace it.
    static std::function<bool(const TScript &AScript)> LaunchProc;

    // The files beside the executable.
    static QString StartedMarkerPath(const QString &AAppDir, const QString &AExeName);
    static QString ResultPath(const QString &AAppDir, const QString &AExeName);
    static QString RefusedPath(const QString &AAppDir, const QString &AExeName);
    static QStringList RefusedPackages(const QString &AAppDir, const QString &AExeName);
    static void RefusePackage(const QString &AAppDir, const QString &AExeName,
                              const QString &APackage);
    // At start-up: reads and removes the update script's result. A rollback is logged and its
    // package refused; so is a package whose build still runs as AOwnMajor.AOwnMinor.
    static void ProcessUpgradeResult(const QString &AAppDir, const QString &AExeName, int AOwnMajor,
                                     int AOwnMinor);
    // Written once the main window runs: version and pid.
    static bool WriteStartedMarker(const QString &AAppDir, const QString &AExeName,
                                   const QString &AVersion);
    // The one-instance guard "<exe>.lock"; null when another kiosk holds it.
    static std::unique_ptr<QLockFile> TakeInstanceLock(const QString &AAppDir,
                                                       const QString &AExeName);
};

// Listing of "update_plate_wise" into UpgradeFiles, and the download of a package.
class TRESTAppUpgrade : public TFolderListModule
{
    Q_OBJECT

public:
    explicit TRESTAppUpgrade(QObject *AParent = nullptr);
    ~TRESTAppUpgrade() override;
    TFolderFiles *Files() const override;

    static const QString UpgradeListFolder;     // "update_plate_wise"
    static const QString UpgradeListRegex;      // "plate_wise_\d\d_\d\d\.zip"
    static const QString UpgradeDownloadFolder; // "update_PLATE_WISE"

    // Listed under another spelling than the one downloads use.
    QString ListFolder() const override { return UpgradeListFolder; }
    QString ListRegex() const override { return UpgradeListRegex; }

    // ASaved: the package of this download is now complete in FUpgradeFileName.
    using TFileDone = std::function<void(bool ASaved)>;
    // Fetches the bare name of FUpgradeFileName. Any file already there is removed first, so a
    // stale one is never taken. Dropped while a download runs.
    void RequestFile(TDateTime ATime, const TFileDone &AOnDone);
    bool DownloadRunning() const;
    void AbortDownload();

    QString FUpgradeFileName;

private:
    std::unique_ptr<TFolderDownload> FDownload;
    QNetworkAccessManager *FNetwork = nullptr;
};

extern TAppUpgrade *AppUpgrade;
extern TRESTAppUpgrade *RESTAppUpgrade;
