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

Bytes SampleZip() {
    return MakeZip({TextEntry("readme.txt", "read me"), TextEntry("docs/", ""),
                    TextEntry("docs/notes.txt", std::string(400, 'n'), ZipMethod::Deflated)});
}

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
    EXPECT_EQ(in.flagNames, (std::vector<std::string>{"SFXF_OVERWRITE", "SFXF_CUSTOM_CAPTION", "SFXF_AUTO",
                                                      "SFXF_CRC_FROM_SECTIONS", "0x00020000"}));
    ASSERT_TRUE(in.texts.has_value());
    EXPECT_EQ(in.texts->folder, "C:\\Target");
    EXPECT_EQ(in.texts->caption, "Setup of things");
    EXPECT_EQ(in.texts->info, "made for the test");
    ASSERT_TRUE(in.payloadSection.has_value());
    EXPECT_EQ(in.payloadSection->rawOffset, in.header.values.textBlockOffset);
    EXPECT_EQ(in.header.values.totalSize, 7u + 400u);
    EXPECT_EQ(in.stubCrc, CheckResult::Holds);
    EXPECT_EQ(in.ownFile, CheckResult::Holds);
    EXPECT_EQ(in.endRecord, CheckResult::Holds);
    EXPECT_FALSE(in.signed_);
    ASSERT_EQ(in.entries.size(), 3u);
    EXPECT_EQ(in.entries[2].name, "docs/notes.txt");
    EXPECT_EQ(in.entries[2].fields.method, 8);
    EXPECT_EQ(in.entries[2].fields.uncompressedSize, 400u);
    EXPECT_TRUE(in.Sound());

    const std::string json = quonda::FormatInspectionJson(in, "x.exe");
    EXPECT_NE(json.find("\"folder\": \"C:\\\\Target\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"stubCrc\": \"holds\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"sound\": true"), std::string::npos) << json;
}

TEST(BuilderInspect, ReportsTheCheckAChangedFileFails) {
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(0x1044), SampleZip(), SampleOptions());
    const size_t textBlock = U32(built, kSyntheticStubHeader + STUB_OFF_TEXT_BLOCK);
    const size_t optionalHeader = kSyntheticPeOffset + 24;
    const struct {
        const char* name;
        void (*change)(Bytes&, size_t);
        CheckResult quonda::Inspection::*check;
        bool sound;
    } cases[] = {
        {"a TextBlock character", [](Bytes& b, size_t at) { b[at] ^= 1; }, &quonda::Inspection::stubCrc, false},
        {"the entry point", [](Bytes& b, size_t) { b[kSyntheticPeOffset + 24 + 16] ^= 1; },
         &quonda::Inspection::ownFile, false},
        {"the end record's offset",
         [](Bytes& b, size_t) {
             SetU32(b, kSyntheticStubHeader + STUB_OFF_END_RECORD, U32(b, kSyntheticStubHeader + STUB_OFF_END_RECORD) + 1);
         },
         &quonda::Inspection::endRecord, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes changed = built;
        c.change(changed, textBlock);
        const quonda::Inspection in = quonda::InspectSelfExtractor(changed);
        EXPECT_EQ(in.*c.check, CheckResult::Fails);
        EXPECT_EQ(in.Sound(), c.sound);
    }
    // The PE checksum lies before the section table: outside the CRC range.
    Bytes checksum = built;
    SetU32(checksum, optionalHeader + 64, 0xDEADBEEF);
    EXPECT_EQ(quonda::InspectSelfExtractor(checksum).stubCrc, CheckResult::Holds);
}

// True when the text is valid UTF-8 (by the stub's own decoder).
bool IsUtf8(const std::string& text) { return Utf8ToWide(text.c_str(), nullptr) >= 0; }

// Names and texts of a hostile file: bytes that are not UTF-8, escape
// sequences, a bell. JSON stays valid UTF-8 with the bytes escaped as code
// points of the ANSI code page, and the text for the terminal holds no
// control character but its line ends.
TEST(BuilderInspect, JsonStaysUtf8AndTextHoldsNoControlCharacters) {
    const std::string ansi = "caf\xE9 \x80.txt";               // code page 1252: "café €.txt"
    const std::string brokenUtf8 = "bad\xC3(.txt";              // marked UTF-8, but not
    const std::string escapes = "\x1B[2J\x1B]0;owned\x07.txt";
    ZipEntrySpec marked = Utf8Entry(brokenUtf8, "y");
    Bytes built = quonda::BuildSelfExtractor(
        MakeSyntheticStub(), MakeZip({TextEntry(ansi, "x"), marked, TextEntry(escapes, "z")}), SampleOptions());
    const quonda::Inspection in = quonda::InspectSelfExtractor(built);
    ASSERT_EQ(in.entries.size(), 3u);

    const std::string json = quonda::FormatInspectionJson(in, "x\xFF.exe");
    EXPECT_TRUE(IsUtf8(json)) << json;
    EXPECT_NE(json.find("\"caf\\u00e9 \\u20ac.txt\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"bad\\u00c3(.txt\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"\\u001b[2J\\u001b]0;owned\\u0007.txt\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"x\\u00ff.exe\""), std::string::npos) << json;

    const std::string text = quonda::FormatInspection(in, "x\x1B.exe");
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << text;
    EXPECT_TRUE(IsUtf8(text)) << text;
    EXPECT_NE(text.find("\\x1B[2J\\x1B]0;owned\\x07.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("caf\\xE9 \\x80.txt"), std::string::npos) << text;
}

TEST(BuilderInspect, SeesASignatureInTheSecurityDirectory) {
    Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), SampleOptions());
    const size_t security = kSyntheticPeOffset + 24 + 128;
    const uint32_t end = static_cast<uint32_t>(built.size());
    built.resize(built.size() + 64, 0);  // where a signing tool puts the certificate table
    SetU32(built, security, end);
    SetU32(built, security + 4, 64);
    const quonda::Inspection in = quonda::InspectSelfExtractor(built);
    EXPECT_TRUE(in.signed_);
    EXPECT_EQ(in.signatureOffset, end);
    EXPECT_EQ(in.stubCrc, CheckResult::Holds) << "signing touches nothing the CRC from the sections covers";
    EXPECT_NE(quonda::FormatInspection(in, "x.exe").find("signature         Authenticode, 64 bytes"),
              std::string::npos);
}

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
        EXPECT_EQ(in.endRecord, CheckResult::Off) << "a set has no end record in its program";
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
