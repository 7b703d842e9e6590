// The builder: layout of the payload section, the StubHeader it completes,
// the archive's moved offsets, the stub CRC, determinism, refusals, and the
// command line. Stubs are synthetic PE32 images and archives are made by
// zip_maker, both at run time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/stub_header.h"
#include "builder/command_line.h"
#include "builder/pe_image.h"
#include "builder/sfx_builder.h"
#include "builder/stub_crc.h"
#include "support/byte_fields.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace {

using quonda::BuildError;
using quonda::BuildOptions;
using quonda::Bytes;
using quonda::StubCrc;
using namespace quonda_test;

// The text uses CRLF line ends. The Python round trip compares it byte for byte through its hex
// form, and its length counts towards the unpacked total checked in the header tests.
const std::string kReadme = "Quonda sample archive.\r\nRead docs/notes.txt next.\r\n";
// Its length, plus kReadme's, is the STUB_OFF_TOTAL_SIZE expected of SampleZip builds; the folder
// entry adds nothing to that total.
const std::string kNotes = std::string("Notes repeated for the deflater. ") + std::string(300, 'n');

// A three-entry archive: readme.txt stored, the folder docs/, and
// docs/notes.txt deflated; unpacked size kReadme + kNotes.
Bytes SampleZip(const std::string& comment = "") {
    // The entry order here is the namelist order the Python script asserts. A non-empty comment
    // goes into the end record's comment, which is how the false end-record case is built.
    return MakeZip({TextEntry("readme.txt", kReadme), TextEntry("docs/", ""),
                    TextEntry("docs/notes.txt", kNotes, ZipMethod::Deflated)},
                   comment);
}

// Where the built file's header and payload lie, read from its bytes.
struct BuiltLayout {
    // The text block begins where the stub's raw data end, the ZIP data follow it directly, and
    // the end record lies inside the ZIP data. All three are absolute file offsets.
    uint32_t textBlockOffset, zipDataOffset, endRecordOffset;
};
BuiltLayout LayoutOf(const Bytes& built) {
    // This relies on the only marker sitting at kSyntheticStubHeader in the built file;
    // SyntheticPe.HasTheShapeTheBuilderReads checks that for the stub.
    const size_t h = kSyntheticStubHeader;
    return {U32(built, h + STUB_OFF_TEXT_BLOCK), U32(built, h + STUB_OFF_ZIP_DATA),
            U32(built, h + STUB_OFF_END_RECORD)};
}

// Splits a TextBlock at its NULs.
std::vector<std::string> TextBlockStrings(const Bytes& built) {
    const BuiltLayout layout = LayoutOf(built);
    // Starting with one empty piece and opening a new piece at each NUL gives one piece more than
    // there are terminators. For example, "C:\\Q" NUL NUL NUL NUL "info" NUL splits into "C:\\Q",
    // "", "", "", "info" and a trailing "".
    std::vector<std::string> strings(1);
    // The block runs from textBlockOffset up to, but not including, zipDataOffset, so the ZIP's
    // bytes are never split.
    for (uint32_t i = layout.textBlockOffset; i < layout.zipDataOffset; i++) {
        if (built[i] == 0) strings.emplace_back();
        else strings.back() += static_cast<char>(built[i]);
    }
    strings.pop_back();  // the empty piece after the last terminator
    return strings;
}

// These are the section table's start plus the two 40-byte headers of .text and .data, so this is
// the slot the builder fills with the third, payload section header.
const size_t kPayloadHeader = kSyntheticSectionTable + 2 * 40;

TEST(BuilderLayout, AddsPayloadSectionBehindTheStubSections) {
    const Bytes stub = MakeSyntheticStub();
    const Bytes zip = SampleZip();
    const Bytes built = quonda::BuildSelfExtractor(stub, zip, BuildOptions{});
    const BuiltLayout layout = LayoutOf(built);
    // zipDataOffset minus textBlockOffset is the text block's length. The payload is that block
    // plus the whole archive, with no padding counted.
    const uint32_t payload = layout.zipDataOffset - layout.textBlockOffset + static_cast<uint32_t>(zip.size());

    // NumberOfSections sits after the four-byte PE signature and the two-byte Machine field; the
    // synthetic stub's 2 becomes 3.
    EXPECT_EQ(U16(built, kSyntheticPeOffset + 4 + 2), 3) << "NumberOfSections";
    EXPECT_EQ(std::string(built.begin() + kPayloadHeader, built.begin() + kPayloadHeader + 8), "_quonda_");
    // The sample archive with default texts stays under 0x1000 bytes, so VirtualSize is not capped
    // here, unlike in the next test.
    EXPECT_EQ(U32(built, kPayloadHeader + 8), payload) << "VirtualSize is the unrounded payload, under a page";
    EXPECT_EQ(U32(built, kPayloadHeader + 12), 0x3000u) << "VirtualAddress follows .data";
    // The raw size is the payload rounded up to the 512-byte FileAlignment: a payload of 700 bytes
    // takes 1024, and one of 1024 takes 1024.
    EXPECT_EQ(U32(built, kPayloadHeader + 16), (payload + 511) / 512 * 512) << "SizeOfRawData";
    EXPECT_EQ(U32(built, kPayloadHeader + 20), kSyntheticFileSize) << "PointerToRawData";
    EXPECT_EQ(U32(built, kPayloadHeader + 36), 0xE2000040u) << "Characteristics";
    // The relocation and line-number pointers and counts of the new section header are all
    // expected to be zero.
    EXPECT_EQ(U32(built, kPayloadHeader + 24), 0u);
    EXPECT_EQ(U32(built, kPayloadHeader + 28), 0u);
    EXPECT_EQ(U32(built, kPayloadHeader + 32), 0u);
    // SizeOfImage sits 56 bytes into the optional header, which starts 24 bytes after the PE
    // signature. It becomes the payload section's VirtualAddress plus the payload rounded up to
    // the 0x1000 SectionAlignment.
    EXPECT_EQ(U32(built, kSyntheticPeOffset + 24 + 56), 0x3000u + (payload + 0xFFF) / 0x1000 * 0x1000)
        << "SizeOfImage";
    // The synthetic stub plants 0x1234ABCD in CheckSum; the builder must not recompute it.
    EXPECT_EQ(U32(built, kSyntheticPeOffset + 24 + 64), 0x1234ABCDu) << "PE checksum left alone";

    EXPECT_EQ(layout.textBlockOffset, kSyntheticFileSize);
    // The file ends exactly at the payload's raw data end, which keeps the stub free of an overlay
    // after the last section.
    EXPECT_EQ(built.size(), kSyntheticFileSize + U32(built, kPayloadHeader + 16));
    // Bytes past the payload and up to the rounded raw size must be zero padding.
    for (size_t i = layout.textBlockOffset + payload; i < built.size(); i++)
        ASSERT_EQ(built[i], 0) << "padding at " << i;
    // The ZIP data must start with a local header signature, so the text block ends right where
    // the archive begins.
    EXPECT_EQ(Bytes(built.begin() + layout.zipDataOffset, built.begin() + layout.zipDataOffset + 4),
              Bytes({'P', 'K', 3, 4}));

    // Apart from the section count, SizeOfImage, the new section header and
    // the StubHeader, the stub's bytes are carried over unchanged.
    struct Span {
        size_t at, length;
    };
    // Both copies get the same spans zeroed, so any other byte that differs within the stub's
    // length fails the comparison. Bytes beyond stub.size() are not compared here.
    Bytes expected = stub;
    Bytes actual(built.begin(), built.begin() + stub.size());
    // The spans are the NumberOfSections field at PE+6, SizeOfImage, the whole new 40-byte section
    // header, and the StubHeader.
    for (const Span& changed : {Span{kSyntheticPeOffset + 6, 2}, Span{kSyntheticPeOffset + 24 + 56, 4},
                                Span{kPayloadHeader, 40}, Span{kSyntheticStubHeader, STUB_HEADER_SIZE}}) {
        std::fill_n(expected.begin() + changed.at, changed.length, 0);
        std::fill_n(actual.begin() + changed.at, changed.length, 0);
    }
    EXPECT_EQ(actual, expected);
}

// The loader maps VirtualSize bytes of a section: a payload of any size maps
// one page, while its file data stay whole behind the stub.
TEST(BuilderLayout, PayloadSectionMapsOnePageWhateverTheArchiveSize) {
    const Bytes stub = MakeSyntheticStub();
    // Even the 4000-byte archive pushes the payload past a page once its headers and the text
    // block are added; the ASSERT_GT below guards that premise.
    for (size_t size : {4000u, 4096u, 300000u}) {
        ZipEntrySpec big;
        big.name = "big.bin";
        big.data = Bytes(size);
        // A multiplicative hash fills the data with varied bytes. The record comparison further
        // down takes the entry's data as lying uncompressed in the archive.
        for (size_t i = 0; i < size; i++) big.data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        const Bytes zip = MakeZip({big});
        const Bytes built = quonda::BuildSelfExtractor(stub, zip, BuildOptions{});
        const BuiltLayout layout = LayoutOf(built);
        const uint32_t payload = layout.zipDataOffset - layout.textBlockOffset + static_cast<uint32_t>(zip.size());
        ASSERT_GT(payload, 0x1000u) << size;
        // Above a page, VirtualSize is capped at the section alignment instead of growing with the
        // archive, so only one page is mapped.
        EXPECT_EQ(U32(built, kPayloadHeader + 8), 0x1000u) << "VirtualSize: the section alignment";
        EXPECT_EQ(U32(built, kPayloadHeader + 16), (payload + 511) / 512 * 512) << "SizeOfRawData";
        EXPECT_EQ(U32(built, kPayloadHeader + 20), kSyntheticFileSize) << "PointerToRawData";
        // The stub's image ends at 0x3000, and one mapped page adds 0x1000, whatever the archive's
        // size.
        EXPECT_EQ(U32(built, kSyntheticPeOffset + 24 + 56), 0x4000u) << "SizeOfImage";
        EXPECT_EQ(built.size(), kSyntheticFileSize + U32(built, kPayloadHeader + 16));
        // The local header's fixed part is 30 bytes, followed by the name and the uncompressed
        // data.
        const size_t record = 30 + big.name.size() + size;  // the local header, name and data
        EXPECT_EQ(Bytes(built.begin() + layout.zipDataOffset, built.begin() + layout.zipDataOffset + record),
                  Bytes(zip.begin(), zip.begin() + record))
            << "the entry lies whole in the file data";
    }
}

TEST(BuilderLayout, RoundsPayloadRawSizeUpToFileAlignment) {
    const Bytes stub = MakeSyntheticStub();
    const Bytes zip = SampleZip();
    // This assumes all five strings are empty. Each case then fills the startup message and info
    // with exactly the extra bytes needed.
    const size_t bare = 5 + zip.size();  // five empty strings' terminators and the archive
    // Texts that make the payload end just past, exactly on and just short of
    // a 512-byte boundary.
    struct Case {
        size_t payloadLength;
        uint32_t rawSize;
    };
    // This is the smallest multiple of 512 above bare, which keeps boundary - 1 >= bare and so
    // extra never negative. For example, bare 600 gives boundary 1024 and the cases 1025 to 1536,
    // 1024 to 1024, and 1023 to 1024.
    const uint32_t boundary = static_cast<uint32_t>((bare + 1 + 511) / 512 * 512);
    for (const Case& c : {Case{boundary + 1, boundary + 512}, Case{boundary, boundary},
                          Case{boundary - 1, boundary}}) {
        const size_t extra = c.payloadLength - bare;
        BuildOptions options;
        // Info takes at most 511 bytes, the longest the refusal tests accept, and the startup
        // message takes the rest. An explicit info also keeps the default description out of the
        // block.
        options.info = std::string(std::min<size_t>(extra, 511), 'i');
        options.startupMessage = std::string(extra - options.info->size(), 'm');
        const Bytes built = quonda::BuildSelfExtractor(stub, zip, options);
        EXPECT_EQ(U32(built, kPayloadHeader + 8), c.payloadLength);
        EXPECT_EQ(U32(built, kPayloadHeader + 16), c.rawSize) << "payload " << c.payloadLength;
        EXPECT_EQ(built.size(), kSyntheticFileSize + c.rawSize);
    }
}

TEST(BuilderHeader, FillsEveryStubHeaderField) {
    const Bytes zip = SampleZip();
    BuildOptions options;
    options.folder = "C:\\Quonda";
    options.flags = SFXF_OVERWRITE | SFXF_AUTO;
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(0x1234), zip, options);
    const size_t h = kSyntheticStubHeader;
    const BuiltLayout layout = LayoutOf(built);
    // The block is the folder and its NUL, then one NUL each for the always-empty second string,
    // the startup message and the caption. Last comes the default creation information (piece 4)
    // with its NUL.
    const size_t blockLength = options.folder.size() + 1 + 1 + 1 + 1 +
                               TextBlockStrings(built)[4].size() + 1;

    EXPECT_EQ(Bytes(built.begin() + h, built.begin() + h + 8), Bytes(STUB_MARKER_BYTES, STUB_MARKER_BYTES + 8));
    EXPECT_EQ(layout.textBlockOffset, kSyntheticFileSize);
    EXPECT_EQ(layout.zipDataOffset, kSyntheticFileSize + blockLength);
    // The sample archive has no comment, so the 22-byte end record ends the archive.
    EXPECT_EQ(layout.endRecordOffset, layout.zipDataOffset + zip.size() - 22);
    EXPECT_EQ(U32(built, layout.endRecordOffset), 0x06054B50u) << "end record signature";
    EXPECT_EQ(U32(built, h + STUB_OFF_TOTAL_SIZE), kReadme.size() + kNotes.size());
    EXPECT_EQ(U32(built, h + STUB_OFF_FLAGS), SFXF_OVERWRITE | SFXF_AUTO);
    EXPECT_EQ(U16(built, h + STUB_OFF_COMPLETE), 0xFFFF);
    EXPECT_EQ(U32(built, h + STUB_OFF_RESERVED_EIGHT), 8u);
    EXPECT_EQ(U32(built, h + STUB_OFF_ENTRY_POINT), 0x1234u);
    // These offsets inside the StubHeader are the reserved bytes, and all of them must stay zero.
    for (size_t i : {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 48, 49, 50, 51, 52, 53, 58, 59})
        EXPECT_EQ(built[h + i], 0) << "reserved byte " << i;
}

TEST(BuilderHeader, ReadStubHeaderReturnsTheWrittenFields) {
    BuildOptions options;
    options.crc = StubCrc::FromSections;
    // Only SFXF_HAS_PASSWORD is set by hand; the FromSections CRC mode adds
    // SFXF_CRC_FROM_SECTIONS, as the flags check below expects.
    options.flags = SFXF_HAS_PASSWORD;
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(0x1010), SampleZip(), options);
    const quonda::StubHeaderRecord record = quonda::ReadStubHeader(built);
    const BuiltLayout layout = LayoutOf(built);
    EXPECT_EQ(record.fileOffset, kSyntheticStubHeader);
    EXPECT_EQ(record.values.zipDataOffset, layout.zipDataOffset);
    EXPECT_EQ(record.values.textBlockOffset, layout.textBlockOffset);
    EXPECT_EQ(record.values.endRecordOffset, layout.endRecordOffset);
    EXPECT_EQ(record.values.flags, SFXF_HAS_PASSWORD | SFXF_CRC_FROM_SECTIONS);
    EXPECT_EQ(record.values.entryPoint, 0x1010u);
    EXPECT_EQ(record.values.stubCrc, U32(built, kSyntheticStubHeader + STUB_OFF_STUB_CRC));
    EXPECT_EQ(record.completeMarker, 0xFFFF);
    EXPECT_EQ(record.reservedEight, 8u);
    // The raw copy must match the built bytes from the header's start for its whole length.
    EXPECT_TRUE(std::equal(record.raw.begin(), record.raw.end(), built.begin() + kSyntheticStubHeader));
}

TEST(BuilderTextBlock, WritesFiveStringsInStubOrder) {
    BuildOptions options;
    options.folder = "C:\\Program Files\\Quonda";
    options.startupMessage = "Install the sample?";
    options.caption = "Quonda Sample";
    options.info = "made for the test";
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
    // The second string is always written empty, between the folder and the startup message.
    EXPECT_EQ(TextBlockStrings(built),
              (std::vector<std::string>{options.folder, "", options.startupMessage, options.caption,
                                        *options.info}));
}

// What -info shows unless --info replaces it: the tool, the entries and
// what the program will do that concerns the person running it.
TEST(BuilderTextBlock, DefaultInfoDescribesTheBuildForThePerson) {
    // VersionText ends in a newline, which substr drops before the text is embedded in the
    // sentence.
    const std::string version = quonda::VersionText();  // "quonda-build 1.2.3\n"
    // Counts are grouped by thousands with commas: 1200 becomes "1,200" and 31744 becomes
    // "31,744".
    const std::string made = "Made by " + version.substr(0, version.size() - 1) + " from 1,200 entries, 31,744 bytes unpacked.\n";
    const struct {
        const char* name;
        uint32_t flags;
        StubCrc crc;
        const char* run;
        const char* expected;  // after the first line
    } cases[] = {
        {"the defaults", 0, StubCrc::FromSections, "", "Asks before overwriting files.\nChecks itself before unzipping."},
        {"unattended, overwriting, no check", SFXF_AUTO | SFXF_OVERWRITE, StubCrc::None, "",
         "Unzips without waiting for the Unzip button.\nReplaces existing files without asking.\nDoes not check itself "
         "for damage."},
        {"quiet with a password", SFXF_QUIET | SFXF_HAS_PASSWORD | SFXF_AUTO, StubCrc::WholeFile, "",
         "Shows no windows.\nTakes its password from QUONDA_PASSWORD.\nStops at a file that exists already.\nChecks "
         "itself before unzipping."},
        {"a password", SFXF_HAS_PASSWORD, StubCrc::FromSections, "",
         "Asks for a password first.\nAsks before overwriting files.\nChecks itself before unzipping."},
        {"an installer under TEMP", SFXF_TEMP_FOLDER | SFXF_AUTO, StubCrc::FromSections, "setup.exe /lang en",
         "Unzips into a new folder under TEMP and removes it afterwards.\nAsks before overwriting files.\nThen runs "
         "setup.exe /lang en and waits for it.\nChecks itself before unzipping."},
        {"a program the person may skip", SFXF_RUN_OPTIONAL, StubCrc::FromSections, "tool.exe",
         "Asks before overwriting files.\nThen runs tool.exe unless the person unticks it.\nChecks itself before "
         "unzipping."},
        {"a program only started", SFXF_RUN_NO_WAIT | SFXF_SPANNED, StubCrc::FromSections, "tool.exe",
         "Asks before overwriting files.\nComes on several floppy disks.\nThen runs tool.exe without waiting for "
         "it.\nChecks itself before unzipping."},
    };
    for (const auto& c : cases) {
        BuildOptions options;
        options.flags = c.flags;
        options.crc = c.crc;
        options.runCommand = c.run;
        // DescribeBuild takes the options, the entry count and the unpacked byte count, and joins
        // the first line with one sentence per behaviour, each ended by a line end except the
        // last.
        EXPECT_EQ(quonda::DescribeBuild(options, 1200, 31744), made + c.expected) << c.name;
    }
    // With a count of one, the words become singular: "1 entry", "1 byte".
    EXPECT_NE(quonda::DescribeBuild(BuildOptions{}, 1, 1).find(" from 1 entry, 1 byte unpacked."), std::string::npos);

    // Built without --info, the program carries that text; an empty --info stays empty.
    BuildOptions options;
    options.flags = SFXF_OVERWRITE;
    options.crc = StubCrc::FromSections;
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
    // The sample has three entries, the folder docs/ included, and its unpacked total is kReadme
    // plus kNotes.
    EXPECT_EQ(TextBlockStrings(built)[4], quonda::DescribeBuild(options, 3, kReadme.size() + kNotes.size()));
    // An optional holding "" is not the same as an unset one: only unset info is replaced by
    // DescribeBuild's text.
    options.info = "";
    EXPECT_EQ(TextBlockStrings(quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options))[4], "")
        << "an explicitly empty info stays empty";
}

// Every option at once and the longest command still fit the information,
// which the program shows as it is: no control characters but line ends.
TEST(BuilderTextBlock, DefaultInfoFitsWithTheLongestCommand) {
    BuildOptions options;
    options.flags = SFXF_QUIET | SFXF_HAS_PASSWORD | SFXF_TEMP_FOLDER | SFXF_OVERWRITE | SFXF_SPANNED | SFXF_RUN_OPTIONAL;
    options.crc = StubCrc::FromSections;
    // A length of 20 gives a short command, and 260 gives the longest one, which DescribeBuild
    // replaces with a generic phrase to stay within kTextInfoMax.
    for (const size_t length : {20u, 260u}) {
        options.runCommand = "setup.exe " + std::string(length - 10, 'x');
        // 65535 entries and the largest 32-bit byte count give the widest numbers the sentence can
        // hold.
        const std::string info = quonda::DescribeBuild(options, 65535, 4294967295u);
        EXPECT_LE(info.size(), quonda::kTextInfoMax) << info;
        EXPECT_EQ(info.find(options.runCommand) != std::string::npos, length == 20) << info;
        EXPECT_EQ(info.find("Then runs a program it unzipped unless") != std::string::npos, length == 260) << info;
        // Every character must be a line end or at least 0x20, so no other control character
        // reaches the text the program shows.
        for (char c : info) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << info;
    }
}

TEST(BuilderFlags, OptionsImplyTheirFlagBits) {
    struct Case {
        const char* what;
        BuildOptions options;
        uint32_t flags;
    };
    // The helper builds default options and then applies one setter, so each case differs from the
    // defaults only where it says.
    auto with = [](std::function<void(BuildOptions&)> set) {
        BuildOptions options;
        set(options);
        return options;
    };
    const Case cases[] = {
        {"nothing", BuildOptions{}, 0},
        {"caption", with([](BuildOptions& o) { o.caption = "Title"; }), SFXF_CUSTOM_CAPTION},
        {"crc from sections", with([](BuildOptions& o) { o.crc = StubCrc::FromSections; }),
         SFXF_CRC_FROM_SECTIONS},
        {"raw flags", with([](BuildOptions& o) { o.flags = 0x00140102; }), 0x00140102},
        {"raw flags and caption", with([](BuildOptions& o) { o.flags = 0x2; o.caption = "T"; }), 0x12},
    };
    for (const Case& c : cases) {
        const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), c.options);
        EXPECT_EQ(U32(built, kSyntheticStubHeader + STUB_OFF_FLAGS), c.flags) << c.what;
    }
}

// Walks the built file's central directory by its stored (absolute)
// offsets and checks that each one lands on the structure it names.
void ExpectOffsetsAreAbsolute(const Bytes& built, size_t entries) {
    const BuiltLayout layout = LayoutOf(built);
    const uint32_t end = layout.endRecordOffset;
    ASSERT_EQ(U32(built, end), 0x06054B50u);
    // In the end record, +10 holds the total entry count, +12 the central directory size and +16
    // its offset.
    ASSERT_EQ(U16(built, end + 10), entries);
    size_t at = U32(built, end + 16);
    EXPECT_EQ(at + U32(built, end + 12), end) << "central directory runs up to the end record";
    uint32_t lowest = UINT32_MAX;
    for (size_t i = 0; i < entries; i++) {
        ASSERT_EQ(U32(built, at), 0x02014B50u) << "central header " << i;
        // In a central header, +42 holds the local header offset, +28 the name length, +30 the
        // extra length and +32 the comment length; the name starts at +46.
        const uint32_t local = U32(built, at + 42);
        EXPECT_EQ(U32(built, local), 0x04034B50u) << "local header of entry " << i;
        // In the local header, the name length is at +26 and the name itself starts at +30.
        EXPECT_EQ(U16(built, local + 26), U16(built, at + 28)) << "name length of entry " << i;
        EXPECT_TRUE(std::equal(built.begin() + at + 46, built.begin() + at + 46 + U16(built, at + 28),
                               built.begin() + local + 30))
            << "local and central names of entry " << i;
        lowest = std::min(lowest, local);
        at += 46 + U16(built, at + 28) + U16(built, at + 30) + U16(built, at + 32);
    }
    // If every offset moved by the same amount, the lowest local header offset is exactly where
    // the archive now begins.
    EXPECT_EQ(lowest, layout.zipDataOffset) << "first local header is the first ZIP byte";
}

TEST(BuilderZip, MovesCentralDirectoryOffsetsToFileOffsets) {
    const Bytes zip = SampleZip();
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), zip, BuildOptions{});
    ExpectOffsetsAreAbsolute(built, 3);

    // Nothing but the offsets changed inside the archive.
    const BuiltLayout layout = LayoutOf(built);
    Bytes copied(built.begin() + layout.zipDataOffset, built.begin() + layout.zipDataOffset + zip.size());
    Bytes original = zip;
    // Only the two kinds of offset fields are zeroed in both copies: the end record's central
    // directory offset and each central header's local offset. This works because the sample's end
    // record is its last 22 bytes.
    SetU32(original, zip.size() - 22 + 16, 0);
    SetU32(copied, zip.size() - 22 + 16, 0);
    // zip.size() - 6 is the end record's central directory offset field, valid here because the
    // archive has no comment.
    for (size_t at = U32(zip, zip.size() - 6); at < zip.size() - 22;
         at += 46 + U16(zip, at + 28) + U16(zip, at + 30) + U16(zip, at + 32)) {
        SetU32(original, at + 42, 0);
        SetU32(copied, at + 42, 0);
    }
    EXPECT_EQ(copied, original);
}

TEST(BuilderZip, FindsTheEndRecordBehindACommentThatLooksLikeOne) {
    // The comment holds a false end-record signature with a plausible tail.
    std::string comment = "see PK";
    // The comment contains "PK\x05\x06", 16 zero bytes, and a comment length of 4 followed by
    // exactly four bytes of "tail". A backward scan that accepts a signature whose comment length
    // reaches the file's end would therefore take this false record.
    comment += std::string("\x05\x06", 2) + std::string(16, '\0') + std::string("\x04\x00", 2) + "tail";
    const Bytes zip = SampleZip(comment);
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), zip, BuildOptions{});
    const BuiltLayout layout = LayoutOf(built);
    // The real end record lies 22 bytes plus the whole comment before the archive's end.
    EXPECT_EQ(layout.endRecordOffset, layout.zipDataOffset + zip.size() - 22 - comment.size());
    ExpectOffsetsAreAbsolute(built, 3);
}

TEST(BuilderCrc, StoresCrcOfTheStubRangeWithItsFieldZeroed) {
    struct Case {
        StubCrc mode;
        uint32_t start;
    };
    // For FromSections, the range starts 248 bytes past the PE offset: 4 bytes of signature, 20 of
    // COFF header and 224 of PE32 optional header, which is where the section table begins.
    for (const Case& c : {Case{StubCrc::WholeFile, 0}, Case{StubCrc::FromSections, kSyntheticPeOffset + 248}}) {
        BuildOptions options;
        options.crc = c.mode;
        options.caption = "Checked";
        const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
        const size_t field = kSyntheticStubHeader + STUB_OFF_STUB_CRC;
        const uint32_t stored = U32(built, field);
        // The sum is taken with its own four-byte field set to zero, so storing the result cannot
        // change it.
        Bytes zeroed = built;
        SetU32(zeroed, field, 0);
        const uint32_t end = LayoutOf(built).zipDataOffset;
        // The range ends at zipDataOffset, so it covers the stub and the text block but not the
        // archive.
        EXPECT_EQ(stored, ReferenceCrc(zeroed, c.start, end)) << "start " << c.start;
        // One byte more, or a start moved by one, must give a different sum; this pins both ends
        // of the range.
        EXPECT_NE(stored, ReferenceCrc(zeroed, c.start, end + 1)) << "range ends at the ZIP data";
        EXPECT_NE(stored, ReferenceCrc(zeroed, c.start == 0 ? 1 : 0, end)) << "range starts at " << c.start;
    }
}

TEST(BuilderCrc, RecomputingAFinishedFileGivesTheStoredCrc) {
    for (StubCrc mode : {StubCrc::WholeFile, StubCrc::FromSections}) {
        BuildOptions options;
        options.crc = mode;
        const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
        const quonda::StubHeaderRecord header = quonda::ReadStubHeader(built);
        ASSERT_NE(header.values.stubCrc, 0u);
        // ComputeStubCrc picks its start from the CRC bit in the flags and zeroes the field at the
        // given offset before summing.
        EXPECT_EQ(quonda::ComputeStubCrc(built, header.values.flags, header.values.zipDataOffset,
                                         header.fileOffset + STUB_OFF_STUB_CRC),
                  header.values.stubCrc);
    }
}

TEST(BuilderCrc, StoresZeroWhenNoCheckIsAsked) {
    BuildOptions options;
    options.crc = StubCrc::None;
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
    EXPECT_EQ(U32(built, kSyntheticStubHeader + STUB_OFF_STUB_CRC), 0u);
    // The complete marker is written even when no check is asked.
    EXPECT_EQ(U16(built, kSyntheticStubHeader + STUB_OFF_COMPLETE), 0xFFFF) << "still completed";
}

TEST(BuilderDeterminism, SameInputsGiveSameBytes) {
    BuildOptions options;
    options.folder = "C:\\Out";
    options.caption = "Same";
    const Bytes first = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
    // Separately made stubs and archives must still give the same bytes, so nothing time- or
    // address-dependent may enter the output.
    const Bytes second = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
    EXPECT_EQ(first, second);
}

// One way to spoil an input, and the words the refusal must contain.
struct Refusal {
    const char* what;
    // Each spoil edits a fresh stub, archive and default options in place before a single build is
    // attempted.
    std::function<void(Bytes& stub, Bytes& zip, BuildOptions& options)> spoil;
    const char* message;
};

TEST(BuilderRefusals, RefusesUnusableStubsArchivesAndTexts) {
    const uint8_t marker[] = STUB_MARKER_BYTES;
    // This is the end record's offset in the sample archive, which has no comment; the ZIP
    // spoilers use it as a fixed position.
    const size_t eocd = SampleZip().size() - 22;
    const Refusal refusals[] = {
        {"stub without marker",
         [](Bytes& s, Bytes&, BuildOptions&) { s[kSyntheticStubHeader] = 'X'; }, "found it 0 times"},
        {"marker twice",
         [&](Bytes& s, Bytes&, BuildOptions&) { std::copy_n(marker, 8, s.begin() + kSyntheticTextRaw + 16); },
         "found it 2 times"},
        {"overlay after the last section",
         [](Bytes& s, Bytes&, BuildOptions&) { s.insert(s.end(), 512, 0); }, "overlay"},
        {"PE32+ image",
         [](Bytes& s, Bytes&, BuildOptions&) { SetU16(s, kSyntheticPeOffset + 24, 0x20B); }, "32-bit"},
        {"not an executable", [](Bytes& s, Bytes&, BuildOptions&) { s[0] = 'Z'; }, "MZ"},
        {"no PE signature", [](Bytes& s, Bytes&, BuildOptions&) { s[kSyntheticPeOffset] = 'N'; }, "PE signature"},
        {"StubHeader outside every section",
         [&](Bytes& s, Bytes&, BuildOptions&) {
             // Wiping the real marker leaves exactly one marker, the copy at 0x300, so the refusal
             // concerns where it lies rather than how many there are.
             s[kSyntheticStubHeader] = 0;
             std::copy_n(marker, 8, s.begin() + 0x300);
         },
         "not inside the raw data"},
        {"no room for a section header",
         [](Bytes& s, Bytes&, BuildOptions&) { SetU32(s, kSyntheticPeOffset + 24 + 60, 0x1E0); }, "no room"},
        {"section past the end of the stub",
         [](Bytes& s, Bytes&, BuildOptions&) { SetU32(s, kSyntheticSectionTable + 40 + 16, 0x400); },
         "past the end"},
        {"stub that is already a self-extractor",
         [](Bytes& s, Bytes& z, BuildOptions& o) { s = quonda::BuildSelfExtractor(s, z, o); },
         "already a self-extractor"},
        {"ZIP64 locator before the end record",
         [eocd](Bytes&, Bytes& z, BuildOptions&) {
             // These 20 bytes carry the ZIP64 end-of-central-directory locator signature and
             // zeros, placed directly in front of the end record.
             Bytes locator(20, 0);
             SetU32(locator, 0, 0x07064B50);
             z.insert(z.begin() + eocd, locator.begin(), locator.end());
         },
         "ZIP64"},
        {"ZIP64 central directory offset",
         [eocd](Bytes&, Bytes& z, BuildOptions&) { SetU32(z, eocd + 16, 0xFFFFFFFF); }, "ZIP64"},
        {"ZIP64 entry size",
         [eocd](Bytes&, Bytes& z, BuildOptions&) { SetU32(z, U32(z, eocd + 16) + 24, 0xFFFFFFFF); }, "ZIP64"},
        {"not a zip",
         [](Bytes&, Bytes& z, BuildOptions&) { z.assign(200, 'x'); }, "not a ZIP"},
        {"truncated zip",
         [](Bytes&, Bytes& z, BuildOptions&) { z.resize(z.size() - 3); }, "not a ZIP"},
        {"leading junk the offsets do not count",
         [](Bytes&, Bytes& z, BuildOptions&) { z.insert(z.begin(), 100, 'j'); }, "leading data"},
        {"leading junk the offsets count",
         [eocd](Bytes&, Bytes& z, BuildOptions&) {
             // Stepping by 46 plus the name length alone assumes the sample's central headers
             // carry no extra field or comment.
             for (size_t at = U32(z, eocd + 16); at < eocd; at += 46 + U16(z, at + 28))
                 SetU32(z, at + 42, U32(z, at + 42) + 64);
             // Both the local offsets and the central directory offset move by 64, so the offsets
             // stay consistent with the 64 junk bytes in front.
             SetU32(z, eocd + 16, U32(z, eocd + 16) + 64);
             z.insert(z.begin(), 64, 'j');
         },
         "first entry starts at offset 64"},
        {"second disk", [eocd](Bytes&, Bytes& z, BuildOptions&) { SetU16(z, eocd + 4, 1); }, "several disks"},
        {"no entries",
         [](Bytes&, Bytes& z, BuildOptions&) { z = MakeZip({}); }, "no entries"},
        {"folder too long",
         [](Bytes&, Bytes&, BuildOptions& o) { o.folder = std::string(261, 'f'); }, "target folder is 261"},
        {"start-up message too long",
         [](Bytes&, Bytes&, BuildOptions& o) { o.startupMessage = std::string(514, 'm'); }, "start-up message"},
        {"caption too long",
         [](Bytes&, Bytes&, BuildOptions& o) { o.caption = std::string(65, 'c'); }, "caption is 65"},
        {"info too long",
         [](Bytes&, Bytes&, BuildOptions& o) { o.info = std::string(512, 'i'); }, "creation information"},
        {"NUL inside a string",
         [](Bytes&, Bytes&, BuildOptions& o) { o.caption = std::string("a\0b", 3); }, "NUL"},
        {"escape sequence in the caption",
         [](Bytes&, Bytes&, BuildOptions& o) { o.caption = "Setup\x1B[2J"; }, "caption contains the control character \\x1B"},
        {"bell in the start-up message",
         [](Bytes&, Bytes&, BuildOptions& o) { o.startupMessage = "Ready?\x07"; }, "start-up message contains the control"},
        {"line end in the target folder",
         [](Bytes&, Bytes&, BuildOptions& o) { o.folder = "C:\\a\nb"; }, "target folder contains the control"},
        {"DEL in the information",
         [](Bytes&, Bytes&, BuildOptions& o) { o.info = "made\x7F"; }, "creation information contains the control"},
        {"TextBlock over 1256 bytes",
         [](Bytes&, Bytes&, BuildOptions& o) {
             o.folder = std::string(260, 'f');
             o.startupMessage = std::string(513, 'm');
             o.caption = std::string(64, 'c');
             o.info = std::string(415, 'i');  // 260+1+1+513+1+64+1+415+1 = 1257
         },
         "1257 bytes"},
        {"spanned set",
         [](Bytes&, Bytes&, BuildOptions& o) { o.flags = SFXF_SPANNED; }, "spanned"},
    };
    for (const Refusal& r : refusals) {
        Bytes stub = MakeSyntheticStub();
        Bytes zip = SampleZip();
        BuildOptions options;
        r.spoil(stub, zip, options);
        // A build that returns normally is a failure of the case, and the error text only has to
        // contain the case's words.
        try {
            quonda::BuildSelfExtractor(stub, zip, options);
            ADD_FAILURE() << r.what << ": built without complaint";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(r.message), std::string::npos)
                << r.what << ": " << error.what();
        }
    }
}

TEST(BuilderRefusals, AcceptsTextsAtTheirLimits) {
    BuildOptions options;
    options.folder = std::string(260, 'f');
    options.caption = std::string(64, 'c');
    options.startupMessage = std::string(513, 'm');
    // 260+1+1+513+1+64+1+414+1 = 1256, one byte below the case refused above.
    options.info = std::string(414, 'i');  // the block is exactly 1256 bytes
    const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip(), options);
    const BuiltLayout layout = LayoutOf(built);
    EXPECT_EQ(layout.zipDataOffset - layout.textBlockOffset, 1256u);
}

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two lowercase digits, so bytes such as CR and LF reach the script as plain
    // text for bytes.fromhex.
    for (unsigned char c : text) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

// Runs python3 over a built file; skipped where python3 is missing.
TEST(BuilderRoundTrip, BuiltFileOpensAsZipInPython) {
    // std::system returns non-zero when python3 cannot be run, and the test is skipped rather than
    // failed.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    const std::string dir = ::testing::TempDir();
    const std::string exe = dir + "builder_roundtrip.exe";
    const std::string script = dir + "builder_roundtrip.py";
    const Bytes built =
        quonda::BuildSelfExtractor(MakeSyntheticStub(), SampleZip("archive comment"), BuildOptions{});
    std::ofstream(exe, std::ios::binary).write(reinterpret_cast<const char*>(built.data()), built.size());
    std::ofstream(script) << "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "assert z.namelist() == ['readme.txt', 'docs/', 'docs/notes.txt'], z.namelist()\n"
                             "assert z.read('readme.txt') == bytes.fromhex('" << Hex(kReadme) << "')\n"
                             "assert z.read('docs/notes.txt') == bytes.fromhex('" << Hex(kNotes) << "')\n"
                             "assert z.comment == b'archive comment'\n"
                             "assert z.infolist()[0].header_offset == " << LayoutOf(built).zipDataOffset << "\n";
    // The paths are single-quoted for the shell, which holds only while the temporary folder's
    // path contains no single quote.
    const std::string command = "python3 '" + script + "' '" + exe + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::remove(exe.c_str());
    std::remove(script.c_str());
}

quonda::CommandLine Parse(std::vector<std::string> args) { return quonda::ParseCommandLine(args); }

TEST(BuilderCommandLine, SwitchesSetTheirFlagBits) {
    struct Case {
        std::vector<std::string> extra;
        uint32_t flags;
    };
    const Case cases[] = {
        {{"--overwrite"}, SFXF_OVERWRITE},
        {{"--auto"}, SFXF_AUTO},
        {{"--password"}, SFXF_HAS_PASSWORD},
        {{"--ask"}, SFXF_STARTUP_ASK},
        {{"--okcancel"}, SFXF_STARTUP_OKCANCEL},
        {{"--title-from-caption"}, SFXF_TITLE_FROM_CAPTION},
        {{"--caption", "C"}, SFXF_CUSTOM_CAPTION},
        {{"--crc", "sections"}, SFXF_CRC_FROM_SECTIONS},
        {{"--flags", "0x4000"}, 0x4000},
        {{"--flags", "4000", "--overwrite", "--auto"}, 0x4202},
    };
    for (const Case& c : cases) {
        // The whole-file CRC sets no bit of its own.
        std::vector<std::string> args = {"--stub", "s", "--zip", "z", "--out", "o", "--crc", "file"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // For "--flags 4000 --overwrite --auto", the value reads as hexadecimal even without 0x,
        // and 0x4000 ORed with the two switch bits gives 0x4202.
        EXPECT_EQ(quonda::EffectiveFlags(Parse(args).options), c.flags) << c.extra[0];
    }
}

TEST(BuilderCommandLine, ReadsPathsTextsAndCrcMode) {
    const quonda::CommandLine line =
        Parse({"--stub", "stub.exe", "--zip", "a.zip", "--out", "b.exe", "--folder", "C:\\T",
               "--startup-message", "Hi", "--caption", "Cap", "--info", "", "--crc", "none"});
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.stubPath, "stub.exe");
    EXPECT_EQ(line.zipPath, "a.zip");
    EXPECT_EQ(line.outPath, "b.exe");
    EXPECT_EQ(line.options.folder, "C:\\T");
    EXPECT_EQ(line.options.startupMessage, "Hi");
    EXPECT_EQ(line.options.caption, "Cap");
    ASSERT_TRUE(line.options.info.has_value());
    EXPECT_EQ(*line.options.info, "");
    EXPECT_EQ(line.options.crc, StubCrc::None);
    // By default the CRC starts at the section table, which an Authenticode signature leaves alone.
    EXPECT_EQ(Parse({"--stub", "s", "--zip", "z", "--out", "o"}).options.crc, StubCrc::FromSections);
    EXPECT_EQ(Parse({"--stub", "s", "--zip", "z", "--out", "o", "--crc", "file"}).options.crc, StubCrc::WholeFile);
    // Without --info, the option stays unset, so the build falls back to DescribeBuild's text.
    EXPECT_FALSE(Parse({"--stub", "s", "--zip", "z", "--out", "o"}).options.info.has_value());
    EXPECT_TRUE(Parse({"--help"}).help);
}

TEST(BuilderCommandLine, RefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--stub", "s", "--zip", "z"}, "required"},
        {{"--stub", "s", "--zip", "z", "--out", "o", "--bogus"}, "unknown option '--bogus'"},
        {{"--stub", "s", "--zip", "z", "--out", "o", "stray"}, "unexpected argument 'stray'"},
        {{"--stub", "s", "--zip", "z", "--out"}, "--out needs a value"},
        {{"--stub", "s", "--zip", "z", "--out", "o", "--flags", "12G"}, "hexadecimal"},
        {{"--stub", "s", "--zip", "z", "--out", "o", "--flags", "100000000"}, "hexadecimal"},
        {{"--stub", "s", "--zip", "z", "--out", "o", "--crc", "maybe"}, "none, file or sections"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.args);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(SyntheticPe, HasTheShapeTheBuilderReads) {
    const Bytes stub = MakeSyntheticStub(0x1044);
    const quonda::PeImage image = quonda::ParsePeImage(stub);
    EXPECT_EQ(image.peOffset, kSyntheticPeOffset);
    EXPECT_EQ(image.sectionTableOffset, kSyntheticSectionTable);
    EXPECT_EQ(image.entryPoint, 0x1044u);
    EXPECT_EQ(image.fileAlignment, 512u);
    EXPECT_EQ(image.sectionAlignment, 4096u);
    EXPECT_EQ(image.sizeOfImage, kSyntheticSizeOfImage);
    ASSERT_EQ(image.sections.size(), 2u);
    EXPECT_EQ(image.sections[0].name, ".text");
    EXPECT_EQ(image.sections[1].name, ".data");
    // rawEnd equal to the file size means the stub has no overlay, which the refusal of trailing
    // data depends on.
    EXPECT_EQ(image.rawEnd, stub.size());
    EXPECT_EQ(quonda::FindStubMarkers(stub), std::vector<size_t>{kSyntheticStubHeader});
    EXPECT_GE(kSyntheticStubHeader, image.sections[1].rawOffset);
    EXPECT_EQ(U32(stub, kSyntheticStubHeader + STUB_OFF_RESERVED_EIGHT), 8u);
    // A stub is not completed yet; the builder writes 0xFFFF there, which the header tests check.
    EXPECT_EQ(U16(stub, kSyntheticStubHeader + STUB_OFF_COMPLETE), 0) << "not completed yet";
}

}  // namespace
