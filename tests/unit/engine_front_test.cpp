// The engine run with a front end of the tests' own (test_front.h): what a
// run tells its front end (progress, the file being written), when it polls,
// and what it does with each answer to its questions. No dialog is linked:
// the engine shows nothing itself, not even a message box for its prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/multi_volume.h"
#include "platform/posix/test_control.h"
#include "resources/message_table.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"
#include "support/own_file_fixture.h"
#include "support/zip_maker.h"
#include "test_front.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;
using front::Call;

class EngineFrontTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        front::Reset();
    }

    static ZipEntrySpec Entry(const std::string& name, const Bytes& data, ZipMethod method) {
        ZipEntrySpec entry;
        entry.name = name;
        entry.data = data;
        entry.method = method;
        return entry;
    }

    std::string TargetText(const std::string& relative) { return ReadText(TargetHost(relative)); }
    static std::string ReadText(const std::string& hostPath) {
        Bytes bytes = ReadHostFile(hostPath);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(EngineFrontTest, TellsEachFileAndEvery64KiBWrittenAndPollsAfterEachBlock) {
    const std::vector<ZipEntrySpec> entries = {
        Entry("a.bin", PatternBytes(70000), ZipMethod::Stored),
        Entry("empty.txt", Bytes(), ZipMethod::Stored),
        Entry("d/", Bytes(), ZipMethod::Stored),
        Entry("d/b.txt", TextBytes(100000, 3), ZipMethod::Deflated),
        Entry("c.bin", PatternBytes(2048), ZipMethod::Deflated),
    };
    InstallArchive(MakeZip(entries));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());

    // A file is named when its data start: a file without data is not.
    std::vector<std::string> named;
    for (const auto& event : front::EventsOf(Call::Unzipping)) named.push_back(event.text);
    EXPECT_EQ(named, (std::vector<std::string>{"C:\\target\\a.bin", "C:\\target\\d\\b.txt", "C:\\target\\c.bin"}));

    // Blocks written: a.bin 35 (34 full), b.txt 49 (48 full), c.bin 1 (full).
    EXPECT_EQ(front::Polls(), 35 + 49 + 1);
    std::vector<uint32_t> marks;
    for (const auto& event : front::EventsOf(Call::Progress)) marks.push_back(event.bytesWritten);
    EXPECT_EQ(marks, (std::vector<uint32_t>{65536, 131072}));
    EXPECT_EQ(State.BytesWritten, (34u + 48u + 1u) * 2048u);
    EXPECT_TRUE(platform::MessageBoxes().empty());
}

TEST_F(EngineFrontTest, EachAnswerToTheOverwriteQuestion) {
    struct Case {
        const char* name;
        int answer;
        int result;              // of the run
        const char* keepAfter;   // keep.txt afterwards
        bool nextWritten;        // the entry after it
    } cases[] = {
        {"Yes overwrites and goes on", IDYES, 0, "new", true},
        {"No keeps the file and goes on", IDNO, 0, "old", true},
        {"Cancel keeps the file and ends the run", IDCANCEL, GUARD_CANCELLED, "old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front::Reset();
        fs::remove_all(TargetHost());
        fs::create_directories(TargetHost());
        WriteHostFile(TargetHost("keep.txt"), Bytes{'o', 'l', 'd'});
        InstallArchive(MakeZip({TextEntry("keep.txt", "new"), TextEntry("next.txt", "next")}));
        front::QueueAnswer(c.answer);

        EXPECT_EQ(Run(), c.result);
        auto questions = front::EventsOf(Call::Overwrite);
        ASSERT_EQ(questions.size(), 1u);
        char expected[400];
        wsprintfA(expected, LookupMessage(MSG_OVERWRITE), "C:\\target\\keep.txt");
        EXPECT_EQ(questions[0].text, expected);
        EXPECT_EQ(TargetText("keep.txt"), c.keepAfter);
        EXPECT_EQ(fs::exists(TargetHost("next.txt")), c.nextWritten);
        EXPECT_TRUE(platform::MessageBoxes().empty());
    }
}

TEST_F(EngineFrontTest, OverwritingWithoutAskingPutsNoQuestion) {
    WriteHostFile(TargetHost("keep.txt"), Bytes{'o', 'l', 'd'});
    InstallArchive(MakeZip({TextEntry("keep.txt", "new")}));
    State.OverwriteAll = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(front::EventsOf(Call::Overwrite).empty());
    EXPECT_EQ(TargetText("keep.txt"), "new");
}

TEST_F(EngineFrontTest, AnAbortAtAPollEndsTheRunAfterThatBlock) {
    InstallArchive(MakeZip({Entry("a.bin", PatternBytes(10000), ZipMethod::Stored),
                            Entry("b.bin", PatternBytes(10000), ZipMethod::Deflated)}));
    front::AbortAtPoll(3);
    EXPECT_EQ(Run(), GUARD_FAILED);
    EXPECT_EQ(front::Polls(), 3);
    // The file being written stays as far as it got, closed; the next is
    // never started; the engine shows nothing of its own.
    EXPECT_EQ(fs::file_size(TargetHost("a.bin")), 3u * 2048u);
    EXPECT_EQ(State.OutputFile, 0);
    EXPECT_FALSE(fs::exists(TargetHost("b.bin")));
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_EQ(State.ExtractRunning, 0);
}

// The disk prompts of a spanned set: drive A: holds a disk whose label is
// not one of the set, or disk 1 when disk 2 is wanted.
TEST_F(EngineFrontTest, EachAnswerToTheDiskPrompts) {
    ScratchFolder disk("disk");
    WriteHostFile(disk.Path() + "/SETUP.ZIP", Bytes{'z', '1'});
    lstrcpyA(State.OwnPath, "A:\\SETUP.EXE");
    struct Case {
        const char* name;
        const char* label;
        int answer;
        Call asked;
        int result;
    } cases[] = {
        {"Ignore takes a disk without the set's label as the wanted one", "OTHER", IDIGNORE, Call::WrongDisk, 0},
        {"Abort gives the wrong disk up", "OTHER", IDABORT, Call::WrongDisk, GUARD_FAILED},
        {"Cancel gives up waiting for the wanted disk", "PKBACK# 001", IDCANCEL, Call::InsertDisk, GUARD_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        front::Reset();
        platform::MapDrive('A', disk.Path(), DRIVE_REMOVABLE, c.label);
        front::QueueAnswer(c.answer);
        EXPECT_EQ(RunGuarded([] { RequestDisk(2, 0); }), c.result);
        ASSERT_EQ(front::Events().size(), 1u);
        EXPECT_EQ(front::Events()[0].call, c.asked);
        char expected[200];
        if (c.asked == Call::WrongDisk) wsprintfA(expected, LookupMessage(MSG_WRONG_DISK), 2);
        else wsprintfA(expected, LookupMessage(MSG_INSERT_DISK), 2, "A:");
        EXPECT_EQ(front::Events()[0].text, expected);
        EXPECT_EQ(State.ArchiveFile != 0, c.result == 0) << "the volume is open only when a disk was taken";
        if (State.ArchiveFile) {
            _lclose(State.ArchiveFile);
            State.ArchiveFile = 0;
        }
        EXPECT_TRUE(platform::MessageBoxes().empty());
    }
}

}  // namespace
}  // namespace quonda_test
