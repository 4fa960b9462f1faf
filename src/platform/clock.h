#pragma once

#include <QtGlobal>

// The program's clock. Wall-clock time is a day count (days since 30 December
// 1899 plus the fraction of the day) as stored in records and shown to the user;
// the monotonic time drives reply watchdogs, so a change of the system clock
// neither fires nor stalls them. Tests switch to manual time and move both.
class Clock {
public:
    static double now();
    static qint64 monotonicMs();

    // Manual time for tests: the clock stands still until advanced.
    static void setManual(double startDayCount);
    static void setReal();
    static bool isManual();
    static void advanceMs(qint64 ms);

    static constexpr double msPerDay = 86400000.0;
};

// Day count of a calendar date and time, and back.
double dayCountFromDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int ms = 0);
struct DateTimeParts {
    int year, month, day, hour, minute, second, ms;
};
// The day count must be in the calendar (dayCountInCalendar).
DateTimeParts dateTimeFromDayCount(double dayCount);
// Whether the day count, rounded to the millisecond, falls from 1 January 0001 to
// 31 December 9999; NaN and the infinities do not.
bool dayCountInCalendar(double dayCount);
