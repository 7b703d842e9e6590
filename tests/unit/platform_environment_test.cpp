/*
 * Checks the environment and system settings that the POSIX layer reports through Windows calls.
 * Variables come from an override table first and the host environment second. Buffer calls return
 * either the copied length or the size needed with the terminator. platform::Reset puts overrides,
 * the Windows folder, the code page and the error mode back to their defaults. The fixture sets a
 * host variable before each test and clears it after, calling Reset on both sides so no override
 * leaks from one test into the next.
 */
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform_test_folder.h"

namespace {

class PlatformEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        setenv(Name, "from host", 1);
    }
    void TearDown() override {
        unsetenv(Name);
        platform::Reset();
    }

    static std::string Variable(const char* name) {
        char value[64];
        DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        // A return of 0 shows as "(missing)"; otherwise it is the copied length without the
        // terminator.
        return length ? std::string(value, length) : "(missing)";
    }

    static constexpr const char* Name = "QUONDA_PLATFORM_TEST";
};

TEST_F(PlatformEnvironment, OverridesComeBeforeTheHostEnvironment) {
    EXPECT_EQ(Variable(Name), "from host");
    platform::SetEnv(Name, "overridden");
    EXPECT_EQ(Variable(Name), "overridden");
    EXPECT_EQ(Variable("quonda_platform_test"), "overridden");  // names ignore case
    // A null override hides the name even though the host environment still holds it, and the
    // lookup then sets ERROR_ENVVAR_NOT_FOUND.
    platform::SetEnv(Name, nullptr);
    SetLastError(0);
    EXPECT_EQ(Variable(Name), "(missing)");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
    platform::Reset();
    EXPECT_EQ(Variable(Name), "from host");
}

TEST_F(PlatformEnvironment, ReportsTheLengthOrTheSizeItNeeds) {
    platform::SetEnv("QUONDA_FOUR", "abcd");
    char buffer[8] = "xxxxxxx";
    // A buffer of 4 is one short for "abcd" plus its terminator, so the call returns the 5 it
    // needs and writes nothing; a buffer of 5 gets the text and the return of 4.
    EXPECT_EQ(GetEnvironmentVariableA("QUONDA_FOUR", buffer, 4), 5u);
    EXPECT_STREQ(buffer, "xxxxxxx");
    EXPECT_EQ(GetEnvironmentVariableA("QUONDA_FOUR", nullptr, 0), 5u);
    EXPECT_EQ(GetEnvironmentVariableA("QUONDA_FOUR", buffer, 5), 4u);
    EXPECT_STREQ(buffer, "abcd");

    char folder[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(GetWindowsDirectoryA(folder, 10), 11u);  // "C:\WINDOWS" is 10 long
    EXPECT_STREQ(folder, "xxxxxxxxxxxxxxx");
    EXPECT_EQ(GetWindowsDirectoryA(folder, 11), 10u);
    EXPECT_STREQ(folder, "C:\\WINDOWS");
}

TEST_F(PlatformEnvironment, SystemSettingsCanBeChangedAndReset) {
    platform::SetWindowsDirectory("D:\\WIN");
    platform::SetAnsiCodePage(1250);
    // SetErrorMode returns the previous mode, so the first call shows the default 0 and the second
    // shows the 1 just set.
    EXPECT_EQ(SetErrorMode(1), 0u);
    EXPECT_EQ(SetErrorMode(3), 1u);
    char folder[16];
    EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), 6u);
    EXPECT_STREQ(folder, "D:\\WIN");
    EXPECT_EQ(GetACP(), 1250u);

    platform::Reset();
    EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), 10u);
    EXPECT_STREQ(folder, "C:\\WINDOWS");
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(SetErrorMode(0), 0u);
}

TEST_F(PlatformEnvironment, ExitProcessEndsWithTheCodeAfterFlushingOutput) {
    // With full buffering the text stays in stderr's buffer, so the death test only sees "last
    // words" if ExitProcess flushes stdio before the process ends with code 7.
    EXPECT_EXIT(
        {
            static char buffer[256];
            setvbuf(stderr, buffer, _IOFBF, sizeof buffer);  // hold the text back
            fputs("last words", stderr);
            ExitProcess(7);
        },
        ::testing::ExitedWithCode(7), "last words");
}

}  // namespace
