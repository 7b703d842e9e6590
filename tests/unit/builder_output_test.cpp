// Output is all or nothing: files replace what was there only once every one
// of them is written, and a failed set of disks leaves no folders behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
