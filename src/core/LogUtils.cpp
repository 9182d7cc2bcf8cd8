/*
 * Keeps one process-wide daily log file behind a mutex. Every public function locks Mutex and
 * works on the single TLogState from State(), through the Locked helpers, which assume the lock is
 * held. OpenLocked builds the path from a given name or from the executable, moves it into a
 * "log/" subfolder, adds "_yyyyMMdd" and ".log", and opens the file for appending. LogToFile
 * reopens when the clock's date has passed LogDate, then writes and flushes each line. CloseLocked
 * deletes a file that was left empty, and the test hooks steer the clock, the naming and a fresh
 * start.
 */
#include "core/LogUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QtDebug>

#include <memory>

namespace {

// Process-wide state of the log, guarded by Mutex.
struct TLogState
{
    // Holds the caller's name before the first open and the full derived path afterwards; a reopen
    // after a day change derives the new name from it.
    QString FileName;
    // True only while File holds an opened QFile.
    bool Open = false;
    // Set until the first line of a run is written; a change of day does not set it again, only
    // LogReset does.
    bool FirstWrite = true;
    // Whether the current open created the file rather than appending to one.
    bool NewFile = false;
    // Date of the open file; stays invalid before the first open, which makes LogToFile open.
    QDate LogDate;
    std::unique_ptr<QFile> File;
    std::function<QDateTime()> Clock;
    // When not empty, used instead of QCoreApplication::applicationFilePath().
    QString ExePath;
    // Only the first of a run of failures is reported, so a full disk does not flood stderr.
    bool FailureReported = false;
};

// Guards State(); every function that ends in Locked needs it held.
QMutex Mutex;

// The state is a function-local static, built on the first call.
TLogState &State()
{
    static TLogState state;
    return state;
}

QDateTime Now(const TLogState &AState)
{
    return AState.Clock ? AState.Clock() : QDateTime::currentDateTime();
}

// The flag is cleared again by a successful write in LogToFile and by LogReset.
void ReportFailure(TLogState &AState, const QString &AMessage)
{
    if (AState.FailureReported)
        return;
    AState.FailureReported = true;
    qWarning().noquote() << QStringLiteral("LogUtils: %1").arg(AMessage);
}

// Strips the extension of the file part only (a point in a folder name is no extension).
QString StripExtension(const QString &APath)
{
    // Example: "/x/app.exe" gives "/x/app", but "/a.b/app" is unchanged because the point lies
    // before the last slash. A name with no point gives -1, which is never greater than slash.
    const qsizetype slash = APath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = APath.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? APath.left(dot) : APath;
}

qint64 FileSizeOf(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    // Returns -1 both for a missing path and for a directory.
    return info.isFile() ? info.size() : -1;
}

// Does nothing when no file is open.
void CloseLocked(TLogState &AState)
{
    if (!AState.Open)
        return;
    AState.File->close();
    AState.File.reset();
    AState.Open = false;
    // The size is 0 when nothing was written, so a run with no lines leaves no file behind.
    if (FileSizeOf(AState.FileName) <= 0)
        QFile::remove(AState.FileName);
}

// Does nothing while a file is open. A non-empty AFileName replaces the remembered name. Each
// failure is reported and leaves Open false, so the next LogToFile tries again.
void OpenLocked(TLogState &AState, const QString &AFileName)
{
    if (AState.Open)
        return;
    if (!AFileName.isEmpty())
        AState.FileName = AFileName;

    QString name;
    if (!AState.FileName.isEmpty()) {
        name = StripExtension(AState.FileName);
    } else {
        const QString exe =
            AState.ExePath.isEmpty() ? QCoreApplication::applicationFilePath() : AState.ExePath;
        if (exe.isEmpty()) {
            ReportFailure(AState, QStringLiteral("no executable path to name the log file"));
            return;
        }
        // Converting the separators lets the '/' searches below work on native Windows paths as
        // well.
        name = StripExtension(QDir::fromNativeSeparators(exe));
    }

    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // The folder keeps its trailing slash. A name with no slash gives an empty folder: the file is
    // then relative to the current directory and no "log/" folder is created.
    QString folder = slash >= 0 ? name.left(slash + 1) : QString();
    const QString filePart = name.mid(slash + 1);
    // A remembered path already inside "/log/" is not nested again on reopen; "/opt/k/app" becomes
    // "/opt/k/log/app".
    if (!folder.isEmpty() && !folder.contains(QLatin1String("/log/"))) {
        folder += QLatin1String("log/");
        if (!QDir().mkpath(folder)) {
            ReportFailure(AState, QStringLiteral("cannot create the folder '%1'").arg(folder));
            return;
        }
    }
    name = folder + filePart;

    const QDate today = Now(AState).date();
    const QString dateText = today.toString(QStringLiteral("yyyyMMdd"));
    // A name that already holds today's stamp is kept. Otherwise a trailing underscore with eight
    // digits from an earlier day is removed and today's stamp is appended, so "app_<old>" becomes
    // "app_<today>".
    if (!name.contains(QLatin1Char('_') + dateText)) {
        static const QRegularExpression oldDate(QStringLiteral("_\\d{8}$"));
        name.remove(oldDate);
        name += QLatin1Char('_') + dateText;
    }
    // Also when the name already carries today's date, so the next write does not see a day
    // change and reopen the file.
    AState.LogDate = today;
    name += QLatin1String(".log");
    AState.FileName = name;

    auto file = std::make_unique<QFile>(name);
    const bool existed = file->exists();
    // An existing file is opened for appending; otherwise WriteOnly creates it.
    if (!file->open(existed ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly)) {
        ReportFailure(AState,
                      QStringLiteral("cannot open '%1': %2").arg(name, file->errorString()));
        return;
    }
    AState.File = std::move(file);
    AState.NewFile = !existed;
    AState.Open = true;
}

bool WriteLocked(TLogState &AState, const QByteArray &ABytes)
{
    // A short write counts as a failure, just like a failed flush. Each line is flushed before the
    // call returns.
    if (AState.File->write(ABytes) != ABytes.size() || !AState.File->flush()) {
        ReportFailure(AState, QStringLiteral("cannot write '%1': %2")
                                  .arg(AState.FileName, AState.File->errorString()));
        return false;
    }
    return true;
}

} // namespace

void LogOpen(const QString &AFileName)
{
    QMutexLocker locker(&Mutex);
    OpenLocked(State(), AFileName);
}

void LogToFile(const QString &AText, bool AWithMs)
{
    QMutexLocker locker(&Mutex);
    TLogState &state = State();
    const QDateTime now = Now(state);
    // An invalid LogDate also takes this branch, and CloseLocked then does nothing. A clock that
    // goes back in time keeps the current file.
    if (!state.LogDate.isValid() || now.date() > state.LogDate)
        CloseLocked(state);
    if (!state.Open)
        OpenLocked(state, QString());
    // After a failed open the line is dropped without notice beyond the first report.
    if (!state.Open)
        return;

    static const QByteArray eol("\r\n");
    QByteArray bytes;
    // Only the first line of a run can be preceded by an empty line, and only when it goes into an
    // existing file.
    if (state.FirstWrite) {
        // A run that appends to an existing file starts its own block.
        if (!state.NewFile)
            bytes += eol;
        state.FirstWrite = false;
    }
    // An empty text writes a bare CR LF without a timestamp. Otherwise the line is the timestamp,
    // two spaces and the text, for example "dd.MM.yyyy hh:mm:ss  text".
    if (!AText.isEmpty()) {
        bytes += now.toString(AWithMs ? QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")
                                      : QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                     .toUtf8();
        bytes += "  ";
        bytes += AText.toUtf8();
    }
    bytes += eol;
    // A success re-arms reporting, so a later run of failures is reported once more.
    if (WriteLocked(state, bytes))
        state.FailureReported = false;
}

void LogClose()
{
    QMutexLocker locker(&Mutex);
    CloseLocked(State());
}

// Needs no lock because it reads no shared state.
qint64 LogFileSize(const QString &AFileName)
{
    return FileSizeOf(AFileName);
}

QString LogFileName()
{
    QMutexLocker locker(&Mutex);
    return State().FileName;
}

bool LogIsOpen()
{
    QMutexLocker locker(&Mutex);
    return State().Open;
}

void LogSetClock(std::function<QDateTime()> AClock)
{
    QMutexLocker locker(&Mutex);
    State().Clock = std::move(AClock);
}

void LogSetExePath(const QString &AExePath)
{
    QMutexLocker locker(&Mutex);
    State().ExePath = AExePath;
}

// Keeps the Clock and ExePath hooks; everything else returns to its start value.
void LogReset()
{
    QMutexLocker locker(&Mutex);
    TLogState &state = State();
    CloseLocked(state);
    state.FileName.clear();
    state.FirstWrite = true;
    state.NewFile = false;
    state.LogDate = QDate();
    state.FailureReported = false;
}
