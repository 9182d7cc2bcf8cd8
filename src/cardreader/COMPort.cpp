/*
 * Wraps a QSerialPort as a byte-at-a-time reader and runs one process-wide card reader on top of
 * it. StartCardReader creates a TComPort whose readyRead handler passes each byte, as a
 * one-character string, to ComPortDataAvailable. That function collects printable characters and,
 * on a control character, hands the collected card text to the registered handler. Reader state
 * lives in file-level globals. Release and FDeliveryDepth defer deletion, so a reader stopped from
 * inside its own handler is not destroyed while its delivery loop is still on the stack.
 */
#include "cardreader/COMPort.h"

#include "core/ConfigClass.h"
#include "core/LogUtils.h"

#include <QMetaEnum>
#include <QRegularExpression>

#include <limits>

namespace {

// Process-wide reader state; touched on the UI thread only.
TComPort *GReader = nullptr;
TCardNumberEvent GCardNumberHandler;
QPointer<QObject> GCardNumberContext;
// Tells a null context apart from one that was given and since deleted: with a context, the
// handler runs only while that object exists.
bool GCardNumberHasContext = false;
QString GCardText;
// Set once the card text would pass MaxCardTextLength; from then on every character is dropped
// until the next control character.
bool GCardTextOverflow = false;

// Byte sizes 5 to 8 map directly; any other size sets *AOk false and falls back to 8 bits, so the
// caller can still apply the other settings.
QSerialPort::DataBits ToDataBits(quint8 AByteSize, bool *AOk)
{
    *AOk = true;
    switch (AByteSize) {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    case 8:
        return QSerialPort::Data8;
    default:
        *AOk = false;
        return QSerialPort::Data8;
    }
}

// Unknown parity codes, like unknown stop-bit codes below, set *AOk false and fall back to the
// most common setting.
QSerialPort::Parity ToParity(quint8 AParity, bool *AOk)
{
    *AOk = true;
    switch (AParity) {
    case TComPort::NoParity:
        return QSerialPort::NoParity;
    case TComPort::OddParity:
        return QSerialPort::OddParity;
    case TComPort::EvenParity:
        return QSerialPort::EvenParity;
    case TComPort::MarkParity:
        return QSerialPort::MarkParity;
    case TComPort::SpaceParity:
        return QSerialPort::SpaceParity;
    default:
        *AOk = false;
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits ToStopBits(quint8 AStopBits, bool *AOk)
{
    *AOk = true;
    switch (AStopBits) {
    case TComPort::OneStopBit:
        return QSerialPort::OneStop;
    case TComPort::OneAndHalfStopBits:
        return QSerialPort::OneAndHalfStop;
    case TComPort::TwoStopBits:
        return QSerialPort::TwoStop;
    default:
        *AOk = false;
        return QSerialPort::OneStop;
    }
}

} // namespace

// Only stores the name and mode; the QSerialPort is created by the first OpenPort.
TComPort::TComPort(const QString &APort, bool AAsync, QObject *AParent)
    : QObject(AParent)
    , FName(APort)
    , FAsync(AAsync)
{}

TComPort::~TComPort()
{
    StopReadThread();
    ClosePort();
    if (FPort) {
        // The port may be inside its own readyRead emission further down the stack.
        FPort->setParent(nullptr);
        FPort->deleteLater();
    }
}

QString TComPort::DeviceName(const QString &APort)
{
    static const QRegularExpression comName(
        QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM([1-9][0-9]{0,2})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comName.match(APort.trimmed());
    if (!match.hasMatch())
        return APort;
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
}

bool TComPort::IsOpen() const
{
    return FPort && FPort->isOpen();
}

bool TComPort::OpenPort()
{
    if (IsOpen())
        return true;
    if (!FPort) {
        FPort = new QSerialPort(this);
        connect(FPort, &QSerialPort::readyRead, this, &TComPort::PortReadyRead);
        connect(FPort, &QSerialPort::errorOccurred, this, &TComPort::PortErrorOccurred);
    }
    FPort->setPortName(DevicePath());

    // Keeps PortErrorOccurred quiet while the open and the line settings run, so errors from these
    // steps are not taken as a lost port.
    FConfiguring = true;
    const bool opened = FPort->open(QIODevice::ReadWrite);
    if (!opened) {
        FConfiguring = false;
        FLastError = FPort->errorString();
        FPort->clearError();
        return false;
    }
    SetPortParams(FBaudRate, FByteSize, FParity, FStopBits);
    SetTimeOut(FTimeOut);
    FPort->clearError();
    FConfiguring = false;
    // A successful open clears the lost flag, so StartCardReader no longer replaces this reader.
    FPortLost = false;
    return true;
}

void TComPort::ClosePort()
{
    if (FPort && FPort->isOpen())
        FPort->close();
}

bool TComPort::SetPortParams(quint32 ABaudRate, quint8 AByteSize, quint8 AParity, quint8 AStopBits)
{
    // The settings are stored even while the port is closed, so the next OpenPort applies them.
    FBaudRate = ABaudRate;
    FByteSize = AByteSize;
    FParity = AParity;
    FStopBits = AStopBits;
    if (!IsOpen())
        return false;

    bool dataOk = false;
    bool parityOk = false;
    bool stopOk = false;
    const QSerialPort::DataBits dataBits = ToDataBits(AByteSize, &dataOk);
    const QSerialPort::Parity parity = ToParity(AParity, &parityOk);
    const QSerialPort::StopBits stopBits = ToStopBits(AStopBits, &stopOk);

    // Like the original all-flags-cleared line settings: no flow control, DTR and RTS held off.
    bool ok = dataOk && parityOk && stopOk && ABaudRate > 0 &&
              ABaudRate <= quint32(std::numeric_limits<qint32>::max());
    // Each setter runs before the && test, so every setting is tried even after a failure; the
    // result is false if any value is rejected or out of range, such as a baud rate of 0 or a byte
    // size of 9.
    ok = FPort->setBaudRate(qint32(ABaudRate)) && ok;
    ok = FPort->setDataBits(dataBits) && ok;
    ok = FPort->setParity(parity) && ok;
    ok = FPort->setStopBits(stopBits) && ok;
    ok = FPort->setFlowControl(QSerialPort::NoFlowControl) && ok;
    ok = FPort->setDataTerminalReady(false) && ok;
    ok = FPort->setRequestToSend(false) && ok;
    return ok;
}

// The port is read through readyRead, so the value is only stored; the result reports whether the
// port is open.
bool TComPort::SetTimeOut(quint32 ATimeOut)
{
    FTimeOut = ATimeOut;
    return IsOpen();
}

bool TComPort::StartReadThread(const TDataReadyEvent &ADataReadyEventProc)
{
    // Only async ports can read, and only once until StopReadThread.
    if (!FAsync || FReading)
        return false;
    FOnDataReady = ADataReadyEventProc;
    if (!OpenPort())
        return false;
    FReading = true;
    return true;
}

void TComPort::StopReadThread()
{
    if (!FAsync || !FReading)
        return;
    FReading = false;
    FOnDataReady = nullptr;
    ClosePort();
}

void TComPort::Release()
{
    // Inside a delivery, deletion is left to the outermost PortReadyRead, which runs deleteLater
    // once its loop ends.
    if (FDeliveryDepth > 0) {
        FReleaseRequested = true;
        return;
    }
    delete this;
}

void TComPort::PortReadyRead()
{
    if (!FPort)
        return;
    // Lets the loop notice that a handler deleted this object and stop before it touches a member.
    QPointer<TComPort> self(this);
    ++FDeliveryDepth;
    // One byte at a time, like the one-byte reads of a reader thread. Bytes that arrive while
    // the handler runs a nested event loop are buffered by the port and taken here afterwards.
    char byte = 0;
    while (FReading && FPort && FPort->isOpen() && FPort->getChar(&byte)) {
        const uchar code = uchar(byte);
        // A zero byte becomes an empty string, which ComPortDataAvailable ignores.
        const QString text = code == 0 ? QString() : QString(QChar(code));
        // Copied so that a handler which stops the reader, and so clears FOnDataReady, does not
        // destroy the function while it runs.
        const TDataReadyEvent handler = FOnDataReady;
        if (handler)
            handler(text);
        if (!self)
            return;
    }
    --FDeliveryDepth;
    if (FDeliveryDepth == 0 && FReleaseRequested)
        deleteLater();
}

void TComPort::PortErrorOccurred(QSerialPort::SerialPortError AError)
{
    if (AError == QSerialPort::NoError || FConfiguring || !FPort)
        return;
    // Other error kinds are cleared, and the port stays open.
    if (AError != QSerialPort::ReadError && AError != QSerialPort::ResourceError) {
        FPort->clearError();
        return;
    }
    if (!FPort->isOpen())
        return;
    // The port keeps reporting the error in a busy loop while open: close on the first one.
    // The error text may stem from an earlier ioctl; the error kind is what counts here.
    FLastError =
        QString::fromLatin1(QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(AError));
    LogToFile(
        QStringLiteral("!!COMPort.PortError: port %1 lost (%2), closed").arg(FName, FLastError),
        false);
    // Lets the next StartCardReader replace this reader with one that opens the port again.
    FPortLost = true;
    FPort->close();
}

void TDataAvailable::ComPortDataAvailable(const QString &AText)
{
    if (AText.isEmpty())
        return;
    // A character below 32 ends a card. For example, '1', '2', '3', CR delivers "123"; the LF of a
    // CR LF pair then finds the text empty and is dropped.
    if (AText.at(0).unicode() < 32) {
        // The end of an overflowed card only resets the state, and nothing is delivered.
        if (GCardTextOverflow) {
            GCardTextOverflow = false;
            GCardText.clear();
            return;
        }
        if (GCardText.isEmpty())
            return;
        // Taken out before the call: a handler that runs a nested event loop must not see
        // the next card glued onto this one.
        const QString cardText = GCardText;
        GCardText.clear();
        const TCardNumberEvent handler = GCardNumberHandler;
        if (handler && (!GCardNumberHasContext || GCardNumberContext))
            handler(cardText);
        return;
    }
    if (GCardTextOverflow)
        return;
    // Text that would grow past the limit is discarded, and only its first 32 characters are
    // logged.
    if (GCardText.size() + AText.size() > MaxCardTextLength) {
        LogToFile(QStringLiteral("!!COMPort.DataAvailable: card text longer than %1 characters, "
                                 "dropped up to the next line end (%2...)")
                      .arg(MaxCardTextLength)
                      .arg(GCardText.left(32)),
                  false);
        GCardTextOverflow = true;
        GCardText.clear();
        return;
    }
    GCardText += AText;
}

bool StartCardReader(const TCardNumberEvent &AHandler, QObject *AContext)
{
    // A reader whose port was lost is stopped, so a new one is created below.
    if (GReader && GReader->PortLost())
        StopCardReader();
    // An existing reader keeps the handler and context from the call that created it.
    if (GReader)
        return true;

    GCardNumberHandler = AHandler;
    GCardNumberContext = AContext;
    GCardNumberHasContext = AContext != nullptr;
    GCardText.clear();
    GCardTextOverflow = false;

    // Without Config the port name is empty.
    const QString port = Config ? Config->CardReaderPort() : QString();
    GReader = new TComPort(port, true);
    const bool started = GReader->StartReadThread(&TDataAvailable::ComPortDataAvailable);
    if (!started) {
        // Nothing for the customer; the operator finds the reason in the log.
        LogToFile(QStringLiteral("!!COMPort.StartCardReader: cannot open card reader port "
                                 "\"%1\" (%2: %3)")
                      .arg(port, GReader->DevicePath(), GReader->LastError()),
                  false);
    }
    return started;
}

void StopCardReader()
{
    if (!GReader)
        return;
    TComPort *reader = GReader;
    // Cleared first, so CardReader and StartCardReader no longer see a reader that is being torn
    // down; Release defers deletion when this runs inside the card handler.
    GReader = nullptr;
    reader->StopReadThread();
    reader->Release();
}

TComPort *CardReader()
{
    return GReader;
}

QString CardReaderCollectedText()
{
    // Holds the partial card so far; it is empty between cards and after an overflow.
    return GCardText;
}
