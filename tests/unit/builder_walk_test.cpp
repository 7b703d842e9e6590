// The folder walk: links followed as `zip -r` follows them, every problem
// of a folder found in one walk, and the output of a build into the folder
// itself left out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/build_error.h"
#include "builder/folder_walk.h"
#include "builder/folder_zip.h"
#include "builder/zip_archive.h"
#include "builder/zip_entries.h"
#include "support/scratch_folder.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;

struct Walked {
    std::vector<std::string> names;
    std::vector<std::string> notes;
};

Walked Walk(const std::string& root, const std::string& output = "") {
    Walked walked;
    quonda::FolderWalkOptions options;
    options.output = output;
    options.note = [&walked](const std::string& note) { walked.notes.push_back(note); };
    for (const quonda::FolderItem& item : quonda::WalkFolder(root, options)) walked.names.push_back(item.name);
    return walked;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The one note that names `path` (quoted) and says `what`.
void ExpectNote(const std::vector<std::string>& notes, const std::string& path, const std::string& what) {
    int found = 0;
    for (const std::string& note : notes)
        if (note.find("'" + path + "'") != std::string::npos) {
            found++;
            EXPECT_NE(note.find(what), std::string::npos) << note;
        }
    EXPECT_EQ(found, 1) << path << " in " << ::testing::PrintToString(notes);
}

TEST(BuilderWalkLinks, LinksAreFollowedOnceAndThoseThatLeadNowhereOrBackAreSkipped) {
    ScratchFolder scratch("walk");
    const std::string root = scratch / "root";
    fs::create_directories(root + "/real");
    fs::create_directories(root + "/up");
    fs::create_directories(scratch / "elsewhere");
    Write(root + "/real/f.txt", "in the folder");
    Write(scratch / "elsewhere/o.txt", "outside");
    fs::create_symlink("real/f.txt", root + "/file-link");
    fs::create_directory_symlink("real", root + "/folder-link");
    fs::create_directory_symlink(scratch / "elsewhere", root + "/outside");
    fs::create_symlink("missing.txt", root + "/dangling");
    fs::create_symlink("circle", root + "/circle");              // a link to itself
    fs::create_directory_symlink("..", root + "/up/back");       // to the root
    fs::create_directory_symlink(".", root + "/real/here");      // to its own folder

    const Walked walked = Walk(root);
    EXPECT_EQ(walked.names, (std::vector<std::string>{"file-link", "folder-link/", "folder-link/f.txt", "outside/",
                                                       "outside/o.txt", "real/", "real/f.txt", "up/"}));
    ExpectNote(walked.notes, root + "/dangling", "skipped");
    ExpectNote(walked.notes, root + "/circle", "skipped");
    ExpectNote(walked.notes, root + "/outside", "outside the folder");
    ExpectNote(walked.notes, root + "/up/back", "skipped");
    // Reached through folder-link too, but noted once.
    ExpectNote(walked.notes, root + "/real/here", "skipped");
    EXPECT_EQ(walked.notes.size(), 5u) << ::testing::PrintToString(walked.notes);

    // A link to a file gives the file's bytes.
    quonda::FolderZipOptions options;
    options.walk.note = [](const std::string&) {};
    const quonda::Bytes zip = quonda::ZipFolder(root, options);
    const std::vector<quonda::ZipEntry> entries = quonda::ReadZipEntries(zip, quonda::ReadZipLayout(zip));
    const auto link = std::find_if(entries.begin(), entries.end(),
                                   [](const quonda::ZipEntry& e) { return e.name == "file-link"; });
    ASSERT_NE(link, entries.end());
    EXPECT_EQ(link->local.method, quonda::kZipMethodStored);
    EXPECT_EQ(std::string(zip.begin() + link->dataOffset, zip.begin() + link->dataOffset + link->local.compressedSize),
              "in the folder");
}

TEST(BuilderWalkProblems, EveryProblemOfAFolderIsListedInOneWalk) {
    ScratchFolder scratch("walk");
    const std::string root = scratch.Path();
    fs::create_directories(root + "/Docs");
    fs::create_directories(root + "/docs");
    fs::create_directories(root + "/a");
    Write(root + "/fine.txt", "x");
    Write(root + "/Read.me", "x");
    Write(root + "/read.me", "x");
    Write(root + "/Docs/x", "x");
    Write(root + "/docs/x", "x");
    Write(root + "/docs/y", "x");  // beside Docs/ it is no clash: folders merge
    Write(root + "/A", "x");       // a file where a/ is a folder
    Write(root + "/a/b", "x");
    Write(root + "/caf\xE9.txt", "x");  // Latin-1, not UTF-8
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    try {
        Walk(root);
        ADD_FAILURE() << "walked";
    } catch (const quonda::FolderWalkError& error) {
        const std::vector<std::string> expected = {
            "caf\\xE9.txt' is not valid UTF-8",
            "pipe' is neither a file nor a folder",
            "'Docs/x' and 'docs/x' are one file on Windows",
            "'Read.me' and 'read.me' are one file on Windows",
            "'A' is a file, and 'a/' needs a folder of the same name",
        };
        std::vector<std::string> problems = error.Problems();
        ASSERT_EQ(problems.size(), expected.size()) << ::testing::PrintToString(problems);
        // The walk meets files in the order the folder lists them; the
        // clashes follow in the order of the names.
        if (problems[0].find("pipe") != std::string::npos) std::swap(problems[0], problems[1]);
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
        EXPECT_NE(std::string(error.what()).find("cannot be zipped"), std::string::npos) << error.what();
    }
}

// Building into the folder being zipped: the output is known by its
// identity whatever path names it, a hard link to it too; the temporary
// files beside it by their names in its folder; the folder of a spanned
// set as a whole.
TEST(BuilderWalkOutput, TheOutputAndItsTemporaryFilesAreLeftOut) {
    ScratchFolder scratch("walk");
    const std::string root = scratch.Path();
    fs::create_directories(root + "/sub");
    fs::create_directories(root + "/disks");
    Write(root + "/a.txt", "x");
    Write(root + "/setup.exe", "an earlier output");
    fs::create_hard_link(root + "/setup.exe", root + "/copy.exe");
    Write(root + "/setup.exe.quonda-part-0badf00d", "left by a run that was killed");
    Write(root + "/setup.exe.quonda-part", "no temporary name of ours");
    Write(root + "/other.exe.quonda-part-12345678", "another output's");
    Write(root + "/sub/setup.exe.quonda-part-12345678", "in another folder");
    Write(root + "/disks/SETUP.EXE", "disk 1");

    const std::vector<std::string> everything = {"a.txt", "copy.exe", "disks/", "disks/SETUP.EXE",
                                                 "other.exe.quonda-part-12345678", "setup.exe",
                                                 "setup.exe.quonda-part", "setup.exe.quonda-part-0badf00d", "sub/",
                                                 "sub/setup.exe.quonda-part-12345678"};
    EXPECT_EQ(Walk(root).names, everything);
    EXPECT_EQ(Walk(root, root + "/sub/../setup.exe").names,
              (std::vector<std::string>{"a.txt", "disks/", "disks/SETUP.EXE", "other.exe.quonda-part-12345678",
                                        "setup.exe.quonda-part", "sub/", "sub/setup.exe.quonda-part-12345678"}));
    EXPECT_EQ(Walk(root, root + "/new.exe").names, everything) << "an output not written yet";
    EXPECT_EQ(Walk(root, root + "/disks").names,
              (std::vector<std::string>{"a.txt", "copy.exe", "other.exe.quonda-part-12345678", "setup.exe",
                                        "setup.exe.quonda-part", "setup.exe.quonda-part-0badf00d", "sub/",
                                        "sub/setup.exe.quonda-part-12345678"}));
}

// The files the builder writes while it walks (a folder's zip, kept in a
// folder that may be the one walked) are left out by their identity,
// whatever their names.
TEST(BuilderWalkOutput, FilesTheBuilderWritesAreLeftOutWhereverTheyLie) {
    ScratchFolder scratch("walk");
    const std::string root = scratch.Path();
    fs::create_directories(root + "/sub");
    Write(root + "/a.txt", "x");
    Write(root + "/quonda-build.zip-0badf00d", "being written");
    Write(root + "/sub/zip-12345678", "being written too");
    fs::create_hard_link(root + "/a.txt", root + "/sub/b.txt");

    quonda::FolderWalkOptions options;
    options.note = [](const std::string&) {};
    options.leftOut = {root + "/sub/../quonda-build.zip-0badf00d", root + "/sub/zip-12345678", root + "/absent"};
    std::vector<std::string> names;
    for (const quonda::FolderItem& item : quonda::WalkFolder(root, options)) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt"}));
}

}  // namespace
}  // namespace quonda_test
