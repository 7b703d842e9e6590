/*
 * Checks the Windows file-time calls of the POSIX layer, which count 100-nanosecond ticks since
 * 1601. DOS packed dates and times become ticks of the same wall-clock time.
 * LocalFileTimeToFileTime turns those into universal time under the process's TZ. SetFileTime on
 * an open handle sets the host file's modification time. The on-disk tests check that a stamp
 * outlasts later writes and the close, that zero or null times change nothing, and that the handle
 * must be open for writing.
 */
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform_test_folder.h"

namespace {

// Joins the two 32-bit halves, high word first, into one tick count; FromTicks splits it back in
// the same order.
uint64_t Ticks(const FILETIME& time) {
    return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
    return FILETIME{(DWORD)ticks, (DWORD)(ticks >> 32)};
}

// Packs years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in bits 0 to 4; for
// example, 2001-02-03 is (21<<9)|(2<<5)|3 = 10819.
WORD DosDate(int year, int month, int day) { return (WORD)(((year - 1980) << 9) | (month << 5) | day); }
// Seconds are halved into bits 0 to 4, so only even seconds survive: 6 is stored as 3, and 59
// would read back as 58.
WORD DosTime(int hour, int minute, int second) { return (WORD)((hour << 11) | (minute << 5) | (second / 2)); }

// Sets the process's time zone for one test, restoring the old one after.
class ZoneForTest {
public:
    // Remembers whether TZ was set at all, so the destructor can unset it instead of leaving an
    // empty value; tzset makes the C library read the new zone.
    explicit ZoneForTest(const char* zone) {
        const char* old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (hadOld_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_;
    std::string old_;
};

// No time zone enters here: 1980-01-01 00:00:00 becomes 119600064000000000 ticks whatever TZ says,
// and the shift to universal time is left to LocalFileTimeToFileTime.
TEST(PlatformFileTimes, DosDateAndTimeBecomeTicksSince1601) {
    struct Case {
        WORD date;
        WORD time;
        uint64_t ticks;
    } cases[] = {
        {DosDate(1980, 1, 1), DosTime(0, 0, 0), 119600064000000000ull},
        {DosDate(2001, 2, 3), DosTime(4, 5, 6), 126256467060000000ull},
        {DosDate(2024, 2, 29), DosTime(23, 59, 58), 133537247980000000ull},
        {DosDate(2107, 12, 31), DosTime(23, 59, 58), 159992927980000000ull},
    };
    for (const auto& c : cases) {
        FILETIME result = {};
        EXPECT_TRUE(DosDateTimeToFileTime(c.date, c.time, &result)) << std::hex << c.date << " " << c.time;
        EXPECT_EQ(Ticks(result), c.ticks) << std::hex << c.date << " " << c.time;
    }
}

// Every field is checked against the calendar and the clock, including month lengths and leap
// years: 2024-02-29 passes above but 2023-02-29 fails here, and second 60 is refused even though
// 30 fits in the 5-bit field.
TEST(PlatformFileTimes, DosDateAndTimeRefuseImpossibleFields) {
    struct Case {
        const char* what;
        WORD date;
        WORD time;
    } cases[] = {
        {"month 0", DosDate(2001, 0, 3), DosTime(4, 5, 6)},
        {"month 13", DosDate(2001, 13, 3), DosTime(4, 5, 6)},
        {"day 0", DosDate(2001, 2, 0), DosTime(4, 5, 6)},
        {"February 29 of a common year", DosDate(2023, 2, 29), DosTime(4, 5, 6)},
        {"April 31", DosDate(2023, 4, 31), DosTime(4, 5, 6)},
        {"hour 24", DosDate(2001, 2, 3), DosTime(24, 0, 0)},
        {"minute 60", DosDate(2001, 2, 3), DosTime(4, 60, 0)},
        {"second 60", DosDate(2001, 2, 3), DosTime(4, 5, 60)},
    };
    for (const auto& c : cases) {
        FILETIME result;
        EXPECT_FALSE(DosDateTimeToFileTime(c.date, c.time, &result)) << c.what;
    }
}

TEST(PlatformFileTimes, LocalTimeLosesTheZonesOffset) {
    const uint64_t noon = 126256752000000000ull;  // 2001-02-03 12:00:00
    // One hour is 3600 seconds times 10^7 ticks per second.
    const uint64_t hour = 36000000000ull;
    struct Case {
        const char* zone;
        uint64_t universal;
    } cases[] = {
        {"UTC0", noon},
        {"XYZ-3", noon - 3 * hour},  // three hours east of Greenwich
        {"XYZ5", noon + 5 * hour},   // five hours west
    };
    // Each pass scopes its zone to the loop body. Local noon minus the zone's offset gives
    // universal time: 09:00 under XYZ-3, and 17:00 under XYZ5, where the POSIX sign means west.
    for (const auto& c : cases) {
        ZoneForTest zone(c.zone);
        FILETIME local = FromTicks(noon);
        FILETIME universal = {};
        EXPECT_TRUE(LocalFileTimeToFileTime(&local, &universal)) << c.zone;
        EXPECT_EQ(Ticks(universal), c.universal) << c.zone;
    }
}

using PlatformFileTimesOnDisk = PlatformTest;

TEST_F(PlatformFileTimesOnDisk, WriteTimeFromADosStampSurvivesLaterWritesAndTheClose) {
    // UTC0 makes local and universal ticks equal, so the expected host seconds do not depend on
    // the machine's own zone.
    ZoneForTest zone("UTC0");
    FILETIME local;
    FILETIME written;
    ASSERT_TRUE(DosDateTimeToFileTime(DosDate(2001, 2, 3), DosTime(4, 5, 6), &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &written));

    HFILE file = _lcreat("C:\\stamped", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "first", 5), 5u);
    // An HFILE number is passed as a HANDLE through intptr_t, so the same value works for both
    // call families.
    EXPECT_TRUE(SetFileTime((HANDLE)(intptr_t)file, nullptr, nullptr, &written));
    // This write comes after the stamp, yet the host time checked below must still be the stamp,
    // so the stamp has to hold through later writes and the close.
    EXPECT_EQ(_lwrite(file, "second", 6), 6u);
    EXPECT_EQ(_lclose(file), 0);

    struct stat info;
    ASSERT_EQ(stat(Host("stamped").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 981173106);  // 2001-02-03 04:05:06 UTC
    EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    EXPECT_EQ(ReadHostFile("stamped"), "firstsecond");

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\stamped", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Ticks(found.ftLastWriteTime), Ticks(written));
    FindClose(search);
}

TEST_F(PlatformFileTimesOnDisk, MissingOrZeroTimesAreLeftAlone) {
    WriteHostFile("file", "x");
    // Distinct access and modification times show that neither is touched: null creation and
    // access pointers are skipped, and so is an all-zero write time.
    timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host("file").c_str(), times, 0), 0);
    HFILE file = _lopen("C:\\file", OF_WRITE);
    FILETIME zero = {0, 0};
    EXPECT_TRUE(SetFileTime((HANDLE)(intptr_t)file, nullptr, nullptr, &zero));
    EXPECT_EQ(_lclose(file), 0);
    struct stat info;
    ASSERT_EQ(stat(Host("file").c_str(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(info.st_mtim.tv_sec, 1100000000);
}

TEST_F(PlatformFileTimesOnDisk, SetFileTimeNeedsAHandleOpenForWriting) {
    WriteHostFile("file", "x");
    FILETIME time = FromTicks(126256467060000000ull);
    HFILE reader = _lopen("C:\\file", OF_READ);
    // A read-only handle is refused with ERROR_ACCESS_DENIED; after _lclose the same number is no
    // handle at all, so the error becomes ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetFileTime((HANDLE)(intptr_t)reader, nullptr, nullptr, &time));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    _lclose(reader);
    EXPECT_FALSE(SetFileTime((HANDLE)(intptr_t)reader, nullptr, nullptr, &time));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

}  // namespace
