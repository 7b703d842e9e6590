// The abort poll between output blocks: what it dispatches, what it drops,
// which clicks and keys raise the question, and what the answer does to a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/extract_run.h"
#include "extract/run_front.h"
#include "platform/posix/test_control.h"
#include "support/extraction_rig.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

const HWND kMainWindow = reinterpret_cast<HWND>(0x4D00);
const HWND kCloseButton = reinterpret_cast<HWND>(0x4D02);
const HWND kOtherWindow = reinterpret_cast<HWND>(0x5E00);
const HWND kGrandChild = reinterpret_cast<HWND>(0x4D0A);
const HCURSOR kWaitCursor = reinterpret_cast<HCURSOR>(0xC0);
const UINT kAbortStyle = 0x124;  // Yes and No, question icon, No the default

MSG WindowMessage(HWND window, UINT number, LPARAM lParam = 0) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = number;
    msg.lParam = lParam;
    return msg;
}

class AbortPollTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        State.MainWindow = kMainWindow;
        State.WaitCursor = kWaitCursor;
        platform::SetParentWindow(kCloseButton, kMainWindow);
        platform::SetParentWindow(kGrandChild, kCloseButton);
    }

    static std::vector<UINT> Dispatched() {
        std::vector<UINT> numbers;
        for (const MSG& msg : platform::DispatchedMessages()) numbers.push_back(msg.message);
        return numbers;
    }
};

TEST_F(AbortPollTest, EmptyQueueAsksNothing) {
    EXPECT_EQ(PollForAbort(), 0);
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_TRUE(platform::DispatchedMessages().empty());
}

TEST_F(AbortPollTest, PaintingTimersAndOtherMessagesAreDispatchedInOrder) {
    const UINT others[] = {WM_PAINT, WM_TIMER, WM_KEYUP, WM_SYSKEYDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN};
    for (UINT number : others) platform::PostTestMessage(WindowMessage(kCloseButton, number));
    EXPECT_EQ(PollForAbort(), 0);
    EXPECT_EQ(Dispatched(), std::vector<UINT>(std::begin(others), std::end(others)));
    EXPECT_TRUE(platform::MessageBoxes().empty());
}

TEST_F(AbortPollTest, MouseMovementKeepsTheWaitCursorAndIsNotDispatched) {
    for (UINT number : {WM_SETCURSOR, WM_NCMOUSEMOVE, WM_MOUSEMOVE})
        platform::PostTestMessage(WindowMessage(kMainWindow, number));
    EXPECT_EQ(PollForAbort(), 0);
    EXPECT_TRUE(platform::DispatchedMessages().empty());
    EXPECT_EQ(platform::CursorsSet(), std::vector<HCURSOR>(3, kWaitCursor));
}

TEST_F(AbortPollTest, ClicksAndKeysAimedAtTheDialogAskAndAreNotDelivered) {
    struct Case {
        const char* name;
        MSG msg;
        bool asks;
    } cases[] = {
        {"key down on a control", WindowMessage(kCloseButton, WM_KEYDOWN), true},
        {"click on the Close button", WindowMessage(kCloseButton, WM_LBUTTONDOWN), true},
        {"double click on the dialog", WindowMessage(kMainWindow, WM_LBUTTONDBLCLK), true},
        {"click on the title bar", WindowMessage(kMainWindow, WM_NCLBUTTONDOWN), true},
        {"double click on the title bar", WindowMessage(kMainWindow, WM_NCLBUTTONDBLCLK), true},
        {"list key", WindowMessage(kCloseButton, WM_VKEYTOITEM), true},
        {"character with its transition bit", WindowMessage(kCloseButton, WM_CHAR, (LPARAM)0x80000001u), true},
        {"character without it", WindowMessage(kCloseButton, WM_CHAR, 1), false},
        {"click on another window", WindowMessage(kOtherWindow, WM_LBUTTONDOWN), false},
        {"click on a control's own child", WindowMessage(kGrandChild, WM_LBUTTONDOWN), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxesBefore = platform::MessageBoxes().size();
        platform::PostTestMessage(c.msg);
        if (c.asks) platform::QueueAnswer(IDNO);
        EXPECT_EQ(PollForAbort(), 0);
        EXPECT_TRUE(platform::DispatchedMessages().empty());
        ASSERT_EQ(platform::MessageBoxes().size() - boxesBefore, c.asks ? 1u : 0u);
        if (!c.asks) continue;
        const auto& box = platform::MessageBoxes().back();
        EXPECT_EQ(box.text, "Abort unzip operation?");
        EXPECT_EQ(box.caption, SfxCaption);
        EXPECT_EQ(box.style, kAbortStyle);
        EXPECT_EQ(box.owner, kMainWindow);
    }
}

TEST_F(AbortPollTest, QuestionEndsThePollAndLeavesTheRestQueued) {
    platform::PostTestMessage(WindowMessage(kMainWindow, WM_PAINT));
    platform::PostTestMessage(WindowMessage(kCloseButton, WM_LBUTTONDOWN));
    platform::PostTestMessage(WindowMessage(kMainWindow, WM_TIMER));
    platform::QueueAnswer(IDYES);
    EXPECT_EQ(PollForAbort(), 1);
    EXPECT_EQ(Dispatched(), std::vector<UINT>{WM_PAINT});
    EXPECT_EQ(PollForAbort(), 0);  // the next poll takes what waited
    EXPECT_EQ(Dispatched(), (std::vector<UINT>{WM_PAINT, WM_TIMER}));
}

// One stored entry of several output blocks; the click waits in the queue
// until the poll after the first block.
class AbortDuringRun : public AbortPollTest {
protected:
    void SetUp() override {
        AbortPollTest::SetUp();
        content_ = TextBytes(10000, 7);
        InstallArchive(MakeZip({{"big.txt", content_}}));
    }
    static void ClickClose() { platform::PostTestMessage(WindowMessage(kCloseButton, WM_LBUTTONDOWN)); }
    Bytes content_;
};

TEST_F(AbortDuringRun, YesEndsTheRunAndLeavesTheFileCutShort) {
    ClickClose();
    platform::QueueAnswer(IDYES);
    EXPECT_EQ(Run(), GUARD_FAILED);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Abort unzip operation?"});
    const Tree written = ReadTree(TargetHost());
    ASSERT_EQ(written.count("big.txt"), 1u);
    const Bytes& cut = written.at("big.txt").bytes;
    EXPECT_EQ(cut.size(), 2048u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), content_.begin()));
    EXPECT_EQ(State.OutputFile, 0);
    EXPECT_EQ(State.ExtractRunning, 0);
}

TEST_F(AbortDuringRun, NoLetsTheRunFinishWithoutDeliveringTheClick) {
    ClickClose();
    platform::QueueAnswer(IDNO);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(State.FileCount, 1);
    EXPECT_EQ(ReadTree(TargetHost()).at("big.txt").bytes, content_);
    EXPECT_TRUE(platform::DispatchedMessages().empty());
}

// A close request dispatched by the poll (Alt+F4, the taskbar) or delivered
// while a box of the run was open asks the dialog's question itself; a Yes
// there ends the run at the next poll, in the same way as a Yes here.
TEST_F(AbortDuringRun, ACloseConfirmedByTheDialogEndsTheRunAtThePoll) {
    platform::PostTestMessage(WindowMessage(kMainWindow, WM_SYSCOMMAND));
    platform::OnDispatch([](const MSG& msg) {
        if (msg.message == WM_SYSCOMMAND) State.AbortConfirmed = 1;
    });
    EXPECT_EQ(Run(), GUARD_FAILED);
    EXPECT_EQ(ReadTree(TargetHost()).at("big.txt").bytes.size(), 2048u);
    EXPECT_TRUE(platform::MessageBoxes().empty()) << "the poll asks nothing more";
}

// Messages sent from other threads are delivered inside PeekMessageA: what
// their window procedures do runs in the system's loop, as a dispatch does,
// so that a fatal error there ends the program instead of unwinding across
// the system's frames.
TEST_F(AbortDuringRun, MessagesDeliveredInsideThePeekRunInTheSystemLoop) {
    std::vector<int> depths;
    platform::OnPeekMessage([&depths] { depths.push_back(SystemLoopDepth); });
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(depths.empty());
    for (int depth : depths) EXPECT_EQ(depth, 1);
    platform::OnPeekMessage([] { RaiseFatalError("raised by a sent message"); });
    EXPECT_EXIT(
        {
            Run();
            _exit(3);  // the run's guard was reached across the system's frames
        },
        ::testing::ExitedWithCode(EXIT_FAILED), "");
}

// Window procedures and message boxes run the system's own loops: an
// unwinding from inside one may not jump across them, so it ends the
// program (with the error's exit code) instead of reaching the run's guard.
TEST_F(AbortDuringRun, FatalErrorInsideADispatchedMessageEndsTheProgram) {
    platform::PostTestMessage(WindowMessage(kMainWindow, WM_TIMER));
    platform::OnDispatch([](const MSG&) { RaiseFatalError("raised by a window procedure"); });
    EXPECT_EXIT(
        {
            Run();
            _exit(3);  // the run's guard was reached across the dispatch
        },
        ::testing::ExitedWithCode(EXIT_FAILED), "");
}

TEST_F(AbortDuringRun, FatalErrorWhileAQuestionIsOpenEndsTheProgram) {
    ClickClose();
    platform::OnMessageBox([](const platform::MessageBoxCall& box) {
        if (box.text == "Abort unzip operation?") RaiseFatalError("raised while the box is open");
    });
    EXPECT_EXIT(
        {
            Run();
            _exit(3);
        },
        ::testing::ExitedWithCode(EXIT_FAILED), "");
}

}  // namespace
}  // namespace quonda_test
