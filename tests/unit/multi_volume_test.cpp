// Asking for the disks of a spanned set: which disk is in the drive, the two
// prompts and their answers, and the volume opened in the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/multi_volume.h"
#include "platform/posix/test_control.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/own_file_fixture.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

// Every prompt in these tests is expected to be owned by this window.
const HWND kMainWindow = reinterpret_cast<HWND>(0x4D00);

// The text of the Abort, Retry and Ignore question, which names the disk wanted.
std::string WrongDiskText(int disk) {
    return "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number " +
           std::to_string(disk) + ".";
}

// The label must begin with PKBACK# in capitals, followed by one character that is not a digit.
// The number is read from the digits after it, past any further spaces, and stops at the first
// non-digit, so "7x" gives 7. Any other label, an empty one, or a drive that is not mapped gives
// 0xFFFF.
TEST(ReadDiskNumber, TakesTheNumberBehindTheSetLabel) {
    platform::Reset();
    struct Case {
        const char* label;
        uint16_t number;
    } cases[] = {
        {"PKBACK# 003", 3},    {"PKBACK#.12", 12},    {"PKBACK# 7x", 7},   {"PKBACK#  0042", 42},
        {"PKBACK#003", 0xFFFF}, {"PKBACK# ", 0xFFFF}, {"PKBACK# x", 0xFFFF}, {"pkback# 001", 0xFFFF},
        {"PKBACK", 0xFFFF},     {"", 0xFFFF},         {"BACKUP 001", 0xFFFF},
    };
    // One folder is mapped as removable drive A with each label in turn.
    ScratchFolder disk("disk");
    for (const auto& c : cases) {
        platform::MapDrive('A', disk.Path(), DRIVE_REMOVABLE, c.label);
        EXPECT_EQ(ReadDiskNumber("A:"), c.number) << '"' << c.label << '"';
    }
    EXPECT_EQ(ReadDiskNumber("Q:"), 0xFFFF) << "a drive that does not exist";
    platform::Reset();
}

// Drive A: holds one of three disk folders; the program is A:\SETUP.EXE.
class RequestDiskTest : public ExtractionTest {
protected:
    // Each disk folder holds a SETUP.EXE and a SETUP.ZIP whose two bytes give the kind ('e' or
    // 'z') and the disk number. OpenedVolume can therefore tell which file of which disk was
    // opened.
    void SetUp() override {
        ExtractionTest::SetUp();
        State.MainWindow = kMainWindow;
        for (int n = 1; n <= 3; n++) {
            fs::create_directories(Disk(n));
            WriteHostFile(Disk(n) + "/SETUP.EXE", Bytes{'e', static_cast<uint8_t>('0' + n)});
            WriteHostFile(Disk(n) + "/SETUP.ZIP", Bytes{'z', static_cast<uint8_t>('0' + n)});
        }
        Insert(1);
        lstrcpyA(State.OwnPath, "A:\\SETUP.EXE");
    }

    std::string Disk(int n) const { return DriveHost("disk" + std::to_string(n)); }
    // The label PKBACK# 00n reads back as disk n.
    void Insert(int n) { platform::SwapDisk('A', Disk(n), "PKBACK# 00" + std::to_string(n)); }

    // What the opened volume holds: its two bytes, e.g. "z2".
    std::string OpenedVolume() {
        // Returns an empty string when no file is open (handle 0) or when fewer than two bytes can
        // be read.
        char bytes[3] = {0, 0, 0};
        if (State.ArchiveFile == 0 || _lread(State.ArchiveFile, bytes, 2) != 2) return "";
        return bytes;
    }

    // A second argument of 0 opens the ZIP of the disk and 1 opens the program itself, as the e2
    // and z2 results below show.
    static void RequestSecondZip() { RequestDisk(2, 0); }
};

// With disk 2 already in the drive, there is no prompt. The handle open before is closed, so
// closing it again fails, and CurrentDisk becomes 2.
TEST_F(RequestDiskTest, RightDiskInTheDriveOpensItsVolumeWithoutAQuestion) {
    Insert(2);
    State.ArchiveFile = _lopen("A:\\SETUP.EXE", OF_READ);
    HFILE previous = State.ArchiveFile;
    EXPECT_EQ(RunGuarded([] { RequestDisk(2, 1); }), 0);
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_NE(State.ArchiveFile, previous);
    EXPECT_EQ(_lclose(previous), HFILE_ERROR) << "the volume open before must be closed";
    EXPECT_EQ(OpenedVolume(), "e2");
    EXPECT_EQ(State.CurrentDisk, 2);

    EXPECT_EQ(RunGuarded(RequestSecondZip), 0);
    EXPECT_EQ(OpenedVolume(), "z2");
}

TEST_F(RequestDiskTest, DiskOfTheSetWithAnotherNumber) {
    // OK with the wrong disk still in: asked again; then the right disk.
    platform::QueueAnswer(IDOK);
    // The queued IDOK answers the first prompt, and disk 2 goes in only when the second prompt
    // appears.
    platform::OnMessageBox([this](const platform::MessageBoxCall&) {
        if (platform::MessageBoxes().size() == 2) Insert(2);
    });
    EXPECT_EQ(RunGuarded(RequestSecondZip), 0);
    ASSERT_EQ(platform::MessageBoxes().size(), 2u);
    for (const auto& box : platform::MessageBoxes()) {
        EXPECT_EQ(box.text, "Please insert disk 2 in drive A:.");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_OKCANCEL));
        EXPECT_EQ(box.owner, kMainWindow);
        EXPECT_EQ(box.caption, SfxCaption);
    }
    EXPECT_EQ(OpenedVolume(), "z2");

    // SetUp runs again so the second half starts from disk 1 with fresh state. Cancel ends the
    // guarded run with no volume open and CurrentDisk still 1.
    SetUp();
    platform::QueueAnswer(IDCANCEL);
    EXPECT_EQ(RunGuarded(RequestSecondZip), GUARD_FAILED);
    EXPECT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(State.ArchiveFile, 0);
    EXPECT_EQ(State.CurrentDisk, 1);
}

TEST_F(RequestDiskTest, NoDiskOfTheSet) {
    struct Case {
        const char* name;
        const char* label;  // of the disk in the drive
        bool empty;         // no disk at all
    } cases[] = {{"copy on a hard disk", "", false}, {"foreign label", "HOLIDAY", false}, {"empty drive", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Abort: the run ends, no further message.
        SetUp();
        // An empty path maps a drive with no disk in it.
        platform::SwapDisk('A', c.empty ? "" : Disk(2), c.label);
        platform::QueueAnswer(IDABORT);
        EXPECT_EQ(RunGuarded(RequestSecondZip), GUARD_FAILED);
        ASSERT_EQ(platform::MessageBoxes().size(), 1u);
        EXPECT_EQ(platform::MessageBoxes()[0].text, WrongDiskText(2));
        EXPECT_EQ(platform::MessageBoxes()[0].style, static_cast<UINT>(MB_ABORTRETRYIGNORE | MB_ICONQUESTION));
        EXPECT_EQ(platform::MessageBoxes()[0].owner, kMainWindow);

        // Retry looks again; the right disk has been put in meanwhile.
        SetUp();
        platform::SwapDisk('A', c.empty ? "" : Disk(2), c.label);
        platform::QueueAnswer(IDRETRY);
        platform::OnMessageBox([this](const platform::MessageBoxCall&) { Insert(2); });
        EXPECT_EQ(RunGuarded(RequestSecondZip), 0);
        EXPECT_EQ(platform::MessageBoxes().size(), 1u);
        EXPECT_EQ(OpenedVolume(), "z2");
    }
}

// Ignore accepts the unlabelled disk as disk 2 and opens its ZIP. The next request, for disk 3,
// asks again because the label still does not match, and a second Ignore sets CurrentDisk to 3.
TEST_F(RequestDiskTest, IgnoreTakesTheDiskInTheDriveAsTheWantedOne) {
    platform::SwapDisk('A', Disk(2), "");
    platform::QueueAnswer(IDIGNORE);
    EXPECT_EQ(RunGuarded(RequestSecondZip), 0);
    EXPECT_EQ(State.CurrentDisk, 2);
    EXPECT_EQ(OpenedVolume(), "z2");
    // The next volume asked for is then 3, whatever the disk says.
    platform::QueueAnswer(IDIGNORE);
    EXPECT_EQ(RunGuarded([] { RequestDisk(static_cast<uint16_t>(State.CurrentDisk + 1), 0); }), 0);
    EXPECT_EQ(platform::MessageBoxes().back().text, WrongDiskText(3));
    EXPECT_EQ(State.CurrentDisk, 3);
}

// SETUP.EXE leads to SETUP.ZIP on the disk asked for. A missing ZIP, a program name whose last
// part has no extension, or a network path gives no volume to open. Each ends with the
// header-corrupt message and no file open.
TEST_F(RequestDiskTest, NoVolumeToOpenIsAHeaderError) {
    struct Case {
        const char* name;
        const char* ownPath;
        bool removeVolume;
    } cases[] = {
        {"volume missing on the disk", "A:\\SETUP.EXE", true},
        {"program without an extension", "A:\\SETUP", false},
        {"extension only in a folder name", "A:\\DIR.X\\SETUP", false},
        {"program on a network path", "\\\\server\\share\\SETUP.EXE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Insert(2);
        lstrcpyA(State.OwnPath, c.ownPath);
        if (c.removeVolume) fs::remove(Disk(2) + "/SETUP.ZIP");
        EXPECT_EQ(RunGuarded(RequestSecondZip), GUARD_FAILED);
        ASSERT_EQ(platform::MessageBoxes().size(), 1u);
        EXPECT_EQ(platform::MessageBoxes()[0].text, HeaderCorruptText);
        EXPECT_EQ(State.ArchiveFile, 0);
    }
}

}  // namespace
}  // namespace quonda_test
