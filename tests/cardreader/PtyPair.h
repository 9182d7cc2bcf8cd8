#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A raw pseudo-terminal standing in for the card reader: the test writes into Master, the
// reader opens SlavePath.
struct PtyPair
{
    int Master = -1;
    int Slave = -1;
    QString SlavePath;

    bool Open()
    {
        char name[256] = {};
        if (::openpty(&Master, &Slave, name, nullptr, nullptr) != 0)
            return false;
        termios tio{};
        ::tcgetattr(Slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(Slave, TCSANOW, &tio);
        ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
        SlavePath = QString::fromLocal8Bit(name);
        return true;
    }

    // Keeps the event loop running while the line is full, so the reader can drain it.
    bool Write(const QByteArray &AData) const
    {
        qsizetype done = 0;
        QElapsedTimer timer;
        timer.start();
        while (done < AData.size() && timer.elapsed() < 10000) {
            const ssize_t n =
                ::write(Master, AData.constData() + done, size_t(AData.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done == AData.size();
    }

    void CloseMaster()
    {
        if (Master >= 0)
            ::close(Master);
        Master = -1;
    }

    void Close()
    {
        CloseMaster();
        if (Slave >= 0)
            ::close(Slave);
        Slave = -1;
    }

    ~PtyPair() { Close(); }
};
