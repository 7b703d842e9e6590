// What a run remembers about its folders and drive, and stored data copied in
// spans: the output must be as if every folder were probed and every byte
// copied on its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "platform/posix/test_control.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

using FolderCache = ExtractionTest;

TEST_F(FolderCache, NamesThatShareLeadingCharactersGetFoldersOfTheirOwn) {
    // Each name starts like a folder made for an entry before it.
    const char* names[] = {"a/bc/2.txt", "a/b/1.txt", "a/b/c/3.txt", "a/4.txt", "ab/5.txt",
                           "a/b/c/d/6.txt", "a/b7.txt", "a/b/c/e/7.txt", "x/8.txt", "a/b/9.txt"};
    std::vector<ZipEntrySpec> entries;
    for (const char* name : names) entries.push_back(TextEntry(name, name));
    entries.push_back(TextEntry("a/bd/", ""));
    entries.push_back(TextEntry("a/b//z/10.txt", "empty component"));
    InstallArchive(MakeZip(entries));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    Tree tree = ReadTree(TargetHost());
    for (const char* name : names) EXPECT_EQ(tree[name].bytes, BytesOf(name)) << name;
    EXPECT_TRUE(tree["a/bd"].folder);
    EXPECT_EQ(tree["a/b/z/10.txt"].bytes, BytesOf("empty component"));
    EXPECT_EQ(State.FileCount, 11);
}

TEST_F(FolderCache, NextRunProbesAgain) {
    InstallArchive(MakeZip({TextEntry("p/q/r.txt", "one"), TextEntry("p/q/s.txt", "two")}));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    // Between the runs the folders go, as a person may delete them.
    fs::remove_all(TargetHost("p"));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    Tree tree = ReadTree(TargetHost());
    EXPECT_EQ(tree["p/q/r.txt"].bytes, BytesOf("one"));
    EXPECT_EQ(tree["p/q/s.txt"].bytes, BytesOf("two"));
}

TEST_F(FolderCache, NextRunAsksForTheDriveAgain) {
    ScratchFolder other("other-drive");
    platform::MapDrive('E', other.Path(), DRIVE_FIXED);
    lstrcpyA(State.TargetFolder, "E:\\out");
    InstallArchive(MakeZip({TextEntry("f.txt", "on E")}));
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(fs::exists(fs::path(other.Path()) / "out" / "f.txt"));

    platform::UnmapDrive('E');
    EXPECT_EQ(Run(), GUARD_FAILED);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Drive E is not a valid drive, unzip operation cancelled.");
}

struct StoredCase {
    const char* name;
    size_t prefix;  // bytes before the archive: moves the data against the 2048-byte reads
    std::vector<size_t> sizes;
};

class StoredSpans : public ExtractionTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSpans, CopyEveryByteAcrossReadsAndBlocks) {
    const StoredCase& c = GetParam();
    std::vector<ZipEntrySpec> entries;
    for (size_t i = 0; i < c.sizes.size(); i++) {
        ZipEntrySpec entry;
        entry.name = "s" + std::to_string(i) + ".bin";
        entry.data = RandomBytes(c.sizes[i], 100 + (unsigned)i);
        entries.push_back(entry);
    }
    InstallArchive(MakeZip(entries), c.prefix);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    Tree tree = ReadTree(TargetHost());
    for (const ZipEntrySpec& entry : entries) EXPECT_EQ(tree[entry.name].bytes, entry.data) << entry.name;
    // BytesWritten counts full 2048-byte blocks only, one entry at a time.
    uint32_t full = 0;
    for (size_t size : c.sizes) full += (uint32_t)(size / 2048 * 2048);
    EXPECT_EQ(State.BytesWritten, full);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredSpans,
    ::testing::Values(StoredCase{"AroundOneBlock", 0, {0, 1, 2047, 2048, 2049}},
                      StoredCase{"ShiftedByAnOddPrefix", 777, {2047, 2048, 2049, 4095, 4096, 4097}},
                      StoredCase{"ManyBlocks", 1500, {3, 70000, 5, 20481}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quonda_test
