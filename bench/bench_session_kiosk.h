/*
 * Statistics helpers for the benchmark figures: median, nearest-rank percentile, min and max, each
 * returning -1 on empty input. It also provides millisecond timing and a pause built on the
 * harness's WaitUntil, plus a filter for offscreen platform notes and a resident-memory reader.
 * TKiosk aliases the test harness, so the benchmarks drive the same kiosk as the end-to-end
 * session test.
 */
#pragma once

// Figures and helpers of the session benchmarks; the kiosk itself comes from the harness the
// end-to-end session test uses.

#include "KioskHarness.h"
#include "core/General.h"
#include "model/CustomerClass.h"
#include "model/FoodClasses.h"
#include "screens/OrderForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace BenchSession {

using TKiosk = TKioskHarness;
using PlateWiseTest::WaitUntil;

// Empty input gives -1. An even count averages the two middle values, so {1, 2, 3, 4} gives 2.5.
inline double Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return -1;
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// Nearest-rank percentile.
inline double Percentile(std::vector<double> AValues, double APercent)
{
    if (AValues.empty())
        return -1;
    std::sort(AValues.begin(), AValues.end());
    // 20 values at 95 give rank ceil(19) = 19, which is index 18. 10 values give ceil(9.5) = 10,
    // which is the maximum. The clamp maps rank 0 to the first value.
    const size_t rank = static_cast<size_t>(std::ceil(APercent / 100.0 * AValues.size()));
    return AValues[std::clamp<size_t>(rank, 1, AValues.size()) - 1];
}

inline double Min(const std::vector<double> &AValues)
{
    return AValues.empty() ? -1 : *std::min_element(AValues.begin(), AValues.end());
}

inline double Max(const std::vector<double> &AValues)
{
    return AValues.empty() ? -1 : *std::max_element(AValues.begin(), AValues.end());
}

inline double Ms(const QElapsedTimer &AClock)
{
    return AClock.nsecsElapsed() / 1e6;
}

inline void WaitFor(int AMs)
{
    QElapsedTimer clock;
    clock.start();
    // Waits through WaitUntil so events keep being processed during the pause. The limit of AMs +
    // 1000 lets the condition be met first.
    WaitUntil([&] { return clock.elapsed() >= AMs; }, AMs + 1000);
}

// Drops the offscreen platform's notes on window features it lacks, which would bury the
// figures; everything else still reaches stderr.
inline void QuietPlatformWarnings()
{
    // Static storage lets the capture-less lambda reach the previously installed handler.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType AType, const QMessageLogContext &AContext, const QString &AText) {
            if (AText.startsWith(QLatin1String("This plugin does not support")))
                return;
            if (previous)
                previous(AType, AContext, AText);
            else
                QTextStream(stderr) << AText << "\n";
        });
}

// VmRSS of this process in KiB, -1 when unreadable.
inline long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace BenchSession
