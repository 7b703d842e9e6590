// The folder proposed when none is given (TMP, TEMP, then TEMP in the
// Windows folder) and the folder names refused because a double-byte
// character holds a separator byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "container/set_up.h"
#include "platform/posix/test_control.h"
#include "resources/message_table.h"
#include "support/scratch_folder.h"
#include "ui/folder_defaults.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a reset platform layer, with drive C mapped to a fresh scratch folder that
// holds a WINDOWS folder and with TMP and TEMP both unset, so a test sets only what it checks.
class FolderDefaultsTest : public ::testing::Test {
protected:
    // The platform is reset before the drive and the Windows folder are set up on it, so nothing
    // that an earlier test mapped or set carries over.
    void SetUp() override {
        platform::Reset();
        ResetState();
        SystemLoopDepth = 0;
        AllocateBuffers();
        LoadMessageTable();
        scratch_ = std::make_unique<quonda_test::ScratchFolder>("defaults");
        platform::MapDrive('C', scratch_->Path(), DRIVE_FIXED);
        // Once drive C maps to the scratch folder, the host folder scratch/WINDOWS is what
        // C:\WINDOWS names; the tests that look for WINDOWS/TEMP on the host rely on this.
        fs::create_directories(scratch_->Path() + "/WINDOWS");
        platform::SetWindowsDirectory("C:\\WINDOWS");
        platform::SetEnv("TMP", nullptr);
        platform::SetEnv("TEMP", nullptr);
    }
    void TearDown() override { platform::Reset(); }

    // What DefaultTargetFolder proposes; "(none)" when it finds nothing.
    static std::string Proposed() {
        // Seeding the buffer with "(none)" shows whether DefaultTargetFolder wrote into it: the
        // check below needs a result of 1 exactly when the text changed and 0 when it did not.
        char folder[PATH_CHARS] = "(none)";
        int found = DefaultTargetFolder(folder);
        EXPECT_EQ(found, std::string(folder) != "(none)") << folder;
        return folder;
    }

    // Owns the scratch folder for the whole test; its Path() is the host folder behind drive C.
    std::unique_ptr<quonda_test::ScratchFolder> scratch_;
};

TEST_F(FolderDefaultsTest, TmpComesFirstThenTempThenTheWindowsTempFolder) {
    struct Case {
        const char* name;
        const char* tmp;   // null: not set
        const char* temp;
        const char* proposed;
    } cases[] = {
        {"both set: TMP wins though it does not exist", "C:\\no\\such", "C:\\temp2", "C:\\no\\such"},
        {"TMP empty: TEMP", "", "C:\\temp2", "C:\\temp2"},
        {"TMP unset: TEMP", nullptr, "D:\\elsewhere", "D:\\elsewhere"},
        {"trailing backslash dropped", "C:\\TEMP\\", nullptr, "C:\\TEMP"},
        {"a drive root keeps its backslash", "C:\\", nullptr, "C:\\"},
        {"blanks are a folder name too", "   ", nullptr, "   "},
        {"neither set: TEMP in the Windows folder", nullptr, nullptr, "C:\\WINDOWS\\TEMP"},
    };
    // Every case sets both variables, nullptr meaning unset, so a value from one case never leaks
    // into the next; SCOPED_TRACE names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetEnv("TMP", c.tmp);
        platform::SetEnv("TEMP", c.temp);
        EXPECT_EQ(Proposed(), c.proposed);
    }
}

// The first call finds no WINDOWS\TEMP and creates it; the second finds the folder already there
// and proposes the same path.
TEST_F(FolderDefaultsTest, WindowsTempFolderIsMadeWhenMissing) {
    ASSERT_FALSE(fs::exists(scratch_->Path() + "/WINDOWS/TEMP"));
    EXPECT_EQ(Proposed(), "C:\\WINDOWS\\TEMP");
    EXPECT_TRUE(fs::is_directory(scratch_->Path() + "/WINDOWS/TEMP"));
    EXPECT_EQ(Proposed(), "C:\\WINDOWS\\TEMP");  // and used when it exists
}

// A Windows folder of "C:\\" plus TEMP must give "C:\\TEMP", with one backslash between the two
// parts.
TEST_F(FolderDefaultsTest, WindowsFolderAtADriveRootGetsNoDoubledSeparator) {
    platform::SetWindowsDirectory("C:\\");
    EXPECT_EQ(Proposed(), "C:\\TEMP");
}

// In each case nothing usable is found, so the buffer keeps "(none)" and the result is 0.
TEST_F(FolderDefaultsTest, NothingUsableLeavesTheFolderAlone) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& drive);
    } cases[] = {
        {"a file named TEMP in the Windows folder",
         [](const std::string& drive) { std::ofstream(drive + "/WINDOWS/TEMP") << "x"; }},
        {"a Windows folder that cannot hold a new folder",
         [](const std::string&) { platform::SetWindowsDirectory("C:\\missing\\WINDOWS"); }},
        {"a Windows folder too long for its buffer",
         [](const std::string&) { platform::SetWindowsDirectory("C:\\" + std::string(250, 'w')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the Windows folder and WINDOWS/TEMP are put back first, because the previous case
        // may have changed the one or left a file named TEMP in place of the other.
        platform::SetWindowsDirectory("C:\\WINDOWS");
        fs::remove_all(scratch_->Path() + "/WINDOWS/TEMP");
        c.prepare(scratch_->Path());
        EXPECT_EQ(Proposed(), "(none)");
    }
}

TEST_F(FolderDefaultsTest, ValueTooLongForItsBufferIsPassedOver) {
    // "C:\\" plus 258 characters is 261 characters, which is refused, so TEMP is proposed; the
    // 260-character value below is accepted as it stands.
    const std::string longValue = "C:\\" + std::string(258, 'x');  // 261 characters
    platform::SetEnv("TMP", longValue.c_str());
    platform::SetEnv("TEMP", "C:\\short");
    EXPECT_EQ(Proposed(), "C:\\short");
    const std::string fits = "C:\\" + std::string(257, 'x');  // 260 characters
    platform::SetEnv("TMP", fits.c_str());
    EXPECT_EQ(Proposed(), fits);
}

// 0x95 0x5C is one Japanese character whose second byte is "\".
TEST_F(FolderDefaultsTest, DoubleByteSeparatorIsRefusedOnlyOnADoubleByteCodePage) {
    // The literal is split after \x5C because otherwise the hex escape would take in the following
    // "d" as another hex digit.
    const char kKanjiWithBackslash[] = "C:\\\x95\x5C" "dir";
    platform::SetEnv("TMP", kKanjiWithBackslash);
    platform::SetEnv("TEMP", "C:\\plain");
    // Under code page 932, 0x95 0x5C is one character whose second byte is a backslash, so TMP is
    // refused and TEMP is proposed; under 1252 the same bytes are two ordinary characters and TMP
    // is kept.
    platform::SetAnsiCodePage(932);
    EXPECT_EQ(Proposed(), "C:\\plain");
    platform::SetAnsiCodePage(1252);
    EXPECT_EQ(Proposed(), kKanjiWithBackslash);
}

TEST_F(FolderDefaultsTest, HasDbcsSeparatorLooksOnlyAtDoubleByteCharacters) {
    struct Case {
        const char* text;
        unsigned codePage;
        int refused;
    } cases[] = {
        {"", 932, 0},
        {"C:\\dir/sub\\", 932, 0},              // single-byte separators pass
        {"C:\\\x95\x5C", 932, 1},               // second byte "\"
        {"C:\\\x81/", 932, 1},                  // second byte "/"
        {"C:\\\x95\x5C", 1252, 0},              // two characters on a single-byte code page
        {"C:\\\x88\x9F\\x", 932, 0},            // an ordinary kanji between separators
        {"C:\\\x95", 932, 0},                   // a lead byte at the end stands alone
        {"C:\\\xA4\x5C", 936, 1},               // Simplified Chinese
        {"C:\\\xA4\x5C", 932, 0},               // 0xA4 is a single-byte katakana in 932
    };
    for (const Case& c : cases) {
        // The code page is set for each case, because the same bytes count as double-byte under
        // one code page and not under another, as in the 0xA4 0x5C cases.
        platform::SetAnsiCodePage(c.codePage);
        EXPECT_EQ(HasDbcsSeparator(c.text), c.refused) << c.text << " on " << c.codePage;
    }
    EXPECT_EQ(HasDbcsSeparator(nullptr), 0);
}

// The cases fix the rule: a trailing backslash is dropped only from "C:\\TEMP\\" and "ab\\", while
// a drive root, a lone "a\\" or "\\", a doubled backslash and a forward slash all stay.
TEST_F(FolderDefaultsTest, TrimTrailingBackslashKeepsRootsAndDoubledSeparators) {
    struct Case {
        const char* path;
        const char* trimmed;
    } cases[] = {
        {"C:\\TEMP\\", "C:\\TEMP"}, {"C:\\", "C:\\"},     {"C:\\a\\\\", "C:\\a\\\\"},
        {"a\\", "a\\"},             {"\\", "\\"},         {"C:/TEMP/", "C:/TEMP/"},
        {"C:\\TEMP", "C:\\TEMP"},   {"", ""},             {"ab\\", "ab"},
    };
    for (const Case& c : cases) {
        // TrimTrailingBackslash changes the buffer in place, so each case's text is first copied
        // into a writable PATH_CHARS buffer.
        char path[PATH_CHARS];
        lstrcpyA(path, c.path);
        TrimTrailingBackslash(path);
        EXPECT_STREQ(path, c.trimmed) << c.path;
    }
}

}  // namespace
