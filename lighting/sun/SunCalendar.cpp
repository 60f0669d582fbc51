#include "SunCalendar.h"

#include <algorithm>

namespace zem {

namespace {
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

void SunCalendar::MonthAndDay(int day, int& month, int& dayOfMonth) {
    // Day numbers beyond the year wrap into it, as the document model does before it renders.
    long long wrapped = static_cast<long long>(day) % 365;
    if (wrapped < 0) wrapped += 365;
    long long remaining = wrapped + 1;
    int m = 0;
    while (m < 12 && remaining > kMonthDays[m]) remaining -= kMonthDays[m++];
    month = std::clamp(m + 1, 1, 12);
    dayOfMonth = static_cast<int>(std::clamp(remaining, 1LL, 31LL));
}

QDate SunCalendar::DateOf(int day, int year) {
    int month = 1;
    int dayOfMonth = 1;
    MonthAndDay(day, month, dayOfMonth);
    dayOfMonth = std::min(dayOfMonth, QDate(year, month, 1).daysInMonth());
    return QDate(year, month, dayOfMonth);
}

int SunCalendar::DayNumber(const QDate& date) { return std::min(365, date.dayOfYear()) - 1; }

}  // namespace zem
