// A process ready for extraction runs, as set-up and the main dialog leave
// it: a fresh platform layer and State, the signatures, the CRC table, the
// three buffers, the MessageTable and the message buffer. Drive C: is a
// scratch folder; the program's own file is C:\SETUP.EXE, holding the archive
// under test from its ZIP data offset on; the target folder is C:\target.
#ifndef QUONDA_TESTS_SUPPORT_EXTRACTION_RIG_H
#define QUONDA_TESTS_SUPPORT_EXTRACTION_RIG_H

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/utc_time.h"

namespace quonda_test {

using Bytes = std::vector<uint8_t>;

// A file or folder of a host tree, relative path with "/" separators.
struct TreeItem {
    bool folder = false;
    Bytes bytes;
    int64_t mtime = 0;  // seconds since 1970 (UTC)
};
using Tree = std::map<std::string, TreeItem>;

// Everything below a host folder (the folder itself not included).
Tree ReadTree(const std::string& hostFolder);
// Writes the items under hostFolder, folders first, then files with their
// modification times.
void WriteTree(const std::string& hostFolder, const Tree& tree);
// A file item.
TreeItem FileItem(const Bytes& bytes, int64_t mtime);
TreeItem FileItem(const std::string& text, int64_t mtime);
// Text-like bytes: words and line ends in a seeded order.
Bytes TextBytes(size_t size, unsigned seed);
// Every item of expected is in actual with the same kind, bytes and time,
// and actual has nothing more.
void ExpectSameTree(const Tree& expected, const Tree& actual);

class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the own file: `prefix` bytes of filler, then the archive; the
    // StubHeader names the prefix as the ZIP data offset and totalSize as
    // the total size. Opens it as set-up does.
    void InstallArchive(const Bytes& zip, size_t prefix = 0, uint32_t totalSize = 0);

    // Resets the run's counters as the main dialog does, then runs.
    int Run();

    // Host path of the scratch folder (drive C:) and of the target folder.
    std::string DriveHost(const std::string& relative = "") const;
    std::string TargetHost(const std::string& relative = "") const;
    // Nothing but the own file and the target folder is on the drive.
    void ExpectNothingOutsideTarget() const;
    // The texts of every message box shown since SetUp.
    std::vector<std::string> BoxTexts() const;
    // The MessageTable text of message `index`, unformatted.
    static std::string Message(int index);

    std::unique_ptr<ScratchFolder> scratch_;
};

}  // namespace quonda_test

#endif
