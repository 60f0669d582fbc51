// Day numbers of the sun (0 = 1 January of a 365-day year) and the dates the picker shows.
#include "lighting/sun/SunCalendar.h"

#include <gtest/gtest.h>

// Day numbers outside 0 to 364 wrap around the 365-day year in both directions: 5000 leaves 255
// after thirteen whole years, which is 13 September, and -7 becomes 358, which is 25 December.
TEST(SunCalendar, DayNumberBecomesMonthAndDay) {
    struct Case {
        int day;
        int month;
        int dayOfMonth;
    } cases[] = {{0, 1, 1},    {30, 1, 31},   {31, 2, 1},  {58, 2, 28},    {59, 3, 1},
                 {171, 6, 21}, {364, 12, 31}, {-1, 12, 31}, {-7, 12, 25}, {365, 1, 1},  {5000, 9, 13}};
    for (const Case& c : cases) {
        int month = 0;
        int dayOfMonth = 0;
        zem::SunCalendar::MonthAndDay(c.day, month, dayOfMonth);
        EXPECT_EQ(month, c.month) << c.day;
        EXPECT_EQ(dayOfMonth, c.dayOfMonth) << c.day;
    }
}

TEST(SunCalendar, DateKeepsTheYearShown) {
    EXPECT_EQ(zem::SunCalendar::DateOf(59, 2024), QDate(2024, 3, 1));  // a leap year shows 1 March too
    EXPECT_EQ(zem::SunCalendar::DateOf(364, 2031), QDate(2031, 12, 31));
    EXPECT_EQ(zem::SunCalendar::DateOf(0, 1999), QDate(1999, 1, 1));
}

// The number is the date's own day of the year less one, capped at 364. In a leap year 30 and 31
// December therefore share 364, and 1 March gives 60 although DateOf shows it for 59.
TEST(SunCalendar, PickedDateBecomesDayNumber) {
    struct Case {
        QDate date;
        int day;
    } cases[] = {{QDate(2025, 1, 1), 0},     {QDate(2025, 2, 1), 31},   {QDate(2025, 12, 31), 364},
                 {QDate(2024, 12, 31), 364}, {QDate(2024, 12, 30), 364}, {QDate(2024, 3, 1), 60}};
    for (const Case& c : cases)
        EXPECT_EQ(zem::SunCalendar::DayNumber(c.date), c.day) << c.date.toString(Qt::ISODate).toStdString();
}
