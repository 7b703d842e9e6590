/*
 * Checks the POSIX wsprintfA against Windows formatting rules. Each case prints into a buffer
 * filled with '#' beforehand, and must produce exactly the expected text, terminated, with a
 * return value equal to its length without the terminator. A second test checks that output stops
 * at 1024 bytes, terminator included.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "platform/posix/win_api.h"

namespace {

TEST(PlatformFormat, FormatsByWindowsRules) {
    struct Case {
        const char* format;
        // Each case wraps its own wsprintfA call in a lambda, because the arguments differ in type
        // and count from case to case.
        std::function<int(char*)> print;
        const char* expected;
    } cases[] = {
        {"%d", [](char* b) { return wsprintfA(b, "%d", -42); }, "-42"},
        {"%i", [](char* b) { return wsprintfA(b, "%i", 7); }, "7"},
        {"%u", [](char* b) { return wsprintfA(b, "%u", 0xFFFFFFFFu); }, "4294967295"},
        {"%lu", [](char* b) { return wsprintfA(b, "%lu", (DWORD)4000000000u); }, "4000000000"},
        {"%ld", [](char* b) { return wsprintfA(b, "%ld", (LONG)-5); }, "-5"},
        // `l` takes 32 bits: two DWORDs in a row must not run together.
        {"%lu/%lu", [](char* b) { return wsprintfA(b, "%lu/%lu", (DWORD)1, (DWORD)2); }, "1/2"},
        {"%lx %s", [](char* b) { return wsprintfA(b, "%lx %s", (DWORD)0xFFFFFFFF, "after"); }, "ffffffff after"},
        {"%x", [](char* b) { return wsprintfA(b, "%x", 255); }, "ff"},
        {"%X", [](char* b) { return wsprintfA(b, "%X", 255); }, "FF"},
        {"%#x", [](char* b) { return wsprintfA(b, "%#x", 255); }, "0xff"},
        {"%08lx", [](char* b) { return wsprintfA(b, "%08lx", (DWORD)0xBEEF); }, "0000beef"},
        {"%08lX", [](char* b) { return wsprintfA(b, "%08lX", (DWORD)0xDEADBEEF); }, "DEADBEEF"},
        {"%5d", [](char* b) { return wsprintfA(b, "%5d", 42); }, "   42"},
        {"%-5d|", [](char* b) { return wsprintfA(b, "%-5d|", 42); }, "42   |"},
        {"%05d", [](char* b) { return wsprintfA(b, "%05d", -42); }, "-0042"},
        {"%-05d|", [](char* b) { return wsprintfA(b, "%-05d|", 42); }, "42   |"},
        {"%.3d", [](char* b) { return wsprintfA(b, "%.3d", 7); }, "007"},
        {"%hd", [](char* b) { return wsprintfA(b, "%hd", 65535); }, "-1"},
        {"%hu", [](char* b) { return wsprintfA(b, "%hu", 65537); }, "1"},
        {"%s", [](char* b) { return wsprintfA(b, "[%s]", "abc"); }, "[abc]"},
        {"%5s", [](char* b) { return wsprintfA(b, "[%5s]", "ab"); }, "[   ab]"},
        {"%-5s", [](char* b) { return wsprintfA(b, "[%-5s]", "ab"); }, "[ab   ]"},
        {"%.2s", [](char* b) { return wsprintfA(b, "[%.2s]", "abcdef"); }, "[ab]"},
        {"%s null", [](char* b) { return wsprintfA(b, "%s", (const char*)nullptr); }, "(null)"},
        {"%c", [](char* b) { return wsprintfA(b, "%c%c", 'O', 'K'); }, "OK"},
        {"%%", [](char* b) { return wsprintfA(b, "100%%"); }, "100%"},
        {"%y", [](char* b) { return wsprintfA(b, "%y"); }, "y"},  // unknown: copied
        {"text", [](char* b) { return wsprintfA(b, "plain"); }, "plain"},
    };
    // The '#' fill shows whether the terminator was written, since without it EXPECT_STREQ would
    // run on into the fill. Among the cases, '-' overrides the zero flag, h cuts values to 16 bits
    // (65537 prints as 1), and an unknown conversion prints just its letter.
    for (const auto& c : cases) {
        char buffer[64];
        memset(buffer, '#', sizeof buffer);
        int length = c.print(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.format;
        EXPECT_EQ(length, (int)strlen(c.expected)) << c.format;
    }
}

TEST(PlatformFormat, StopsAt1024BytesWithTheTerminator) {
    std::string a(1000, 'a');
    std::string b(1000, 'b');
    char buffer[2048];
    memset(buffer, '#', sizeof buffer);
    // Two 1000-byte strings would make 2000, but output stops at 1023 characters plus the
    // terminator: all the a's and 23 b's, with byte 1024 still '#'.
    EXPECT_EQ(wsprintfA(buffer, "%s%s", a.c_str(), b.c_str()), 1023);
    EXPECT_EQ(std::string(buffer), a + std::string(23, 'b'));
    EXPECT_EQ(buffer[1024], '#');

    memset(buffer, '#', sizeof buffer);
    // The cap also cuts a number mid-conversion: after 1020 c's only three of the eight digits of
    // "00001234" fit, giving "000".
    EXPECT_EQ(wsprintfA(buffer, "%s%08lx", std::string(1020, 'c').c_str(), (DWORD)0x1234), 1023);
    EXPECT_EQ(std::string(buffer + 1020), "000");
}

}  // namespace
