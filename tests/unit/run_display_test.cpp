// The dialog's side of a run by the clock: the abort poll asks the queue at
// most every 15 ms, the Meter and the status line are painted at most every
// 30 ms, and what waits is painted before every box of the run and at its
// end. The clock stands still unless a test moves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/run_front.h"
#include "platform/posix/test_control.h"
#include "resources/control_ids.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"
#include "support/zip_maker.h"
#include "ui/abort_poll.h"
#include "ui/meter.h"
#include "ui/run_display.h"

namespace quonda_test {
namespace {

const HWND kMainWindow = reinterpret_cast<HWND>(0x4D00);
const HWND kCloseButton = reinterpret_cast<HWND>(0x4D02);

MSG WindowMessage(HWND window, UINT number) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = number;
    return msg;
}

class RunDisplayTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        State.MainWindow = kMainWindow;
        platform::SetParentWindow(kCloseButton, kMainWindow);
        platform::SetTickStep(0);
    }

    // Texts put into the status line, in order.
    static std::vector<std::string> StatusTexts() {
        std::vector<std::string> texts;
        for (const auto& call : platform::WindowCalls())
            if (call.call == "SetDlgItemText" && call.id == IDC_STATUS) texts.push_back(call.text);
        return texts;
    }
    // Positions given to the Meter, in order.
    static std::vector<WPARAM> MeterPositions() {
        std::vector<WPARAM> positions;
        for (const auto& call : platform::WindowCalls())
            if (call.call == "SendDlgItemMessage" && call.message == MTR_SETPOS) positions.push_back(call.wParam);
        return positions;
    }
};

// A click or a key press waits in the queue until 15 ms have passed since
// the poll last looked; then it asks, as before.
TEST_F(RunDisplayTest, ThePollLooksAtTheQueueOncePerIntervalAndThenAsks) {
    for (UINT number : {WM_LBUTTONDOWN, WM_KEYDOWN}) {
        SCOPED_TRACE(number);
        const size_t boxes = platform::MessageBoxes().size();
        State.NextPollTick = GetTickCount();  // as at the start of a run
        EXPECT_EQ(PollForAbort(), 0);         // the first poll looks
        platform::PostTestMessage(WindowMessage(kCloseButton, number));
        platform::QueueAnswer(IDYES);
        EXPECT_EQ(PollForAbort(), 0);
        platform::AdvanceTicks(14);
        EXPECT_EQ(PollForAbort(), 0);
        EXPECT_EQ(platform::MessageBoxes().size(), boxes) << "asked before the interval was over";
        platform::AdvanceTicks(1);
        EXPECT_EQ(PollForAbort(), 1);
        ASSERT_EQ(platform::MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(platform::MessageBoxes()[boxes].text, "Abort unzip operation?");
    }
}

// A close confirmed while the poll does not look still ends the run at once.
TEST_F(RunDisplayTest, AConfirmedCloseEndsTheRunBetweenLooks) {
    EXPECT_EQ(PollForAbort(), 0);
    State.AbortConfirmed = 1;
    EXPECT_EQ(PollForAbort(), 1);
}

// Many small files within one interval: the status line names the first,
// and the one written last once the run ends (as the dialog flushes it).
TEST_F(RunDisplayTest, TheStatusLineNamesTheFirstFileAndAtTheEndTheLast) {
    std::vector<ZipEntrySpec> entries;
    for (int i = 0; i < 20; i++) entries.push_back(TextEntry("f" + std::to_string(i) + ".txt", "some text"));
    InstallArchive(MakeZip(entries));
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Unzipping f0.txt"});
    FlushRunDisplay(0);
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Unzipping f0.txt", "Unzipping f19.txt"}));
    FlushRunDisplay(0);
    EXPECT_EQ(StatusTexts().size(), 2u) << "nothing changed, nothing painted";
}

// Each 64 KiB mark moves the Meter only when 30 ms have passed since it was
// last painted; the position it skipped is painted at the end.
TEST_F(RunDisplayTest, TheMeterMovesAtMostOncePerIntervalAndShowsTheEnd) {
    State.MeterShown = 1;
    StubHeader.TotalSize = 4 * 65536;
    State.NextPaintTick = GetTickCount();  // as at the start of a run
    for (int mark = 1; mark <= 4; mark++) {
        State.BytesWritten = mark * 65536u;
        ShowProgress();              // at 0, 20, 40 and 60 ms
        platform::AdvanceTicks(20);
    }
    EXPECT_EQ(MeterPositions(), (std::vector<WPARAM>{25, 75}));
    FlushRunDisplay(0);
    EXPECT_EQ(MeterPositions(), (std::vector<WPARAM>{25, 75, 100}));
    FlushRunDisplay(0);
    EXPECT_EQ(MeterPositions().size(), 3u) << "nothing changed, nothing painted";
}

// Before a box of the run the display is brought up to date: the name of
// the file written last stands in the status line behind the question.
TEST_F(RunDisplayTest, ABoxOfTheRunShowsTheCurrentNameBehindIt) {
    WriteHostFile(TargetHost("z.txt"), Bytes{'o', 'l', 'd'});
    InstallArchive(MakeZip({TextEntry("a.txt", "1"), TextEntry("b.txt", "2"), TextEntry("z.txt", "new")}));
    std::vector<std::string> statusAtQuestion;
    platform::OnMessageBox([&statusAtQuestion](const platform::MessageBoxCall&) { statusAtQuestion = StatusTexts(); });
    platform::QueueAnswer(IDNO);
    ASSERT_EQ(Run(), 0);
    ASSERT_FALSE(statusAtQuestion.empty());
    EXPECT_EQ(statusAtQuestion.back(), "Unzipping b.txt");
}

}  // namespace
}  // namespace quonda_test
