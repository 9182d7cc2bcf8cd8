#pragma once

// Taps as a finger makes them: the press and release go to the target's top-level window at
// the target's point, and Qt hands them to whatever widget is on top there. QTest::mouseClick
// on a widget pointer delivers straight to that widget and skips a label or overlay lying over
// it, so a test passes while a real tap lands on the cover.
//
// Each tap helper returns false and records a test failure at the caller's line when the tap
// cannot land (target hidden, window not exposed within 2 s, point outside the window or
// clipped away); wrap it in QVERIFY so the test stops there. A tap that lands on something
// other than the target or one of its children is delivered all the same (that is what a
// screen does) and logged as an info line naming the cover; so is another window lying over
// the point, which this tap cannot see past.

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <optional>

namespace PlateWiseTest {

// "QPushButton btnClose" or the class alone for a nameless widget.
inline QString Describe(const QWidget *AWidget)
{
    if (!AWidget)
        return QStringLiteral("nothing");
    const QString cls = QString::fromLatin1(AWidget->metaObject()->className());
    return AWidget->objectName().isEmpty() ? cls : cls + QLatin1Char(' ') + AWidget->objectName();
}

// The widget a press at AOffset inside ATarget (its centre when omitted) reaches first: the
// top-most visible, mouse-accepting widget of ATarget's window there, or the window itself.
// Null when ATarget is null or hidden or the point lies outside the window.
inline QWidget *WidgetAt(QWidget *ATarget, std::optional<QPoint> AOffset = std::nullopt)
{
    if (!ATarget || !ATarget->isVisible())
        return nullptr;
    QWidget *window = ATarget->window();
    const QPoint inWindow = ATarget->mapTo(window, AOffset.value_or(ATarget->rect().center()));
    if (!window->rect().contains(inWindow))
        return nullptr;
    QWidget *top = window->childAt(inWindow);
    return top ? top : window;
}

// For assertion messages: what a tap on ATarget reaches.
inline QString WhatIsOnTop(QWidget *ATarget, std::optional<QPoint> AOffset = std::nullopt)
{
    return QStringLiteral("a tap on %1 reaches %2")
        .arg(Describe(ATarget), Describe(WidgetAt(ATarget, AOffset)));
}

namespace Detail {

struct TLanding
{
    QWindow *Window = nullptr;
    QPoint InWindow;
    QString Why; // empty when the tap can land
};

inline TLanding Locate(QWidget *ATarget, std::optional<QPoint> AOffset)
{
    TLanding landing;
    if (!ATarget) {
        landing.Why = QStringLiteral("no target widget");
        return landing;
    }
    // A window just shown is exposed a moment later, as on a screen; give it that moment.
    const QPointer<QWidget> target(ATarget);
    QWindow *shown = ATarget->window()->windowHandle();
    if (shown && ATarget->isVisible() && !shown->isExposed())
        (void)QTest::qWaitForWindowExposed(shown, 2000);
    if (!target) {
        landing.Why = QStringLiteral("the target was destroyed while its window was shown");
        return landing;
    }
    QWidget *window = ATarget->window();
    landing.Window = window->windowHandle();
    if (!ATarget->isVisible()) {
        landing.Why = Describe(ATarget) + QStringLiteral(" is not visible");
        return landing;
    }
    if (!landing.Window) {
        landing.Why = QStringLiteral("the window %1 has no QWindow").arg(Describe(window));
        return landing;
    }
    if (!landing.Window->isExposed()) {
        landing.Why = QStringLiteral("the window %1 is not exposed").arg(Describe(window));
        return landing;
    }
    const QPoint offset = AOffset.value_or(ATarget->rect().center());
    const auto at = [](QPoint APoint) {
        return QStringLiteral("(%1, %2)").arg(APoint.x()).arg(APoint.y());
    };
    if (!ATarget->rect().contains(offset)) {
        landing.Why =
            QStringLiteral("the point %1 lies outside %2").arg(at(offset), Describe(ATarget));
        return landing;
    }
    // A parent clips what lies outside it (a tile scrolled out of its scroll box).
    for (QWidget *parent = ATarget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget()) {
        if (!parent->rect().contains(ATarget->mapTo(parent, offset))) {
            landing.Why = QStringLiteral("the point %1 of %2 is clipped by %3")
                              .arg(at(offset), Describe(ATarget), Describe(parent));
            return landing;
        }
    }
    landing.InWindow = ATarget->mapTo(window, offset);
    if (!QRect(QPoint(), landing.Window->size()).contains(landing.InWindow)) {
        landing.Why = QStringLiteral("the point %1 lies outside the window %2")
                          .arg(at(landing.InWindow), Describe(window));
        return landing;
    }
    if (landing.InWindow.isNull()) {
        // QTest reads a null point as the window's centre.
        landing.Why =
            QStringLiteral("the point is the window's origin, which QTest cannot address");
        return landing;
    }
    // Only a widget inside the target counts as the target; log anything else on top.
    QWidget *top = WidgetAt(ATarget, offset);
    if (top != ATarget && !ATarget->isAncestorOf(top))
        qInfo().noquote() << QStringLiteral("tap on %1 at %2 lands on %3")
                                 .arg(Describe(ATarget), at(landing.InWindow), Describe(top));
    // Another window over this one (a stay-on-top strip, a modal dialog) takes a real tap,
    // while the tap sent here still reaches this window: log it.
    const QPoint global = window->mapToGlobal(landing.InWindow);
    const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *other : windows) {
        if (other == window || !other->isVisible() || !other->geometry().contains(global))
            continue;
        const bool above = (!onTop && other->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) ||
                           other == QApplication::activeModalWidget();
        if (above)
            qInfo().noquote() << QStringLiteral("tap on %1: the window %2 lies over it")
                                     .arg(Describe(ATarget), Describe(other));
    }
    return landing;
}

inline bool Fail(const QString &AWhy, const char *AFile, int ALine)
{
    QTest::qFail(qPrintable(QStringLiteral("cannot tap: ") + AWhy), AFile, ALine);
    return false;
}

enum class TAction { Press, Release, Click, DoubleClick };

inline bool Send(TAction AAction, QWidget *ATarget, std::optional<QPoint> AOffset,
                 Qt::MouseButton AButton, const char *AFile, int ALine)
{
    const TLanding landing = Locate(ATarget, AOffset);
    if (!landing.Why.isEmpty())
        return Fail(landing.Why, AFile, ALine);
    switch (AAction) {
    case TAction::Press:
        QTest::mousePress(landing.Window, AButton, {}, landing.InWindow);
        break;
    case TAction::Release:
        QTest::mouseRelease(landing.Window, AButton, {}, landing.InWindow);
        break;
    case TAction::Click:
        QTest::mouseClick(landing.Window, AButton, {}, landing.InWindow);
        break;
    case TAction::DoubleClick:
        QTest::mouseDClick(landing.Window, AButton, {}, landing.InWindow);
        break;
    }
    return true;
}

} // namespace Detail

// A tap (press and release) at AOffset inside ATarget, its centre when omitted.
[[nodiscard]] inline bool TapAt(QWidget *ATarget, std::optional<QPoint> AOffset = std::nullopt,
                                Qt::MouseButton AButton = Qt::LeftButton,
                                const char *AFile = __builtin_FILE(), int ALine = __builtin_LINE())
{
    return Detail::Send(Detail::TAction::Click, ATarget, AOffset, AButton, AFile, ALine);
}

[[nodiscard]] inline bool DoubleTapAt(QWidget *ATarget,
                                      std::optional<QPoint> AOffset = std::nullopt,
                                      Qt::MouseButton AButton = Qt::LeftButton,
                                      const char *AFile = __builtin_FILE(),
                                      int ALine = __builtin_LINE())
{
    return Detail::Send(Detail::TAction::DoubleClick, ATarget, AOffset, AButton, AFile, ALine);
}

// A finger put down and lifted separately (something may happen in between).
[[nodiscard]] inline bool PressAt(QWidget *ATarget, std::optional<QPoint> AOffset = std::nullopt,
                                  Qt::MouseButton AButton = Qt::LeftButton,
                                  const char *AFile = __builtin_FILE(),
                                  int ALine = __builtin_LINE())
{
    return Detail::Send(Detail::TAction::Press, ATarget, AOffset, AButton, AFile, ALine);
}

[[nodiscard]] inline bool ReleaseAt(QWidget *ATarget, std::optional<QPoint> AOffset = std::nullopt,
                                    Qt::MouseButton AButton = Qt::LeftButton,
                                    const char *AFile = __builtin_FILE(),
                                    int ALine = __builtin_LINE())
{
    return Detail::Send(Detail::TAction::Release, ATarget, AOffset, AButton, AFile, ALine);
}

// Checks that AWidget renders as a screen: a picture of its size that is not one flat colour,
// handed out in AShot when given. With PLATEWISE_SNAPSHOT_DIR set, also saves it there as
// AName.png for a person to look at. Records a failure at the caller's line and returns false
// otherwise.
[[nodiscard]] inline bool CheckRendered(QWidget *AWidget, const QString &AName,
                                        QImage *AShot = nullptr,
                                        const char *AFile = __builtin_FILE(),
                                        int ALine = __builtin_LINE())
{
    const auto fail = [&](const QString &AWhy) {
        QTest::qFail(qPrintable(AName + QStringLiteral(": ") + AWhy), AFile, ALine);
        return false;
    };
    if (!AWidget)
        return fail(QStringLiteral("no widget"));
    const QImage shot = AWidget->grab().toImage();
    if (shot.size() != AWidget->size())
        return fail(QStringLiteral("the picture is %1 x %2, the widget %3 x %4")
                        .arg(shot.width())
                        .arg(shot.height())
                        .arg(AWidget->width())
                        .arg(AWidget->height()));
    bool flat = true;
    const QRgb first = shot.isNull() ? 0 : shot.pixel(0, 0);
    for (int y = 0; flat && y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != first) {
                flat = false;
                break;
            }
        }
    }
    if (flat)
        return fail(QStringLiteral("the picture is one flat colour"));
    if (AShot)
        *AShot = shot;
    const QString dir = qEnvironmentVariable("PLATEWISE_SNAPSHOT_DIR");
    if (!dir.isEmpty() && !shot.save(dir + QLatin1Char('/') + AName + QStringLiteral(".png")))
        return fail(QStringLiteral("cannot save into ") + dir);
    return true;
}

} // namespace PlateWiseTest
