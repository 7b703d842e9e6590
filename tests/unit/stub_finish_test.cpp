// The finishing step on the linked stub: smaller headers, one read-only code
// section holding the import table, and an image the builder still takes.
// The input is a synthetic image laid out as the linker lays out the stub.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/build_error.h"
#include "builder/inspect.h"
#include "builder/pe_image.h"
#include "builder/sfx_builder.h"
#include "stub_finish/finish_image.h"
#include "support/byte_fields.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kImportDirectory = kSyntheticPeOffset + 24 + 104;
constexpr uint32_t kFirstSection = kSyntheticSectionTable;

// The synthetic stub with its first section called ".idata" and holding two
// import descriptors and the empty one behind them, as the linker leaves it.
Bytes LinkedStub() {
    Bytes stub = MakeSyntheticStub();
    std::memcpy(&stub[kFirstSection], ".idata\0\0", 8);
    SetU32(stub, kFirstSection + 36, 0xC0000040u);  // data, read and write
    for (int i = 0; i < 3; i++) std::memset(&stub[kSyntheticTextRaw + 20 * i], 0, 20);
    SetU32(stub, kSyntheticTextRaw + 12, 0x1100);       // names of the two DLLs
    SetU32(stub, kSyntheticTextRaw + 20 + 12, 0x1110);
    SetU32(stub, kImportDirectory, 0x1000);
    SetU32(stub, kImportDirectory + 4, 0x200);          // the whole section, as the linker says
    return stub;
}

TEST(StubFinish, MovesTheHeadersUpAndTheSectionsDown) {
    const Bytes linked = LinkedStub();
    Bytes stub = linked;
    quonda::FinishStubImage(stub);

    ASSERT_EQ(stub.size(), linked.size() - 0x200);
    EXPECT_EQ(U32(stub, 0x3C), 0x40u);
    EXPECT_EQ(std::memcmp(&stub[0x40], "PE\0\0", 4), 0);
    const quonda::PeImage image = quonda::ParsePeImage(stub);
    EXPECT_EQ(image.sizeOfHeaders, 0x200u);
    ASSERT_EQ(image.sections.size(), 2u);
    // Each section's bytes are where its header now says, unchanged.
    const uint32_t linkedRaw[] = {kSyntheticTextRaw, kSyntheticDataRaw};
    for (size_t i = 0; i < 2; i++) {
        const quonda::PeSection& section = image.sections[i];
        EXPECT_EQ(section.rawOffset, linkedRaw[i] - 0x200) << i;
        EXPECT_EQ(Bytes(stub.begin() + section.rawOffset, stub.begin() + section.rawOffset + section.rawSize),
                  Bytes(linked.begin() + linkedRaw[i], linked.begin() + linkedRaw[i] + section.rawSize))
            << i;
    }
}

// Under DOS the file is a 64-byte program that ends at once, not the PE
// headers run as code.
TEST(StubFinish, UnderDosTheFileQuits) {
    Bytes stub = LinkedStub();
    quonda::FinishStubImage(stub);
    EXPECT_EQ(stub[0], 'M');
    EXPECT_EQ(stub[1], 'Z');
    const uint32_t pages = U16(stub, 0x04), lastPage = U16(stub, 0x02);
    const uint32_t loadSize = (pages - 1) * 512 + lastPage - U16(stub, 0x08) * 16;
    EXPECT_EQ(loadSize, 0x40u) << "the DOS image is the MZ header alone";
    EXPECT_EQ(U16(stub, 0x06), 0u) << "no relocations";
    const uint32_t entry = U16(stub, 0x16) * 16 + U16(stub, 0x14);
    ASSERT_LE(entry + 5, 0x3Cu) << "the code must not run into e_lfanew";
    const Bytes quit = {0xB8, 0x01, 0x4C, 0xCD, 0x21};  // mov ax, 4C01h; int 21h
    EXPECT_EQ(Bytes(stub.begin() + entry, stub.begin() + entry + 5), quit);
}

TEST(StubFinish, MakesTheImportSectionReadOnlyCode) {
    Bytes stub = LinkedStub();
    quonda::FinishStubImage(stub);
    const quonda::PeImage image = quonda::ParsePeImage(stub);
    EXPECT_EQ(image.sections[0].name, ".text");
    EXPECT_EQ(image.sections[0].characteristics, 0x60000060u);  // code, read, execute
    EXPECT_EQ(image.sections[1].name, ".data");
    const size_t directory = 0x40 + 24 + 104;
    EXPECT_EQ(U32(stub, directory), 0x1000u);
    EXPECT_EQ(U32(stub, directory + 4), 60u);  // two descriptors and the empty one
}

TEST(StubFinish, LeavesAFinishedStubAsItIs) {
    Bytes once = LinkedStub();
    quonda::FinishStubImage(once);
    Bytes twice = once;
    quonda::FinishStubImage(twice);
    EXPECT_EQ(twice, once);
}

TEST(StubFinish, TheBuilderStillBuildsFromTheFinishedStub) {
    Bytes stub = LinkedStub();
    quonda::FinishStubImage(stub);
    quonda::BuildOptions options;
    options.crc = quonda::StubCrc::FromSections;
    const Bytes built = quonda::BuildSelfExtractor(stub, MakeZip({TextEntry("a.txt", "abc")}), options);
    const quonda::Inspection inspection = quonda::InspectSelfExtractor(built);
    EXPECT_TRUE(inspection.Sound());
    EXPECT_EQ(quonda::ParsePeImage(built).sections.size(), 3u);
}

TEST(StubFinish, RefusesImagesItCannotFinish) {
    struct Case {
        const char* what;
        void (*change)(Bytes&);
    };
    const Case cases[] = {
        {"no import table", [](Bytes& s) { SetU32(s, kImportDirectory, 0); }},
        {"import table outside the sections", [](Bytes& s) { SetU32(s, kImportDirectory, 0x9000); }},
        {"import table in a section of its own",
         [](Bytes& s) { std::memcpy(&s[kFirstSection], ".rdata\0\0", 8); }},
        {"descriptors without their empty end",
         [](Bytes& s) {
             for (uint32_t at = kSyntheticTextRaw; at + 20 <= kSyntheticTextRaw + 0x200; at += 20)
                 SetU32(s, at + 12, 0x1100);
         }},
    };
    for (const Case& c : cases) {
        Bytes stub = LinkedStub();
        c.change(stub);
        EXPECT_THROW(quonda::FinishStubImage(stub), quonda::BuildError) << c.what;
    }
}

}  // namespace
}  // namespace quonda_test
