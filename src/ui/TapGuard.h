#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

// Keeps a tap from acting on something that has just appeared under the finger, and a button
// that moves the flow on from acting twice for one double tap: presses on a watched widget are
// ignored for a short hold after it was shown and after it was tapped, and the second press of
// a double click is always ignored. Watched are every button and every widget marked with
// MarkGuarded (the dish tiles). Installed on the application by the main screen.
class TTapGuard : public QObject
{
    Q_OBJECT
public:
    explicit TTapGuard(QObject *AParent = nullptr);
    ~TTapGuard() override;

    // Milliseconds a press is ignored after a watched widget appeared or was tapped (300 unless
    // changed; tests that click at once set 0).
    static void SetHoldMs(int AMilliseconds);
    static int HoldMs();
    // Watches AWidget although it is no button.
    static void MarkGuarded(QWidget *AWidget);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    struct TState
    {
        QElapsedTimer Since;    // since the widget appeared or was last tapped
        bool Swallowed = false; // the press was ignored, so is its release
    };
    bool Guarded(QObject *AObject) const;
    TState &StateOf(QObject *AObject);

    QHash<QObject *, TState> FStates;
};

// Drops every touch, mouse, wheel and key event delivered while it exists (the taps a customer
// made while the kiosk showed a notice and waited); Drain delivers, and so drops, what is queued.
class TInputBlocker : public QObject
{
    Q_OBJECT
public:
    TInputBlocker();
    ~TInputBlocker() override;
    void Drain();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
};
