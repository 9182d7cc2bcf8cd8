#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

// The daily diagnostic log: "log/<exe base name>_yyyymmdd.log" beside the executable, UTF-8,
// CR LF line ends, every line flushed at once. All calls are safe from any thread. Failures to
// create, open or write the file are reported with qWarning and never thrown: the kiosk runs
// unattended and must not stop because its log cannot be written.

// Opens the log file if none is open; an empty name derives it from the executable.
void LogOpen(const QString &AFileName = QString());
// Writes one timestamped line (".zzz" milliseconds when asked), opening the file if needed and
// switching files when the day has changed. An empty text writes an empty line.
void LogToFile(const QString &AText, bool AWithMs);
// Closes the file, deleting it when it is empty.
void LogClose();
// Size in bytes, or -1 when there is no such file.
qint64 LogFileSize(const QString &AFileName);

// Full path of the current (or last) log file; empty before the first open.
QString LogFileName();
bool LogIsOpen();

// Test hooks. An empty clock function restores the system clock; an empty path restores
// the running executable's path.
void LogSetClock(std::function<QDateTime()> AClock);
void LogSetExePath(const QString &AExePath);
// Closes the file and returns to the state of a freshly started process.
void LogReset();
