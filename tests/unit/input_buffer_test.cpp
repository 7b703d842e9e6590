// The input side: entry data in reads of at most 2048 bytes that never pass
// the entry's end, names, and read errors.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/input_buffer.h"
#include "platform/posix/test_control.h"
#include "support/entry_reader.h"
#include "support/inflate_driver.h"
#include "support/own_file_fixture.h"
#include "support/scratch_folder.h"

namespace quonda_test {
namespace {

const size_t kLead = 7;          // bytes in front of the entry's data
const std::string kTail = "TAIL"; // bytes behind it

class InputBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
        State.InputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
        State.MessageBuffer = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_BLOCK));
        PrepareMessages();
    }
    void TearDown() override {
        platform::Reset();
    }

    // An archive file holding `data` between a lead and a tail, opened with
    // its position at the data and the input set up for `left` bytes.
    void OpenData(const std::vector<uint8_t>& data, uint32_t left) {
        std::vector<uint8_t> file(kLead, 'L');
        file.insert(file.end(), data.begin(), data.end());
        file.insert(file.end(), kTail.begin(), kTail.end());
        path_ = folder_ + "/own.exe";
        WriteHostFile(path_, file);
        lstrcpyA(State.OwnPath, platform::WindowsPath(path_).c_str());
        State.ArchiveFile = _lopen(State.OwnPath, OF_READ);
        ASSERT_NE(State.ArchiveFile, HFILE_ERROR);
        _llseek(State.ArchiveFile, kLead, FILE_BEGIN);
        State.CompressedLeft = left;
        State.InputAvail = 0;
    }

    LONG Position() const { return _llseek(State.ArchiveFile, 0, FILE_CURRENT); }

    ScratchFolder scratch_{"input"};
    const std::string folder_ = scratch_.Path();
    std::string path_;
};

TEST_F(InputBufferTest, HandsOutTheEntryDataInBlocksThatStopAtItsEnd) {
    for (size_t size : {0, 1, 2047, 2048, 2049, 4096, 5000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data = PatternBytes(size);
        OpenData(data, static_cast<uint32_t>(size));
        std::vector<uint8_t> got;
        uint16_t cell = 0xABCD;
        while (NextByte(&cell) == 8) {
            got.push_back(static_cast<uint8_t>(cell));
            // Each read takes the next block of at most 2048 bytes.
            size_t blocks = (got.size() + 2047) / 2048;
            ASSERT_EQ(Position(), static_cast<LONG>(kLead + std::min(size, blocks * 2048)));
        }
        EXPECT_EQ(got, data);
        // At the end: the file stands right behind the data, and further
        // calls deliver nothing, read nothing and leave the cell alone.
        EXPECT_EQ(Position(), static_cast<LONG>(kLead + size));
        cell = 0x1234;
        EXPECT_EQ(NextByte(&cell), 0);
        EXPECT_EQ(cell, 0x1234);
        EXPECT_EQ(Position(), static_cast<LONG>(kLead + size));
        _lclose(State.ArchiveFile);
    }
}

TEST_F(InputBufferTest, ShortDataInASingleVolumeIsReadError2) {
    OpenData(PatternBytes(3000), 3000 + static_cast<uint32_t>(kTail.size()) + 1);
    uint16_t cell;
    EXPECT_EQ(RunGuarded([] {
                  uint16_t byte;
                  while (NextByte(&byte)) {
                  }
              }),
              GUARD_FAILED);
    (void)cell;
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text,
              "Error reading " + platform::WindowsPath(path_) +
                  ".  Possible cause: bad disk or file transfer error. <2>");
    EXPECT_EQ(platform::MessageBoxes()[0].style, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(InputBufferTest, NamesAreReadWholeOrReadError1) {
    OpenData({'d', 'i', 'r', '/', 'f'}, 0);
    char name[NAME_CHARS];
    memset(name, 'x', sizeof name);
    ReadName(5, name);
    EXPECT_STREQ(name, "dir/f");
    // Only the 4 tail bytes remain.
    static char longName[NAME_CHARS];
    EXPECT_EQ(RunGuarded([] { ReadName(5, longName); }), GUARD_FAILED);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text,
              "Error reading " + platform::WindowsPath(path_) +
                  ".  Possible cause: bad disk or file transfer error. <1>");
}

TEST_F(InputBufferTest, AMemoryBlobHasNothingBehindIt) {
    OpenData(PatternBytes(100), 100);
    static uint8_t blob[3] = {1, 2, 3};
    State.MemoryMode = 1;
    State.InputNext = blob;
    State.InputAvail = 3;
    uint16_t cell = 0;
    int delivered = 0;
    while (NextByte(&cell)) delivered++;
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(cell, 3);
    // The archive behind it was not touched.
    EXPECT_EQ(Position(), static_cast<LONG>(kLead));
    EXPECT_EQ(State.CompressedLeft, 100u);
    State.MemoryMode = 0;
}

}  // namespace
}  // namespace quonda_test
