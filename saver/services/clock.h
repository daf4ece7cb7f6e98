// The wall clock and the local calendar (time zone and daylight saving time
// from the system, as the C library's localtime/mktime see them).
//
// The clock can be replaced for tests; the calendar conversions cannot. One
// implementation on every system, over the C library: platform/os/clock.cpp.
#pragma once

#include <cstdint>
#include <string>

// Seconds since 1 January 1970 00:00:00 UTC: the replacement clock when one
// is set, else the system clock.
std::int64_t CurrentTime();

// Replaces the clock with a fixed time (tests); ClearClockOverride goes back
// to the system clock.
void SetClockOverride(std::int64_t secondsSinceEpoch);
void ClearClockOverride();

struct SCalendarTime {
    int Year = 1970;  // four digits
    int Month = 1;    // 1..12
    int Day = 1;      // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// The time of a local calendar date and time, with daylight saving time
// decided by the calendar. False when it cannot be represented.
bool LocalTimeToSeconds(const SCalendarTime& local, std::int64_t& seconds);

// Formats the local calendar time of t with strftime. False when t cannot be
// converted or the result is empty or longer than 255 bytes.
bool FormatLocalTime(std::int64_t seconds, const char* format, std::string& text);
