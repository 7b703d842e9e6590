// What an extraction run does when it cannot go on: exactly one error box
// with the right text, the run ended with GUARD_FAILED, the files finished
// before it kept, the file being written closed as far as it got, and nothing
// written outside the target folder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/extract_run.h"
#include "platform/posix/test_control.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/own_file_fixture.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

// Stored in State.MainWindow so that each error box can be checked as owned by the main dialog.
const HWND kMainWindow = reinterpret_cast<HWND>(0x4D00);
// The first entry's contents: checked after each failure, and its length feeds SecondEntry's
// arithmetic.
const std::string kFirstText = "first file, finished before the trouble\r\n";

// Offsets inside a local header counted from its signature.
const size_t kLocalMethod = 8;
// The 32-bit CRC is stored little-endian, so byte 14 is its lowest byte.
const size_t kLocalCrc = 14;
// 16-bit little-endian name length; the name follows the 30 fixed bytes.
const size_t kLocalNameLength = 26;
const size_t kLocalHeaderBytes = 30;

// Writes a little-endian 16-bit field in place; at and at + 1 must lie inside zip.
void Put16(Bytes& zip, size_t at, uint16_t value) {
    zip[at] = static_cast<uint8_t>(value);
    zip[at + 1] = static_cast<uint8_t>(value >> 8);
}

// zlib's crc32 started from 0, the value a correct entry's header stores for these bytes.
uint32_t Crc(const std::string& text) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

// Offset of the second entry's local header in MakeZip's layout.
size_t SecondEntry() { return kLocalHeaderBytes + std::string("first.txt").size() + kFirstText.size(); }

// The number in angle brackets tells where reading stopped; the cases below pair 9 with an end
// after an entry, 4 with a local header, 1 with a name, 2 with entry data, 6 with a central header
// and 7 with the end record.
std::string ReadReport(int code) {
    return "Error reading C:\\SETUP.EXE.  Possible cause: bad disk or file transfer error. <" +
           std::to_string(code) + ">";
}

// An archive whose first entry is fine and whose second is `second`.
Bytes TwoEntries(const ZipEntrySpec& second) {
    // The first entry is always first.txt holding kFirstText, which is what SecondEntry's offset
    // counts on.
    return MakeZip({TextEntry("first.txt", kFirstText), second});
}

class ExtractErrors : public ExtractionTest {
protected:
    // OverwriteAll is set so that no overwrite question adds a second box; every failure must show
    // exactly one.
    void SetUp() override {
        ExtractionTest::SetUp();
        State.MainWindow = kMainWindow;
        State.OverwriteAll = 1;
    }

    // Runs and checks the common outcome: GUARD_FAILED after exactly one box
    // (the error, owned by the main dialog), the first file complete, no
    // output file open, the run's flag and cursor back.
    void ExpectFailure(const std::string& text) {
        EXPECT_EQ(Run(), GUARD_FAILED);
        ASSERT_EQ(platform::MessageBoxes().size(), 1u) << ::testing::PrintToString(BoxTexts());
        const auto& box = platform::MessageBoxes()[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.owner, kMainWindow);
        EXPECT_EQ(box.caption, "Quonda Self-Extractor");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONERROR));
        // 0 means the file being written when the run failed has been closed.
        EXPECT_EQ(State.OutputFile, 0);
        EXPECT_EQ(State.ExtractRunning, 0);
        ASSERT_FALSE(platform::CursorsSet().empty());
        EXPECT_EQ(platform::CursorsSet().back(), State.ArrowCursor);
        Tree target = ReadTree(TargetHost());
        // first.txt is checked only when it exists as a file; some cases never write it or leave a
        // folder of that name.
        if (target.count("first.txt") && !target["first.txt"].folder) {
            EXPECT_EQ(target["first.txt"].bytes, Bytes(kFirstText.begin(), kFirstText.end()));
        }
        ExpectNothingOutsideTarget();
    }
};

TEST_F(ExtractErrors, BadCrcNamesTheFullPathAndBothValuesAndKeepsTheFile) {
    const std::string text = "these bytes were damaged on the way";
    Bytes zip = TwoEntries(TextEntry("sub/bad.txt", text));
    const size_t crcAt = SecondEntry() + kLocalCrc;
    // Flipping the low bit of the stored CRC makes it Crc(text) ^ 1, while the data still gives
    // Crc(text).
    zip[crcAt] ^= 0x01;
    InstallArchive(zip);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "ZIP damaged: file C:\\target\\sub\\bad.txt: Bad CRC %08x (should be %08x).  "
                  "Possible cause: file transfer error.",
                  Crc(text), Crc(text) ^ 0x01);
    ExpectFailure(expected);
    // The damaged file stays on disk with its full data and is counted; FileCount 2 includes it.
    EXPECT_EQ(ReadHostFile(TargetHost("sub/bad.txt")), Bytes(text.begin(), text.end()));
    EXPECT_EQ(State.FileCount, 2);
}

TEST_F(ExtractErrors, EachConditionShowsItsMessage) {
    struct Case {
        const char* name;
        std::function<Bytes()> archive;  // installed with InstallArchive
        std::string text;
        bool firstFileKept;
    };
    const std::string unknownMethod = "Unsupported compression method";
    const std::string badHeader = "Invalid ZIP header.  Possible cause: file transfer error.";
    const std::string tooLong =
        "Zip contains filenames longer than are allowed by\nWindows. Quonda Self-Extractor cannot "
        "process this\nZip file.";
    const Case cases[] = {
        {"unknown method", [] {
             Bytes zip = TwoEntries(TextEntry("odd.bin", "imploded, say"));
             // Method 6 is not among those the extractor decodes.
             Put16(zip, SecondEntry() + kLocalMethod, 6);
             return zip; }, unknownMethod, true},
        {"unknown signature", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             // Changing the third signature byte makes the four bytes match no signature the walk
             // knows.
             zip[SecondEntry() + 2] = 9;
             return zip; }, badHeader, true},
        {"spanning marker in a single archive", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             // The four marker bytes are inserted before the second header, so the walk meets them
             // between entries.
             const uint8_t marker[] = {'P', 'K', 7, 8};
             zip.insert(zip.begin() + SecondEntry(), marker, marker + 4);
             return zip; }, badHeader, true},
        {"name of 201 bytes", [] {
             // 201 bytes, one more than the longest name accepted.
             return TwoEntries(TextEntry(std::string(201, 'n'), "x")); }, tooLong, true},
        {"name of 0 bytes", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             Put16(zip, SecondEntry() + kLocalNameLength, 0);
             return zip; }, badHeader, true},
        {"archive ends after an entry", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             // The cut falls exactly where the second header would start.
             zip.resize(SecondEntry());
             return zip; }, ReadReport(9), true},
        {"archive ends inside a local header", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             // 20 of the 30 fixed header bytes remain.
             zip.resize(SecondEntry() + 20);
             return zip; }, ReadReport(4), true},
        {"archive ends inside a name", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             // Only 3 bytes of the 10-byte name "second.txt" remain.
             zip.resize(SecondEntry() + kLocalHeaderBytes + 3);
             return zip; }, ReadReport(1), true},
        {"archive ends inside entry data", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", std::string(5000, 's')));
             // 3000 of the 5000 stored data bytes remain.
             zip.resize(SecondEntry() + kLocalHeaderBytes + 10 + 3000);
             return zip; }, ReadReport(2), true},
        {"archive ends inside a central header", [] {
             Bytes zip = TwoEntries(TextEntry("second.txt", "x"));
             // The central directory starts after the second header, its 10-byte name and its 1
             // data byte; the cut leaves 30 bytes of that central header.
             const size_t central = SecondEntry() + kLocalHeaderBytes + 10 + 1;
             zip.resize(central + 30);
             return zip; }, ReadReport(6), true},
        {"archive ends inside the end record", [] {
             Bytes zip = MakeZip({TextEntry("first.txt", kFirstText)});
             zip.resize(zip.size() - 5);
             return zip; }, ReadReport(7), true},
        {"central name of 201 bytes", [] {
             Bytes zip = MakeZip({TextEntry("first.txt", kFirstText)});
             // With a single entry, SecondEntry() is where the central directory starts, and
             // offset 28 is the name-length field of its first header.
             Put16(zip, SecondEntry() + 28, 201);
             return zip; }, tooLong, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a freshly set-up rig and is torn down afterwards, so boxes and files
        // do not carry over.
        SetUp();
        InstallArchive(c.archive());
        ExpectFailure(c.text);
        EXPECT_EQ(fs::exists(TargetHost("first.txt")), c.firstFileKept);
        TearDown();
    }
}

TEST_F(ExtractErrors, ReadErrorInsideADeflatedBlockFreesTheBlocksTables) {
    // Offset of the second entry's data: header, the 10-byte name, then data.
    const size_t data = SecondEntry() + kLocalHeaderBytes + std::string("second.txt").size();
    // Letters from a small alphabet: zlib codes them in a dynamic block. The
    // archive is cut inside the block, past the first 2048-byte read.
    std::string letters;
    // A fixed seed makes the letters, and so the compressed block, the same on every run.
    uint32_t seed = 12345;
    for (int i = 0; i < 12000; i++) {
        seed = seed * 1103515245u + 12345u;
        letters += static_cast<char>('a' + (seed >> 16) % 12);
    }
    Bytes dynamicBlock = TwoEntries(TextEntry("second.txt", letters, ZipMethod::Deflated));
    // The cut falls 3000 bytes into the compressed data.
    dynamicBlock.resize(data + 3000);
    // A fixed block of literals 255 filling the first read, the entry
    // claiming one byte more than the file holds.
    std::string fixed(2048, '\xff');
    fixed[0] = '\xfb';
    Bytes fixedBlock = TwoEntries(TextEntry("second.txt", fixed));
    // The bytes are stored as given and then labelled deflated (method 8), so they are read as the
    // compressed stream.
    Put16(fixedBlock, SecondEntry() + kLocalMethod, 8);
    // 2048 is 0x0800; setting its low byte gives 0x0801.
    fixedBlock[SecondEntry() + 18] = 0x01;  // compressed size 2049
    // Exactly 2048 data bytes remain, so the 2049th byte the header promises cannot be read.
    fixedBlock.resize(data + 2048);

    const std::pair<const char*, const Bytes*> cases[] = {{"dynamic block", &dynamicBlock},
                                                          {"fixed block", &fixedBlock}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        SetUp();
        InstallArchive(*c.second);
        // Counted after the archive is installed, so equality after the run means every block the
        // run allocated was freed.
        const size_t before = platform::LiveMemoryBlocks();
        ExpectFailure(ReadReport(2));
        EXPECT_EQ(platform::LiveMemoryBlocks(), before);
        TearDown();
    }
}

TEST_F(ExtractErrors, NameEndsAtItsFirstNul) {
    // As a string "a/b" is a file, whatever follows the NUL: it is written
    // inside the target folder, not taken for a folder entry outside it.
    InstallArchive(TwoEntries(TextEntry(std::string("a/b\0/", 5), "inside")));
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    // Only the bytes before the NUL make the name, so the file lands at a/b inside the target.
    EXPECT_EQ(ReadHostFile(TargetHost("a/b")), Bytes({'i', 'n', 's', 'i', 'd', 'e'}));
    ExpectNothingOutsideTarget();

    SetUp();
    // A name that starts with NUL is empty as a string and is refused as a bad header.
    InstallArchive(TwoEntries(TextEntry(std::string("\0name", 5), "x")));
    ExpectFailure("Invalid ZIP header.  Possible cause: file transfer error.");
    // Only first.txt remains in the target.
    EXPECT_EQ(ReadTree(TargetHost()).size(), 1u);
}

TEST_F(ExtractErrors, UnknownMethodLeavesTheEmptyFileButAnEmptyEntryNeedsNoMethod) {
    Bytes zip = TwoEntries(TextEntry("odd.bin", "imploded, say"));
    Put16(zip, SecondEntry() + kLocalMethod, 6);
    InstallArchive(zip);
    EXPECT_EQ(Run(), GUARD_FAILED);
    // The file is created before the method is found unsupported, and is left empty.
    EXPECT_TRUE(fs::exists(TargetHost("odd.bin")));
    EXPECT_EQ(fs::file_size(TargetHost("odd.bin")), 0u);

    SetUp();
    Bytes empty = TwoEntries(TextEntry("none.bin", ""));
    // An entry with no data never reaches decoding, so method 6 does no harm.
    Put16(empty, SecondEntry() + kLocalMethod, 6);
    InstallArchive(empty);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(State.FileCount, 2);
    EXPECT_TRUE(fs::exists(TargetHost("none.bin")));
    // No data, nothing to report.
    for (const auto& call : platform::WindowCalls()) EXPECT_NE(call.text, "Unzipping none.bin");
}

TEST_F(ExtractErrors, ZipDataOffsetThatCannotBeReached) {
    // 0xFFFFFFFF is -1 as a seek distance, the very result of a failed seek.
    for (uint32_t offset : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(offset);
        SetUp();
        InstallArchive(MakeZip({TextEntry("first.txt", kFirstText)}));
        // Where the run seeks to find the archive data.
        StubHeader.ZipDataOffset = offset;
        if (offset == 0x7FFFFFFFu) {
            // Reached, but nothing is there.
            ExpectFailure(ReadReport(9));
        } else {
            ExpectFailure("I/O error on file.  Possible cause: file transfer error.");
        }
        // Nothing is extracted when the archive data cannot be found.
        EXPECT_FALSE(fs::exists(TargetHost("first.txt")));
        TearDown();
    }
}

TEST_F(ExtractErrors, PasswordMissingOrWrong) {
    const std::string fixture = std::string(FIXTURES_DIR) + "/encrypted/infozip-deflated.zip";
    // A writable array, as PasswordText takes a char pointer.
    char wrong[] = "Secret";
    struct Case {
        char* password;
        const char* text;
    } cases[] = {{nullptr, "No password specified"}, {wrong, "Incorrect password specified"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        InstallArchive(ReadHostFile(fixture));
        // nullptr stands for no password being given.
        State.PasswordText = c.password;
        ExpectFailure(c.text);
        // The password is checked before the file is created.
        EXPECT_TRUE(ReadTree(TargetHost()).empty());
        TearDown();
    }
}

TEST_F(ExtractErrors, OutputFileThatCannotBeCreated) {
    // A folder occupies the path the file needs, so creating the file fails; ExpectFailure then
    // skips its content check, since first.txt is a folder.
    fs::create_directories(TargetHost("first.txt"));
    InstallArchive(MakeZip({TextEntry("first.txt", kFirstText)}));
    ExpectFailure("Can't create output file: C:\\target\\first.txt");
}

TEST_F(ExtractErrors, FoldersThatCannotBeMade) {
    struct Case {
        const char* name;
        const char* target;
        const char* entry;
        std::string text;
    } cases[] = {
        {"drive that does not exist", "Q:\\unzipped", "first.txt",
         "Drive Q is not a valid drive, unzip operation cancelled."},
        // The file counts as the folder that exists; the file in it cannot be made.
        {"a file where a folder must go", "C:\\target", "first.txt/inner.txt",
         "Can't create output file: C:\\target\\first.txt\\inner.txt"},
        {"network share: server and share are used, not made", "\\\\server\\share\\dir", "x.txt",
         "Could not create \"\\\\server\\share\\dir\" - unzip operation cancelled."},
        {"directory entry under a file", "C:\\target", "first.txt/sub/",
         "Could not create \"C:\\target\\first.txt\\sub\" - unzip operation cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        lstrcpyA(State.TargetFolder, c.target);
        InstallArchive(MakeZip({TextEntry("first.txt", kFirstText), TextEntry(c.entry, "x")}));
        // Only cases with the rig's own target go through ExpectFailure, whose checks of the
        // target tree assume that folder; the others check only the box.
        if (std::string(c.target) != "C:\\target") {
            EXPECT_EQ(Run(), GUARD_FAILED);
            ASSERT_EQ(BoxTexts().size(), 1u);
            EXPECT_EQ(BoxTexts()[0], c.text);
        } else {
            ExpectFailure(c.text);
        }
        TearDown();
    }
}

TEST_F(ExtractErrors, JoinedPathOver263CharactersIsRefused) {
    const std::string tooLong =
        "Zip contains filenames longer than are allowed by\nWindows. Quonda Self-Extractor cannot "
        "process this\nZip file.";
    // The target folder has 63 characters: with its separator and a name of
    // 200 (the longest accepted) the path has 264, one more than the name
    // buffers hold. Shorter paths past the Windows limit are refused by the
    // system (ExtractHostile.PathsPastTheWindowsLimitEndWithTheCreateMessage).
    const std::string sub(53, 'd');
    // "/" makes a directory entry of 199 'o' plus the slash; "" makes a file entry of 200 'o';
    // both names are 200 bytes.
    for (const std::string suffix : {"/", ""}) {
        SCOPED_TRACE(suffix.empty() ? "file entry" : "directory entry");
        SetUp();
        const std::string over = std::string(200 - suffix.size(), 'o') + suffix;
        InstallArchive(MakeZip({TextEntry("first.txt", kFirstText), TextEntry(over, "")}));
        // The 53-character folder must exist on the host, so the join, not a missing folder, is
        // what fails.
        fs::create_directories(TargetHost(sub));
        // "C:\target\" is 10 characters; with 53 'd' the target has 63.
        lstrcpyA(State.TargetFolder, ("C:\\target\\" + sub).c_str());
        EXPECT_EQ(Run(), GUARD_FAILED);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], tooLong);
        // Only first.txt is there; the refused entry left nothing.
        EXPECT_EQ(ReadTree(TargetHost(sub)).size(), 1u);  // first.txt
        TearDown();
    }
}

TEST_F(ExtractErrors, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
    // The names cover ".." parts behind either separator or next to spaces, runs of more than two
    // dots, and drive prefixes.
    const char* const unsafe[] = {
        "../evil.txt",      "a/../../evil.txt", "..\\evil.txt",  ".. /evil.txt", "..../evil.txt",
        "a/ . ./evil.txt",  "a/..",             "C:evil.txt",    "c:/evil.txt",  "../evil/",
        "a/.. ./b/",
    };
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        SetUp();
        InstallArchive(TwoEntries(TextEntry(name, "escaped")));
        ExpectFailure(std::string("Zip contains an unsafe file name: ") + name +
                      " - unzip operation cancelled.");
        // The refusal comes before the unsafe entry writes anything; only first.txt exists.
        EXPECT_EQ(ReadTree(TargetHost()).size(), 1u);
        TearDown();
    }
}

TEST_F(ExtractErrors, NamesThatOnlyLookOddStayInside) {
    // A ".." that merely touches other characters, a lone "." part, a leading dot and a leading
    // separator all resolve inside the target.
    const char* const names[] = {"..a/x.txt", ".hidden/y.txt", "a/./b.txt", "name../z.txt", "a..b.txt",
                                 "/rooted.txt"};
    std::vector<ZipEntrySpec> entries;
    for (const char* name : names) entries.push_back(TextEntry(name, name));
    InstallArchive(MakeZip(entries));
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(State.FileCount, 6);
    ExpectNothingOutsideTarget();
    EXPECT_TRUE(fs::exists(TargetHost("rooted.txt")));
    // "a/./b.txt" lands at a/b.txt with the "." part dropped.
    EXPECT_TRUE(fs::exists(TargetHost("a/b.txt")));
}

TEST_F(ExtractErrors, TheStartUpGuardIsBackInForceAfterARun) {
    InstallArchive(TwoEntries(TextEntry("../evil.txt", "x")));
    // Static, so the lambda, which captures nothing, can still keep the run's code.
    static int runCode;
    // The run fails on the unsafe name and returns; the fatal error raised after it must then
    // reach this outer guard, showing a second box.
    int outer = RunGuarded([] {
        runCode = RunExtraction();
        RaiseFatalError("after the run");
    });
    EXPECT_EQ(runCode, GUARD_FAILED);
    EXPECT_EQ(outer, GUARD_FAILED);
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1], "after the run");
}

}  // namespace
}  // namespace quonda_test
