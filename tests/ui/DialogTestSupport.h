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
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [AAction, tries, poll] {
        auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            const QPointer<T> guard(dlg);
            AAction(dlg);
            // A failed check inside the action must not leave the test blocked in exec().
            QTimer::singleShot(3000, qApp, [guard] {
                if (guard && guard->isVisible())
                    guard->done(0);
            });
            return;
        }
        if (++*tries < 300)
            QTimer::singleShot(10, qApp, *poll);
        else
            qWarning("the dialog never showed");
    };
    QTimer::singleShot(0, qApp, *poll);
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
