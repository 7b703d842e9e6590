#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/run_log.h"
#include "base/sfx_state.h"
#include "container/set_up.h"
#include "platform/posix/test_control.h"
#include "resources/message_table.h"
#include "support/scratch_folder.h"
#include "ui/start_up.h"

namespace {

TEST(CommandTail, StartsAfterTheProgramName) {
    struct Case {
        const char* line;
        const char* tail;
    } cases[] = {
        {"\"C:\\Program Files\\a.exe\" -auto", " -auto"},
        {"\"C:\\a.exe\"", ""},           // only the quoted name
        {"a.exe /auto x", "/auto x"},
        {"a.exe", ""},
        {"", ""},
        {"\"unterminated quote", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(std::string(CommandTail(&line[0])), c.tail) << c.line;
    }
}

// "-info" is a word of its own, in exact case: a folder or file name that
// holds it asks for no information box.
TEST(InfoOption, IsAWholeWordInExactCase) {
    struct Case {
        const char* tail;
        int found;
    } cases[] = {
        {" -info", 1},
        {"-info", 1},
        {"-info /auto", 1},
        {"/auto C:\\x -info", 1},
        {"/auto  -info  ", 1},
        {"/auto C:\\backup-information", 0},
        {"/auto \"C:\\my -info folder\"", 0},
        {"/auto \"C:\\-info\"", 0},
        {"C:\\my-info\\x", 0},
        {"-infox", 0},
        {"x-info", 0},
        {" -INFO", 0},
        {"/info", 0},
        {"-inf", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HasInfoOption(c.tail), c.found) << c.tail;
}

// As after set-up: ParseOptions finds its option words in the MessageTable.
class ParseOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
        AllocateBuffers();
        LoadMessageTable();
    }
};

TEST_F(ParseOptionsTest, SetsModeAndFolderFromTheFirstOption) {
    struct Case {
        const char* tail;
        int autoBefore;
        int autoAfter;
        const char* folder;  // TargetFolder afterwards; it starts as "KEPT"
    } cases[] = {
        {"", 0, 0, "KEPT"},
        {" /auto", 0, 1, "KEPT"},
        {" -AUTO C:\\My Files", 0, 1, "C:\\My Files"},
        {" /auto \"C:\\Quoted Dir\" ignored", 0, 1, "C:\\Quoted Dir"},
        {" /AUTOMATIC", 0, 1, "MATIC"},
        {" -noauto", 1, 0, "KEPT"},
        {" -NOAUTOX", 1, 0, "KEPT"},
        {" /autoc:\\x", 0, 1, "C\x1a\\X"},  // the whole option word loses bit 0x20
        {" C:/data /auto", 0, 0, "KEPT"},        // only the first - or / counts
        {" /aut", 0, 0, "KEPT"},
        {" /au", 1, 1, "KEPT"},                  // shorter than AUTO: nothing changes
        {" /other", 1, 1, "KEPT"},
    };
    for (const auto& c : cases) {
        std::string tail = c.tail;
        State.AutoMode = c.autoBefore;
        lstrcpyA(State.TargetFolder, "KEPT");
        ParseOptions(&tail[0]);
        EXPECT_EQ(State.AutoMode, c.autoAfter) << c.tail;
        EXPECT_EQ(std::string(State.TargetFolder), c.folder) << c.tail;
    }
}

TEST_F(ParseOptionsTest, CutsAnOverlongFolderToThePathLength) {
    std::string tail = " /auto " + std::string(400, 'x');
    ParseOptions(&tail[0]);
    EXPECT_EQ(std::string(State.TargetFolder), std::string(260, 'x'));
}

// QUIET, NOQUIET and LOG are taken out of the tail wherever they stand as
// option words, so that the AUTO option read afterwards sees the rest as
// before; text in quotes and longer words are left alone.
TEST_F(ParseOptionsTest, QuietAndLogOptionsAreTakenOutBeforeTheOthers) {
    quonda_test::ScratchFolder scratch("quiet-options");
    const std::string log = platform::WindowsPath(scratch / "run.log");
    struct Case {
        std::string tail;
        int quietBefore;
        int quietAfter;
        int autoAfter;
        const char* folder;
        bool logged;
    } cases[] = {
        {" /quiet", 0, 1, 0, "KEPT", false},
        {" -QUIET /auto C:\\x", 0, 1, 1, "C:\\x", false},
        {" /auto C:\\My Folder /Quiet", 0, 1, 1, "C:\\My Folder", false},
        {" /auto \"C:\\a b\" /noquiet", 1, 0, 1, "C:\\a b", false},
        {" /log " + log + " /auto C:\\x", 0, 0, 1, "C:\\x", true},
        {" /auto C:\\x /LOG \"" + log + "\"", 0, 0, 1, "C:\\x", true},
        {" /quietly", 0, 0, 0, "KEPT", false},
        {" /auto \"C:\\x /quiet\"", 0, 0, 1, "C:\\x /quiet", false},
        {" C:\\a-quiet", 0, 0, 0, "KEPT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        std::string tail = c.tail;
        State.Quiet = c.quietBefore;
        State.AutoMode = 0;
        State.LogFile = 0;
        lstrcpyA(State.TargetFolder, "KEPT");
        std::remove((scratch / "run.log").c_str());
        ReadQuietOptions(&tail[0]);
        ParseOptions(&tail[0]);
        EXPECT_EQ(State.Quiet, c.quietAfter);
        EXPECT_EQ(State.AutoMode, c.autoAfter);
        EXPECT_EQ(std::string(State.TargetFolder), c.folder);
        EXPECT_EQ(State.LogFile != 0, c.logged);
        if (State.LogFile) {
            LogLine("message", "Two\nlines");
            _lclose(State.LogFile);
            std::ifstream in(scratch / "run.log", std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), "message Two lines\r\n");
        }
    }
}

}  // namespace
