// Entries one by one: where they land, the folders made for them, the
// question before an existing file is overwritten, the file times and the
// status text.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/output_path.h"
#include "platform/posix/test_control.h"
#include "resources/control_ids.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/zip_maker.h"
#include "ui/meter.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

// Compared only as a handle: tests store it in State.MainWindow and expect the question box and
// the dialog calls to carry the same value.
const HWND kMainWindow = reinterpret_cast<HWND>(0x4D00);

// Copies the characters without any terminator, so the result compares directly with file contents
// read back from the host.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

using ExtractEntries = ExtractionTest;

TEST_F(ExtractEntries, FoldersComeFromEveryPathWhateverTheOrderOfEntries) {
    InstallArchive(MakeZip({
        TextEntry("x/y/z.txt", "no folder entries for x or x/y"),
        TextEntry("a/b/", ""),
        TextEntry("w\\v\\", ""),
        TextEntry("/rooted.txt", "one leading separator is dropped"),
        TextEntry("a/b/c.txt", "after its folder's entry"),
        TextEntry("/lead/", ""),
    }));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(State.FileCount, 3);
    Tree tree = ReadTree(TargetHost());
    // Backslashes in "w\\v\\" split folders just as slashes do, and "/lead/" loses its leading
    // separator, so lead sits at the top of the target.
    for (const char* folder : {"x", "x/y", "a", "a/b", "w", "w/v", "lead"}) {
        ASSERT_TRUE(tree.count(folder)) << folder;
        EXPECT_TRUE(tree[folder].folder) << folder;
    }
    EXPECT_EQ(tree["x/y/z.txt"].bytes, BytesOf("no folder entries for x or x/y"));
    EXPECT_EQ(tree["rooted.txt"].bytes, BytesOf("one leading separator is dropped"));
    EXPECT_EQ(tree["a/b/c.txt"].bytes, BytesOf("after its folder's entry"));
}

TEST_F(ExtractEntries, DriveRootAsTargetGetsNoSecondSeparator) {
    // The target already ends with a separator, so joining it with "top.txt" must give C:\top.txt
    // and not C:\\top.txt.
    lstrcpyA(State.TargetFolder, "C:\\");
    InstallArchive(MakeZip({TextEntry("top.txt", "at the root"), TextEntry("d/e/", "")}));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(ReadHostFile(DriveHost("top.txt")), BytesOf("at the root"));
    EXPECT_TRUE(fs::is_directory(DriveHost("d/e")));
}

TEST_F(ExtractEntries, DirectoryEntryDataIsSteppedOverOnlyWhenItClaimsNoSize) {
    // A folder entry with 3 bytes of data: its uncompressed size is patched
    // to 0 (data stepped over), or left at 3 (data left for the walk, which
    // then meets it where a signature should be).
    Bytes zip = MakeZip({TextEntry("d/", "xyz"), TextEntry("after.txt", "found")});
    // Offset of the uncompressed-size field in the first local header, counted from its signature;
    // the first entry begins the archive, so the offset is absolute.
    const size_t uncompressedSize = 22;
    Bytes claimsNone = zip;
    // Four zero bytes make the little-endian 32-bit size 0.
    for (size_t i = 0; i < 4; i++) claimsNone[uncompressedSize + i] = 0;
    InstallArchive(claimsNone);
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(ReadHostFile(TargetHost("after.txt")), BytesOf("found"));

    // Resets the fixture so a second, independent run can follow in the same test.
    SetUp();
    InstallArchive(zip);
    // With the size left at 3, the three data bytes sit where the next signature is expected, and
    // the run stops with the header message.
    EXPECT_EQ(Run(), GUARD_FAILED);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Invalid ZIP header.  Possible cause: file transfer error.");
}

struct OverwriteCase {
    const char* name;
    // Any non-zero value is queued as the button the question returns.
    int answer;          // 0: no question expected (OverwriteAll)
    int code;            // what the run returns
    bool replaced;       // a.txt holds the archive's version afterwards
    bool secondWritten;  // b.txt extracted
    // Expected State.FileCount: a declined a.txt is not counted, and Cancel ends the run before
    // either file is counted.
    int fileCount;
};

// Printed by its name in test listings and failures, not as a byte dump.
void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

// Each instantiated case runs on a fresh extraction rig.
class OverwritePrompt : public ExtractionTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwritePrompt, AnswerDecidesTheFileAndTheRun) {
    const OverwriteCase& c = GetParam();
    State.MainWindow = kMainWindow;
    // Only the OverwriteAll case sets the flag; every other case needs the question to be asked.
    State.OverwriteAll = c.answer == 0;
    WriteHostFile(TargetHost("a.txt"), BytesOf("old"));
    // Deflated, so that a skipped entry's data must be stepped over exactly.
    InstallArchive(MakeZip({TextEntry("a.txt", std::string(3000, 'n'), ZipMethod::Deflated),
                            TextEntry("b.txt", "second", ZipMethod::Deflated)}));
    // The queued answer is what the next message box returns.
    if (c.answer) platform::QueueAnswer(c.answer);

    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(ReadHostFile(TargetHost("a.txt")), BytesOf(c.replaced ? std::string(3000, 'n') : "old"));
    // No only skips a.txt, so b.txt is still written; Cancel stops the run before b.txt.
    EXPECT_EQ(fs::exists(TargetHost("b.txt")), c.secondWritten);
    EXPECT_EQ(State.FileCount, c.fileCount);
    if (c.answer == 0) {
        EXPECT_TRUE(platform::MessageBoxes().empty());
        return;
    }
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    const auto& box = platform::MessageBoxes()[0];
    // The path in the question joins the target folder and the entry name with a backslash.
    EXPECT_EQ(box.text, "File C:\\target\\a.txt already exists.  Overwrite file?");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(box.owner, kMainWindow);
    EXPECT_EQ(box.caption, "Quonda Self-Extractor");
}

// The lambda names each generated test after its case, so failures read as
// Answers/OverwritePrompt.AnswerDecidesTheFileAndTheRun/No and so on.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwritePrompt,
    ::testing::Values(
        OverwriteCase{"Yes", IDYES, 0, true, true, 2},
        OverwriteCase{"No", IDNO, 0, false, true, 1},
        OverwriteCase{"Cancel", IDCANCEL, GUARD_CANCELLED, false, false, 0},
        OverwriteCase{"OverwriteAll", 0, 0, true, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractEntries, QuestionBringsTheMeterUpToDateFirst) {
    State.MainWindow = kMainWindow;
    // With the meter shown, progress goes to IDC_METER instead of the status text.
    State.MeterShown = 1;
    WriteHostFile(TargetHost("b.txt"), BytesOf("old"));
    // The last argument, 140000, is the total that the percentage below is taken against.
    InstallArchive(MakeZip({TextEntry("a.txt", std::string(70000, 'a')), TextEntry("b.txt", "new")}), 0, 140000);
    std::vector<platform::WindowCall> before;
    // Snapshot taken when the question appears, so calls made after the answer do not count.
    platform::OnMessageBox([&](const platform::MessageBoxCall&) { before = platform::WindowCalls(); });
    platform::QueueAnswer(IDYES);
    ASSERT_EQ(Run(), 0);
    // 69632 bytes in full blocks of 140000: 49 % (MTR_SETPOS paints the
    // Meter); then the dialog's pending repaints.
    ASSERT_GE(before.size(), 2u);
    // The call just before the final repaint must be the meter update.
    const auto& send = before[before.size() - 2];
    EXPECT_EQ(send.call, "SendDlgItemMessage");
    EXPECT_EQ(send.id, IDC_METER);
    EXPECT_EQ(send.message, static_cast<UINT>(MTR_SETPOS));
    // a.txt's 70000 bytes give 34 full 2048-byte blocks (69632); the 368 bytes left over are not
    // counted; 6963200 / 140000 = 49.7, truncated to 49.
    EXPECT_EQ(send.wParam, 49u);
    EXPECT_EQ(before.back().call, "UpdateWindow");
    EXPECT_EQ(before.back().window, kMainWindow);
}

// Times pack hour << 11 | minute << 5 | seconds / 2 and dates pack (year - 1980) << 9 | month << 5
// | day; for example, a seconds field of 31 (62 s) comes out as 58, and month 13 comes out as 12.
TEST_F(ExtractEntries, OutOfRangeTimeFieldsAreCorrected) {
    struct Case {
        const char* name;
        uint16_t time, date;
        int64_t expected;
    } cases[] = {
        {"ordinary", 14 << 11 | 22 << 5 | 5, (2024 - 1980) << 9 | 3 << 5 | 5,
         UtcSeconds(2024, 3, 5, 14, 22, 10)},
        {"62 seconds", 23 << 11 | 59 << 5 | 31, (2001 - 1980) << 9 | 6 << 5 | 7,
         UtcSeconds(2001, 6, 7, 23, 59, 58)},
        {"minute 63 and hour 31", 31 << 11 | 63 << 5 | 0, (2001 - 1980) << 9 | 6 << 5 | 7,
         UtcSeconds(2001, 6, 7, 23, 59, 0)},
        {"month 13", 0, (1999 - 1980) << 9 | 13 << 5 | 9, UtcSeconds(1999, 12, 9, 0, 0, 0)},
        {"date 0", 0, 0, UtcSeconds(1980, 1, 1, 0, 0, 0)},
        {"day 0 of a month", 0, (2010 - 1980) << 9 | 4 << 5 | 0, UtcSeconds(2010, 4, 1, 0, 0, 0)},
    };
    std::vector<ZipEntrySpec> entries;
    for (const auto& c : cases) {
        // Each case gets its own file, named after the case, so its mtime can be looked up by
        // name.
        ZipEntrySpec entry = TextEntry(std::string(c.name) + ".txt", c.name);
        entry.dosTime = c.time;
        entry.dosDate = c.date;
        entries.push_back(entry);
    }
    InstallArchive(MakeZip(entries));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    Tree tree = ReadTree(TargetHost());
    for (const auto& c : cases) EXPECT_EQ(tree[std::string(c.name) + ".txt"].mtime, c.expected) << c.name;
}

TEST_F(ExtractEntries, StatusLineNamesTheFileUnlessTheMeterShowsIt) {
    State.MainWindow = kMainWindow;
    InstallArchive(MakeZip({TextEntry("dir/first.txt", "1"), TextEntry("empty.txt", ""),
                            TextEntry("second.txt", "2", ZipMethod::Deflated)}));
    ASSERT_EQ(Run(), 0);
    std::vector<std::string> texts;
    for (const auto& call : platform::WindowCalls()) {
        // Only SetDlgItemText carries status text; other window calls are passed over.
        if (call.call != "SetDlgItemText") continue;
        EXPECT_EQ(call.window, kMainWindow);
        EXPECT_EQ(call.id, IDC_STATUS);
        texts.push_back(call.text);
    }
    // An empty file has no data and shows nothing.
    EXPECT_EQ(texts, (std::vector<std::string>{"Unzipping first.txt", "Unzipping second.txt"}));

    // Second run, now with the meter shown, in the same test.
    SetUp();
    State.MainWindow = kMainWindow;
    State.MeterShown = 1;
    InstallArchive(MakeZip({TextEntry("first.txt", "1")}));
    ASSERT_EQ(Run(), 0);
    // With the meter shown, no status text is set for any file.
    for (const auto& call : platform::WindowCalls()) EXPECT_NE(call.call, "SetDlgItemText");
}

TEST_F(ExtractEntries, RunShowsTheWaitCursorAndMarksItselfRunning) {
    // The existing a.txt makes the run ask its question, which gives a point inside the run at
    // which to read the flag.
    WriteHostFile(TargetHost("a.txt"), BytesOf("old"));
    InstallArchive(MakeZip({TextEntry("a.txt", "new")}));
    int runningDuringQuestion = -1;
    platform::OnMessageBox([&](const platform::MessageBoxCall&) { runningDuringQuestion = State.ExtractRunning; });
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(runningDuringQuestion, 1);
    EXPECT_EQ(State.ExtractRunning, 0);
    // Exactly two cursor changes happen: the wait cursor as the run starts and the arrow when it
    // ends.
    EXPECT_EQ(platform::CursorsSet(), (std::vector<HCURSOR>{State.WaitCursor, State.ArrowCursor}));
}

TEST(AppendSeparator, AddsOneOnlyWhereNoneEnds) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {{"", "\\"}, {"C:", "C:\\"}, {"C:\\", "C:\\"}, {"C:/x/", "C:/x/"}, {"out", "out\\"}};
    for (const auto& c : cases) {
        // 16 bytes hold the longest case plus the one separator it may gain.
        char path[16];
        lstrcpyA(path, c.path);
        AppendSeparator(path);
        EXPECT_STREQ(path, c.expected) << c.path;
    }
}

}  // namespace
}  // namespace quonda_test
