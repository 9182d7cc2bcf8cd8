// Latency from the last byte of a card line written into a pseudo-terminal to the call of the
// card number handler, through the real reader (QSerialPort on the UI thread).

#include "cardreader/COMPort.h"
#include "core/ConfigClass.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each card gets its own distinct number, and one card is written at a time.
    constexpr int cardCount = 200;

    int master = -1;
    int slave = -1;
    char name[256] = {};
    // name receives the slave device's path, and the reader opens that path as its serial port.
    // The writer thread writes to the master end.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "openpty failed\n");
        return 1;
    }
    // Raw mode turns off canonical line buffering, echo and CR/LF translation, so the reader gets
    // the bytes exactly as written.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);

    QTemporaryDir dir;
    TConfig config(dir.filePath(QStringLiteral("PlateWise")));
    config.SetCardReaderPort(QString::fromLocal8Bit(name));
    Config = &config;

    // The writer thread and the handler on the UI thread share these two, hence the atomics.
    // latenciesUs is filled only by the handler and read after the join.
    std::atomic<int> handled{0};
    std::atomic<Clock::rep> lastByteWritten{0};
    std::vector<double> latenciesUs;
    latenciesUs.reserve(cardCount);

    if (!StartCardReader([&](const QString &) {
            const auto now = Clock::now().time_since_epoch().count();
            latenciesUs.push_back(double(now - lastByteWritten.load()) / 1000.0);
            handled.fetch_add(1);
        })) {
        std::fprintf(stderr, "cannot open %s\n", name);
        return 1;
    }

    // The writer plays the reader device: one whole line, wait for its delivery, a short pause.
    std::thread writer([&] {
        for (int i = 0; i < cardCount; ++i) {
            // Numbers run from 1000000000 to 1000000199, each with ten digits, so every line has
            // the same length.
            const std::string line = ";" + std::to_string(1000000000 + i) + "\r\n";
            // Stamped just before the write: the handler may run before write() returns.
            lastByteWritten.store(Clock::now().time_since_epoch().count());
            (void)!::write(master, line.data(), line.size());
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            // The writer waits until the handler count passes i, so the stamp is not overwritten
            // before its card is handled. A lost card stalls the writer for at most 5 s.
            while (handled.load() <= i && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        // quit is queued into the application's thread, because QCoreApplication::quit is invoked
        // from the writer thread.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });

    app.exec();
    writer.join();
    StopCardReader();
    Config = nullptr;
    ::close(master);
    ::close(slave);

    if (latenciesUs.empty()) {
        std::fprintf(stderr, "no card arrived\n");
        return 1;
    }
    std::vector<double> sorted = latenciesUs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest-rank with rounding. With 200 values, q = 0.95 gives 0.95 * 199 + 0.5 = 189.55, which
    // is index 189.
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size() - 1) + 0.5))];
    };
    double sum = 0;
    for (double v : sorted)
        sum += v;
    // Fewer than cardCount are reported when some cards timed out.
    std::printf("bench_card_latency: %zu of %d cards delivered\n", sorted.size(), cardCount);
    std::printf("  last byte -> handler: median %.1f us, p95 %.1f us, min %.1f us, max %.1f us, "
                "mean %.1f us\n",
                at(0.5), at(0.95), sorted.front(), sorted.back(), sum / double(sorted.size()));
    return 0;
}
