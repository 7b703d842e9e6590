/*
 * Builds the extraction fixture and the host-tree helpers that compare what a run wrote with what
 * was expected. SetUp rebuilds the process state and maps drive C: onto a fresh scratch folder
 * holding an empty target folder. InstallArchive then writes and opens C:\SETUP.EXE, and Run
 * drives RunExtraction under a watchdog alarm. Trees are maps keyed by relative "/" paths, so
 * ReadTree, WriteTree and ExpectSameTree all work on the same keys.
 */
#include "support/extraction_rig.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "container/set_up.h"
#include "extract/extract_run.h"
#include "platform/posix/test_control.h"
#include "resources/message_table.h"
#include "support/entry_reader.h"
#include "support/inflate_driver.h"

namespace fs = std::filesystem;

namespace quonda_test {

TreeItem FileItem(const Bytes& bytes, int64_t mtime) {
    TreeItem item;
    item.bytes = bytes;
    item.mtime = mtime;
    return item;
}

TreeItem FileItem(const std::string& text, int64_t mtime) {
    return FileItem(Bytes(text.begin(), text.end()), mtime);
}

// Words are drawn until at least size bytes exist, each followed by a space, and then the tail is
// cut, so the last word may be partial. mt19937 is deterministic, so a seed always gives the same
// bytes.
Bytes TextBytes(size_t size, unsigned seed) {
    static const char* const words[] = {"archive", "floppy", "quonda", "folder", "meter",
                                        "the",     "of",     "unzip",  "data",   "disk\r\n"};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        std::string word = words[random() % 10];
        out.insert(out.end(), word.begin(), word.end());
        out.push_back(' ');
    }
    out.resize(size);
    return out;
}

void ExpectSameTree(const Tree& expected, const Tree& actual) {
    // Checks in two passes: each expected path must be present and match, then each actual path
    // must be expected. Folders are compared only by kind.
    for (const auto& [path, item] : expected) {
        auto found = actual.find(path);
        // ASSERT_NE returns from this function at the first missing path, so the items after it go
        // unchecked in this call.
        ASSERT_NE(found, actual.end()) << path << " is missing";
        EXPECT_EQ(found->second.folder, item.folder) << path;
        if (item.folder) continue;
        EXPECT_TRUE(found->second.bytes == item.bytes) << path << " differs";
        EXPECT_EQ(found->second.mtime, item.mtime) << path << " has another time";
    }
    for (const auto& item : actual) EXPECT_TRUE(expected.count(item.first)) << item.first << " is extra";
}

Tree ReadTree(const std::string& hostFolder) {
    Tree tree;
    // Paths are made relative to hostFolder with generic separators, to match the Tree keys. A
    // file whose stat fails keeps mtime 0.
    for (const auto& entry : fs::recursive_directory_iterator(hostFolder)) {
        std::string relative = fs::relative(entry.path(), hostFolder).generic_string();
        TreeItem item;
        item.folder = entry.is_directory();
        if (!item.folder) {
            item.bytes = ReadHostFile(entry.path().string());
            struct stat info;
            if (stat(entry.path().c_str(), &info) == 0) item.mtime = info.st_mtim.tv_sec;
        }
        tree[relative] = item;
    }
    return tree;
}

void WriteTree(const std::string& hostFolder, const Tree& tree) {
    // All folders are created before any file is written, so each file finds its parent whatever
    // the map order. A file's parent is made even when no folder item names it.
    for (const auto& [path, item] : tree)
        fs::create_directories(fs::path(hostFolder) / (item.folder ? fs::path(path) : fs::path(path).parent_path()));
    for (const auto& [path, item] : tree) {
        if (item.folder) continue;
        std::string host = (fs::path(hostFolder) / path).string();
        WriteHostFile(host, item.bytes);
        // Access and modification times are both set to mtime in whole seconds.
        struct timespec times[2] = {{item.mtime, 0}, {item.mtime, 0}};
        utimensat(AT_FDCWD, host.c_str(), times, 0);
    }
}

void ExtractionTest::SetUp() {
    platform::Reset();
    ResetState();
    SystemLoopDepth = 0;
    // StubHeader is cleared so no ZIP data offset or total size from an earlier test remains.
    memset(&StubHeader, 0, sizeof StubHeader);
    scratch_ = std::make_unique<ScratchFolder>("extract");
    fs::create_directories(TargetHost());
    // The target folder already exists on the host when C: is mapped, so C:\target resolves at
    // once.
    platform::MapDrive('C', scratch_->Path(), DRIVE_FIXED);
    PrepareMessages();
    AssembleSignatures();
    State.InputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
    State.OutputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
    State.MessageBuffer = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_BLOCK));
    lstrcpyA(State.OwnPath, "C:\\SETUP.EXE");
    lstrcpyA(State.TargetFolder, "C:\\target");
}

void ExtractionTest::TearDown() {
    platform::Reset();
    memset(&StubHeader, 0, sizeof StubHeader);
    scratch_.reset();
}

void ExtractionTest::InstallArchive(const Bytes& zip, size_t prefix, uint32_t totalSize) {
    // With prefix 16, the archive's first byte sits at file offset 16, the value then stored as
    // ZipDataOffset.
    Bytes file(prefix, 0x5A);
    file.insert(file.end(), zip.begin(), zip.end());
    WriteHostFile(DriveHost("SETUP.EXE"), file);
    StubHeader.ZipDataOffset = static_cast<uint32_t>(prefix);
    StubHeader.TotalSize = totalSize;
    // A handle from an earlier install is closed first, so one test may install several archives
    // in turn.
    if (State.ArchiveFile) _lclose(State.ArchiveFile);
    State.ArchiveFile = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_WRITE);
    if (State.ArchiveFile == HFILE_ERROR) throw std::runtime_error("cannot open the own file");
}

namespace {

// No run of a test archive takes long: one that does has hung, and ends the
// test binary loudly instead of stalling the suite.
const unsigned kRunSeconds = 60;

// Uses only write and abort, which are usable inside a signal handler, and sends the text to
// standard error.
void RunTookTooLong(int) {
    static const char text[] = "\nAn extraction run did not end within 60 seconds: it hangs.\n";
    (void)!write(2, text, sizeof text - 1);
    abort();
}

}  // namespace

int ExtractionTest::Run() {
    // The counters are zeroed on every call, so a second Run in the same test starts from zero.
    State.FileCount = 0;
    State.BytesWritten = 0;
    State.LastMeterMark = 0;
    // SIGALRM fires after kRunSeconds unless alarm(0) cancels it once RunExtraction returns.
    signal(SIGALRM, RunTookTooLong);
    alarm(kRunSeconds);
    int code = RunExtraction();
    alarm(0);
    return code;
}

std::string ExtractionTest::DriveHost(const std::string& relative) const {
    // An empty relative gives the scratch folder itself, and "a/b" gives the folder path plus
    // "/a/b".
    return relative.empty() ? scratch_->Path() : *scratch_ / relative;
}

std::string ExtractionTest::TargetHost(const std::string& relative) const {
    return DriveHost(relative.empty() ? "target" : "target/" + relative);
}

void ExtractionTest::ExpectNothingOutsideTarget() const {
    for (const auto& item : ReadTree(DriveHost())) {
        const std::string& path = item.first;
        // rfind from position 0 can only match at the start, so this tests for the "target/"
        // prefix.
        EXPECT_TRUE(path == "SETUP.EXE" || path == "target" || path.rfind("target/", 0) == 0)
            << path << " was written outside the target folder";
    }
}

std::vector<std::string> ExtractionTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : platform::MessageBoxes()) texts.push_back(box.text);
    return texts;
}

std::string ExtractionTest::Message(int index) { return LookupMessage(index); }

}  // namespace quonda_test
