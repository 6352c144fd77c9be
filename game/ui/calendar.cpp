#include "game/ui/calendar.h"

#include <algorithm>

namespace {

// February is kept as 28; the leap day is added where it counts.
constexpr int8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The script hands over $Month as it is; a value outside 1-12 would read past the table.
int32_t MonthIndex(int32_t month) {
    return std::clamp(month, 1, 12) - 1;
}

}  // namespace

bool IsLeapYear(int32_t year) {
    if (year % 4 != 0) return false;
    if (year % 100 != 0) return true;
    return year % 400 == 0;
}

int32_t DayNumber(int32_t year, int32_t month, int32_t day) {
    const int32_t c = year - 1;
    int32_t number = c * 365 + (c >> 2) - c / 100 + c / 400;
    const int32_t months = MonthIndex(month);
    for (int32_t m = 0; m < months; ++m) number += kMonthDays[m];
    if (months > 1 && IsLeapYear(year)) number += 1;
    return number + day;
}

int32_t DayOfWeek(int32_t year, int32_t month, int32_t day) {
    return DayNumber(year, month, day) % 7;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
    const int32_t index = MonthIndex(month);
    return kMonthDays[index] + (index == 1 && IsLeapYear(year) ? 1 : 0);
}

void NextDay(int32_t& year, int32_t& month, int32_t& day) {
    month = MonthIndex(month) + 1;
    day += 1;
    if (day <= kMonthDays[month - 1]) return;
    if (month == 2 && IsLeapYear(year)) {
        if (day <= 29) return;
        month = 3;
        day = 1;
        return;
    }
    if (month == 12) {
        year += 1;
        month = 1;
    } else {
        month += 1;
    }
    day = 1;
}
