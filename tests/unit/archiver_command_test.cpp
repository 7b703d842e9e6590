// The command line that starts the archiver on the program's own file.
#include <gtest/gtest.h>

#include <string>

#include "base/sfx_state.h"
#include "platform/posix/test_control.h"
#include "ui/archiver_command.h"

namespace {

// The command is the value's first token, a quoted path kept whole and an unquoted one cut at its
// first blank, then a blank and the own path in quotes; later arguments are dropped. For a spanned
// set with SpanExe clear, the cases expect "SETUP.EXE" to become "SETUP.zip".
TEST(ArchiverCommand, ProgramFromTheRegisteredValueWithTheQuotedOwnPath) {
    struct Case {
        const char* name;
        const char* value;
        int spanned;
        int spanExe;
        const char* command;
    } cases[] = {
        {"program, blank, quoted placeholder", "C:\\ARCH\\ARCH32.EXE \"%1\"", 0, 0,
         "C:\\ARCH\\ARCH32.EXE \"C:\\DL\\SETUP.EXE\""},
        {"a set of .ZIP volumes passes the volume", "C:\\ARCH\\ARCH32.EXE \"%1\"", 1, 0,
         "C:\\ARCH\\ARCH32.EXE \"C:\\DL\\SETUP.zip\""},
        {"a set of .EXE volumes passes the program", "C:\\ARCH\\ARCH32.EXE \"%1\"", 1, 1,
         "C:\\ARCH\\ARCH32.EXE \"C:\\DL\\SETUP.EXE\""},
        {"no blank: one is added", "C:\\ARCH\\ARCH32.EXE", 0, 0, "C:\\ARCH\\ARCH32.EXE \"C:\\DL\\SETUP.EXE\""},
        {"more arguments are dropped", "C:\\ARCH\\A.EXE /open \"%1\" /x", 0, 0, "C:\\ARCH\\A.EXE \"C:\\DL\\SETUP.EXE\""},
        {"a quoted program path is one token", "\"C:\\Program Files\\Quonda\\quonda.exe\" \"%1\"", 0, 0,
         "\"C:\\Program Files\\Quonda\\quonda.exe\" \"C:\\DL\\SETUP.EXE\""},
        {"a quoted path with nothing after it", "\"C:\\Program Files\\Q.exe\"", 0, 0,
         "\"C:\\Program Files\\Q.exe\" \"C:\\DL\\SETUP.EXE\""},
        {"an unquoted path with a blank is cut there", "C:\\Program Files\\Q.exe \"%1\"", 0, 0,
         "C:\\Program \"C:\\DL\\SETUP.EXE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from reset state, so that Spanned and SpanExe from an earlier case
        // cannot change the path passed.
        ResetState();
        lstrcpyA(State.OwnPath, "C:\\DL\\SETUP.EXE");
        State.Spanned = c.spanned;
        State.SpanExe = c.spanExe;
        char command[ARCHIVER_COMMAND_CHARS];
        BuildArchiverCommand(c.value, command);
        EXPECT_STREQ(command, c.command);
    }
}

// The longest value and the longest own path fill the buffer exactly (the
// sanitizer sees any byte past it).
TEST(ArchiverCommand, LongestValueAndPathFitTheBuffer) {
    // Both inputs are one below their buffers, leaving room for a terminator. The expected command
    // is (V-1) + blank and quote (2) + (P-1) + quote (1) + terminator (1) = V+P+2 bytes. Here V is
    // ARCHIVER_VALUE_CHARS and P is PATH_CHARS, so the check at the end holds only when the
    // command buffer is exactly that size.
    ResetState();
    const std::string program(ARCHIVER_VALUE_CHARS - 1, 'p');
    // "C:\\" adds 3 characters, so the path has PATH_CHARS - 1 characters.
    const std::string ownPath = "C:\\" + std::string(PATH_CHARS - 4, 'o');
    lstrcpyA(State.OwnPath, ownPath.c_str());
    char value[ARCHIVER_VALUE_CHARS];
    lstrcpyA(value, program.c_str());
    char command[ARCHIVER_COMMAND_CHARS];
    BuildArchiverCommand(value, command);
    const std::string expected = program + " \"" + ownPath + "\"";
    EXPECT_EQ(std::string(command), expected);
    EXPECT_EQ(expected.size() + 1, sizeof command);
}

}  // namespace

namespace {

// The key under HKEY_CLASSES_ROOT whose value names the archiver.
const char kCommandKey[] = "quonda\\shell\\open\\command";

// The registered value as the registry gives it back: a missing key means
// no archiver; a value that fills the whole buffer without a terminator (a
// per-user HKEY_CLASSES_ROOT can be written by anyone) is cut at its last
// byte rather than read past.
TEST(ReadArchiverCommand, TakesTheRegisteredValueAndNeverReadsPastIt) {
    // 3 + (ARCHIVER_VALUE_CHARS - 3) characters exactly fill the value buffer, as the assert below
    // checks. That leaves no room for a terminator, so the expected command keeps its first
    // ARCHIVER_VALUE_CHARS - 1 characters. Two more bytes make the value too long, and the read
    // reports 0.
    const std::string longProgram = "C:\\" + std::string(ARCHIVER_VALUE_CHARS - 3, 'q');
    struct Case {
        const char* name;
        bool registered;
        std::string value;
        int found;
        std::string command;
    } cases[] = {
        {"no archiver registered", false, "", 0, ""},
        {"a terminated value", true, std::string("\"C:\\Q\\q.exe\" \"%1\"") + '\0', 1,
         "\"C:\\Q\\q.exe\" \"C:\\DL\\SETUP.EXE\""},
        {"a full value without its terminator", true, longProgram, 1,
         longProgram.substr(0, ARCHIVER_VALUE_CHARS - 1) + " \"C:\\DL\\SETUP.EXE\""},
        {"a value longer than the buffer", true, longProgram + "xx", 0, ""},
    };
    ASSERT_EQ(longProgram.size(), static_cast<size_t>(ARCHIVER_VALUE_CHARS));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the registered value of the previous case, so that the case with no archiver
        // really finds no key.
        platform::Reset();
        ResetState();
        lstrcpyA(State.OwnPath, "C:\\DL\\SETUP.EXE");
        if (c.registered) platform::SetClassesRootValue(kCommandKey, c.value);
        char command[ARCHIVER_COMMAND_CHARS] = {};
        EXPECT_EQ(ReadArchiverCommand(command), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(command), c.command);
        }
    }
    // Leaves no registered value behind for later tests.
    platform::Reset();
}

}  // namespace
