// Archives from streaming writers rewritten into the form the stub reads,
// and run through the stub's own extraction afterwards: Python's zipfile
// writing to a stream, Info-ZIP writing to a pipe and with -fd, and
// hand-made archives with 12-byte descriptors. Archives that need nothing
// pass through unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "builder/archive_check.h"
#include "builder/descriptor_rewrite.h"
#include "builder/zip_archive.h"
#include "builder/zip_entries.h"
#include "support/archive_tools.h"
#include "support/byte_fields.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

int64_t Stamp(int n) { return UtcSeconds(2019, 1 + n % 12, 1 + n % 28, n % 24, (n * 7) % 60, (n * 2) % 60); }

Tree SmallTree() {
    Tree tree;
    tree["readme.txt"] = FileItem(TextBytes(3000, 1), Stamp(1));
    tree["empty.txt"] = FileItem(Bytes(), Stamp(2));
    tree["docs"].folder = true;
    tree["docs/noise.bin"] = FileItem(RandomBytes(5000, 3), Stamp(3));
    tree["docs/text.txt"] = FileItem(TextBytes(40000, 4), Stamp(4));
    return tree;
}

// zipfile sees no tell() or seek() on this stream, so it cannot go back to
// a local header: sizes and CRC go into descriptors behind the data.
const char* const kPythonToStream = R"(
import os, sys, zipfile
class Stream:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1], 'wb') as out:
    with zipfile.ZipFile(Stream(out), 'w', zipfile.ZIP_%s) as z:
        for root, dirs, names in sorted(os.walk('.')):
            for d in sorted(dirs): z.write(os.path.join(root, d)[2:])
            for n in sorted(names): z.write(os.path.join(root, n)[2:])
)";

std::string PythonScript(const char* method) {
    char script[1024];
    std::snprintf(script, sizeof script, kPythonToStream, method);
    return script;
}

// Every entry's local header agrees with its central header, and every
// entry with bit 3 is followed by a signed 16-byte descriptor that agrees too.
void ExpectStubForm(const Bytes& zip) {
    const quonda::ZipLayout layout = quonda::ReadZipLayout(zip);
    for (const quonda::ZipEntry& e : quonda::ReadZipEntries(zip, layout)) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.local.crc, e.central.crc);
        EXPECT_EQ(e.local.compressedSize, e.central.compressedSize);
        EXPECT_EQ(e.local.uncompressedSize, e.central.uncompressedSize);
        if (e.local.flags & 8) {
            const size_t at = e.dataOffset + e.central.compressedSize;
            EXPECT_EQ(U32(zip, at), 0x08074B50u);
            EXPECT_EQ(U32(zip, at + 4), e.central.crc);
            EXPECT_EQ(U32(zip, at + 8), e.central.compressedSize);
            EXPECT_EQ(U32(zip, at + 12), e.central.uncompressedSize);
        }
    }
}

using BuilderPrepare = ExtractionTest;

TEST_F(BuilderPrepare, StreamedArchivesAreRewrittenAndThenExtractWhole) {
    ScratchFolder source("source");
    const Tree tree = SmallTree();
    WriteTree(source.Path(), tree);
    const struct {
        const char* name;
        std::function<Bytes()> make;
    } cases[] = {
        {"Python zipfile to a stream, deflated", [&] { return PythonZip(source.Path(), PythonScript("DEFLATED")); }},
        {"Python zipfile to a stream, stored", [&] { return PythonZip(source.Path(), PythonScript("STORED")); }},
        {"Info-ZIP -fd", [&] { return InfoZip(source.Path(), "-r -X -fd", "*"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(TargetHost());
        const Bytes original = c.make();
        const quonda::PreparedArchive prepared = quonda::PrepareArchive(original, "");
        EXPECT_FALSE(prepared.rewritten.empty()) << "the writer left its sizes to descriptors";
        EXPECT_TRUE(prepared.problems.empty()) << ::testing::PrintToString(prepared.problems);
        ExpectStubForm(prepared.zip);

        InstallArchive(prepared.zip, 4096);
        ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
        ExpectSameTree(tree, ReadTree(TargetHost()));
    }
}

TEST_F(BuilderPrepare, DescriptorsWithoutSignatureGetTheirSignature) {
    const Bytes zip = MakeStreamedZip({{"a.txt", "first file"}, {"b.txt", std::string(3000, 'b')}}, false);
    const quonda::PreparedArchive prepared = quonda::PrepareArchive(zip, "");
    ASSERT_EQ(prepared.rewritten.size(), 2u);
    EXPECT_NE(prepared.rewritten[0].find("'a.txt'"), std::string::npos) << prepared.rewritten[0];
    EXPECT_EQ(prepared.zip.size(), zip.size() + 2 * 4) << "one signature more per entry, nothing else";
    ExpectStubForm(prepared.zip);

    InstallArchive(prepared.zip);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    Tree expected;
    expected["a.txt"] = FileItem(std::string("first file"), UtcSeconds(1980, 1, 1, 0, 0, 0));
    expected["b.txt"] = FileItem(std::string(3000, 'b'), UtcSeconds(1980, 1, 1, 0, 0, 0));
    ExpectSameTree(expected, ReadTree(TargetHost()));
}

TEST_F(BuilderPrepare, EncryptedStreamedEntriesKeepBitThreeForTheirPasswordCheck) {
    ScratchFolder source("source");
    Tree tree = SmallTree();
    tree.erase("docs");
    tree.erase("docs/noise.bin");
    tree.erase("docs/text.txt");
    WriteTree(source.Path(), tree);
    // Info-ZIP writing to a pipe: bit 3, and the check byte from the time.
    const Bytes zip = InfoZip(source.Path(), "-X -P secret -fd", "*");
    const quonda::PreparedArchive prepared = quonda::PrepareArchive(zip, "");
    ASSERT_FALSE(prepared.rewritten.empty());
    for (const quonda::ZipEntry& e : quonda::ReadZipEntries(prepared.zip, quonda::ReadZipLayout(prepared.zip)))
        EXPECT_EQ(e.local.flags & 9, 9) << e.name;

    InstallArchive(prepared.zip);
    char password[] = "secret";
    State.PasswordText = password;
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    State.PasswordText = nullptr;
    ExpectSameTree(tree, ReadTree(TargetHost()));
}

TEST_F(BuilderPrepare, BytesBetweenRecordsAreDroppedButDisagreementsStayForTheChecks) {
    // "a.txt" (30 + 5 + 5 bytes), then 7 bytes no record accounts for, then "b.txt".
    Bytes zip = MakeZip({TextEntry("a.txt", "alpha"), TextEntry("b.txt", "bravo")});
    const size_t firstCentral = U32(zip, zip.size() - 22 + 16);
    zip.insert(zip.begin() + 40, 7, 'j');
    SetU32(zip, firstCentral + 7 + 46 + 5 + 42, 40 + 7);  // b.txt's local header offset
    SetU32(zip, zip.size() - 22 + 16, static_cast<uint32_t>(firstCentral + 7));

    quonda::PreparedArchive prepared = quonda::PrepareArchive(zip, "");
    ASSERT_EQ(prepared.rewritten.size(), 1u);
    EXPECT_NE(prepared.rewritten[0].find("'a.txt': bytes no record accounts for"), std::string::npos);
    EXPECT_TRUE(prepared.problems.empty()) << ::testing::PrintToString(prepared.problems);
    InstallArchive(prepared.zip);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(State.FileCount, 2);

    // Without bit 3 a local header keeps what it says, and the checks see it.
    SetU32(zip, 18, 3);
    prepared = quonda::PrepareArchive(zip, "");
    EXPECT_EQ(prepared.rewritten.size(), 1u);
    ASSERT_EQ(prepared.problems.size(), 1u);
    EXPECT_NE(prepared.problems[0].find("does not give the compressed size"), std::string::npos);
}

TEST(BuilderPrepareUnchanged, ArchivesTheStubReadsPassThroughByteForByte) {
    const Bytes plain = MakeZip({TextEntry("a.txt", "text"), TextEntry("d/", ""),
                                 TextEntry("d/b.txt", std::string(500, 'x'), ZipMethod::Deflated)});
    const Bytes signedDescriptors = MakeStreamedZip({{"a.txt", "x"}}, true);
    for (const Bytes* zip : {&plain}) {
        const quonda::PreparedArchive prepared = quonda::PrepareArchive(*zip, "");
        EXPECT_TRUE(prepared.rewritten.empty());
        EXPECT_EQ(prepared.zip, *zip);
    }
    // Signed descriptors with zero local sizes still need the sizes moved.
    EXPECT_FALSE(quonda::PrepareArchive(signedDescriptors, "").rewritten.empty());
}

}  // namespace
}  // namespace quonda_test
