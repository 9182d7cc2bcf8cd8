#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

// A diagnostic for tests that drive the kiosk with real input: writes a JSON description of
// every visible window and of the widgets in it (object and class name, text, accessible
// name, enabled, global rectangle, the dish of a tile) to one file, atomically, whenever it
// changes. It checks about every 100 ms, and also just before a window repaints, so a state
// shown during a blocking wait (the thank-you before the logout) is written too.
class TWidgetMap : public QObject
{
    Q_OBJECT

public:
    // AFileName is the file to keep up to date; nothing is written before Start().
    explicit TWidgetMap(const QString &AFileName, QObject *AParent = nullptr);
    ~TWidgetMap() override;

    void Start();
    void Stop();
    // The description of what is on screen now, without the write counter and time.
    QByteArray Describe() const;
    // Writes the file when the description differs from the last one written.
    bool WriteIfChanged();

    QString FileName() const { return FFileName; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QString FFileName;
    QTimer *FTimer = nullptr;
    QByteArray FLast;
    qint64 FSeq = 0;
    bool FWriting = false;
};

// Starts the map when the environment variable PLATEWISE_WIDGET_MAP names a file; does
// nothing otherwise. The map belongs to the application object.
void StartWidgetMap();
