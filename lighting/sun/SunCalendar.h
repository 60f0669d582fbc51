// The sun's day numbers (0 = 1 January of a 365-day year) as the dates a date picker shows, and
// back. Pure functions; any thread.
#pragma once

#include <QDate>

namespace zem {

class SunCalendar {
public:
    // The month (1 ... 12) and day (1 ... 31) of the (day + 1)-th day of a 365-day year; day
    // numbers outside 0 ... 364 wrap into the year, as the renderer takes them.
    static void MonthAndDay(int day, int& month, int& dayOfMonth);
    // That month and day in the given year.
    static QDate DateOf(int day, int year);
    // The day number of a picked date: (the smaller of 365 and its day of the year) - 1.
    static int DayNumber(const QDate& date);
};

}  // namespace zem
