/*
 * Tests the card reader against a pseudo-terminal. Each test points the configured card reader
 * port at the pty's slave and starts the reader with a handler that appends every delivered text
 * to FCards. It then writes bytes into the master and waits with QTRY_ checks for the expected
 * texts. init gives every test a fresh pty, configuration and empty log folder. cleanup stops the
 * reader first, then frees the pty, then clears the global Config pointer before freeing the
 * configuration behind it. The cases cover line splitting, line settings, repeated starts and
 * stops, missing and lost ports, the length cap, handlers that nest a loop or stop the reader, a
 * dead handler context and COM name mapping.
 */
#include "PtyPair.h"
#include "cardreader/COMPort.h"
#include "core/ConfigClass.h"
#include "core/LogUtils.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class tst_COMPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deliversCardTexts_data();
    void deliversCardTexts();
    void idleReaderDeliversNothing();
    void appliesLineSettings();
    void startTwiceKeepsTheReader();
    void stopWithoutReaderDoesNothing();
    void restartReadsAgain();
    void startReadThreadNeedsAsync();
    void unopenablePortIsLoggedOnce();
    void lostPortIsClosedAndRecovers();
    void overlongTextIsDropped_data();
    void overlongTextIsDropped();
    void handlerWithNestedLoopSeesOneCardAtATime();
    void handlerMayStopTheReader();
    void deadHandlerContextGetsNoCalls();
    void deviceName_data();
    void deviceName();

private:
    void StartOn(const QString &APort);
    QString LogText() const;

    // Shared by all tests; its log folder is removed before each one.
    QTemporaryDir FDir;
    // Owns the configuration that the global Config points to while a test runs.
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<PtyPair> FPty;
    // Texts delivered to the handler, in order of delivery.
    QStringList FCards;
};

void tst_COMPort::initTestCase()
{
    QVERIFY(FDir.isValid());
    // LogText later reads the log files from the "log" folder inside this directory.
    LogSetExePath(FDir.filePath(QStringLiteral("PlateWise")));
}

void tst_COMPort::init()
{
    // Logging is reset and the log folder removed, so counts read from LogText cover only the
    // current test.
    LogReset();
    LogSetExePath(FDir.filePath(QStringLiteral("PlateWise")));
    QDir(FDir.filePath(QStringLiteral("log"))).removeRecursively();
    FConfig = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("PlateWise")));
    // Cleared again in cleanup before FConfig frees the object.
    Config = FConfig.get();
    FPty = std::make_unique<PtyPair>();
    QVERIFY(FPty->Open());
    FCards.clear();
}

void tst_COMPort::cleanup()
{
    // Stopped first, so the reader no longer uses the pty or the configuration that are freed
    // next.
    StopCardReader();
    FPty.reset();
    Config = nullptr;
    FConfig.reset();
    LogClose();
}

void tst_COMPort::StartOn(const QString &APort)
{
    Config->SetCardReaderPort(APort);
    // The result is not checked here; tests that care about it call StartCardReader directly.
    StartCardReader([this](const QString &AText) { FCards << AText; });
}

QString tst_COMPort::LogText() const
{
    // The log is closed first, so every line written so far is in the files when they are read.
    LogClose();
    QString text;
    const QDir logDir(FDir.filePath(QStringLiteral("log")));
    // Joins the text of every .log file in the folder.
    for (const QString &name : logDir.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(logDir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void tst_COMPort::deliversCardTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("cards");

    // The literal is split so the hex escape \x02 does not swallow the digits that follow; the STX
    // byte does not appear in the card.
    QTest::newRow("stx, digits, CR LF") << QByteArray("\x02"
                                                      "1234\r\n")
                                        << QStringList{"1234"};
    QTest::newRow("two lines") << QByteArray("1111\r\n2222\r\n") << QStringList{"1111", "2222"};
    QTest::newRow("CR only") << QByteArray("0A1B\r") << QStringList{"0A1B"};
    QTest::newRow("LF only") << QByteArray("0A1B\n") << QStringList{"0A1B"};
    // Empty lines and an ETX byte produce no card at all.
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n\x03") << QStringList{};
    // The length 5 is given because the zero byte would otherwise end the array. The split keeps
    // \0 from reading the following 3 and 4 as octal digits.
    QTest::newRow("zero byte ignored") << QByteArray("12\0"
                                                     "34\r",
                                                     5)
                                       << QStringList{"1234"};
    QTest::newRow("blank and punctuation kept")
        << QByteArray(";0012 34?\r\n") << QStringList{";0012 34?"};
    // Each byte becomes the character with the same code point, as in Latin-1.
    QTest::newRow("bytes above 127 as U+0080-U+00FF")
        << QByteArray("\x80\xA9\xFF\r")
        << QStringList{QString(QChar(0x80)) + QChar(0xA9) + QChar(0xFF)};
}

void tst_COMPort::deliversCardTexts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, cards);

    StartOn(FPty->SlavePath);
    QVERIFY2(CardReader() && CardReader()->Reading(), "the pseudo-terminal should open");
    QVERIFY(FPty->Write(bytes));
    // A marker card proves every byte before it has been handled.
    QVERIFY(FPty->Write("\rEND\r"));
    QTRY_VERIFY(!FCards.isEmpty() && FCards.last() == QLatin1String("END"));
    // The marker is removed, so only the cards from this row's bytes remain.
    FCards.removeLast();
    QCOMPARE(FCards, cards);
}

void tst_COMPort::idleReaderDeliversNothing()
{
    StartOn(FPty->SlavePath);
    QVERIFY(FPty->Write("AB"));
    // Text with no line end must stay collected for 1.5 s and not be delivered because time has
    // passed.
    QTest::qWait(1500);
    QVERIFY2(FCards.isEmpty(), "no line end, no card");
    QCOMPARE(CardReaderCollectedText(), QStringLiteral("AB"));
    QVERIFY(FPty->Write("\r\n"));
    QTRY_COMPARE(FCards, QStringList{"AB"});
}

void tst_COMPort::appliesLineSettings()
{
    // Start from a line that differs in every setting the reader must fix.
    termios tio{};
    QCOMPARE(::tcgetattr(FPty->Slave, &tio), 0);
    ::cfsetispeed(&tio, B1200);
    ::cfsetospeed(&tio, B1200);
    // 7 data bits, parity, two stop bits and hardware flow control: each differs from what is
    // checked below.
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    tio.c_iflag |= IXON | IXOFF;
    QCOMPARE(::tcsetattr(FPty->Slave, TCSANOW, &tio), 0);

    StartOn(FPty->SlavePath);
    QVERIFY(CardReader()->Reading());

    QCOMPARE(::tcgetattr(FPty->Slave, &tio), 0);
    // The reader must leave the line at 9600 baud and 8 data bits, with no parity, one stop bit
    // and no hardware or software flow control.
    QCOMPARE(::cfgetispeed(&tio), speed_t(B9600));
    QCOMPARE(::cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF), tcflag_t(0));
}

void tst_COMPort::startTwiceKeepsTheReader()
{
    StartOn(FPty->SlavePath);
    TComPort *first = CardReader();
    QVERIFY(first);
    // A second start with another port and another handler must keep the running reader, its port
    // and its first handler.
    Config->SetCardReaderPort(QStringLiteral("/dev/does-not-exist"));
    QVERIFY(
        StartCardReader([this](const QString &AText) { FCards << QLatin1String("2nd:") + AText; }));
    QCOMPARE(CardReader(), first);
    QCOMPARE(first->Name(), FPty->SlavePath);
    QVERIFY(FPty->Write("42\r"));
    // There is no "2nd:" prefix, so the first handler still receives the texts.
    QTRY_COMPARE(FCards, QStringList{"42"});
}

void tst_COMPort::stopWithoutReaderDoesNothing()
{
    QVERIFY(!CardReader());
    // Stopping twice with no reader must neither fail nor create a reader.
    StopCardReader();
    StopCardReader();
    QVERIFY(!CardReader());
}

void tst_COMPort::restartReadsAgain()
{
    StartOn(FPty->SlavePath);
    // One complete card, "1", and a "9" that stays collected because no line end follows it.
    QVERIFY(FPty->Write("1\r9"));
    QTRY_COMPARE(CardReaderCollectedText(), QStringLiteral("9"));
    QCOMPARE(FCards, QStringList{"1"});

    StopCardReader();
    QVERIFY(!CardReader());

    StartOn(FPty->SlavePath);
    QVERIFY(CardReader()->Reading());
    QVERIFY(FPty->Write("3\r"));
    // "3" rather than "93": the text collected before the stop was discarded.
    QTRY_COMPARE(FCards, (QStringList{"1", "3"}));
}

void tst_COMPort::startReadThreadNeedsAsync()
{
    // With false as the second constructor argument, StartReadThread fails and the port stays
    // closed.
    TComPort port(FPty->SlavePath, false);
    QVERIFY(!port.StartReadThread([](const QString &) {}));
    QVERIFY(!port.Reading());
    QVERIFY(!port.IsOpen());

    TComPort asyncPort(FPty->SlavePath, true);
    QVERIFY(asyncPort.StartReadThread([](const QString &) {}));
    // A second start on a port that is already reading fails.
    QVERIFY2(!asyncPort.StartReadThread([](const QString &) {}), "already reading");
    asyncPort.StopReadThread();
    QVERIFY(!asyncPort.IsOpen());
    QVERIFY(!asyncPort.OnDataReady());
}

void tst_COMPort::unopenablePortIsLoggedOnce()
{
    const QString missing = FDir.filePath(QStringLiteral("no-such-tty"));
    Config->SetCardReaderPort(missing);
    // The first start fails but still creates a reader object that does not read.
    QVERIFY(!StartCardReader([this](const QString &AText) { FCards << AText; }));
    QVERIFY2(CardReader(), "the reader exists without reading");
    QVERIFY(!CardReader()->Reading());
    // Later starts change nothing and make no new attempt.
    QVERIFY(StartCardReader([this](const QString &AText) { FCards << AText; }));

    const QString log = LogText();
    // Both starts together leave exactly one log entry with this tag, and the entry names the
    // missing path.
    QCOMPARE(log.count(QLatin1String("!!COMPort.StartCardReader")), 1);
    QVERIFY2(log.contains(missing), qPrintable(log));

    // Once stopped, a start with a good port reads.
    StopCardReader();
    StartOn(FPty->SlavePath);
    QVERIFY(CardReader()->Reading());
    QVERIFY(FPty->Write("77\r"));
    QTRY_COMPARE(FCards, QStringList{"77"});
}

void tst_COMPort::lostPortIsClosedAndRecovers()
{
    // A stable link like a udev name, so the "replugged" device gets the same name.
    const QString link = FDir.filePath(QStringLiteral("reader"));
    QVERIFY(QFile::link(FPty->SlavePath, link));
    StartOn(link);
    QVERIFY(CardReader()->Reading());
    QVERIFY(FPty->Write("11\r"));
    QTRY_COMPARE(FCards, QStringList{"11"});

    // Closing both ends makes the device vanish, as if the reader were unplugged.
    FPty->Close();
    // The reader notices the loss by itself and closes the port, without any new start.
    QTRY_VERIFY(CardReader()->PortLost());
    QVERIFY(!CardReader()->IsOpen());
    // The wait leaves time for a repeated error; the log must still hold only one.
    QTest::qWait(200);
    QCOMPARE(LogText().count(QLatin1String("!!COMPort.PortError")), 1);

    PtyPair replugged;
    QVERIFY(replugged.Open());
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(replugged.SlavePath, link));
    // Unlike the unopenable case, a start after a lost port opens the port again through the same
    // link name.
    QVERIFY(StartCardReader([this](const QString &AText) { FCards << AText; }));
    QVERIFY(CardReader()->Reading());
    QVERIFY(!CardReader()->PortLost());
    QVERIFY(replugged.Write("22\r"));
    QTRY_COMPARE(FCards, (QStringList{"11", "22"}));
    StopCardReader();
}

void tst_COMPort::overlongTextIsDropped_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("kept");

    // A text exactly MaxCardTextLength long is delivered; one character more drops the whole text.
    QTest::newRow("at the cap") << TDataAvailable::MaxCardTextLength << true;
    QTest::newRow("one over the cap") << TDataAvailable::MaxCardTextLength + 1 << false;
    // Even a text far beyond the cap is logged only once, not once per extra byte.
    QTest::newRow("endless reader") << 20000 << false;
}

void tst_COMPort::overlongTextIsDropped()
{
    QFETCH(int, length);
    QFETCH(bool, kept);

    StartOn(FPty->SlavePath);
    const QByteArray longText(length, '7');
    // The card after the dropped text must still arrive, so reading goes on after a drop.
    QVERIFY(FPty->Write(longText + "\r\n1234\r\n"));
    QTRY_VERIFY(!FCards.isEmpty() && FCards.last() == QLatin1String("1234"));
    if (kept) {
        QCOMPARE(FCards, (QStringList{QString::fromLatin1(longText), "1234"}));
    } else {
        QCOMPARE(FCards, QStringList{"1234"});
        QCOMPARE(LogText().count(QLatin1String("!!COMPort.DataAvailable")), 1);
    }
}

void tst_COMPort::handlerWithNestedLoopSeesOneCardAtATime()
{
    Config->SetCardReaderPort(FPty->SlavePath);
    PtyPair *pty = FPty.get();
    StartCardReader([this, pty](const QString &AText) {
        FCards << AText;
        // Only the first delivery writes the second card and runs the nested loop.
        if (FCards.size() == 1) {
            // Like a message dialog: a nested loop while the next card arrives.
            pty->Write("2222\r\n");
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
            FCards << QStringLiteral("handled");
        }
    });
    QVERIFY(FPty->Write("1111\r\n"));
    QTRY_COMPARE(FCards.size(), 3);
    // "handled" comes before "2222": the card that arrived during the nested loop is delivered
    // only after the first handler returns.
    QCOMPARE(FCards, (QStringList{"1111", "handled", "2222"}));
}

void tst_COMPort::handlerMayStopTheReader()
{
    Config->SetCardReaderPort(FPty->SlavePath);
    StartCardReader([this](const QString &AText) {
        FCards << AText;
        StopCardReader();
    });
    QPointer<TComPort> reader = CardReader();
    // Three complete cards in one write; stopping inside the first delivery must stop the other
    // two.
    QVERIFY(FPty->Write("1\r2\r3\r"));
    QTRY_COMPARE(FCards, QStringList{"1"});
    QVERIFY(!CardReader());
    // The QPointer turns null only once the reader object has been deleted, after the first
    // delivery has returned.
    QTRY_VERIFY2(!reader, "the stopped reader is freed once its delivery has unwound");
    QTest::qWait(100);
    QCOMPARE(FCards, QStringList{"1"});
}

void tst_COMPort::deadHandlerContextGetsNoCalls()
{
    Config->SetCardReaderPort(FPty->SlavePath);
    auto context = std::make_unique<QObject>();
    // The second argument is the context object whose lifetime bounds the handler's calls.
    StartCardReader([this](const QString &AText) { FCards << AText; }, context.get());
    QVERIFY(FPty->Write("1\r"));
    QTRY_COMPARE(FCards, QStringList{"1"});
    // The context is destroyed while the reader keeps running; later cards must reach no handler.
    context.reset();
    QVERIFY(FPty->Write("2\r3\r"));
    QTest::qWait(200);
    QCOMPARE(FCards, QStringList{"1"});
}

void tst_COMPort::deviceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");

    // COMn maps to /dev/ttyS with n minus one, whatever the case of the letters.
    QTest::newRow("COM1") << "COM1"
                          << "/dev/ttyS0";
    QTest::newRow("com4 lower case") << "com4"
                                     << "/dev/ttyS3";
    QTest::newRow("COM10") << "COM10"
                           << "/dev/ttyS9";
    // The C++ literal reads \\.\COM3; the prefix is dropped before the usual COM mapping.
    QTest::newRow("device namespace") << "\\\\.\\COM3"
                                      << "/dev/ttyS2";
    // Device paths are returned unchanged.
    QTest::newRow("USB adapter") << "/dev/ttyUSB0"
                                 << "/dev/ttyUSB0";
    QTest::newRow("CDC ACM") << "/dev/ttyACM0"
                             << "/dev/ttyACM0";
    QTest::newRow("pseudo-terminal") << "/dev/pts/7"
                                     << "/dev/pts/7";
    // COM0, COM followed by letters and the empty string are returned unchanged.
    QTest::newRow("COM0 is no port") << "COM0"
                                     << "COM0";
    QTest::newRow("COM with letters") << "COMx"
                                      << "COMx";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_COMPort::deviceName()
{
    QFETCH(QString, name);
    QFETCH(QString, device);
    QCOMPARE(TComPort::DeviceName(name), device);
}

// QCoreApplication only: the tests need an event loop but no widgets.
QTEST_GUILESS_MAIN(tst_COMPort)
#include "tst_COMPort.moc"
