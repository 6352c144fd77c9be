/*
 * Checks date arithmetic: leap years, month lengths, day serial numbers, weekdays and the step
 * from one date to the next. Serial numbers count from 1 at 1 January of year 1, and NextDay
 * rewrites the three values it is given.
 */
#include "game/ui/calendar.h"

#include <gtest/gtest.h>

namespace {

TEST(CalendarTest, LeapYearsAndMonthLengths) {
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(1996));
    EXPECT_FALSE(IsLeapYear(2001));
    // A century year is a leap year only when 400 divides it, so February has 28 days in 1900 but
    // 29 in 2000.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1440, 4), 30);
    EXPECT_EQ(DaysInMonth(1440, 12), 31);
}

TEST(CalendarTest, SerialNumbersAndWeekdays) {
    EXPECT_EQ(DayNumber(1, 1, 1), 1);
    EXPECT_EQ(DayOfWeek(1, 1, 1), 1);       // Monday
    EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);    // Saturday
    EXPECT_EQ(DayOfWeek(2026, 12, 18), 5);  // Friday
    // One leap and one common year: 29 February and 28 February must each be directly followed by
    // 1 March.
    for (int year : {2000, 2001}) {
        EXPECT_EQ(DayNumber(year, 3, 1), DayNumber(year, 2, DaysInMonth(year, 2)) + 1) << year;
    }
    // The day is used as given.
    EXPECT_EQ(DayNumber(2001, 4, 0), DayNumber(2001, 3, 31));
}

TEST(CalendarTest, NextDay) {
    struct Case {
        int y, m, d, ny, nm, nd;
    } cases[] = {
        {2000, 2, 28, 2000, 2, 29}, {2000, 2, 29, 2000, 3, 1}, {2001, 2, 28, 2001, 3, 1},
        {1440, 12, 31, 1441, 1, 1}, {1440, 4, 30, 1440, 5, 1}, {1440, 4, 12, 1440, 4, 13},
        {1440, 4, 40, 1440, 5, 1},  // a day past the month's end moves on one step
    };
    for (const Case& c : cases) {
        // NextDay changes its arguments in place, so it gets copies and the case stays intact for
        // the failure message.
        int32_t y = c.y, m = c.m, d = c.d;
        NextDay(y, m, d);
        EXPECT_EQ(y, c.ny);
        EXPECT_EQ(m, c.nm);
        EXPECT_EQ(d, c.nd) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(CalendarTest, MonthsOutsideTheYearAreClampedNotReadPastTheTable) {
    EXPECT_EQ(DaysInMonth(1440, 0), 31);
    EXPECT_EQ(DaysInMonth(1440, 13), 31);
    EXPECT_EQ(DaysInMonth(1440, -5), 31);
    // Month 99 is taken as 12, and day 31 ends December, so the step also carries into the next
    // year.
    int32_t y = 1440, m = 99, d = 31;
    NextDay(y, m, d);
    EXPECT_EQ(y, 1441);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
}

}  // namespace
