// File times: DOS date and time to FILETIME, local to universal time, and
// setting a file's times through a handle.
//
// A FILETIME counts 100-nanosecond ticks since 1601-01-01 00:00 UTC.
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/posix/layer.h"

namespace {

const int64_t TicksPerSecond = 10000000;
const int64_t SecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01, the host's epoch.
const int64_t DaysFrom1601To1970 = 134774;

int64_t Ticks(const FILETIME& time) {
    return (int64_t)(((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime);
}

FILETIME FromTicks(int64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = (DWORD)(uint64_t)ticks;
    time.dwHighDateTime = (DWORD)((uint64_t)ticks >> 32);
    return time;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    // Days in each month of a common year.
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysSince1970(int year, int month, int day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// The fields are checked as Windows checks a calendar time: month 1..12, a
// day that exists in that month, hour 0..23, minute 0..59, second 0..59 (the
// DOS field holds seconds / 2, so 30 and 31 are refused).
extern "C" BOOL DosDateTimeToFileTime(WORD date, WORD time, FILETIME* result) {
    int year = 1980 + (date >> 9);
    int month = (date >> 5) & 0x0F;
    int day = date & 0x1F;
    int hour = time >> 11;
    int minute = (time >> 5) & 0x3F;
    int second = (time & 0x1F) * 2;
    if (!result || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysSince1970(year, month, day) + DaysFrom1601To1970;
    int64_t seconds = days * SecondsPerDay + hour * 3600 + minute * 60 + second;
    *result = FromTicks(seconds * TicksPerSecond);
    return TRUE;
}

// Like Windows, uses the zone's offset as it is now, whatever the date.
extern "C" BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* result) {
    if (!local || !result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    time_t now = time(nullptr);
    struct tm fields;
    localtime_r(&now, &fields);
    *result = FromTicks(Ticks(*local) - (int64_t)fields.tm_gmtoff * TicksPerSecond);
    return TRUE;
}

// A null time, or a time of 0, leaves that time as it is. The creation time
// has no host counterpart and is ignored.
extern "C" BOOL SetFileTime(HANDLE handle, const FILETIME* created, const FILETIME* accessed,
                            const FILETIME* written) {
    (void)created;
    HFILE file = (HFILE)(intptr_t)handle;
    bool writable = false;
    int descriptor = platform::detail::HostDescriptor(file, &writable);
    if (descriptor < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A device (a name such as "nul.txt") has no times to set.
    struct stat info;
    if (fstat(descriptor, &info) == 0 && S_ISCHR(info.st_mode)) return TRUE;
    timespec times[2];
    const FILETIME* given[2] = {accessed, written};
    for (int i = 0; i < 2; ++i) {
        if (given[i] && Ticks(*given[i]) != 0) {
            times[i] = platform::detail::HostTimeFromFileTime(*given[i]);
        } else {
            times[i].tv_sec = 0;
            times[i].tv_nsec = UTIME_OMIT;
        }
    }
    if (futimens(descriptor, times) != 0) {
        SetLastError(platform::detail::ErrorFromErrno(errno, ""));
        return FALSE;
    }
    platform::detail::RememberFileTimes(file, times);
    return TRUE;
}

namespace platform::detail {

FILETIME FileTimeFromHost(const timespec& time) {
    int64_t seconds = (int64_t)time.tv_sec + DaysFrom1601To1970 * SecondsPerDay;
    return FromTicks(seconds * TicksPerSecond + time.tv_nsec / 100);
}

timespec HostTimeFromFileTime(const FILETIME& time) {
    int64_t ticks = Ticks(time) - DaysFrom1601To1970 * SecondsPerDay * TicksPerSecond;
    int64_t seconds = ticks / TicksPerSecond;
    int64_t rest = ticks % TicksPerSecond;
    if (rest < 0) {
        rest += TicksPerSecond;
        seconds -= 1;
    }
    timespec host;
    host.tv_sec = (time_t)seconds;
    host.tv_nsec = (long)(rest * 100);
    return host;
}

}  // namespace platform::detail
