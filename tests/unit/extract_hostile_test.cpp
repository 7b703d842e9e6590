// Archives made by an attacker, or damaged on the way: sizes that would move
// the walk backwards, device names, impossible dates, an encrypted entry
// shorter than its encryption header, names in every disguise, and every
// truncation and bit flip of a small archive. Each run ends (a hang trips the
// rig's alarm) with at most one message and nothing written outside the
// target folder.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/extract_run.h"
#include "platform/posix/test_control.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

const std::string kFirstText = "first file, finished before the trouble\r\n";
const std::string kBadHeader = "Invalid ZIP header.  Possible cause: file transfer error.";
// Offsets inside a local header counted from its signature.
const size_t kLocalFlags = 6;
const size_t kLocalCompressed = 18;
const size_t kLocalHeaderBytes = 30;

void Put32(Bytes& zip, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) zip[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Offset of the second entry's local header when the first is first.txt.
size_t SecondEntry() { return kLocalHeaderBytes + std::string("first.txt").size() + kFirstText.size(); }

Bytes TwoEntries(const ZipEntrySpec& second) { return MakeZip({TextEntry("first.txt", kFirstText), second}); }

std::string UnsafeText(const std::string& name) {
    return "Zip contains an unsafe file name: " + name + " - unzip operation cancelled.";
}

class ExtractHostile : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        State.OverwriteAll = 1;
    }

    // The run ends with GUARD_FAILED after exactly this one error box.
    void ExpectFailure(const std::string& text) {
        EXPECT_EQ(Run(), GUARD_FAILED);
        ASSERT_EQ(platform::MessageBoxes().size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(platform::MessageBoxes()[0].text, text);
        EXPECT_EQ(platform::MessageBoxes()[0].style, static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(State.OutputFile, 0);
        ExpectNothingOutsideTarget();
    }

    // Only first.txt, whole, in the target folder.
    void ExpectOnlyFirstFile() {
        Tree target = ReadTree(TargetHost());
        EXPECT_EQ(target.size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(target["first.txt"].bytes, Bytes(kFirstText.begin(), kFirstText.end()));
    }
};

// The seek over data not extracted took the 32-bit size as a signed
// distance: from 2 GiB on it went backwards, and a folder entry whose size
// is 2^32 - 32 landed on its own signature again and again.
TEST_F(ExtractHostile, SizesOf2GiBOrMoreEndTheRunInsteadOfSeekingBack) {
    struct Case {
        const char* name;
        bool folder;      // a folder entry "d/", else a file entry answered No
        uint32_t size;
        std::string text;
    } cases[] = {
        {"folder entry back onto its own signature", true, 0xFFFFFFE0u, kBadHeader},
        {"folder entry of 2 GiB", true, 0x80000000u, kBadHeader},
        {"folder entry of 4 GiB - 1", true, 0xFFFFFFFFu, kBadHeader},
        {"skipped file of 2 GiB", false, 0x80000000u, kBadHeader},
        {"skipped file back onto its own signature", false, 0xFFFFFFD0u, kBadHeader},
        // Forward past 2 GiB: no seek gets there.
        {"folder entry of 2 GiB - 1", true, 0x7FFFFFFFu, kBadHeader},
        // Forward past the end of the file: the next signature is missing.
        {"folder entry past the end", true, 1000,
         "Error reading C:\\SETUP.EXE.  Possible cause: bad disk or file transfer error. <9>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Bytes zip = TwoEntries(c.folder ? TextEntry("d/", "") : TextEntry("skipped.txt", ""));
        Put32(zip, SecondEntry() + kLocalCompressed, c.size);
        InstallArchive(zip);
        if (!c.folder) {
            State.OverwriteAll = 0;
            WriteHostFile(TargetHost("skipped.txt"), Bytes{'o', 'l', 'd'});
            platform::QueueAnswer(IDNO);
        }
        EXPECT_EQ(Run(), GUARD_FAILED);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts().back(), c.text);
        ExpectNothingOutsideTarget();
        TearDown();
    }
}

TEST_F(ExtractHostile, DeviceNamesAreRefusedBeforeAnythingIsWritten) {
    const char* const devices[] = {"sub/aux.c", "nul.txt", "com1.log", "con/x", "CLOCK$", "LPT9",
                                   "Con .txt",  "prn.",    "nul/",     "a/Aux/b/", "com9.tar.gz"};
    for (const char* name : devices) {
        SCOPED_TRACE(name);
        SetUp();
        InstallArchive(TwoEntries(TextEntry(name, "for a device")));
        ExpectFailure(UnsafeText(name));
        ExpectOnlyFirstFile();
        TearDown();
    }
    // Names that only look like one are files.
    SetUp();
    std::vector<ZipEntrySpec> entries;
    for (const char* name : {"console.txt", "com0.txt", "com10.log", "nully", "auxiliary/x", "a.con", "lpt"})
        entries.push_back(TextEntry(name, name));
    InstallArchive(MakeZip(entries));
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(State.FileCount, 7);
    EXPECT_EQ(ReadHostFile(TargetHost("auxiliary/x")), Bytes({'a', 'u', 'x', 'i', 'l', 'i', 'a', 'r', 'y', '/', 'x'}));
}

// DosDateTimeToFileTime refuses days that do not exist; its result used to
// be ignored and an uninitialised time set on the file.
TEST_F(ExtractHostile, ImpossibleDatesLeaveTheTimeTheSystemGave) {
    struct Case {
        const char* name;
        uint16_t date;
        bool exists;
    } cases[] = {
        {"31 February 2023", (2023 - 1980) << 9 | 2 << 5 | 31, false},
        {"31 April 2020", (2020 - 1980) << 9 | 4 << 5 | 31, false},
        {"29 February 2001", (2001 - 1980) << 9 | 2 << 5 | 29, false},
        {"30 February 2000", (2000 - 1980) << 9 | 2 << 5 | 30, false},
        {"29 February 2004", (2004 - 1980) << 9 | 2 << 5 | 29, true},
    };
    std::vector<ZipEntrySpec> entries;
    for (const auto& c : cases) {
        ZipEntrySpec entry = TextEntry(std::string(c.name) + ".txt", c.name);
        entry.dosDate = c.date;
        entry.dosTime = 10 << 11;
        entries.push_back(entry);
    }
    InstallArchive(MakeZip(entries));
    const int64_t before = time(nullptr);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    const int64_t after = time(nullptr);
    Tree tree = ReadTree(TargetHost());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t mtime = tree[std::string(c.name) + ".txt"].mtime;
        if (c.exists) {
            EXPECT_EQ(mtime, UtcSeconds(2004, 2, 29, 10, 0, 0));
        } else {
            EXPECT_GE(mtime, before - 2);
            EXPECT_LE(mtime, after + 2);
        }
    }
}

// Its compressed size counts the 12-byte encryption header; below 12 the
// header would be read from the next record and the size wrap to 4 GiB.
TEST_F(ExtractHostile, EncryptedEntryShorterThanItsHeaderIsAnInvalidHeader) {
    char password[] = "secret";
    for (size_t size : {0, 1, 11}) {
        SCOPED_TRACE(size);
        SetUp();
        ZipEntrySpec entry = TextEntry("short.bin", std::string(size, 'e'));
        entry.flags = 0x0001;
        InstallArchive(TwoEntries(entry));
        State.PasswordText = password;
        ExpectFailure(kBadHeader);
        ExpectOnlyFirstFile();
        TearDown();
    }
}

// What Windows does with a file or folder path past its limit (259
// characters for a file, 247 for a folder): the create fails, and so does
// the run, with the message for what could not be made.
TEST_F(ExtractHostile, PathsPastTheWindowsLimitEndWithTheCreateMessage) {
    // The target folder C:\target\ddd... has 63 characters, 64 with its separator.
    const std::string sub(53, 'd');
    const std::string target = "C:\\target\\" + sub;
    struct Case {
        size_t nameLength;  // the file's or folder's path has 64 + this many characters
        bool folder;
        std::string text;   // "": extracted
    } cases[] = {
        {195, false, ""},
        {196, false, "Can't create output file: " + target + "\\" + std::string(196, 'n')},
        {199, false, "Can't create output file: " + target + "\\" + std::string(199, 'n')},
        {183, true, ""},
        {184, true, "Could not create \"" + target + "\\" + std::string(184, 'n') + "\" - unzip operation cancelled."},
        {198, true, "Could not create \"" + target + "\\" + std::string(198, 'n') + "\" - unzip operation cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(64 + c.nameLength) + (c.folder ? " folder" : " file"));
        SetUp();
        fs::create_directories(TargetHost(sub));
        lstrcpyA(State.TargetFolder, target.c_str());
        const std::string name = std::string(c.nameLength, 'n') + (c.folder ? "/" : "");
        InstallArchive(MakeZip({TextEntry("first.txt", kFirstText), TextEntry(name, c.folder ? "" : "x")}));
        if (c.text.empty()) {
            EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
            EXPECT_TRUE(fs::exists(TargetHost(sub + "/" + std::string(c.nameLength, 'n'))));
        } else {
            ExpectFailure(c.text);
            EXPECT_FALSE(fs::exists(TargetHost(sub + "/" + std::string(c.nameLength, 'n'))));
        }
        TearDown();
    }
}

// Windows names ignore case: the second of A.TXT and a.txt meets the first.
TEST_F(ExtractHostile, NamesDifferingOnlyInCaseAskBeforeOverwriting) {
    State.OverwriteAll = 0;
    InstallArchive(MakeZip({TextEntry("Docs/A.TXT", "upper"), TextEntry("docs/a.txt", "lower")}));
    platform::QueueAnswer(IDNO);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"File C:\\target\\docs\\a.txt already exists.  Overwrite file?"});
    Tree tree = ReadTree(TargetHost());
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree["Docs/A.TXT"].bytes, Bytes({'u', 'p', 'p', 'e', 'r'}));
}

// Names an attacker writes: each is refused with one message or lands
// inside the target folder.
TEST_F(ExtractHostile, HostileNamesEndWithOneMessageAndNothingOutside) {
    const std::string longName(200, 'l');
    const char* const names[] = {
        "../x",        "..\\x",          "./../x",          "a/../../x",        "a\\..\\..\\x",
        ".../x",       ". ./x",          "..  /x",          "a/.. . /x",        "a/....",
        "C:\\x",       "c:x",            "C:/Windows/x",    "\\\\server\\share\\x", "//server/share/x",
        "\\\\?\\C:\\x", "\\\\.\\nul",    "\\x",             "/../x",            "a//../x",
        "a:b",         "a|b",            "a<b>",            "\"q\"",            "tab\tname",
        "a/nul.txt/b", "aux",            "..",              "/",                "\\",
    };
    std::vector<std::string> all(std::begin(names), std::end(names));
    all.push_back(longName);
    all.push_back(longName.substr(0, 99) + "/" + longName.substr(0, 100));
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        SetUp();
        InstallArchive(TwoEntries(TextEntry(name, "hostile")));
        int code = Run();
        EXPECT_TRUE(code == 0 || code == GUARD_FAILED) << code;
        EXPECT_LE(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(code == GUARD_FAILED, BoxTexts().size() == 1u);
        ExpectNothingOutsideTarget();
        TearDown();
    }
}

// A small archive cut at every byte and flipped at every byte: every run
// ends, with at most one message, nothing outside the target folder, and
// only files that hold what one of the entries held.
TEST_F(ExtractHostile, EveryTruncationAndBitFlipOfASmallArchiveEnds) {
    const std::vector<ZipEntrySpec> entries = {
        TextEntry("a.txt", "stored text, short"),
        TextEntry("dir/", ""),
        TextEntry("dir/b.txt", "deflated text deflated text deflated text", ZipMethod::Deflated),
    };
    const Bytes zip = MakeZip(entries);
    std::vector<Bytes> contents;
    for (const auto& entry : entries) contents.push_back(entry.data);

    auto check = [&](const Bytes& archive) {
        SetUp();
        InstallArchive(archive);
        int code = Run();
        EXPECT_TRUE(code == 0 || code == GUARD_FAILED) << code;
        EXPECT_LE(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
        ExpectNothingOutsideTarget();
        if (code == 0) {
            for (const auto& item : ReadTree(TargetHost())) {
                if (item.second.folder) continue;
                EXPECT_NE(std::find(contents.begin(), contents.end(), item.second.bytes), contents.end())
                    << item.first;
            }
        }
        TearDown();
    };
    for (size_t length = 0; length < zip.size(); length++) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        check(Bytes(zip.begin(), zip.begin() + static_cast<long>(length)));
    }
    for (size_t at = 0; at < zip.size(); at++) {
        SCOPED_TRACE("bit " + std::to_string(at % 8) + " of byte " + std::to_string(at) + " flipped");
        Bytes flipped = zip;
        flipped[at] ^= static_cast<uint8_t>(1u << (at % 8));
        check(flipped);
    }
}

}  // namespace
}  // namespace quonda_test
