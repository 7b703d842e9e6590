// Output is all or nothing: files replace what was there only once every one
// of them is written, and a failed set of disks leaves no folders behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include "builder/build_error.h"
#include "builder/file_io.h"
#include "builder/spanned_set.h"
#include "support/scratch_folder.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;
using quonda::Bytes;

std::string Text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BuilderOutput, FilesAreReplacedOnlyWhenAllAreWritten) {
    ScratchFolder scratch("output");
    std::ofstream(scratch / "a.exe") << "old";
    const Bytes fresh = {'n', 'e', 'w'};
    EXPECT_THROW(quonda::WriteFilesTogether({{scratch / "a.exe", &fresh}, {scratch / "missing/b.exe", &fresh}}),
                 quonda::BuildError);
    EXPECT_EQ(Text(scratch / "a.exe"), "old");
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(scratch.Path())) left.push_back(item.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"a.exe"}) << "no temporary file stays";

    quonda::WriteFilesTogether({{scratch / "a.exe", &fresh}, {scratch / "b.exe", &fresh}});
    EXPECT_EQ(Text(scratch / "a.exe"), "new");
    EXPECT_EQ(Text(scratch / "b.exe"), "new");
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Another user of a shared folder plants a link where the builder used to
// put its temporary file; the file it points to must not be written.
TEST(BuilderOutput, LinkPlantedUnderTheTemporaryNameIsNotFollowed) {
    ScratchFolder scratch("output");
    std::ofstream(scratch / "victim") << "keep me";
    fs::create_symlink(scratch / "victim", scratch / "a.exe.quonda-part");
    const Bytes fresh = {'n', 'e', 'w'};
    quonda::WriteWholeFile(scratch / "a.exe", fresh);
    EXPECT_EQ(Text(scratch / "victim"), "keep me");
    EXPECT_EQ(Text(scratch / "a.exe"), "new");
    EXPECT_TRUE(fs::is_symlink(scratch / "a.exe.quonda-part")) << "the planted link is left alone";
}

// Makes the write of a file past `limit` bytes end with `signal`, as if the
// user pressed Ctrl+C (SIGINT) or the process was stopped (SIGTERM) while
// the temporary file was half written: past a file-size limit the system
// sends SIGXFSZ, whose handler here raises the signal.
int gSignalToRaise = 0;
void RaiseOnFileSizeLimit(int) { kill(getpid(), gSignalToRaise); }
void InterruptWritesPast(rlim_t limit, int signal) {
    gSignalToRaise = signal;
    const rlimit size = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    std::signal(SIGXFSZ, RaiseOnFileSizeLimit);
}

TEST(BuilderOutputDeathTest, SignalDuringTheWriteRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        ScratchFolder scratch("output");
        std::ofstream(scratch / "a.exe") << "old";
        const Bytes big(1 << 20, 'b');
        EXPECT_EXIT(
            {
                InterruptWritesPast(64 * 1024, signal);
                quonda::WriteWholeFile(scratch / "a.exe", big);
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"a.exe"}) << "no temporary file stays";
        EXPECT_EQ(Text(scratch / "a.exe"), "old");
    }
}

// -o may name anything; only a regular file that is not an input is replaced.
TEST(BuilderOutput, OutputThatIsAnInputOrNotARegularFileIsRefused) {
    ScratchFolder scratch("output");
    std::ofstream(scratch / "input.zip") << "input";
    std::ofstream(scratch / "stub.exe") << "stub";
    std::ofstream(scratch / "other.exe") << "other";
    fs::create_hard_link(scratch / "stub.exe", scratch / "stub-link.exe");
    fs::create_symlink(scratch / "other.exe", scratch / "link.exe");
    fs::create_directory(scratch / "folder.exe");
    ASSERT_EQ(mkfifo((scratch / "pipe.exe").c_str(), 0600), 0);
    const std::vector<std::string> inputs = {scratch / "input.zip", scratch / "stub.exe"};
    const struct {
        const char* out;
        const char* message;  // nullptr: written
    } cases[] = {
        {"input.zip", "is the input"},
        {"stub-link.exe", "is the input"},
        {"link.exe", "a symbolic link"},
        {"folder.exe", "a folder"},
        {"pipe.exe", "a pipe"},
        {"other.exe", nullptr},
        {"new.exe", nullptr},
    };
    const Bytes fresh = {'n', 'e', 'w'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = scratch / c.out;
        if (!c.message) {
            quonda::WriteWholeFile(out, fresh, inputs);
            EXPECT_EQ(Text(out), "new");
            continue;
        }
        try {
            quonda::WriteWholeFile(out, fresh, inputs);
            ADD_FAILURE() << "written";
        } catch (const quonda::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(Text(scratch / "input.zip"), "input");
    EXPECT_EQ(Text(scratch / "stub.exe"), "stub");
    EXPECT_TRUE(fs::is_symlink(scratch / "link.exe"));
    EXPECT_EQ(Text(scratch / "link.exe"), "new") << "other.exe, written as itself";
}

TEST(BuilderOutput, FailedSetOfDisksLeavesNoFolders) {
    ScratchFolder scratch("output");
    const std::vector<quonda::Disk> disks = {{"PKBACK# 001", {{"SETUP.EXE", {1, 2, 3}}}},
                                             {"PKBACK# 002", {{"SETUP.EXE", {4, 5, 6}}}}};
    // disk2 cannot be made: a file stands where its folder would go.
    fs::create_directories(scratch / "blocked");
    std::ofstream(scratch / "blocked/disk2") << "in the way";
    EXPECT_THROW(quonda::WriteSpannedSet(disks, scratch / "blocked"), quonda::BuildError);
    EXPECT_FALSE(fs::exists(scratch / "blocked/disk1"));
    EXPECT_TRUE(fs::exists(scratch / "blocked/disk2")) << "what was there stays";

    // Folders the call made are gone again when a later file fails.
    const std::vector<quonda::Disk> failing = {{"PKBACK# 001", {{"SETUP.EXE", {1, 2, 3}}}},
                                               {"PKBACK# 002", {{"no-such-folder/SETUP.EXE", {4, 5, 6}}}}};
    EXPECT_THROW(quonda::WriteSpannedSet(failing, scratch / "fresh/set"), quonda::BuildError);
    EXPECT_FALSE(fs::exists(scratch / "fresh"));
}

}  // namespace
}  // namespace quonda_test
