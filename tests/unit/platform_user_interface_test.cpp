/*
 * Tests the scripted user interface the platform layer provides in place of real windows. A
 * message box takes the next queued answer, or its first button when none is queued, and every box
 * is recorded. A hook sees each box before its answer is chosen, so the hook can queue that answer
 * itself. Posted test messages feed PeekMessageA, and dispatches, parent links and cursor changes
 * are recorded for the test to read. The fixture resets the layer before and after each test, so
 * no script carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/test_control.h"

namespace {

class PlatformUserInterface : public ::testing::Test {
protected:
    void SetUp() override { platform::Reset(); }
    void TearDown() override { platform::Reset(); }
};

// The test only compares these values. No window is created for them.
HWND Window(intptr_t n) { return (HWND)n; }

// Builds a zeroed MSG with only the window and the message number set.
MSG Message(HWND window, UINT number) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = number;
    return msg;
}

TEST_F(PlatformUserInterface, UnansweredBoxGetsItsFirstButton) {
    struct Case {
        UINT style;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, IDABORT},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNO | MB_TASKMODAL, IDYES},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY},
    };
    // With nothing queued, each box gets the first button of its button group. Icon and modality
    // flags do not change the answer.
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.style), c.answer) << std::hex << c.style;
    }
}

TEST_F(PlatformUserInterface, QueuedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    // Two answers are queued for three boxes, so the third box falls back to IDOK.
    platform::QueueAnswer(IDNO);
    platform::QueueAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(Window(1), "Overwrite?", "Setup", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBoxA(Window(2), "Insert disk", "Setup", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Done", nullptr, MB_OK), IDOK);

    const auto& boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, Window(1));
    EXPECT_EQ(boxes[0].text, "Overwrite?");
    EXPECT_EQ(boxes[0].caption, "Setup");
    EXPECT_EQ(boxes[0].style, (UINT)MB_YESNOCANCEL);
    EXPECT_EQ(boxes[1].text, "Insert disk");
    EXPECT_EQ(boxes[2].caption, "Error");  // Windows' caption when none is given
}

TEST_F(PlatformUserInterface, HookSeesTheBoxBeforeItIsAnswered) {
    std::vector<std::string> seen;
    // The hook runs before the answer is chosen, so the IDCANCEL it queues answers that same box.
    // The second box finds the queue empty and gets IDRETRY.
    platform::OnMessageBox([&](const platform::MessageBoxCall& call) {
        seen.push_back(call.text);
        if (call.text == "Insert disk 2") platform::QueueAnswer(IDCANCEL);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Insert disk 2", "Setup", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Other", "Setup", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(seen, (std::vector<std::string>{"Insert disk 2", "Other"}));
}

TEST_F(PlatformUserInterface, PeekTakesMatchingMessagesInOrder) {
    platform::PostTestMessage(Message(Window(1), WM_USER + 1));
    platform::PostTestMessage(Message(Window(2), WM_USER + 2));
    platform::PostTestMessage(Message(nullptr, WM_USER + 3));
    MSG msg;

    // PM_NOREMOVE leaves the message queued. A null window with a 0..0 range accepts anything.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
    // The window filter skips the window 1 message and removes the window 2 message, leaving the
    // earlier one in place.
    ASSERT_TRUE(PeekMessageA(&msg, Window(2), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 2);
    // A window of -1 matches only messages with no window.
    ASSERT_TRUE(PeekMessageA(&msg, (HWND)(intptr_t)-1, 0, 0, PM_NOREMOVE));  // only windowless ones
    EXPECT_EQ(msg.message, (UINT)WM_USER + 3);
    // The range WM_USER+3..WM_USER+3 passes over the still-queued window 1 message.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 3);
    EXPECT_FALSE(PeekMessageA(&msg, Window(2), 0, 0, PM_REMOVE));
    // Only the window 1 message remains, and after it the queue is empty.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PlatformUserInterface, RecordsDispatchesParentsAndCursors) {
    MSG msg = Message(Window(1), WM_USER);
    EXPECT_TRUE(TranslateMessage(&msg));
    // Dispatch calls no window procedure here. It only appends the message to DispatchedMessages.
    DispatchMessageA(&msg);
    ASSERT_EQ(platform::DispatchedMessages().size(), 1u);
    EXPECT_EQ(platform::DispatchedMessages()[0].hwnd, Window(1));

    platform::SetParentWindow(Window(5), Window(1));
    EXPECT_EQ(GetParent(Window(5)), Window(1));
    EXPECT_EQ(GetParent(Window(1)), nullptr);

    HCURSOR wait = (HCURSOR)(intptr_t)0x10;
    HCURSOR arrow = (HCURSOR)(intptr_t)0x20;
    // SetCursor returns the previous cursor, which is null at first, and each call is appended to
    // CursorsSet.
    EXPECT_EQ(SetCursor(wait), nullptr);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(platform::CursorsSet(), (std::vector<HCURSOR>{wait, arrow}));
}

TEST_F(PlatformUserInterface, ResetForgetsTheScript) {
    platform::QueueAnswer(IDNO);
    bool hookRan = false;
    platform::OnMessageBox([&](const platform::MessageBoxCall&) { hookRan = true; });
    platform::PostTestMessage(Message(nullptr, WM_USER));
    MessageBoxA(nullptr, "before", "x", MB_OK);
    platform::QueueAnswer(IDNO);
    platform::SetParentWindow(Window(2), Window(1));
    SetCursor((HCURSOR)(intptr_t)0x10);

    // The first box took the first queued IDNO. The second IDNO is still queued at reset, so the
    // IDYES that follows shows the queue was cleared.
    platform::Reset();
    // The hook ran for the box before the reset, so the flag is cleared in order to catch any
    // later call.
    hookRan = false;
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_EQ(MessageBoxA(nullptr, "after", "x", MB_YESNO), IDYES);
    EXPECT_FALSE(hookRan);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetParent(Window(2)), nullptr);
    EXPECT_TRUE(platform::CursorsSet().empty());
    // The cursor history is gone, so the previous cursor is null again.
    EXPECT_EQ(SetCursor(nullptr), nullptr);
}

}  // namespace
