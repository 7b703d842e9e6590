// Opening and checking the own file: SetUpExtractor and its steps, on
// self-extractors built from a synthetic stub image.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "builder/sfx_builder.h"
#include "container/set_up.h"
#include "platform/posix/test_control.h"
#include "support/own_file_fixture.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

// Expected text of the box SetUpExtractor shows when the end record is not at the header's offset.
// The run of spaces inside it is part of the compared string, so the shown text must match it
// character for character.
const char kDamaged[] =
    "Zip file is damaged, truncated, or has been changed since it was created.   "
    "If you downloaded this file, try downloading again.";

// Builds the two-entry archive used throughout: a short text and a 3000-byte entry marked
// Deflated. It wraps them with the synthetic stub, so each file differs only in what the options
// put into its TextBlock and in its CRC mode.
FileBytes BuildSfx(const quonda::BuildOptions& options) {
    FileBytes zip = MakeZip({TextEntry("readme.txt", "Read me first.\n"),
                             TextEntry("docs/notes.txt", std::string(3000, 'n'), ZipMethod::Deflated)});
    return quonda::BuildSelfExtractor(MakeSyntheticStub(), zip, options);
}

// All four strings are non-empty, so set-up has something to copy into each State field and tests
// can tell a skipped string from a read one.
quonda::BuildOptions Options(quonda::StubCrc crc = quonda::StubCrc::WholeFile) {
    quonda::BuildOptions options;
    options.folder = "C:\\Unzipped";
    options.startupMessage = "Hello there";
    options.caption = "My Caption";
    options.info = "made for the tests";
    options.crc = crc;
    return options;
}

// Offset of the StubHeader in a built file.
size_t HeaderAt(const FileBytes& file) { return quonda::ReadStubHeader(file).fileOffset; }

// Tests that loop over cases call SetUp and TearDown themselves around each pass. That gives every
// case its own file, State and an empty list of message boxes, on top of the pass the framework
// already runs.
class SetUpTest : public OwnFileTest {
protected:
    // The one box that must have been shown, with MB_ICONERROR and no owner.
    void ExpectOneErrorBox(const std::string& text) {
        // ASSERT stops the test here: with no box at all, the index on the next line would read
        // past the list.
        ASSERT_EQ(platform::MessageBoxes().size(), 1u);
        const auto& box = platform::MessageBoxes()[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, "Quonda Self-Extractor");
        EXPECT_EQ(box.style, (UINT)MB_ICONERROR);
        EXPECT_EQ(box.owner, nullptr);
    }

    // Presents the own file as disk 1 of a spanned set in drive A:, where
    // the set's volumes carry the ".EXE" name.
    void PresentAsFirstDisk() {
        // Drive A: maps onto the fixture's folder as a removable disk labelled as disk 1. The own
        // file is copied there under the ".EXE" name, and OwnPath is pointed at it through the
        // drive letter.
        platform::MapDrive('A', folder_, DRIVE_REMOVABLE, "PKBACK# 001");
        std::filesystem::copy_file(OwnHostPath(), folder_ + "/own.EXE");
        lstrcpyA(State.OwnPath, "A:\\own.exe");
    }
};

// The same built archive must pass set-up under each of the three CRC modes. Each pass checks
// every State field set-up fills, from the open archive handle and buffers to the four texts.
TEST_F(SetUpTest, AcceptsABuiltFileUnderEveryCrcMode) {
    for (auto crc : {quonda::StubCrc::WholeFile, quonda::StubCrc::FromSections, quonda::StubCrc::None}) {
        SetUp();
        InstallOwnFile(BuildSfx(Options(crc)));
        EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
        EXPECT_TRUE(platform::MessageBoxes().empty());
        EXPECT_NE(State.ArchiveFile, 0);
        EXPECT_NE(State.Window, nullptr);
        EXPECT_NE(State.InputBuffer, nullptr);
        EXPECT_NE(State.OutputBuffer, nullptr);
        EXPECT_STREQ(State.TargetFolder, "C:\\Unzipped");
        ASSERT_NE(State.StartupMessage, nullptr);
        EXPECT_STREQ(State.StartupMessage, "Hello there");
        EXPECT_STREQ(State.CustomCaption, "My Caption");
        EXPECT_STREQ(State.InfoText, "made for the tests");
        EXPECT_EQ(State.Spanned, 0);
        // Comparing SigEnd shows that set-up assembled the signatures itself.
        EXPECT_STREQ(State.SigEnd, "PK\x05\x06");
        TearDown();
    }
}

// Each compare covers 5 bytes, so it also requires the NUL after the 4 signature characters.
// "PK00" is held the same way as the four binary signatures.
TEST_F(SetUpTest, AssemblesTheFiveSignatures) {
    AssembleSignatures();
    EXPECT_EQ(std::string(State.SigLocal, 5), std::string("PK\x03\x04\0", 5));
    EXPECT_EQ(std::string(State.SigCentral, 5), std::string("PK\x01\x02\0", 5));
    EXPECT_EQ(std::string(State.SigEnd, 5), std::string("PK\x05\x06\0", 5));
    EXPECT_EQ(std::string(State.SigSpan, 5), std::string("PK\x07\x08\0", 5));
    EXPECT_EQ(std::string(State.SigSpanOnce, 5), std::string("PK00\0", 5));
}

// The file is built with a caption, but the flag is cleared only in the loaded header. Set-up then
// leaves CustomCaption empty yet still finds the info string that follows the caption in the
// block.
TEST_F(SetUpTest, CaptionIsSteppedOverWithoutTheCaptionFlag) {
    auto options = Options(quonda::StubCrc::None);
    FileBytes file = BuildSfx(options);
    InstallOwnFile(file);
    StubHeader.Flags &= ~SFXF_CUSTOM_CAPTION;
    EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_STREQ(State.CustomCaption, "");
    EXPECT_STREQ(State.InfoText, "made for the tests");
}

// An empty startup message yields a null pointer, not an empty string.
TEST_F(SetUpTest, EmptyStartupMessageLeavesNoBlock) {
    auto options = Options();
    options.startupMessage = "";
    InstallOwnFile(BuildSfx(options));
    EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_EQ(State.StartupMessage, nullptr);
}

// TextBlockOffset 0 means no block at all: set-up still succeeds, with every string empty and no
// startup message.
TEST_F(SetUpTest, WithoutTextBlockEveryStringStaysEmpty) {
    InstallOwnFile(BuildSfx(Options(quonda::StubCrc::None)));
    StubHeader.TextBlockOffset = 0;
    EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_STREQ(State.TargetFolder, "");
    EXPECT_STREQ(State.CustomCaption, "");
    EXPECT_STREQ(State.InfoText, "");
    EXPECT_EQ(State.StartupMessage, nullptr);
}

// A change to the file after the build, applied to the bytes on disk and/or to
// the header as the process sees it.
struct Damage {
    // Shown in the trace of each case.
    const char* name;
    quonda::StubCrc crc;
    // Edits to the header reach only StubHeader in memory, while edits to the bytes are written to
    // disk, so one case can damage either view.
    void (*change)(FileBytes& file, SfxStubHeader& header);
};

// Each case is paired with the CRC mode under which it must be caught. Byte changes covered by a
// CRC use WholeFile or FromSections; the range and string checks use None, so the CRC cannot be
// what refuses them.
const Damage kHeaderCorrupt[] = {
    {"a stub code byte", quonda::StubCrc::WholeFile,
     [](FileBytes& f, SfxStubHeader&) { f[kSyntheticTextRaw + 0x20] ^= 1; }},
    {"a TextBlock character", quonda::StubCrc::WholeFile,
     [](FileBytes& f, SfxStubHeader& h) { f[h.TextBlockOffset] ^= 1; }},
    {"a flag bit without effect", quonda::StubCrc::FromSections,
     [](FileBytes& f, SfxStubHeader&) { f[HeaderAt(f) + STUB_OFF_FLAGS] ^= 0x20; }},
    {"a section table byte", quonda::StubCrc::FromSections,
     [](FileBytes& f, SfxStubHeader&) { f[kSyntheticSectionTable + 1] ^= 1; }},
    {"the PE checksum without the sections flag", quonda::StubCrc::WholeFile,
     [](FileBytes& f, SfxStubHeader&) { f[kSyntheticPeOffset + 24 + 64] ^= 1; }},
    {"ZIP data offset 0", quonda::StubCrc::WholeFile,
     [](FileBytes&, SfxStubHeader& h) { h.ZipDataOffset = 0; }},
    {"ZIP data offset past the end of the file", quonda::StubCrc::WholeFile,
     [](FileBytes& f, SfxStubHeader& h) { h.ZipDataOffset = (uint32_t)f.size() + 100; }},
    {"marker missing from the file", quonda::StubCrc::WholeFile,
     [](FileBytes& f, SfxStubHeader&) { f[HeaderAt(f) + 1] = 'x'; }},
    {"CRC start beyond the ZIP data offset", quonda::StubCrc::FromSections,
     [](FileBytes& f, SfxStubHeader&) { quonda::PutU32(f, PE_OFFSET_FIELD, 0x7FFFFFF0u); }},
    {"CRC range too short for the DOS header", quonda::StubCrc::FromSections,
     [](FileBytes&, SfxStubHeader& h) { h.ZipDataOffset = 0x30; }},
    {"TextBlock longer than 1256 bytes", quonda::StubCrc::None,
     [](FileBytes&, SfxStubHeader& h) { h.TextBlockOffset = h.ZipDataOffset - 1257; }},
    {"ZIP data offset below the TextBlock", quonda::StubCrc::None,
     [](FileBytes&, SfxStubHeader& h) { h.ZipDataOffset = h.TextBlockOffset - 1; }},
    {"TextBlock past the end of the file", quonda::StubCrc::None,
     [](FileBytes& f, SfxStubHeader& h) {
         // ZipDataOffset stays 20 bytes above the TextBlock, so the two keep their order and both
         // simply lie beyond the file.
         h.TextBlockOffset = (uint32_t)f.size() + 10;
         h.ZipDataOffset = h.TextBlockOffset + 20;
     }},
    {"last string without terminator", quonda::StubCrc::None,
     [](FileBytes& f, SfxStubHeader& h) { f[h.ZipDataOffset - 1] = 'x'; }},
    {"folder string longer than a path", quonda::StubCrc::None,
     [](FileBytes& f, SfxStubHeader& h) {
         // Turns the whole TextBlock but its last NUL into one long string.
         for (uint32_t at = h.TextBlockOffset; at + 1 < h.ZipDataOffset; at++) f[at] = 'a';
         // The fill stops one byte short, keeping the final NUL. With the block moved to 300 bytes
         // before the ZIP data, the folder becomes 299 characters, above the 260 that
         // TextBlockTest shows a folder may hold.
         h.TextBlockOffset = h.ZipDataOffset - 300;
     }},
};

TEST_F(SetUpTest, DamagedFileIsRefusedAsHeaderCorrupt) {
    for (const Damage& d : kHeaderCorrupt) {
        SCOPED_TRACE(d.name);
        SetUp();
        auto options = Options(d.crc);
        // 400 info characters make the TextBlock longer than 300 bytes, so the long-string case's
        // 300-byte window lies wholly inside bytes its loop overwrote.
        options.info = std::string(400, 'i');  // room for the long-string case
        FileBytes file = BuildSfx(options);
        // The header is loaded from the undamaged file first, so a change can look up
        // TextBlockOffset or ZipDataOffset and edit StubHeader before the bytes are written out.
        LoadStubHeader(file);
        d.change(file, StubHeader);
        WriteOwnFile(file);
        EXPECT_EQ(RunGuarded(SetUpExtractor), GUARD_FAILED);
        ExpectOneErrorBox(HeaderCorruptText);
        TearDown();
    }
}

// The header is loaded but no own file is written, so the open fails.
TEST_F(SetUpTest, MissingOwnFileIsHeaderCorrupt) {
    LoadStubHeader(BuildSfx(Options()));
    EXPECT_EQ(RunGuarded(SetUpExtractor), GUARD_FAILED);
    ExpectOneErrorBox(HeaderCorruptText);
}

TEST_F(SetUpTest, OwnFileOpenForWritingElsewhereIsHeaderCorrupt) {
    InstallOwnFile(BuildSfx(Options()));
    // Another handle holding the file open for writing, with sharing allowed, must still end in
    // the header-corrupt box.
    HFILE writer = _lopen(State.OwnPath, OF_WRITE | OF_SHARE_DENY_NONE);
    ASSERT_NE(writer, HFILE_ERROR);
    EXPECT_EQ(RunGuarded(SetUpExtractor), GUARD_FAILED);
    ExpectOneErrorBox(HeaderCorruptText);
}

TEST_F(SetUpTest, NoMemoryIsHeaderCorrupt) {
    struct Case {
        quonda::StubCrc crc;
        // Bytes the platform layer will still hand out; 0 makes the first allocation fail.
        long long budget;  // bytes that can still be had
    } cases[] = {
        {quonda::StubCrc::WholeFile, 0},               // no copy of the stub for its CRC
        {quonda::StubCrc::None, 32776 + 2068},         // the output buffer fails
    };
    for (const auto& c : cases) {
        SetUp();
        InstallOwnFile(BuildSfx(Options(c.crc)));
        platform::SetMemoryBudget(c.budget);
        EXPECT_EQ(RunGuarded(SetUpExtractor), GUARD_FAILED);
        ExpectOneErrorBox(HeaderCorruptText);
        TearDown();
    }
}

// The code byte whose change fails the whole-file CRC in kHeaderCorrupt is accepted when the stub
// CRC is off.
TEST_F(SetUpTest, StubCrcZeroSkipsTheCheckOfAnAlteredFile) {
    FileBytes file = BuildSfx(Options(quonda::StubCrc::None));
    file[kSyntheticTextRaw + 0x20] ^= 1;
    InstallOwnFile(file);
    EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_TRUE(platform::MessageBoxes().empty());
}

TEST_F(SetUpTest, CrcFromSectionsIgnoresThePeHeadersBeforeTheSectionTable) {
    FileBytes file = BuildSfx(Options(quonda::StubCrc::FromSections));
    // The checksum field sits 64 bytes into the optional header, after the 4-byte PE signature and
    // the 20-byte file header. Under WholeFile this same byte is refused.
    file[kSyntheticPeOffset + 24 + 64] ^= 0xFF;  // the PE checksum field
    // Offset 0x40 lies just past the 64-byte DOS header.
    file[0x40] ^= 0xFF;                          // the DOS stub area
    InstallOwnFile(file);
    EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_TRUE(platform::MessageBoxes().empty());
}

TEST_F(SetUpTest, EndRecordMustBeWhereTheHeaderSays) {
    struct Case {
        const char* name;
        // A shift of -4 points inside the archive; 100000 points past the file.
        int32_t shift;       // added to the end-record offset
        bool useZero;        // offset 0: no check
        uint32_t extraFlags;
        bool accepted;
    } cases[] = {
        {"in place", 0, false, 0, true},
        {"pointing elsewhere", -4, false, 0, false},
        {"past the end of the file", 100000, false, 0, false},
        {"offset 0", 0, true, 0, true},
        {"spanned set skips the check", -4, false, SFXF_SPANNED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallOwnFile(BuildSfx(Options(quonda::StubCrc::None)));
        // Zero turns the check off; otherwise the built offset is moved by the shift.
        StubHeader.EndRecordOffset = c.useZero ? 0 : StubHeader.EndRecordOffset + c.shift;
        StubHeader.Flags |= c.extraFlags;
        // A spanned set needs disk 1 in drive A:, so without this the spanned case would fail on
        // the disk rather than pass.
        if (c.extraFlags & SFXF_SPANNED) PresentAsFirstDisk();
        int code = RunGuarded(SetUpExtractor);
        if (c.accepted) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(platform::MessageBoxes().empty());
        } else {
            EXPECT_EQ(code, GUARD_FAILED);
            // This refusal uses the damaged-archive text, not HeaderCorruptText.
            ExpectOneErrorBox(kDamaged);
        }
        TearDown();
    }
}

TEST_F(SetUpTest, SpannedSetReadsItsTextsFromTheFirstDisk) {
    InstallOwnFile(BuildSfx(Options(quonda::StubCrc::None)));
    // With both flags set, State.Spanned and State.SpanExe must read 1. The texts still come
    // through, and the set starts at disk 1.
    StubHeader.Flags |= SFXF_SPANNED | SFXF_SPAN_EXE;
    PresentAsFirstDisk();
    EXPECT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_EQ(State.Spanned, 1);
    EXPECT_EQ(State.SpanExe, 1);
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_STREQ(State.TargetFolder, "C:\\Unzipped");
    EXPECT_EQ(State.CurrentDisk, 1);
}

TEST_F(SetUpTest, SpannedSetWithoutItsFirstDiskAsksWithoutOwner) {
    InstallOwnFile(BuildSfx(Options(quonda::StubCrc::None)));
    StubHeader.Flags |= SFXF_SPANNED | SFXF_SPAN_EXE;
    PresentAsFirstDisk();
    // Relabelling the drive as disk 2 makes set-up prompt for disk 1. The queued IDCANCEL answers
    // that prompt, and set-up fails without a second box.
    platform::SwapDisk('A', folder_, "PKBACK# 002");
    platform::QueueAnswer(IDCANCEL);
    EXPECT_EQ(RunGuarded(SetUpExtractor), GUARD_FAILED);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text, "Please insert disk 1 in drive A:.");
    EXPECT_EQ(platform::MessageBoxes()[0].owner, nullptr);
}

class OwnFileCheckTest : public OwnFileTest {};

// CheckOwnFile returns 1 or 0 and never shows a box.
TEST_F(OwnFileCheckTest, PassesOnlyWhileTheEntryPointIsTheRecordedOne) {
    struct Case {
        const char* name;
        void (*change)(FileBytes& file);
        int expected;
    } cases[] = {
        {"as built", [](FileBytes&) {}, 1},
        {"entry point changed", [](FileBytes& f) { quonda::PutU32(f, kSyntheticPeOffset + 40, 0x1234); }, 0},
        {"shorter than a DOS header", [](FileBytes& f) { f.resize(63); }, 0},
        {"PE header offset past the end", [](FileBytes& f) { quonda::PutU32(f, PE_OFFSET_FIELD, 0x100000); }, 0},
        {"PE headers cut short", [](FileBytes& f) { f.resize(kSyntheticPeOffset + 200); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FileBytes file = BuildSfx(Options());
        LoadStubHeader(file);
        c.change(file);
        WriteOwnFile(file);
        EXPECT_EQ(CheckOwnFile(), c.expected);
        EXPECT_TRUE(platform::MessageBoxes().empty());
        TearDown();
    }
}

// The first call finds no file; the second has the file but no memory.
TEST_F(OwnFileCheckTest, MissingFileOrNoMemoryFails) {
    LoadStubHeader(BuildSfx(Options()));
    EXPECT_EQ(CheckOwnFile(), 0);  // never written
    InstallOwnFile(BuildSfx(Options()));
    platform::SetMemoryBudget(0);
    EXPECT_EQ(CheckOwnFile(), 0);
}

// The check must still pass while set-up holds the archive open.
TEST_F(OwnFileCheckTest, WorksBesideTheOpenArchive) {
    InstallOwnFile(BuildSfx(Options()));
    ASSERT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_EQ(CheckOwnFile(), 1);
}

TEST_F(OwnFileCheckTest, TearDownClosesFilesAndFreesBuffers) {
    InstallOwnFile(BuildSfx(Options()));
    ASSERT_EQ(RunGuarded(SetUpExtractor), 0);
    HFILE archive = State.ArchiveFile;
    // An output file is opened by hand so teardown must close two handles, not just the archive.
    State.OutputFile = _lcreat(platform::WindowsPath(folder_ + "/out.bin").c_str(), 0);
    HFILE output = State.OutputFile;
    ASSERT_NE(output, HFILE_ERROR);
    TearDownExtractor();
    EXPECT_EQ(State.ArchiveFile, 0);
    EXPECT_EQ(State.OutputFile, 0);
    EXPECT_EQ(State.Window, nullptr);
    EXPECT_EQ(State.InputBuffer, nullptr);
    EXPECT_EQ(State.OutputBuffer, nullptr);
    char byte;
    // A read returning -1 and a second close failing show that both handles were closed, not
    // merely zeroed in State.
    EXPECT_EQ(_lread(archive, &byte, 1), (UINT)-1);  // closed
    EXPECT_EQ(_lclose(output), HFILE_ERROR);         // closed
}

}  // namespace
}  // namespace quonda_test

namespace quonda_test {
namespace {

// A file whose TextBlock is exactly `block`, ending at the ZIP data as always;
// StubHeader is loaded from it.
FileBytes WithTextBlock(const std::string& block) {
    // CRC None, so overwriting the bytes before the ZIP data is not caught by a CRC. The block
    // must end exactly at ZipDataOffset, and TextBlockOffset is moved to its first byte in
    // StubHeader only.
    quonda::BuildOptions options;
    options.crc = quonda::StubCrc::None;
    FileBytes file = BuildSfx(options);
    LoadStubHeader(file);
    uint32_t start = StubHeader.ZipDataOffset - (uint32_t)block.size();
    std::copy(block.begin(), block.end(), file.begin() + start);
    StubHeader.TextBlockOffset = start;
    return file;
}

// Five NUL-terminated strings in the order set-up reads them. The second is filled with a fixed
// word, and no State field is checked for it.
std::string Strings(const std::string& folder, const std::string& message, const std::string& caption,
                    const std::string& info) {
    return folder + '\0' + "ignored" + '\0' + message + '\0' + caption + '\0' + info + '\0';
}

class TextBlockTest : public OwnFileTest {};

// Limits shown by the pairs: folder 260, message 513, caption 64, info 511 characters. Fewer than
// five strings or an empty block is refused.
TEST_F(TextBlockTest, StringsFitTheirBlocksOrTheFileIsRefused) {
    struct Case {
        const char* name;
        std::string block;
        uint32_t flags;
        bool accepted;
    } cases[] = {
        {"folder of 260", Strings(std::string(260, 'f'), "", "", ""), 0, true},
        {"folder of 261", Strings(std::string(261, 'f'), "", "", ""), 0, false},
        {"message of 513", Strings("", std::string(513, 'm'), "", ""), 0, true},
        {"message of 514", Strings("", std::string(514, 'm'), "", ""), 0, false},
        {"caption of 64", Strings("", "", std::string(64, 'c'), ""), SFXF_CUSTOM_CAPTION, true},
        {"caption of 65", Strings("", "", std::string(65, 'c'), ""), SFXF_CUSTOM_CAPTION, false},
        {"caption of 65 stepped over", Strings("", "", std::string(65, 'c'), ""), 0, true},
        {"info of 511", Strings("", "", "", std::string(511, 'i')), 0, true},
        {"info of 512", Strings("", "", "", std::string(512, 'i')), 0, false},
        {"four strings only", std::string("a\0b\0c\0d\0", 8), 0, false},
        {"empty block", std::string(), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteOwnFile(WithTextBlock(c.block));
        // The flag is set after WithTextBlock loaded StubHeader, so only the in-memory header
        // carries it.
        StubHeader.Flags |= c.flags;
        int code = RunGuarded(SetUpExtractor);
        EXPECT_EQ(code, c.accepted ? 0 : GUARD_FAILED);
        if (!c.accepted) {
            ASSERT_EQ(platform::MessageBoxes().size(), 1u);
            EXPECT_EQ(platform::MessageBoxes()[0].text, HeaderCorruptText);
        }
        TearDown();
    }
}

// Distinct strings in each slot show that no field takes its neighbour's string.
TEST_F(TextBlockTest, StringsLandInTheirPlaces) {
    WriteOwnFile(WithTextBlock(Strings("D:\\Target", "Start?", "Title", "How it was made")));
    StubHeader.Flags |= SFXF_CUSTOM_CAPTION;
    ASSERT_EQ(RunGuarded(SetUpExtractor), 0);
    EXPECT_STREQ(State.TargetFolder, "D:\\Target");
    ASSERT_NE(State.StartupMessage, nullptr);
    EXPECT_STREQ(State.StartupMessage, "Start?");
    EXPECT_STREQ(State.CustomCaption, "Title");
    EXPECT_STREQ(State.InfoText, "How it was made");
}

}  // namespace
}  // namespace quonda_test
