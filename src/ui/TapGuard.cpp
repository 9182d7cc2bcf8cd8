/*
 * Two application-wide event filters. The tap guard keeps, per watched widget, a timer restarted
 * when the widget is shown and after each release it lets through, and drops presses that come
 * within the hold or as a double click, together with their releases. The input blocker drops
 * every input event while it is installed.
 */
#include "ui/TapGuard.h"

#include "core/General.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Shared by every guard; SetHoldMs keeps it at 0 or above, and at 0 no press is too soon, so only
// double clicks are dropped.
int GHoldMs = 300;
const char *const GuardedProperty = "pwTapGuarded";

bool IsInput(QEvent::Type AType)
{
    switch (AType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

TTapGuard::TTapGuard(QObject *AParent)
    : QObject(AParent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TTapGuard::~TTapGuard()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TTapGuard::SetHoldMs(int AMilliseconds)
{
    GHoldMs = qMax(0, AMilliseconds);
}

int TTapGuard::HoldMs()
{
    return GHoldMs;
}

void TTapGuard::MarkGuarded(QWidget *AWidget)
{
    if (AWidget)
        AWidget->setProperty(GuardedProperty, true);
}

bool TTapGuard::Guarded(QObject *AObject) const
{
    if (!AObject->isWidgetType())
        return false;
    return qobject_cast<QAbstractButton *>(AObject) || AObject->property(GuardedProperty).toBool();
}

TTapGuard::TState &TTapGuard::StateOf(QObject *AObject)
{
    auto it = FStates.find(AObject);
    if (it == FStates.end()) {
        // The entry is removed when its object is destroyed, so a later object at the same address
        // starts with a fresh state.
        connect(AObject, &QObject::destroyed, this, [this, AObject] { FStates.remove(AObject); });
        it = FStates.insert(AObject, TState());
    }
    return it.value();
}

bool TTapGuard::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type type = AEvent->type();
    // Only showing and mouse button events matter; everything else passes before any state is
    // created.
    if (type != QEvent::Show && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    if (!Guarded(AWatched))
        return false;
    TState &state = StateOf(AWatched);
    if (type == QEvent::Show) {
        state.Since.start();
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        if (state.Swallowed) {
            state.Swallowed = false;
            return true;
        }
        // A tap that acted: the next one must be a tap of its own.
        state.Since.start();
        return false;
    }
    // Example with 300 ms: a button shown at 0 ignores a press at 120 and its release; a press at
    // 400 acts, and its release restarts the timer, so a press before about 700 is ignored again.
    // A widget not yet shown or released under the filter has an invalid timer and is not held.
    const bool tooSoon = state.Since.isValid() && state.Since.elapsed() < GHoldMs;
    if (type == QEvent::MouseButtonDblClick || tooSoon) {
        state.Swallowed = true;
        LogDebug(QStringLiteral("TapGuard: press ignored on ") + AWatched->objectName() +
                 (type == QEvent::MouseButtonDblClick ? QStringLiteral(" (double tap)")
                                                      : QStringLiteral(" (too soon)")));
        return true;
    }
    return false;
}

TInputBlocker::TInputBlocker()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TInputBlocker::~TInputBlocker()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void TInputBlocker::Drain()
{
    // Twice: the window system hands some input over in two steps. Card bytes stay queued.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

bool TInputBlocker::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    Q_UNUSED(AWatched);
    // Returning true stops delivery to every object, so no widget sees the input while the blocker
    // exists.
    return IsInput(AEvent->type());
}
