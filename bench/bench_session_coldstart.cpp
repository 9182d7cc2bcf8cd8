// Cold start of the real PlateWise executable until the first menu is shown: the program is
// copied into a fresh folder with a PlateWise.ini pointing at the reference canteen server
// (started here), run on the offscreen platform with DebugLog=1, and timed from the process
// start to the log line of the first loaded menu ("frmOrder.LoadMenu end"). The process is
// killed after each start.
// Run: ./bench_session_coldstart [starts]; PLATEWISE_BENCH_KEEP=1 keeps the last folder.

#include "../tests/cardreader/PtyPair.h"
#include "CanteenServerFixture.h"
#include "core/PasswordCipher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

#ifndef PLATEWISE_EXE
#error "PLATEWISE_EXE is not defined"
#endif

namespace {

// Empty input gives -1. An even count averages the two middle values, so {1, 2, 3, 4} gives 2.5.
double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return -1;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

QString Fmt(double AMs)
{
    return QString::number(AMs, 'f', 1);
}

// Milliseconds since the epoch of the first log line holding AText, -1 when none yet.
qint64 LineTime(const QString &ALog, const QString &AText)
{
    // Finds the first occurrence of AText and moves back to the start of its line. When there is
    // no earlier newline, lastIndexOf returns -1, and the +1 gives 0. The first 23 characters of
    // that line are parsed with the 23-character pattern; a line that does not parse gives -1.
    const qsizetype at = ALog.indexOf(AText);
    if (at < 0)
        return -1;
    const qsizetype start = ALog.lastIndexOf(QLatin1Char('\n'), at) + 1;
    const QDateTime time =
        QDateTime::fromString(ALog.mid(start, 23), QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

// Concatenates every *.log file under AFolder/log in entryList's order. Files that cannot be
// opened are skipped.
QString ReadLogs(const QString &AFolder)
{
    QString text;
    const QDir dir(AFolder + QStringLiteral("/log"));
    const QStringList files = dir.entryList({QStringLiteral("*.log")}, QDir::Files);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Number of counted starts, at least 1, with a default of 10.
    const int starts = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    CanteenServerFixture server;
    if (!server.start()) {
        err << server.errorString() << "\n";
        return 1;
    }
    // The pseudo-terminal's slave path goes into the INI as the card reader port.
    PtyPair pty;
    if (!pty.Open()) {
        err << "no pseudo-terminal for the card reader\n";
        return 1;
    }
    const QString firstMenu = QStringLiteral("frmOrder.LoadMenu end");
    std::vector<double> firstLine, initApp, menu, detected;
    // Runs starts + 1 launches, and the first is dropped from the figures.
    for (int i = 0; i <= starts; ++i) {
        // A fresh folder each time: the program, its INI, no log and no pictures yet.
        QTemporaryDir dir;
        // Only the last folder is kept, and only when PLATEWISE_BENCH_KEEP is a non-zero integer.
        if (i == starts && qEnvironmentVariableIntValue("PLATEWISE_BENCH_KEEP") != 0) {
            dir.setAutoRemove(false);
            err << "kept the last kiosk folder: " << dir.path() << "\n";
        }
        const QString exe = dir.filePath(QStringLiteral("PlateWise"));
        if (!QFile::copy(QStringLiteral(PLATEWISE_EXE), exe)) {
            err << "cannot copy " << PLATEWISE_EXE << "\n";
            return 1;
        }
        QFile ini(dir.filePath(QStringLiteral("PlateWise.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        // The terminal password is written in its TPasswordCipher-enciphered form.
        ini.write(QStringLiteral("[config]\r\nServerIP=127.0.0.1\r\nServerPort=%1\r\n"
                                 "CardReaderPort=%2\r\nTerminalCode=%3\r\nTerminalPsw=%4\r\n"
                                 "AutoCloseTimeout=60\r\nScreenSaverTime=600\r\nDebugLog=1\r\n")
                      .arg(server.port())
                      .arg(pty.SlavePath, server.terminalCode(),
                           TPasswordCipher::Encipher(server.terminalPassword()))
                      .toUtf8());
        ini.close();

        QProcess kiosk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        kiosk.setProcessEnvironment(env);
        kiosk.setWorkingDirectory(dir.path());
        kiosk.setStandardOutputFile(dir.filePath(QStringLiteral("stdout.txt")));
        kiosk.setStandardErrorFile(dir.filePath(QStringLiteral("stderr.txt")));
        kiosk.setProgram(exe);

        QElapsedTimer clock;
        // Wall-clock milliseconds to compare with the log's timestamps. The monotonic clock below
        // drives the polling limit and the polled figure.
        const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
        clock.start();
        kiosk.start();
        if (!kiosk.waitForStarted(10000)) {
            err << "cannot start the kiosk: " << kiosk.errorString() << "\n";
            return 1;
        }
        QString log;
        double seen = -1;
        // Polls for up to 30 s, stopping at the first-menu line or when the process exits.
        // waitForFinished(5) acts as a 5 ms pause that returns early if the program ends.
        while (clock.elapsed() < 30000) {
            log = ReadLogs(dir.path());
            if (log.contains(firstMenu)) {
                seen = clock.nsecsElapsed() / 1e6;
                break;
            }
            if (kiosk.state() == QProcess::NotRunning)
                break;
            kiosk.waitForFinished(5);
        }
        // The kiosk is killed after each start whether or not the line appeared.
        kiosk.kill();
        kiosk.waitForFinished(5000);
        if (seen < 0) {
            err << "start " << i << ": no \"" << firstMenu << "\" line within 30 s\n"
                << log.right(3000) << "\n";
            return 1;
        }
        if (i == 0)
            continue; // the first start fills the page cache and is not counted
        // The first text containing two spaces is taken as the first log line. Each figure is the
        // log timestamp minus the wall-clock start, both in milliseconds.
        firstLine.push_back(LineTime(log, QStringLiteral("  ")) - startedAt);
        initApp.push_back(LineTime(log, QStringLiteral("frmMain.InitApp")) - startedAt);
        menu.push_back(LineTime(log, firstMenu) - startedAt);
        detected.push_back(seen);
    }

    out << "Cold start of PlateWise -> first menu shown (" << starts
        << " starts, offscreen, DebugLog=1, fresh folder each, reference server on loopback)\n";
    out << "  process start -> first log line        median " << Fmt(Median(firstLine)) << " ms\n";
    out << "  process start -> \"frmMain.InitApp\"     median " << Fmt(Median(initApp)) << " ms\n";
    // menu holds at least one figure here, because starts is at least 1 and every counted start
    // either adds one or ends the program.
    out << "  process start -> \"" << firstMenu << "\" median " << Fmt(Median(menu)) << " ms  (min "
        << Fmt(*std::min_element(menu.begin(), menu.end())) << ", max "
        << Fmt(*std::max_element(menu.begin(), menu.end())) << ")\n";
    out << "  same, seen by polling the log file     median " << Fmt(Median(detected)) << " ms\n";
    return 0;
}
