// The builder's messages in the words a person reads: numbers grouped in
// thousands, the line a build ends with, and the one line that sums up a
// rewrite of an archive from a streaming writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/archive_check.h"
#include "builder/descriptor_rewrite.h"
#include "builder/plain_words.h"
#include "support/byte_fields.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BuilderWords, NumbersAreGroupedInThousands) {
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {31744, "31,744"}, {100000, "100,000"},
        {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"},
    };
    for (const auto& c : cases) EXPECT_EQ(quonda::Grouped(c.value), c.text);
}

TEST(BuilderWords, TheBuildEndsWithOneLineAboutWhatItWrote) {
    EXPECT_EQ(quonda::BuildSummary("setup.exe", 3, 1234, 31744), "setup.exe: 3 entries, 1,234 bytes unpacked, 31,744 bytes");
    EXPECT_EQ(quonda::BuildSummary("one.exe", 1, 1, 1), "one.exe: 1 entry, 1 byte unpacked, 1 byte");
    EXPECT_EQ(quonda::BuildSummary("disks", 120, 2000000, 2915328, 2),
              "disks: 120 entries, 2,000,000 bytes unpacked, 2 disks, 2,915,328 bytes");
    EXPECT_EQ(quonda::BuildSummary("a\x1B.exe", 0, 0, 512), "a\\x1B.exe: 0 entries, 0 bytes unpacked, 512 bytes");
}

// Two entries with 7 bytes between them that no record accounts for.
Bytes ZipWithBytesBetweenRecords() {
    Bytes zip = MakeZip({TextEntry("a.txt", "alpha"), TextEntry("b.txt", "bravo")});
    const size_t firstCentral = U32(zip, zip.size() - 22 + 16);
    zip.insert(zip.begin() + 40, 7, 'j');
    SetU32(zip, firstCentral + 7 + 46 + 5 + 42, 40 + 7);  // b.txt's local header offset
    SetU32(zip, zip.size() - 22 + 16, static_cast<uint32_t>(firstCentral + 7));
    return zip;
}

std::vector<std::string> Reasons(const Bytes& zip) { return quonda::PrepareArchive(zip, "").rewritten; }

// Whatever the number of entries, a rewrite is one line, saying how many
// entries and why, grouped by reason.
TEST(BuilderWords, ARewriteIsSummedUpInOneLine) {
    const std::vector<std::string> two = Reasons(MakeStreamedZip({{"a.txt", "first"}, {"b.txt", "second"}}, true));
    const std::vector<std::string> one = Reasons(MakeStreamedZip({{"a.txt", "first"}}, false));
    const std::vector<std::string> gap = Reasons(ZipWithBytesBetweenRecords());
    std::vector<std::string> mixed = two;
    mixed.insert(mixed.end(), gap.begin(), gap.end());
    std::vector<std::string> many;
    for (int i = 0; i < 600; i++) many.insert(many.end(), two.begin(), two.end());
    const struct {
        const char* name;
        std::vector<std::string> reasons;
        bool done;
        const char* line;
    } cases[] = {
        {"two streamed entries", two, true,
         "rewrote 2 entries that kept their sizes in data descriptors, so that the self-extractor reads them"},
        {"one, before building", one, false,
         "will rewrite 1 entry that kept its sizes in a data descriptor, so that the self-extractor reads it"},
        {"bytes between records", gap, true,
         "rewrote 1 entry so that the self-extractor reads it: 1 had bytes after it that no record accounts for"},
        {"both reasons", mixed, true,
         "rewrote 3 entries so that the self-extractor reads them: 2 kept their sizes in data descriptors, 1 had bytes "
         "after it that no record accounts for"},
        {"many entries", many, true,
         "rewrote 1,200 entries that kept their sizes in data descriptors, so that the self-extractor reads them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.reasons.empty());
        EXPECT_EQ(quonda::RewriteSummary(c.reasons, c.done), c.line);
    }
}

}  // namespace
}  // namespace quonda_test
