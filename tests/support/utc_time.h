// Seconds since 1970 of a date and time in UTC, for file times in tests.
#ifndef QUONDA_TESTS_SUPPORT_UTC_TIME_H
#define QUONDA_TESTS_SUPPORT_UTC_TIME_H

#include <cstdint>
#include <ctime>

namespace quonda_test {

inline int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

}  // namespace quonda_test

#endif
