// The OutputSink: 2048-byte blocks with CRC and write check in file mode,
// the Meter every 64 KiB, and memory mode.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "extract/output_sink.h"
#include "platform/posix/test_control.h"
#include "resources/control_ids.h"
#include "support/entry_reader.h"
#include "support/inflate_driver.h"
#include "support/own_file_fixture.h"
#include "support/scratch_folder.h"
#include "ui/meter.h"

namespace quonda_test {
namespace {

HWND const kMainWindow = reinterpret_cast<HWND>(0x4000);

class OutputSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
        BuildCrcTable();
        State.OutputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
        State.MessageBuffer = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_BLOCK));
        PrepareMessages();
        State.MainWindow = kMainWindow;
        StubHeader.TotalSize = 200000;
    }
    void TearDown() override {
        StubHeader.TotalSize = 0;
        platform::Reset();
    }

    // Starts an entry's output file, as extraction does.
    void StartFile() {
        path_ = folder_ + "/out.bin";
        lstrcpyA(State.OutputName, platform::WindowsPath(path_).c_str());
        State.OutputFile = _lcreat(State.OutputName, 0);
        ASSERT_NE(State.OutputFile, HFILE_ERROR);
        State.CrcValue = 0xFFFFFFFF;
        State.OutputCount = 0;
        State.OutputNext = State.OutputBuffer;
    }

    // Puts bytes one at a time, flushing at every full block; returns the
    // file sizes seen after each flush.
    std::vector<size_t> Put(const std::vector<uint8_t>& bytes) {
        std::vector<size_t> sizes;
        for (uint8_t byte : bytes) {
            *State.OutputNext++ = byte;
            if (++State.OutputCount == OUTPUT_BLOCK) {
                FlushOutput();
                sizes.push_back(std::filesystem::file_size(path_));
            }
        }
        return sizes;
    }

    // The last, partial block, as extraction writes it.
    void FinishFile() {
        WriteLastBlock();
        _lclose(State.OutputFile);
    }

    // Calls of one kind among the window calls recorded from `from` on.
    int Count(const std::string& call, size_t from = 0) const {
        int n = 0;
        const auto& calls = platform::WindowCalls();
        for (size_t i = from; i < calls.size(); i++) n += calls[i].call == call;
        return n;
    }

    ScratchFolder scratch_{"sink"};
    const std::string folder_ = scratch_.Path();
    std::string path_;
};

TEST_F(OutputSinkTest, WritesFullBlocksWithTheirCrc) {
    for (size_t size : {2047, 2048, 2049, 3 * 2048 + 5}) {
        SCOPED_TRACE(size);
        State.BytesWritten = 0;
        StartFile();
        std::vector<uint8_t> data = PatternBytes(size);
        std::vector<size_t> sizes = Put(data);
        ASSERT_EQ(sizes.size(), size / 2048);
        for (size_t i = 0; i < sizes.size(); i++) EXPECT_EQ(sizes[i], (i + 1) * 2048);
        // Only full blocks count as written; the last block is the caller's.
        EXPECT_EQ(State.BytesWritten, size / 2048 * 2048);
        FinishFile();
        EXPECT_EQ(ReadHostFile(path_), data);
        EXPECT_EQ(~State.CrcValue, crc32(0, data.data(), static_cast<uInt>(data.size())));
    }
}

TEST_F(OutputSinkTest, TheMeterMovesOncePer64KiBAcrossEntries) {
    State.MeterShown = 1;
    StartFile();
    Put(PatternBytes(60000));  // 29 blocks: 59392 bytes written, no update yet
    EXPECT_TRUE(platform::WindowCalls().empty());
    FinishFile();
    StartFile();  // the next entry carries on the count
    Put(PatternBytes(4096));
    ASSERT_EQ(State.BytesWritten, 63488u);
    EXPECT_TRUE(platform::WindowCalls().empty());
    Put(PatternBytes(2048));  // 65536
    const auto& calls = platform::WindowCalls();
    // MTR_SETPOS paints the Meter itself; the dialog's other pending
    // repaints follow, without painting the Meter a second time.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, "SendDlgItemMessage");
    EXPECT_EQ(calls[0].window, kMainWindow);
    EXPECT_EQ(calls[0].id, IDC_METER);
    EXPECT_EQ(calls[0].message, static_cast<UINT>(MTR_SETPOS));
    EXPECT_EQ(calls[0].wParam, 65536u * 100 / 200000);
    EXPECT_EQ(calls[1].call, "UpdateWindow");
    EXPECT_EQ(calls[1].window, kMainWindow);
    EXPECT_EQ(State.LastMeterMark, 65536u);
    // The next update comes 64 KiB later.
    Put(PatternBytes(65536 - 2048));
    EXPECT_EQ(Count("SendDlgItemMessage"), 1);
    Put(PatternBytes(2048));
    EXPECT_EQ(Count("SendDlgItemMessage"), 2);
    FinishFile();
}

// Past 4 GiB in one run the count wraps; the distance to the last update
// still counts 64 KiB, where a sum with the mark would wrap first and move
// the Meter at every block.
TEST_F(OutputSinkTest, TheMeterKeepsItsStepWhenTheCountWraps) {
    State.MeterShown = 1;
    State.LastMeterMark = 0xFFFF8000u;
    State.BytesWritten = 0xFFFF8000u;
    StartFile();
    Put(PatternBytes(30 * 2048));  // 0xFFFF8000 + 61440 = 0x00007000 after the wrap
    EXPECT_EQ(Count("SendDlgItemMessage"), 0);
    Put(PatternBytes(2 * 2048));   // 65536 past the mark
    EXPECT_EQ(Count("SendDlgItemMessage"), 1);
    EXPECT_EQ(State.LastMeterMark, 0x00008000u);
    FinishFile();
}

// Without MTR_SETPOS the Meter control is invalidated, so that a shown Meter
// still shows the current name.
TEST_F(OutputSinkTest, WithoutMeterOrTotalOnlyTheRepaintHappens) {
    for (int shown : {0, 1}) {
        size_t from = platform::WindowCalls().size();
        State.BytesWritten = State.LastMeterMark = 0;
        State.MeterShown = shown;
        StubHeader.TotalSize = shown ? 0 : 200000;  // shown, but no total to divide by
        StartFile();
        Put(PatternBytes(65536));
        EXPECT_EQ(Count("SendDlgItemMessage", from), 0);
        EXPECT_EQ(Count("InvalidateRect", from), 1);
        EXPECT_EQ(Count("UpdateWindow", from), 1);
        FinishFile();
    }
}

// InvalidateRect and UpdateWindow with a null window would repaint every
// window on the desktop.
TEST_F(OutputSinkTest, WithoutADialogNothingIsRepainted) {
    State.MainWindow = nullptr;
    StartFile();
    Put(PatternBytes(3 * 65536 + 100));
    FinishFile();
    EXPECT_EQ(State.LastMeterMark, 3 * 65536u) << "the count goes on";
    for (const auto& call : platform::WindowCalls())
        EXPECT_TRUE(call.call != "InvalidateRect" && call.call != "UpdateWindow" && call.call != "SetDlgItemText")
            << call.call;
}

TEST_F(OutputSinkTest, MeterPercentNeverOverflows) {
    const struct {
        uint32_t written, total;
        uint16_t percent;
    } cases[] = {
        {0, 100, 0},           {50, 100, 50},       {65536, 200000, 32},
        {0xFFFFFFFF, 0xFFFFFFFF, 100}, {4000000000u, 0xFFFFFFFF, 93}, {65536, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MeterPercent(c.written, c.total), c.percent);
    // Against a 64-bit reference over counts of every magnitude.
    uint32_t x = 12345;
    for (int i = 0; i < 10000; i++) {
        x = x * 1103515245u + 12345u;
        uint32_t total = (x >> (i % 31)) | 1;
        uint32_t written = total - (x % (total / 3 + 1));
        ASSERT_EQ(MeterPercent(written, total), static_cast<uint16_t>(uint64_t{written} * 100 / total))
            << written << " of " << total;
    }
}

TEST_F(OutputSinkTest, AFailedOrShortWriteIsMessage35) {
    for (uint32_t result : {static_cast<uint32_t>(HFILE_ERROR), 100u}) {
        size_t from = platform::MessageBoxes().size();
        StartFile();
        State.OutputCount = 2048;
        static uint32_t written;
        written = result;
        EXPECT_EQ(RunGuarded([] { CheckWrite(written); }), GUARD_FAILED);
        ASSERT_EQ(platform::MessageBoxes().size(), from + 1);
        EXPECT_EQ(platform::MessageBoxes()[from].text,
                  "Error writing to " + platform::WindowsPath(path_) + ".  Possible cause: disk full.");
        EXPECT_EQ(platform::MessageBoxes()[from].owner, kMainWindow);
        _lclose(State.OutputFile);
    }
}

TEST_F(OutputSinkTest, MemoryModeOnlyRestartsTheCount) {
    std::vector<uint8_t> area(3 * 2048);
    State.MemoryMode = 1;
    State.OutputNext = area.data();
    State.OutputCount = 0;
    State.CrcValue = 0x12345678;
    for (int i = 0; i < 3 * 2048; i++) {
        *State.OutputNext++ = static_cast<uint8_t>(i);
        if (++State.OutputCount == OUTPUT_BLOCK) FlushOutput();
    }
    EXPECT_EQ(State.OutputNext, area.data() + area.size());
    EXPECT_EQ(State.OutputCount, 0);
    EXPECT_EQ(State.CrcValue, 0x12345678u);
    EXPECT_EQ(State.BytesWritten, 0u);
    EXPECT_TRUE(platform::WindowCalls().empty());
    State.MemoryMode = 0;
}

}  // namespace
}  // namespace quonda_test
