// Self-extractors from a folder: the builder writes the archive itself with
// zlib, optionally encrypted, and the stub's own extraction must give the
// folder back: every byte, every folder (empty ones too) and every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "builder/archive_check.h"
#include "builder/build_error.h"
#include "builder/folder_zip.h"
#include "builder/password_source.h"
#include "builder/zip_archive.h"
#include "builder/zip_entries.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"

namespace quonda_test {
namespace {

// Files that deflate and files that do not, an empty file, nested and empty
// folders, and a name outside ASCII.
Tree FolderTree() {
    // Every time uses even seconds because DOS times keep only two-second steps (see
    // DosTimesFromLocalTime), so the times can come back exactly. "logs" gets no children, which
    // makes it an empty folder. The two sizes give readme.txt text that deflates and noise.bin
    // random bytes that do not.
    Tree tree;
    tree["readme.txt"] = FileItem(TextBytes(4000, 1), UtcSeconds(2023, 11, 5, 17, 42, 10));
    tree["empty.dat"] = FileItem(Bytes(), UtcSeconds(2004, 2, 29, 12, 0, 0));
    tree["media"].folder = true;
    tree["media/noise.bin"] = FileItem(RandomBytes(70000, 2), UtcSeconds(2010, 6, 15, 8, 30, 44));
    tree["media/deep"].folder = true;
    tree["media/deep/manual.txt"] = FileItem(TextBytes(150000, 3), UtcSeconds(1999, 12, 31, 23, 59, 58));
    tree["logs"].folder = true;
    return tree;
}

// Reads the layout first, then the entries it describes, and keys them by stored name; a name
// stored twice would keep only its last entry.
std::map<std::string, quonda::ZipEntry> EntriesByName(const Bytes& zip) {
    std::map<std::string, quonda::ZipEntry> entries;
    for (const quonda::ZipEntry& e : quonda::ReadZipEntries(zip, quonda::ReadZipLayout(zip))) entries[e.name] = e;
    return entries;
}

// Unlike EntriesByName, this keeps the archive's own order and any duplicate names, so order
// checks need it.
std::vector<std::string> NamesInOrder(const Bytes& zip) {
    std::vector<std::string> names;
    for (const quonda::ZipEntry& e : quonda::ReadZipEntries(zip, quonda::ReadZipLayout(zip))) names.push_back(e.name);
    return names;
}

using BuilderFolder = ExtractionTest;

TEST_F(BuilderFolder, FolderComesBackWholeThroughTheStub) {
    ScratchFolder source("folder");
    const Tree tree = FolderTree();
    WriteTree(source.Path(), tree);
    // Empty options mean no password, so nothing is encrypted.
    const Bytes zip = quonda::ZipFolder(source.Path(), {});

    // The expected order is plain byte order of the stored names, with a trailing slash on each
    // folder, so "media/deep/" sorts before its file and that file before "media/noise.bin". A
    // fixed order that does not follow the file system's listing is also what the byte comparison
    // at the end relies on.
    EXPECT_EQ(NamesInOrder(zip), (std::vector<std::string>{"empty.dat", "logs/", "media/", "media/deep/",
                                                            "media/deep/manual.txt", "media/noise.bin",
                                                            "readme.txt"}));
    const auto entries = EntriesByName(zip);
    EXPECT_EQ(entries.at("readme.txt").local.method, quonda::kZipMethodDeflated);
    // Random bytes do not shrink, so the builder falls back to storing them rather than keeping a
    // larger deflated copy.
    EXPECT_EQ(entries.at("media/noise.bin").local.method, quonda::kZipMethodStored) << "deflating does not help";
    EXPECT_EQ(entries.at("empty.dat").local.method, quonda::kZipMethodStored);
    // With no password, the builder's own archive must pass the check unchanged: nothing rewritten
    // and no problems reported.
    const quonda::PreparedArchive prepared = quonda::PrepareArchive(zip, "");
    EXPECT_TRUE(prepared.rewritten.empty());
    EXPECT_TRUE(prepared.problems.empty()) << ::testing::PrintToString(prepared.problems);

    // Run drives the stub's extraction; on failure, the message boxes it showed are printed to
    // explain why.
    InstallArchive(zip);
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    ExpectSameTree(tree, ReadTree(TargetHost()));
    // Building twice from the same folder must give identical bytes, so nothing in the output may
    // depend on the moment of the build.
    EXPECT_EQ(quonda::ZipFolder(source.Path(), {}), zip) << "the same folder gives the same bytes";
}

TEST_F(BuilderFolder, EncryptedFolderOpensWithItsPasswordOnly) {
    ScratchFolder source("folder");
    const Tree tree = FolderTree();
    WriteTree(source.Path(), tree);
    quonda::FolderZipOptions options;
    options.password = "s3cret word";
    const Bytes zip = quonda::ZipFolder(source.Path(), options);
    // The encrypted flag is bit 0, hence the comparison with 1. Every file, the empty one
    // included, is encrypted, and folders never are.
    for (const auto& [name, entry] : EntriesByName(zip))
        EXPECT_EQ(entry.local.flags & quonda::kZipFlagEncrypted, entry.IsFolder() ? 0 : 1) << name;
    // The headers come from the secure source: never the same twice.
    EXPECT_NE(quonda::ZipFolder(source.Path(), options), zip);

    InstallArchive(zip);
    // The password differs from the right one only in the case of one letter, so it checks that
    // comparison is case-sensitive. A char array is used because PasswordText takes a writable
    // pointer.
    char wrong[] = "s3cret Word";
    State.PasswordText = wrong;
    EXPECT_NE(Run(), 0);
    // Clears whatever the failed run left behind so the final comparison sees only the second
    // run's output.
    std::filesystem::remove_all(TargetHost());
    char right[] = "s3cret word";
    State.PasswordText = right;
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    // Resets the pointer before `right` goes out of scope, so no later code reads a dead array.
    State.PasswordText = nullptr;
    ExpectSameTree(tree, ReadTree(TargetHost()));
}

// Only names outside ASCII get the UTF-8 flag. The folder is checked in its central header and the
// file in its local header, so both places are covered.
TEST_F(BuilderFolder, NamesOutsideAsciiAreFlaggedAsUtf8) {
    ScratchFolder source("folder");
    Tree tree;
    tree["plain.txt"] = FileItem(std::string("a"), UtcSeconds(2020, 1, 1, 0, 0, 0));
    tree["caf\xC3\xA9"].folder = true;
    tree["caf\xC3\xA9/na\xC3\xAFve.txt"] = FileItem(std::string("b"), UtcSeconds(2020, 1, 1, 0, 0, 0));
    WriteTree(source.Path(), tree);
    const auto entries = EntriesByName(quonda::ZipFolder(source.Path(), {}));
    EXPECT_EQ(entries.at("plain.txt").local.flags & quonda::kZipFlagUtf8, 0);
    EXPECT_EQ(entries.at("caf\xC3\xA9/").central.flags & quonda::kZipFlagUtf8, quonda::kZipFlagUtf8);
    EXPECT_EQ(entries.at("caf\xC3\xA9/na\xC3\xAFve.txt").local.flags & quonda::kZipFlagUtf8, quonda::kZipFlagUtf8);
}

// The DOS layout packs years since 1980, month and day above bit 16, and hour, minute and
// seconds/2 below it. For example, 2023-11-05 17:42:10 gives 43, 11, 5 and 17, 42, 5.
TEST(BuilderFolderTimes, DosTimesFromLocalTime) {
    // The unit tests run with TZ=UTC.
    const struct {
        int64_t seconds;
        uint32_t dos;
    } cases[] = {
        {UtcSeconds(2023, 11, 5, 17, 42, 10), (43u << 25 | 11u << 21 | 5u << 16) | (17u << 11 | 42u << 5 | 5u)},
        {UtcSeconds(1980, 1, 1, 0, 0, 1), 1u << 21 | 1u << 16},  // odd seconds round down
        {UtcSeconds(1975, 6, 1, 12, 0, 0), 1u << 21 | 1u << 16},  // before DOS time began
    };
    // The second case shows that 00:00:01 loses its odd second (1/2 = 0). The third shows that
    // times before 1980 clamp to the earliest DOS value, 1980-01-01.
    for (const auto& c : cases) EXPECT_EQ(quonda::DosDateTime(c.seconds), c.dos) << c.seconds;
}

// Each case must end in a BuildError whose text contains the given words.
TEST(BuilderFolderRefusals, SayWhatIsWrong) {
    ScratchFolder scratch("folder");
    std::filesystem::create_directories(scratch / "empty");
    // A Linux file name in Latin-1: stored with bit 11 it would stop the program.
    std::filesystem::create_directories(scratch / "latin1");
    // The byte that is not UTF-8 must show up in the message escaped as \xE9, not written raw.
    std::ofstream(scratch / "latin1/caf\xE9.txt") << "x";
    const struct {
        std::string folder;
        const char* message;
    } cases[] = {
        {scratch / "missing", "cannot read the folder"},
        {scratch / "empty", "is empty"},
        {scratch / "latin1", "latin1/caf\\xE9.txt' is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            quonda::ZipFolder(c.folder, {});
            // Only reached when ZipFolder returned normally, which is a failure here.
            ADD_FAILURE() << c.folder << ": accepted";
        } catch (const quonda::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(BuilderPassword, ComesFromAFileOrTheEnvironment) {
    ScratchFolder scratch("password");
    // Only the first line is taken, and its CR LF is stripped.
    std::ofstream(scratch / "pw") << "correct horse\r\nsecond line\n";
    // 254 characters is the longest password accepted; the 255-character file below is refused.
    std::ofstream(scratch / "longest") << std::string(254, 'p');
    // A file holding only a line end counts as an empty password.
    std::ofstream(scratch / "blank") << "\n";
    std::ofstream(scratch / "long") << std::string(255, 'p');
    std::ofstream(scratch / "accented") << "caf\xC3\xA9";
    // The last argument 1 overwrites any existing value. The unsetenv makes the not-set case hold
    // whatever the surrounding environment contains.
    setenv("QUONDA_TEST_PASSWORD", "battery staple", 1);
    unsetenv("QUONDA_TEST_NO_PASSWORD");
    using quonda::PasswordFrom;
    EXPECT_EQ(quonda::ReadPassword({PasswordFrom::File, scratch / "pw"}), "correct horse");
    EXPECT_EQ(quonda::ReadPassword({PasswordFrom::File, scratch / "longest"}), std::string(254, 'p'));
    EXPECT_EQ(quonda::ReadPassword({PasswordFrom::Environment, "QUONDA_TEST_PASSWORD"}), "battery staple");
    const struct {
        quonda::PasswordSource source;
        const char* message;
    } refusals[] = {
        {{PasswordFrom::File, scratch / "blank"}, "is empty"},
        {{PasswordFrom::File, scratch / "none"}, "cannot open"},
        {{PasswordFrom::File, scratch / "long"}, "at most 254"},
        {{PasswordFrom::File, scratch / "accented"}, "outside printable ASCII"},
        {{PasswordFrom::Environment, "QUONDA_TEST_NO_PASSWORD"}, "is not set"},
    };
    for (const auto& c : refusals) {
        try {
            quonda::ReadPassword(c.source);
            ADD_FAILURE() << c.source.name << ": accepted";
        } catch (const quonda::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace quonda_test
