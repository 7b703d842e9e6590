// Extraction runs over archives made by Info-ZIP and Python's zipfile: every
// byte, every folder and every file time must come out as it went in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/sfx_state.h"
#include "platform/posix/test_control.h"
#include "support/archive_tools.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"

namespace quonda_test {
namespace {

int64_t Stamp(int n) {
    return UtcSeconds(2021, 1 + n % 12, 1 + n % 28, n % 24, (n * 7) % 60, (n * 2) % 60);
}

// Files whose sizes sit on both sides of the 2048-byte buffers and the
// 32 KiB window, an empty file, nested and empty folders.
Tree BoundaryTree() {
    Tree tree;
    tree["readme.txt"] = FileItem(TextBytes(1000, 1), Stamp(1));
    tree["empty.txt"] = FileItem(Bytes(), Stamp(2));
    tree["docs"].folder = true;
    tree["docs/a.txt"] = FileItem(TextBytes(2048, 2), Stamp(3));
    tree["docs/b.bin"] = FileItem(RandomBytes(2049, 3), Stamp(4));
    tree["docs/c.bin"] = FileItem(RandomBytes(2047, 4), Stamp(5));
    tree["docs/deep"].folder = true;
    tree["docs/deep/er"].folder = true;
    tree["docs/deep/er/d.bin"] = FileItem(RandomBytes(32768, 5), Stamp(6));
    tree["docs/deep/e.txt"] = FileItem(TextBytes(32769, 6), Stamp(7));
    tree["docs/deep/f.txt"] = FileItem(TextBytes(32767, 7), Stamp(8));
    tree["g.bin"] = FileItem(PatternBytes(65536), Stamp(9));
    tree["nothing"].folder = true;
    return tree;
}

int FileCountOf(const Tree& tree) {
    int files = 0;
    for (const auto& item : tree) files += !item.second.folder;
    return files;
}

// Files first, then the folder entries, deepest first: a folder's own entry
// comes after the files in it.
const char* const PythonFoldersLast = R"(
import os, sys, zipfile
method = zipfile.ZIP_%s
files, folders = [], []
for root, dirs, names in os.walk('.'):
    for d in dirs: folders.append(os.path.join(root, d)[2:])
    for n in names: files.append(os.path.join(root, n)[2:])
with zipfile.ZipFile(sys.argv[1], 'w', method) as z:
    for f in sorted(files): z.write(f)
    for d in sorted(folders, reverse=True): z.write(d)
)";

struct ArchiveCase {
    const char* name;
    const char* tool;     // "zip" or "python"
    const char* options;  // zip options, or the zipfile method
    bool folderEntries;   // the archive has entries for its folders
};

// Printed by its name in test listings and failures, not as a byte dump.
void PrintTo(const ArchiveCase& c, std::ostream* out) { *out << c.name; }

class ExtractArchives : public ExtractionTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ExtractArchives, GivesBackEveryByteFolderAndTime) {
    const ArchiveCase& c = GetParam();
    ScratchFolder source("source");
    Tree tree = BoundaryTree();
    WriteTree(source.Path(), tree);
    Bytes zip;
    if (std::string(c.tool) == "zip") {
        zip = InfoZip(source.Path(), c.options, "*");
    } else {
        char script[1024];
        std::snprintf(script, sizeof script, PythonFoldersLast, c.options);
        zip = PythonZip(source.Path(), script);
    }
    if (!c.folderEntries) tree.erase("nothing");
    InstallArchive(zip, 4096);

    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(State.FileCount, FileCountOf(tree));
    EXPECT_EQ(State.OutputFile, 0);
    ExpectSameTree(tree, ReadTree(TargetHost()));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ExtractArchives,
    ::testing::Values(ArchiveCase{"InfoZipDeflated", "zip", "-r -X", true},
                      ArchiveCase{"InfoZipBestWithExtraFields", "zip", "-r -9", true},
                      ArchiveCase{"InfoZipStored", "zip", "-r -0 -X", true},
                      ArchiveCase{"InfoZipNoFolderEntries", "zip", "-r -D", false},
                      ArchiveCase{"InfoZipFastest", "zip", "-r -1 -X", true},
                      ArchiveCase{"PythonDeflatedFoldersLast", "python", "DEFLATED", true},
                      ArchiveCase{"PythonStoredFoldersLast", "python", "STORED", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractionTest, EncryptedArchiveExtractsWithItsPassword) {
    ScratchFolder source("source");
    Tree tree = BoundaryTree();
    tree.erase("nothing");
    WriteTree(source.Path(), tree);
    for (const char* options : {"-r -D -P secret", "-r -D -0 -P secret"}) {
        std::filesystem::remove_all(TargetHost());
        InstallArchive(InfoZip(source.Path(), options, "*"));
        char password[] = "secret";
        State.PasswordText = password;
        ASSERT_EQ(Run(), 0) << options << ": " << ::testing::PrintToString(BoxTexts());
        ExpectSameTree(tree, ReadTree(TargetHost()));
        State.PasswordText = nullptr;
    }
}

TEST_F(ExtractionTest, SeveralMegabytesOfMixedData) {
    ScratchFolder source("source");
    Tree tree;
    Bytes mixed = TextBytes(1500000, 11);
    Bytes noise = RandomBytes(1200000, 12);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    Bytes text = TextBytes(700000, 13);
    mixed.insert(mixed.end(), text.begin(), text.end());
    tree["big"].folder = true;
    tree["big/mixed.bin"] = FileItem(mixed, Stamp(20));
    tree["small.txt"] = FileItem(TextBytes(5000, 14), Stamp(21));
    WriteTree(source.Path(), tree);
    InstallArchive(InfoZip(source.Path(), "-r -6", "*"), 0, static_cast<uint32_t>(mixed.size() + 5000));

    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    ExpectSameTree(tree, ReadTree(TargetHost()));
    // Full blocks only: the last partial block of each file is not counted.
    EXPECT_EQ(State.BytesWritten, (mixed.size() / 2048 + 5000 / 2048) * 2048);
}

}  // namespace
}  // namespace quonda_test
