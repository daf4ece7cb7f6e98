// The wall clock and local calendar through the C library.
#include "saver/services/clock.h"

#include <ctime>

namespace {

// Reads the system clock and converts between local calendar fields and seconds since the epoch.
// The two variables form one process-wide override: while it is set, CurrentTime returns the
// stored number, and the two conversions take no notice of it.
bool g_HaveOverride = false;
std::int64_t g_Override = 0;

}  // namespace

std::int64_t CurrentTime()
{
    if (g_HaveOverride) return g_Override;
    return static_cast<std::int64_t>(std::time(nullptr));
}

void SetClockOverride(std::int64_t secondsSinceEpoch)
{
    g_Override = secondsSinceEpoch;
    g_HaveOverride = true;
}

void ClearClockOverride() { g_HaveOverride = false; }

bool LocalTimeToSeconds(const SCalendarTime& local, std::int64_t& seconds)
{
    std::tm tm{};
    tm.tm_year = local.Year - 1900;
    tm.tm_mon = local.Month - 1;
    tm.tm_mday = local.Day;
    tm.tm_hour = local.Hour;
    tm.tm_min = local.Minute;
    tm.tm_sec = local.Second;
    // A negative value makes mktime work out itself whether daylight saving applies. It also
    // normalises the fields, so 31 April is accepted and counted as 1 May.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return false;
    seconds = static_cast<std::int64_t>(t);
    return true;
}

bool FormatLocalTime(std::int64_t seconds, const char* format, std::string& text)
{
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    char buffer[256];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    // Zero means the result did not fit in 256 bytes or was empty; text is then left as it was.
    if (n == 0) return false;
    text.assign(buffer, n);
    return true;
}
