#include "platform/clock.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <cmath>
#include <limits>

namespace {
struct ClockState {
    bool manual = false;
    double manualStart = 0;
    qint64 manualElapsedMs = 0;
};
ClockState& state()
{
    static ClockState s;
    return s;
}
QElapsedTimer& monotonic()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
const QDate epoch(1899, 12, 30);

// The one sum that turns a day and the seconds into it into a day count, so the clock's
// count and a count made from a date and time are the same to the bit.
double dayCountOf(qint64 days, double secondsOfDay)
{
    return double(days) + secondsOfDay / 86400.0;
}
}

double Clock::now()
{
    auto& s = state();
    if (s.manual)
        return s.manualStart + s.manualElapsedMs / msPerDay;
    // Turning the time into local time reads the time zone, which costs far more than
    // the clock; the local date and time are looked up once a second, the milliseconds
    // added to them. Time zones differ from UTC by whole minutes.
    struct Second {
        qint64 utc = std::numeric_limits<qint64>::min();
        qint64 days = 0;
        double secondOfDay = 0;
    };
    thread_local Second second;
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 utc = utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000;
    if (utc != second.utc) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc * 1000);
        const QTime time = local.time();
        second = {utc, epoch.daysTo(local.date()), (time.hour() * 60.0 + time.minute()) * 60.0 + time.second()};
    }
    return dayCountOf(second.days, second.secondOfDay + int(utcMs - utc * 1000) / 1000.0);
}

qint64 Clock::monotonicMs()
{
    auto& s = state();
    if (s.manual)
        return s.manualElapsedMs;
    return monotonic().elapsed();
}

void Clock::setManual(double startDayCount)
{
    auto& s = state();
    s.manual = true;
    s.manualStart = startDayCount;
    s.manualElapsedMs = 0;
}

void Clock::setReal()
{
    state().manual = false;
}

bool Clock::isManual()
{
    return state().manual;
}

void Clock::advanceMs(qint64 ms)
{
    if (ms > 0)
        state().manualElapsedMs += ms;
}

double dayCountFromDateTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return dayCountOf(epoch.daysTo(QDate(year, month, day)), (hour * 60.0 + minute) * 60.0 + second + ms / 1000.0);
}

bool dayCountInCalendar(double dayCount)
{
    static const double firstMs = dayCountFromDateTime(1, 1, 1) * Clock::msPerDay;
    static const double endMs = dayCountFromDateTime(10000, 1, 1) * Clock::msPerDay;
    const double totalMs = std::round(dayCount * Clock::msPerDay);
    return totalMs >= firstMs && totalMs < endMs; // false for NaN
}

DateTimeParts dateTimeFromDayCount(double dayCount)
{
    // Round to the millisecond first so 0.99999999 of a day shows as the next day, not 23:59:59.999...
    const double totalMs = std::round(dayCount * Clock::msPerDay);
    qint64 days = qint64(std::floor(totalMs / Clock::msPerDay));
    qint64 msOfDay = qint64(totalMs - double(days) * Clock::msPerDay);
    const QDate date = epoch.addDays(days);
    DateTimeParts p{};
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.hour = int(msOfDay / 3600000);
    p.minute = int(msOfDay / 60000 % 60);
    p.second = int(msOfDay / 1000 % 60);
    p.ms = int(msOfDay % 1000);
    return p;
}
