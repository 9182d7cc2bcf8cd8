// virtual-card-reader: a pseudo-terminal that sends card numbers like the serial card reader.
//
//   virtual-card-reader [--link PATH] [--delay MS] [CARD...]
//
// Prints the device path to put into "CardReaderPort". Each card (from the arguments, or else
// one per line of standard input) is written followed by CR LF. "\xHH" in a card writes that
// byte, e.g. "\x02" for a leading control byte.

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Set only by OnSignal. The wait loops and both send paths check it, so SIGINT, SIGTERM or SIGHUP
// end the program through the normal link cleanup rather than killing it outright.
volatile std::sig_atomic_t GStop = 0;

void OnSignal(int)
{
    GStop = 1;
}

void Usage(std::FILE *AOut)
{
    std::fputs("Usage: virtual-card-reader [--link PATH] [--delay MS] [CARD...]\n"
               "\n"
               "Creates a pseudo-terminal that behaves like the kiosk's serial card reader and\n"
               "prints its device path (put it, or the --link path, into CardReaderPort).\n"
               "Every card is written followed by CR LF. Cards come from the arguments, or else\n"
               "one per line from standard input until end of input or Ctrl+C.\n"
               "\n"
               "  --link PATH   also create the symbolic link PATH to the device (replaces an\n"
               "                existing link, never a regular file); removed on exit\n"
               "  --delay MS    wait MS milliseconds before each card (default 0)\n"
               "  -h, --help    this text\n"
               "\n"
               "\\xHH inside a card writes the byte HH, e.g. \\x02 for a leading STX.\n",
               AOut);
}

// Card text with "\xHH" escapes resolved.
std::string Unescape(const std::string &AText)
{
    std::string out;
    for (size_t i = 0; i < AText.size(); ++i) {
        // An escape needs a backslash, x or X, and two hex digits; anything shorter or malformed,
        // such as "\x2" or "\xG1", is copied literally. For example, "\x02123" gives byte 0x02
        // followed by "123".
        if (AText[i] == '\\' && i + 3 < AText.size() &&
            (AText[i + 1] == 'x' || AText[i + 1] == 'X') &&
            std::isxdigit(static_cast<unsigned char>(AText[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(AText[i + 3]))) {
            out += static_cast<char>(std::stoi(AText.substr(i + 2, 2), nullptr, 16));
            // Skips the x and the first digit; the loop's ++i then skips the second digit.
            i += 3;
        } else {
            out += AText[i];
        }
    }
    return out;
}

// Loops because write() may accept only part of the data. A signal interruption (EINTR) is
// retried, and any other error returns false with errno left for the caller to report.
bool WriteAll(int AFd, const std::string &AData)
{
    size_t done = 0;
    while (done < AData.size()) {
        const ssize_t n = ::write(AFd, AData.data() + done, AData.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void SleepMs(long AMs)
{
    // Sleeps in 10 ms steps so that a signal ends the wait within about 10 ms instead of after the
    // whole delay. An AMs of 0 returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (!GStop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Bytes written but not yet read by the kiosk; they are lost if the terminal goes away.
int Pending(int ASlave)
{
    int pending = 0;
    // A failed query reports 0, so Drain treats a queue it cannot read as empty.
    if (::ioctl(ASlave, FIONREAD, &pending) != 0)
        return 0;
    return pending;
}

bool SendCard(int AMaster, const std::string &ACard)
{
    // Escapes are resolved only in the bytes sent; the "sent:" log line shows the card as it was
    // given.
    const std::string line = Unescape(ACard) + "\r\n";
    if (!WriteAll(AMaster, line)) {
        std::fprintf(stderr, "virtual-card-reader: write failed: %s\n", std::strerror(errno));
        return false;
    }
    std::fprintf(stderr, "sent: %s\n", ACard.c_str());
    return true;
}

// Keeps the terminal until everything written has been read, or 10 s have passed. The bytes
// reach the reader's queue a moment after write() returns, so a zero is only trusted twice.
void Drain(int ASlave)
{
    int zeros = 0;
    // Runs at most 1000 rounds of 10 ms, that is 10 s. It stops after two empty readings in a row,
    // and any nonzero reading resets the count.
    for (int i = 0; i < 1000 && !GStop && zeros < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zeros = Pending(ASlave) > 0 ? 0 : zeros + 1;
    }
    if (Pending(ASlave) > 0)
        std::fprintf(stderr, "virtual-card-reader: %d bytes were not read by anybody\n",
                     Pending(ASlave));
}

} // namespace

int main(int argc, char **argv)
{
    std::string link;
    long delayMs = 0;
    std::vector<std::string> cards;

    // Options and cards may be mixed. Any argument that is not a known option and does not start
    // with "--" is a card, so "-5" is sent as a card.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        }
        if (arg == "--link" || arg == "--delay") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "virtual-card-reader: %s needs a value\n", arg.c_str());
                return 2;
            }
            const std::string value = argv[++i];
            if (arg == "--link") {
                link = value;
            } else {
                char *end = nullptr;
                delayMs = std::strtol(value.c_str(), &end, 10);
                // Rejects an empty value, trailing characters (for example "10s"), negatives, and
                // anything over one hour (3600000 ms), exiting with 2.
                if (value.empty() || *end != '\0' || delayMs < 0 || delayMs > 3600000) {
                    std::fprintf(stderr, "virtual-card-reader: bad --delay %s\n", value.c_str());
                    return 2;
                }
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "virtual-card-reader: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
        cards.push_back(arg);
    }

    int master = -1;
    int slave = -1;
    char name[256] = {};
    // name receives the slave device path, which is printed and used as the link target.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "virtual-card-reader: openpty failed: %s\n", std::strerror(errno));
        return 1;
    }
    // Raw: no echo back to us, no line editing, bytes pass as they are.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(slave, TCSANOW, &tio);

    if (!link.empty()) {
        struct stat st
        {
        };
        // Uses lstat rather than stat, so the link itself is inspected and a dangling link is
        // still found. Anything that is not a link stops the program before it is touched.
        if (::lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "virtual-card-reader: %s exists and is not a link\n",
                             link.c_str());
                return 1;
            }
            ::unlink(link.c_str());
        }
        if (::symlink(name, link.c_str()) != 0) {
            std::fprintf(stderr, "virtual-card-reader: cannot create link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    struct sigaction sa
    {
    };
    // sa_flags stays zero, so there is no SA_RESTART; poll returns EINTR on a signal and the loop
    // then rechecks GStop.
    sa.sa_handler = OnSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);

    // Standard output carries only the device path and the link path, flushed at once so a script
    // reading a pipe gets them immediately. All other messages go to stderr.
    std::printf("%s\n", name);
    if (!link.empty())
        std::printf("%s\n", link.c_str());
    std::fflush(stdout);

    int rc = 0;
    if (!cards.empty()) {
        for (const std::string &card : cards) {
            SleepMs(delayMs);
            if (GStop || !SendCard(master, card)) {
                // A stop caused by a signal counts as success; a failed write exits with 1.
                rc = GStop ? 0 : 1;
                break;
            }
        }
    } else {
        if (::isatty(STDIN_FILENO))
            std::fprintf(stderr, "Type a card number and Enter; Ctrl+D or Ctrl+C ends.\n");
        std::string line;
        bool eof = false;
        while (!GStop && !eof) {
            // Watches standard input and the master side. The 200 ms timeout lets the loop recheck
            // GStop even when no input arrives.
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
            if (::poll(fds, 2, 200) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents & POLLIN) {
                // Whatever the kiosk writes to the reader is read and ignored.
                char junk[256];
                (void)!::read(master, junk, sizeof junk);
            }
            // POLLHUP is included so a closed standard input still reaches read(), which returns 0
            // and sets eof.
            if (!(fds[0].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                eof = true;
            } else {
                line.append(buf, size_t(n));
            }
            size_t nl;
            // Takes one card per newline. After end of input, a remainder with no final newline is
            // sent as the last card; for example, "123\n45" followed by EOF sends "123" and then
            // "45".
            while ((nl = line.find('\n')) != std::string::npos || (eof && !line.empty())) {
                std::string card = nl == std::string::npos ? line : line.substr(0, nl);
                line.erase(0, nl == std::string::npos ? line.size() : nl + 1);
                // Trailing CR and spaces are stripped so CR LF input does not add a second CR;
                // lines left empty are skipped.
                while (!card.empty() && (card.back() == '\r' || card.back() == ' '))
                    card.pop_back();
                if (card.empty())
                    continue;
                SleepMs(delayMs);
                if (GStop || !SendCard(master, card)) {
                    rc = GStop ? 0 : 1;
                    // Setting eof also ends the outer reading loop.
                    eof = true;
                    break;
                }
            }
        }
    }

    // Drains only after a normal end; keeping the slave open lets the kiosk still read queued
    // bytes.
    if (rc == 0 && !GStop)
        Drain(slave);

    if (!link.empty()) {
        char target[256] = {};
        // Reads one byte less than the buffer so the zeroed buffer keeps a terminating NUL. The
        // link is removed only if it still points at this device.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::strcmp(target, name) == 0)
            ::unlink(link.c_str());
    }
    ::close(master);
    ::close(slave);
    return rc;
}
