// Inspection of built self-extractors: what it reports must match the
// options that built the file, and a file changed afterwards must show the
// check it now fails. Stubs are synthetic PE32 images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stub_header.h"
#include "builder/inspect.h"
#include "builder/sfx_builder.h"
#include "builder/spanned_set.h"
#include "extract/entry_names.h"
#include "support/byte_fields.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

using quonda::CheckResult;
using Bytes = std::vector<uint8_t>;

// readme.txt has 7 bytes and notes.txt has 400, so the tests below expect 407 unpacked bytes. The
// folder entry adds nothing.
Bytes SampleZip() {
    return MakeZip({TextEntry("readme.txt", "read me"), TextEntry("docs/", ""),
                    TextEntry("docs/notes.txt", std::string(400, 'n'), ZipMethod::Deflated)});
}

// 0x00020000 is a bit the inspector has no name for, so it must come out as hex and "unknown to
// this version".
quonda::BuildOptions SampleOptions() {
    quonda::BuildOptions options;
    options.folder = "C:\\Target";
    options.caption = "Setup of things";
    options.info = "made for the test";
    options.flags = SFXF_AUTO | SFXF_OVERWRITE | 0x00020000;
    options.crc = quonda::StubCrc::FromSections;
    return options;
}

TEST(BuilderInspect, ReportsWhatTheOptionsBuilt) {
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(0x1044), SampleZip(), SampleOptions());
    const quonda::Inspection in = quonda::InspectSelfExtractor(built);

    EXPECT_EQ(in.header.fileOffset, kSyntheticStubHeader);
    // options.flags held only SFXF_AUTO, SFXF_OVERWRITE and the unknown bit. The build adds
    // SFXF_CUSTOM_CAPTION because a caption is set and SFXF_CRC_FROM_SECTIONS from the crc choice,
    // which is why the details view shows 0x00020A12.
    EXPECT_EQ(in.flagNames, (std::vector<std::string>{"SFXF_OVERWRITE", "SFXF_CUSTOM_CAPTION", "SFXF_AUTO",
                                                      "SFXF_CRC_FROM_SECTIONS", "0x00020000"}));
    ASSERT_TRUE(in.texts.has_value());
    EXPECT_EQ(in.texts->folder, "C:\\Target");
    EXPECT_EQ(in.texts->caption, "Setup of things");
    EXPECT_EQ(in.texts->info, "made for the test");
    ASSERT_TRUE(in.payloadSection.has_value());
    // The payload section begins exactly at the TextBlock.
    EXPECT_EQ(in.payloadSection->rawOffset, in.header.values.textBlockOffset);
    // 7 + 400 are the uncompressed sizes of the two files; the folder contributes zero.
    EXPECT_EQ(in.header.values.totalSize, 7u + 400u);
    EXPECT_EQ(in.stubCrc, CheckResult::Holds);
    EXPECT_EQ(in.ownFile, CheckResult::Holds);
    EXPECT_EQ(in.endRecord, CheckResult::Holds);
    EXPECT_FALSE(in.signed_);
    ASSERT_EQ(in.entries.size(), 3u);
    EXPECT_EQ(in.entries[2].name, "docs/notes.txt");
    // 8 is the deflate method number of the ZIP format.
    EXPECT_EQ(in.entries[2].fields.method, 8);
    EXPECT_EQ(in.entries[2].fields.uncompressedSize, 400u);
    // Sound() is expected true when every check holds.
    EXPECT_TRUE(in.Sound());

    const std::string details = quonda::FormatInspectionDetails(in, "x.exe");
    EXPECT_NE(details.find("  flags           0x00020A12 SFXF_OVERWRITE SFXF_CUSTOM_CAPTION SFXF_AUTO "
                           "SFXF_CRC_FROM_SECTIONS 0x00020000\n"),
              std::string::npos)
        << details;
    // The line must show the stored CRC in hex, followed by the verdict.
    EXPECT_NE(details.find("  stub CRC        " + quonda::Hex32(in.header.values.stubCrc) + " (holds; the file gives"),
              std::string::npos)
        << details;

    const std::string json = quonda::FormatInspectionJson(in, "x.exe");
    // JSON escapes the backslash, so C:\Target appears with it doubled, which is four backslashes
    // in C++ source.
    EXPECT_NE(json.find("\"folder\": \"C:\\\\Target\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"stubCrc\": \"holds\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"sound\": true"), std::string::npos) << json;
}

TEST(BuilderInspect, ReportsTheCheckAChangedFileFails) {
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(0x1044), SampleZip(), SampleOptions());
    // Read once from the built file and passed to every change, since the first case flips a byte
    // at that offset.
    const size_t textBlock = U32(built, kSyntheticStubHeader + STUB_OFF_TEXT_BLOCK);
    // In PE files the optional header follows the 4-byte signature and the 20-byte COFF header.
    const size_t optionalHeader = kSyntheticPeOffset + 24;
    const struct {
        const char* name;
        void (*change)(Bytes&, size_t);
        // A pointer to member picks which check must now fail, so one loop serves all cases.
        CheckResult quonda::Inspection::*check;
        bool sound;
        const char* words;  // the line of the plain view that says so
    } cases[] = {
        {"a TextBlock character", [](Bytes& b, size_t at) { b[at] ^= 1; }, &quonda::Inspection::stubCrc, false,
         "  checks itself            yes; the check FAILS now: the file changed after it was built\n"},
        {"the entry point", [](Bytes& b, size_t) { b[kSyntheticPeOffset + 24 + 16] ^= 1; },
         &quonda::Inspection::ownFile, false,
         "  PROBLEM                  its entry point is not the one it was built with: another tool rewrote it\n"},
        {"the end record's offset",
         [](Bytes& b, size_t) {
             // Moving the recorded end by one byte is enough for the end-record check to fail.
             SetU32(b, kSyntheticStubHeader + STUB_OFF_END_RECORD, U32(b, kSyntheticStubHeader + STUB_OFF_END_RECORD) + 1);
         },
         &quonda::Inspection::endRecord, false,
         "  PROBLEM                  the archive does not end where the program expects: it was moved or cut\n"},
        {"the TextBlock's offset",
         [](Bytes& b, size_t) { SetU32(b, kSyntheticStubHeader + STUB_OFF_TEXT_BLOCK, static_cast<uint32_t>(b.size())); },
         &quonda::Inspection::stubCrc, false,
         "  PROBLEM                  its texts cannot be read: its offsets lie outside the file\n"},
    };
    // The last case points the TextBlock at the file's size, just past its end. The texts then
    // cannot be read, and it is also the only case expecting the "(unreadable)" folder line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so one case's damage never leaks into the next.
        Bytes changed = built;
        // The first lambda uses the offset; the others ignore it and locate their own field.
        c.change(changed, textBlock);
        const quonda::Inspection in = quonda::InspectSelfExtractor(changed);
        EXPECT_EQ(in.*c.check, CheckResult::Fails);
        EXPECT_EQ(in.Sound(), c.sound);
        const std::string text = quonda::FormatInspection(in, "x.exe");
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        // Whichever check fails, the plain view must say the program will not start.
        EXPECT_NE(text.find("  starts                   no: it stops with an error message"), std::string::npos) << text;
        // The folder line reads "(unreadable)" exactly when the texts could not be parsed, and
        // never otherwise.
        EXPECT_EQ(text.find("  folder offered           (unreadable)\n") != std::string::npos, !in.texts) << text;
    }
    // The PE checksum lies before the section table: outside the CRC range.
    Bytes checksum = built;
    // The PE32 checksum sits 64 bytes into the optional header. Changing it must leave the CRC
    // holding, since that range starts after it.
    SetU32(checksum, optionalHeader + 64, 0xDEADBEEF);
    EXPECT_EQ(quonda::InspectSelfExtractor(checksum).stubCrc, CheckResult::Holds);
}

// The plain view says what the program does when run, in words: one case
// for each group of options, each with the lines it must show.
TEST(BuilderInspect, PlainViewSaysWhatTheProgramDoes) {
    // Every case built here has the CRC from sections unless it switches it off, as `plain` does.
    const auto options = [](uint32_t flags, const char* folder, const char* run) {
        quonda::BuildOptions built;
        built.flags = flags;
        built.folder = folder;
        built.runCommand = run;
        built.crc = quonda::StubCrc::FromSections;
        return built;
    };
    quonda::BuildOptions plain = options(0, "", "");
    plain.crc = quonda::StubCrc::None;
    // Info is set explicitly empty, so the view says "none". The TEMP case leaves info unset and
    // gets the builder's "Made by quonda-build" default instead.
    plain.info = "";
    quonda::BuildOptions asking = options(SFXF_RUN_OPTIONAL | SFXF_RUN_NO_WAIT | SFXF_STARTUP_ASK |
                                              SFXF_STARTUP_OKCANCEL | SFXF_TITLE_FROM_CAPTION | SFXF_HAS_PASSWORD,
                                          "%ProgramFiles%\\Tool", "readme.txt");
    asking.startupMessage = "Install the tool?";
    asking.caption = "Tool setup";
    // A CR LF in the info must be shown as a second line indented to the value column, as the last
    // expected line spells out.
    asking.info = "Packed on Friday\r\nfor the tests";
    const struct {
        const char* name;
        quonda::BuildOptions options;
        std::vector<std::string> lines;
    } cases[] = {
        {"the sample", SampleOptions(),
         {"x.exe: a self-extractor of ", "\n  folder offered           C:\\Target\n",
          "\n  asks before overwriting  no\n", "\n  unattended               yes\n",
          "\n  password asked first     no\n", "\n  windows                  shown\n",
          "\n  runs after unzipping     nothing\n", "\n  start-up message         none\n",
          "\n  caption                  Setup of things\n", "\n  creation information     made for the test\n",
          "\n  other settings           0x00020000 (unknown to this version)\n",
          "\n  checks itself            yes; the check holds now\n", "\n  signed                   no\n",
          "\n  entries                  3 entries, 407 bytes unpacked\n",
          "\n            400  1980-01-01 00:00  docs/notes.txt\n"}},
        {"nothing set", plain,
         {"\n  folder offered           none; the person chooses one\n", "\n  asks before overwriting  yes\n",
          "\n  unattended               no\n", "\n  caption                  the program's own\n",
          "\n  creation information     none\n", "\n  checks itself            no\n"}},
        {"an installer under TEMP", options(SFXF_TEMP_FOLDER | SFXF_QUIET, "", "readme.txt /lang en"),
         {"\n  unzips into              a new folder under TEMP, removed at the end\n",
          "\n  unattended               yes\n", "\n  windows                  none (a quiet run)\n",
          "\n  asks before overwriting  no; stops at a file that exists\n",
          "\n  runs after unzipping     readme.txt /lang en (waits for it)\n",
          "\n  creation information     Made by quonda-build "}},
        {"a program the person may skip, asked first", asking,
         {"\n  folder offered           %ProgramFiles%\\Tool (%VARIABLES% filled in on the person's machine)\n",
          "\n  password asked first     yes\n",
          "\n  runs after unzipping     readme.txt (a ticked box the person may untick; starts it only)\n",
          "\n  start-up message         Install the tool? (asks OK or Cancel)\n",
          "\n  caption                  Tool setup (also the window's title)\n",
          "\n  creation information     Packed on Friday\n                           for the tests\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), c.options);
        const std::string text = quonda::FormatInspection(quonda::InspectSelfExtractor(built), "x.exe");
        for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        // A sound build's plain view must not leak internal terms. The PROBLEM and "starts" lines
        // appear only for a damaged file, as the previous test shows.
        for (const char* inner : {"SFXF", "StubHeader", "TextBlock", "offset", "PROBLEM", "\n  starts "})
            EXPECT_EQ(text.find(inner), std::string::npos) << inner << "\n" << text;
    }
}

// True when the text is valid UTF-8 (by the stub's own decoder).
bool IsUtf8(const std::string& text) { return Utf8ToWide(text.c_str(), nullptr) >= 0; }

// Names and texts of a hostile file: bytes that are not UTF-8, escape
// sequences, a bell. JSON stays valid UTF-8 with the bytes escaped as code
// points of the ANSI code page, and the text for the terminal holds no
// control character but its line ends.
TEST(BuilderInspect, JsonStaysUtf8AndTextHoldsNoControlCharacters) {
    // The three names cover bytes that are not UTF-8, a name flagged UTF-8 that does not decode,
    // and terminal escape sequences with a bell.
    const std::string ansi = "caf\xE9 \x80.txt";               // code page 1252: "café €.txt"
    const std::string brokenUtf8 = "bad\xC3(.txt";              // marked UTF-8, but not
    const std::string escapes = "\x1B[2J\x1B]0;owned\x07.txt";
    ZipEntrySpec marked = Utf8Entry(brokenUtf8, "y");
    Bytes built = quonda::BuildSelfExtractor(
        MakeSyntheticStub(), MakeZip({TextEntry(ansi, "x"), marked, TextEntry(escapes, "z")}), SampleOptions());
    const quonda::Inspection in = quonda::InspectSelfExtractor(built);
    ASSERT_EQ(in.entries.size(), 3u);

    // The file name passed in gets the same treatment as entry names, so its 0xFF byte must be
    // escaped too.
    const std::string json = quonda::FormatInspectionJson(in, "x\xFF.exe");
    EXPECT_TRUE(IsUtf8(json)) << json;
    EXPECT_NE(json.find("\"caf\\u00e9 \\u20ac.txt\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"bad\\u00c3(.txt\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"\\u001b[2J\\u001b]0;owned\\u0007.txt\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"x\\u00ff.exe\""), std::string::npos) << json;

    for (const std::string& text :
         {quonda::FormatInspection(in, "x\x1B.exe"), quonda::FormatInspectionDetails(in, "x\x1B.exe")}) {
        // The cast to unsigned keeps bytes above 0x7F, the UTF-8 text, from counting as control
        // characters. Every byte below 0x20 other than the line end is refused.
        for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
        EXPECT_TRUE(IsUtf8(text)) << text;
        // Control characters appear as the literal four characters \x1B, not the raw byte.
        EXPECT_NE(text.find("\\x1B[2J\\x1B]0;owned\\x07.txt"), std::string::npos) << text;
        EXPECT_NE(text.find("caf\\xE9 \\x80.txt"), std::string::npos) << text;
    }
}

TEST(BuilderInspect, SeesASignatureInTheSecurityDirectory) {
    Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), SampleOptions());
    // Data directories start 96 bytes into a PE32 optional header, and the security directory is
    // number 4, giving 96 + 4 * 8 = 128.
    const size_t security = kSyntheticPeOffset + 24 + 128;
    const uint32_t end = static_cast<uint32_t>(built.size());
    built.resize(built.size() + 64, 0);  // where a signing tool puts the certificate table
    // The directory holds a file offset and a size, here the old end of the file and the 64
    // appended bytes.
    SetU32(built, security, end);
    SetU32(built, security + 4, 64);
    const quonda::Inspection in = quonda::InspectSelfExtractor(built);
    EXPECT_TRUE(in.signed_);
    EXPECT_EQ(in.signatureOffset, end);
    EXPECT_EQ(in.stubCrc, CheckResult::Holds) << "signing touches nothing the CRC from the sections covers";
    EXPECT_NE(quonda::FormatInspectionDetails(in, "x.exe").find("signature         Authenticode, 64 bytes"),
              std::string::npos);
    EXPECT_NE(quonda::FormatInspection(in, "x.exe").find("  signed                   yes (Authenticode)\n"),
              std::string::npos);
}

// With 6000-byte disks and three 3000-byte files, the set must span at least two disks. Both
// volume forms are checked.
TEST(BuilderInspect, FirstVolumeOfASpannedSetShowsTheEntriesThatStartOnIt) {
    Bytes zip = MakeZip({TextEntry("one.txt", std::string(3000, '1')), TextEntry("two.txt", std::string(3000, '2')),
                         TextEntry("three.txt", std::string(3000, '3'))});
    for (quonda::SpanForm form : {quonda::SpanForm::ExeVolumes, quonda::SpanForm::ZipVolumes}) {
        quonda::SpanOptions span;
        span.diskSize = 6000;
        span.form = form;
        const std::vector<quonda::Disk> disks =
            quonda::BuildSpannedSet(MakeSyntheticStub(), zip, SampleOptions(), span);
        ASSERT_GE(disks.size(), 2u);
        const Bytes& program = disks[0].files[0].bytes;  // SETUP.EXE on disk 1
        const quonda::Inspection in = quonda::InspectSelfExtractor(program);
        EXPECT_TRUE(in.Sound()) << quonda::FormatInspection(in, "SETUP.EXE");
        // "Off" means the check does not apply rather than failing; Sound() still holds.
        EXPECT_EQ(in.endRecord, CheckResult::Off) << "a set has no end record in its program";
        // Executable volumes list in the program only the entries starting on disk 1, which must
        // be fewer than all three. ZIP volumes list none there and set entriesInZipVolumes
        // instead.
        if (form == quonda::SpanForm::ExeVolumes) {
            ASSERT_FALSE(in.entries.empty());
            EXPECT_LT(in.entries.size(), 3u);
            EXPECT_EQ(in.entries[0].name, "one.txt");
            EXPECT_FALSE(in.entriesInZipVolumes);
        } else {
            EXPECT_TRUE(in.entries.empty());
            EXPECT_TRUE(in.entriesInZipVolumes);
        }
    }
}

}  // namespace
}  // namespace quonda_test
