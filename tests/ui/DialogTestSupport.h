#pragma once

// Fixture helpers for the tests of the kiosk's modal dialogs.

#include "core/Types.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <functional>
#include <memory>

// Runs AAction on the modal dialog of type T once it is up; the entry point blocks meanwhile.
template<typename T>
void WhenShown(const std::function<void(T *)> &AAction)
{
    // A timer object rather than a self-rescheduling lambda: nothing keeps itself alive.
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, AAction, tries = 0]() mutable {
        auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            poll->stop();
            poll->deleteLater();
            const QPointer<T> guard(dlg);
            AAction(dlg);
            // A failed check inside the action must not leave the test blocked in exec().
            QTimer::singleShot(3000, qApp, [guard] {
                if (guard && guard->isVisible())
                    guard->done(0);
            });
            return;
        }
        if (++tries >= 300) {
            poll->stop();
            poll->deleteLater();
            qWarning("the dialog never showed");
        }
    });
    poll->start();
}

// Runs AAction from the event loop every 10 ms until it returns true (it found the modal
// dialog it waits for and acted on it).
inline void WhenShown(const std::function<bool()> &AAction)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, AAction] {
        if (AAction()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// A stand-in for the main window the dialogs find by name: "frmMain", 1024 x 768 at the
// origin, shown (wait for its exposure before use).
inline std::unique_ptr<QWidget> ShowMainWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("frmMain"));
    window->setGeometry(0, 0, 1024, 768);
    window->show();
    return window;
}

// A callback that counts its calls in ACount.
inline TEventProc CountCalls(int &ACount)
{
    return [&ACount] {
        ++ACount;
    };
}
