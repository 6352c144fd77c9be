#pragma once
// The game's calendar: the proleptic Gregorian calendar on plain integers, for the date the script keeps
// in $Year, $Month and $Day. Divisions and remainders truncate toward zero, as the game's arithmetic
// always has; a month outside 1-12 is brought into that range before the month table is read.

#include <cstdint>

// True for a Gregorian leap year (every 4th year, but not every 100th unless every 400th).
bool IsLeapYear(int32_t year);
// Serial number of a day: 1 January of year 1 is day 1. The day is used as given, so day 0 and day 32
// give the neighbouring serial numbers.
int32_t DayNumber(int32_t year, int32_t month, int32_t day);
// Weekday 0-6, 0 Sunday.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day);
// 28, 29, 30 or 31.
int32_t DaysInMonth(int32_t year, int32_t month);
// Advances the date by one day in place; a day already past its month's end moves to the next month's 1st.
void NextDay(int32_t& year, int32_t& month, int32_t& day);
