// Entry names that say they are UTF-8 (general-purpose bit 11): created
// under their real names through the wide calls, shown in the ANSI code page,
// checked like every other name, and refused when they are not UTF-8. Names
// without the bit stay bytes of the ANSI code page.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "platform/posix/test_control.h"
#include "resources/control_ids.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

// Checks extraction of entries whose names are flagged as UTF-8. The fixture gives the run a main
// window, so each name is reported through SetDlgItemText, and StatusTexts gathers those calls.
// Each test builds an archive with MakeZip, installs it and runs it. It then compares the files on
// the host, the message box texts and the status lines. Tests with several cases call SetUp and
// TearDown around each one, so no boxes, answers or files carry over from the case before.
const HWND kMainWindow = reinterpret_cast<HWND>(0x4D00);
const std::string kBadHeader = "Invalid ZIP header.  Possible cause: file transfer error.";

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class ExtractUtf8Names : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        // With a main window set, the run sends each entry's name to the status control, and
        // StatusTexts reads those calls back.
        State.MainWindow = kMainWindow;
    }

    // Keeps only SetDlgItemText calls, in the order they were made, and ignores every other
    // recorded window call.
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const auto& call : platform::WindowCalls())
            if (call.call == "SetDlgItemText") texts.push_back(call.text);
        return texts;
    }
};

TEST_F(ExtractUtf8Names, LandUnderTheirRealNames) {
    // Latin, Greek, Japanese, a character outside the Basic Multilingual
    // Plane, and folders, with and without their own entries.
    InstallArchive(MakeZip({
        Utf8Entry(u8"R\u00e9sum\u00e9.txt", "latin"),
        Utf8Entry(u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/", ""),
        Utf8Entry(u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt", "greek"),
        Utf8Entry(u8"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt", "japanese"),
        Utf8Entry(u8"smile \U0001F600.txt", "outside the plane"),
    }));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    // Only files are counted: the Greek folder's own entry adds nothing here. The tree holds 6
    // items, four files and two folders, and the Japanese folder is made without an entry of its
    // own.
    EXPECT_EQ(State.FileCount, 4);
    Tree tree = ReadTree(TargetHost());
    EXPECT_EQ(tree.size(), 6u);
    EXPECT_EQ(tree[u8"R\u00e9sum\u00e9.txt"].bytes, BytesOf("latin"));
    EXPECT_TRUE(tree[u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"].folder);
    EXPECT_EQ(tree[u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt"].bytes,
              BytesOf("greek"));
    EXPECT_EQ(tree[u8"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt"].bytes, BytesOf("japanese"));
    EXPECT_EQ(tree[u8"smile \U0001F600.txt"].bytes, BytesOf("outside the plane"));
    // The status line shows what the ANSI code page (1252) has.
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Unzipping R\xe9sum\xe9.txt", "Unzipping ??????.txt",
                                                      "Unzipping ????.txt", "Unzipping smile ??.txt"}));
}

TEST_F(ExtractUtf8Names, NamesWithoutTheFlagStayBytesOfTheAnsiCodePage) {
    // The same bytes without bit 11 are four characters of code page 1252.
    InstallArchive(MakeZip({TextEntry(u8"R\u00e9sum\u00e9.txt", "ansi"), TextEntry("caf\xe9.txt", "1252")}));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    Tree tree = ReadTree(TargetHost());
    // Without bit 11, each of the two bytes that encode the accented letter is read as its own
    // code page 1252 character. The name on disk therefore has two characters where the UTF-8 name
    // has one.
    EXPECT_EQ(tree[u8"R\u00c3\u00a9sum\u00c3\u00a9.txt"].bytes, BytesOf("ansi"));
    EXPECT_EQ(tree[u8"caf\u00e9.txt"].bytes, BytesOf("1252"));
    // Names without the flag reach the status line with their bytes unchanged.
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Unzipping R\xc3\xa9sum\xc3\xa9.txt", "Unzipping caf\xe9.txt"}));
}

TEST_F(ExtractUtf8Names, MessagesAndTheOverwriteQuestionShowTheAnsiForm) {
    fs::create_directories(TargetHost(u8"\u00e9t\u00e9"));
    WriteHostFile(TargetHost(u8"\u00e9t\u00e9/\u65e5.txt"), BytesOf("old"));
    InstallArchive(MakeZip({Utf8Entry(u8"\u00e9t\u00e9/\u65e5.txt", "new")}));
    // Queued before the run, this answers the overwrite question the existing file raises.
    platform::QueueAnswer(IDYES);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File C:\\target\\\xe9t\xe9\\?.txt already exists.  Overwrite file?"});
    EXPECT_EQ(ReadHostFile(TargetHost(u8"\u00e9t\u00e9/\u65e5.txt")), BytesOf("new"));

    // A fresh SetUp clears the first run's boxes and answers. OverwriteAll then keeps the question
    // away, so the only box comes from the CRC check.
    SetUp();
    State.OverwriteAll = 1;
    Bytes zip = MakeZip({Utf8Entry(u8"\u00e9t\u00e9/\u65e5.txt", "damaged")});
    zip[14] ^= 1;  // the CRC
    InstallArchive(zip);
    EXPECT_EQ(Run(), GUARD_FAILED);
    ASSERT_EQ(BoxTexts().size(), 1u);
    // Only the start of the message is compared with rfind at position 0, since the CRC values
    // that follow it are not fixed here.
    EXPECT_EQ(BoxTexts()[0].rfind("ZIP damaged: file C:\\target\\\xe9t\xe9\\?.txt: Bad CRC ", 0), 0u) << BoxTexts()[0];
}

TEST_F(ExtractUtf8Names, InvalidUtf8IsAnInvalidHeader) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"stray continuation byte", "a\x80.txt"},
        {"sequence cut by the end", "a\xc3"},
        {"sequence cut by a character", "a\xe6\x97.txt"},
        {"overlong slash", "a\xc0\xaf..\xc0\xafx"},
        {"overlong of three bytes", "\xe0\x80\xaf"},
        {"surrogate", "\xed\xa0\x80.txt"},
        {"past U+10FFFF", "\xf4\x90\x80\x80.txt"},
        {"five-byte form", "\xf8\x88\x80\x80\x80.txt"},
        {"byte FF", "\xff.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallArchive(MakeZip({Utf8Entry(c.bytes, "x")}));
        EXPECT_EQ(Run(), GUARD_FAILED);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kBadHeader});
        // The archive has only the bad entry, so an empty target shows the name was refused before
        // anything was written.
        EXPECT_TRUE(ReadTree(TargetHost()).empty());
        TearDown();
    }
}

TEST_F(ExtractUtf8Names, UnsafeAndDeviceNamesAreRefusedAsDecoded) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {u8"\u00e9/../../x", "\xe9/../../x"},
        {u8"\u65e5/nul.txt", "?/nul.txt"},
        {u8"Aux.\u00e9", "Aux.\xe9"},
        {u8"C:\u00e9", "C:\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallArchive(MakeZip({Utf8Entry(c.name, "x")}));
        EXPECT_EQ(Run(), GUARD_FAILED);
        // The shown form is the decoded name in the ANSI code page, with '?' for each character
        // that page lacks.
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Zip contains an unsafe file name: " + c.shown +
                                                       " - unzip operation cancelled."});
        EXPECT_TRUE(ReadTree(TargetHost()).empty());
        TearDown();
    }
}

// Windows 95 and 98 have no wide file calls: a name whose characters the
// ANSI code page has is used in it, any other is refused as unsafe.
TEST_F(ExtractUtf8Names, WithoutWideCallsTheAnsiCodePageServesWhenItCan) {
    // Without wide calls, the first entry's characters exist in code page 1252, so it is created.
    // The second entry's do not, and the run stops there.
    platform::SetWideCallsMissing(true);
    InstallArchive(MakeZip({Utf8Entry(u8"\u00e9t\u00e9/R\u00e9sum\u00e9.txt", "latin"),
                            Utf8Entry(u8"\u65e5\u672c/x.txt", "japanese")}));
    EXPECT_EQ(Run(), GUARD_FAILED);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Zip contains an unsafe file name: ?" "?/x.txt - unzip operation cancelled."});
    Tree tree = ReadTree(TargetHost());
    // Two items remain: the file from the first entry and the folder that holds it.
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[u8"\u00e9t\u00e9/R\u00e9sum\u00e9.txt"].bytes, BytesOf("latin"));
}

}  // namespace
}  // namespace quonda_test
