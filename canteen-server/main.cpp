/*
 * Runs the canteen server as a command-line program. It parses the options, builds the clock the
 * service sees, starts the server and prints where it listens, then runs the event loop until
 * SIGINT or SIGTERM. Exit codes: 0 after help, 2 on bad options, 1 when the server cannot start,
 * otherwise the event loop's result.
 */
#include "CanteenServer.h"
#include "DemoData.h"
#include "ServerOptions.h"
#include "SignalWatcher.h"

#include <QDateTime>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A server without a display: fonts for the demo pictures, but no window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    // Help is checked before parsing, so it works even next to an invalid option.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(ServerOptions::usage().toUtf8().constData(), stdout);
        return 0;
    }
    ServerOptions options;
    QString error;
    if (!options.parse(arguments, error)) {
        std::fprintf(stderr, "canteen-server: %s\n%s", error.toUtf8().constData(),
                     ServerOptions::usage().toUtf8().constData());
        return 2;
    }
    CanteenService::Clock clock;
    if (options.startTime.isValid()) {
        // Runs on from the given time of day, so requests still see time pass.
        const QDateTime start(QDate::currentDate(), options.startTime);
        // Example: started at 15:30 with --time 10:00, the offset is minus five and a half hours,
        // and every call returns the real time shifted by that much.
        const qint64 offset = QDateTime::currentDateTime().msecsTo(start);
        clock = [offset] {
            return QDateTime::currentDateTime().addMSecs(offset);
        };
    }
    CanteenServer server(clock);
    if (!server.start(options, error)) {
        std::fprintf(stderr, "canteen-server: %s\n", error.toUtf8().constData());
        return 1;
    }
    // The listening line is printed first on stdout and flushed before the stderr lines, since a
    // process that spawns the server reads it as its first line. With --port 0 the line shows the
    // port actually bound.
    std::printf("canteen-server listening on %s:%u\n", options.host.toString().toUtf8().constData(),
                server.port());
    if (options.demo) {
        for (const QString &line : DemoData::cardLines())
            std::printf("%s\n", line.toUtf8().constData());
    }
    std::fflush(stdout);
    std::fprintf(stderr, "canteen-server: database %s, files %s%s\n",
                 server.database().path().toUtf8().constData(),
                 options.filesRoot().toUtf8().constData(),
                 server.seeded() ? ", demo data seeded" : "");
    if (options.testControl)
        std::fprintf(stderr,
                     "canteen-server: test control on (/velmora/test/...), %d fault(s) armed\n",
                     static_cast<int>(options.faults.size()));

    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, [&](int ASignal) {
        std::fprintf(stderr, "canteen-server: signal %d, shutting down\n", ASignal);
        server.stop();
        app.quit();
    });
    const int result = app.exec();
    std::fprintf(stderr, "canteen-server stopped\n");
    return result;
}
