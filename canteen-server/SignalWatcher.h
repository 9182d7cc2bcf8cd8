#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal delivered on the event loop.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *AParent = nullptr);
    ~SignalWatcher() override;

signals:
    void terminationRequested(int ASignal);

private:
    QSocketNotifier *FNotifier = nullptr;
};
