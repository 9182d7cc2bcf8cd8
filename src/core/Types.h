#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <functional>

// Parameterless callbacks installed by the main screen in the screens it hosts.
using TEventProc = std::function<void()>;
using TBoolResultFunc = std::function<bool()>;

// Fixed-point amount with four decimals, held as a signed count of ten-thousandths.
class Currency
{
public:
    constexpr Currency() = default;
    // The raw value 12345 stands for 1.2345.
    static constexpr Currency FromRaw(qint64 ARaw) { return Currency(ARaw, 0); }
    // FromInt(3) holds raw 30000; MissingPrice is raw -10000.
    static constexpr Currency FromInt(qint64 AValue) { return Currency(AValue * 10000, 0); }
    // Rounds half away from zero to the nearest ten-thousandth.
    static Currency FromDouble(double AValue)
    {
        // 1.23456 becomes 12345.6, which rounds to raw 12346.
        return FromRaw(static_cast<qint64>(std::llround(AValue * 10000.0)));
    }

    constexpr qint64 Raw() const { return FRaw; }
    double ToDouble() const { return static_cast<double>(FRaw) / 10000.0; }

    constexpr Currency operator+(Currency A) const { return FromRaw(FRaw + A.FRaw); }
    constexpr Currency operator-(Currency A) const { return FromRaw(FRaw - A.FRaw); }
    constexpr Currency operator-() const { return FromRaw(-FRaw); }
    Currency &operator+=(Currency A)
    {
        FRaw += A.FRaw;
        return *this;
    }
    Currency &operator-=(Currency A)
    {
        FRaw -= A.FRaw;
        return *this;
    }
    constexpr bool operator==(Currency A) const { return FRaw == A.FRaw; }
    constexpr bool operator!=(Currency A) const { return FRaw != A.FRaw; }
    constexpr bool operator<(Currency A) const { return FRaw < A.FRaw; }
    constexpr bool operator<=(Currency A) const { return FRaw <= A.FRaw; }
    constexpr bool operator>(Currency A) const { return FRaw > A.FRaw; }
    constexpr bool operator>=(Currency A) const { return FRaw >= A.FRaw; }

private:
    // The dummy int keeps this constructor apart from the default one. Being private, it stops an
    // integer from turning into a Currency implicitly.
    constexpr Currency(qint64 ARaw, int) : FRaw(ARaw) {}
    qint64 FRaw = 0;
};

// Marks a missing price.
inline constexpr Currency MissingPrice = Currency::FromInt(-1);

// Days since 1899-12-30, the fraction being the time of day; 0 means no date.
using TDate = double;
using TDateTime = double;

namespace DateUtil {

inline const QDate &Epoch()
{
    static const QDate e(1899, 12, 30);
    return e;
}

inline TDate FromQDate(const QDate &ADate)
{
    return ADate.isValid() ? static_cast<double>(Epoch().daysTo(ADate)) : 0.0;
}

inline TDateTime FromQDateTime(const QDateTime &ADateTime)
{
    if (!ADateTime.isValid())
        return 0.0;
    const double days = FromQDate(ADateTime.date());
    const double frac = ADateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return days + frac;
}

inline QDate ToQDate(TDate ADate)
{
    // Flooring sends a fractional negative value to the earlier day: -0.25 gives the day before
    // the epoch.
    return Epoch().addDays(static_cast<qint64>(std::floor(ADate)));
}

inline QDateTime ToQDateTime(TDateTime ADateTime)
{
    const double day = std::floor(ADateTime);
    // Rounding can reach a full day, since 0.9999999999 gives 86400000 ms. The cap keeps that
    // value at 23:59:59.999 of the same date.
    const int ms = static_cast<int>(std::llround((ADateTime - day) * 86400000.0));
    return QDateTime(ToQDate(day), QTime(0, 0).addMSecs(qMin(ms, 86399999)));
}

inline TDate Today()
{
    return FromQDate(QDate::currentDate());
}

inline TDateTime Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

} // namespace DateUtil
