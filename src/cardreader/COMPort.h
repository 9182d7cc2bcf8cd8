#pragma once

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

#include <functional>

// Receives one text of received characters (one character per call for the reader).
using TDataReadyEvent = std::function<void(const QString &AText)>;

// The serial card reader's port: 9600 8N1, no flow control, DTR and RTS off. Bytes are read on
// the UI thread (readyRead) and handed to OnDataReady one at a time as one-character texts,
// byte 128-255 becoming U+0080-U+00FF and a zero byte the empty text.
//
// A port that goes away while open (USB reader unplugged) is closed on its first error and
// logged; the reader then counts as lost (PortLost()) until it is stopped and started again.
class TComPort : public QObject
{
    Q_OBJECT

public:
    // Windows parity and stop-bit codes, kept so existing settings keep their meaning.
    enum : quint8 { NoParity = 0, OddParity = 1, EvenParity = 2, MarkParity = 3, SpaceParity = 4 };
    enum : quint8 { OneStopBit = 0, OneAndHalfStopBits = 1, TwoStopBits = 2 };

    // Stores the name and the defaults; does not open the port.
    TComPort(const QString &APort, bool AAsync, QObject *AParent = nullptr);
    ~TComPort() override;

    QString Name() const { return FName; }
    bool Async() const { return FAsync; }
    quint32 BaudRate() const { return FBaudRate; }
    void SetBaudRate(quint32 A) { FBaudRate = A; }
    quint8 ByteSize() const { return FByteSize; }
    void SetByteSize(quint8 A) { FByteSize = A; }
    quint8 Parity() const { return FParity; }
    quint8 StopBits() const { return FStopBits; }
    void SetStopBits(quint8 A) { FStopBits = A; }
    quint32 TimeOut() const { return FTimeOut; }
    TDataReadyEvent OnDataReady() const { return FOnDataReady; }
    void SetOnDataReady(const TDataReadyEvent &A) { FOnDataReady = A; }

    // The device path the name stands for on this system (see DeviceName).
    QString DevicePath() const { return DeviceName(FName); }

    // Opens the device exclusively and applies the line settings; the results of the settings
    // are ignored, as a driver may refuse some (a pseudo-terminal has no DTR/RTS lines).
    bool OpenPort();
    void ClosePort();
    bool IsOpen() const;

    bool SetPortParams(quint32 ABaudRate, quint8 AByteSize, quint8 AParity, quint8 AStopBits);
    // Stored only: reads are event-driven, there is no blocking read to time out.
    bool SetTimeOut(quint32 ATimeOut);

    // False without Async or while reading already; otherwise stores the handler, opens the
    // port and starts reading. When the port cannot be opened the handler stays stored.
    bool StartReadThread(const TDataReadyEvent &ADataReadyEventProc);
    void StopReadThread();
    // True between a successful StartReadThread and StopReadThread (also after a port loss).
    bool Reading() const { return FReading; }
    // True when the open port failed while reading (device removed).
    bool PortLost() const { return FPortLost; }
    // True while OnDataReady runs (possibly with a nested event loop).
    bool Delivering() const { return FDeliveryDepth > 0; }
    // Why the last open failed or the port was lost; empty before.
    QString LastError() const { return FLastError; }
    // Frees the object now, or once the delivery in progress has unwound.
    void Release();

    // "COMn" (also "\\.\COMn", any letter case) maps to "/dev/ttyS<n-1>"; every other name is
    // used unchanged ("/dev/ttyUSB0", a pseudo-terminal, a udev symlink).
    static QString DeviceName(const QString &APort);

private:
    void PortReadyRead();
    void PortErrorOccurred(QSerialPort::SerialPortError AError);

    QString FName;
    bool FAsync = false;
    quint32 FBaudRate = 9600;
    quint8 FByteSize = 8;
    quint8 FParity = NoParity;
    quint8 FStopBits = OneStopBit;
    quint32 FTimeOut = 10000;
    TDataReadyEvent FOnDataReady;

    // Owned, but never deleted while its readyRead emission is on the stack.
    QPointer<QSerialPort> FPort;
    bool FReading = false;
    bool FPortLost = false;
    bool FConfiguring = false;
    int FDeliveryDepth = 0;
    bool FReleaseRequested = false;
    QString FLastError;
};

// Receives complete card texts (the main screen's card number handler).
using TCardNumberEvent = std::function<void(const QString &AText)>;

// Holds the process-wide card text collection; its handler works on that state only.
class TDataAvailable
{
public:
    // Per received text: control characters end the collected card text and hand it to the
    // card number handler; other texts are appended. Texts longer than MaxCardTextLength are
    // dropped up to the next control character, with one log line.
    static void ComPortDataAvailable(const QString &AText);

    static constexpr int MaxCardTextLength = 256;
};

// Creates the one reader on Config->CardReaderPort() and starts reading; the handler is called
// on the UI thread with each card text while AContext (when given) is alive. With a reader
// already present: True and nothing changes, unless its port was lost, in which case the reader
// is replaced by a fresh one (the device may be back). The result is False when the port could
// not be opened; that reader then stays without reading until StopCardReader.
bool StartCardReader(const TCardNumberEvent &AHandler, QObject *AContext = nullptr);
// Stops and frees the reader; nothing when there is none.
void StopCardReader();

// The reader, or null (for the administration screen and tests).
TComPort *CardReader();
// The card text collected so far (tests).
QString CardReaderCollectedText();
