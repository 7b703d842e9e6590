// The dialog's abort poll (PollForAbort of extract/run_front.h): an
// extraction run holds the only thread, so between two output blocks it
// empties the message queue itself. Painting, timers and system keys are
// dispatched; mouse movement only keeps the wait cursor; a click or key
// press aimed at the main dialog is not delivered but turned into the
// question whether to abort.
#include "extract/run_front.h"

#include "base/guard.h"
#include "base/sfx_state.h"
#include "resources/message_table.h"
#include "ui/abort_poll.h"
#include "ui/run_display.h"

#define KEY_TRANSITION_BIT 0x80000000u  // WM_CHAR's lParam: set when the key goes up
#define POLL_INTERVAL_MS   15           // at most one look at the queue per this many ms

// The main dialog itself or one of its controls.
static int IsAimedAtMainDialog(HWND window) {
    return window == State.MainWindow || GetParent(window) == State.MainWindow;
}

int ConfirmAbort(void) {
    FlushRunDisplay(1);
    return ShowMessageBox(State.MainWindow, LookupMessage(MSG_ABORT_QUESTION),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

int PollForAbort(void) {
    MSG msg;
    // The queue is asked at most once per POLL_INTERVAL_MS: a click or key
    // press is answered within that time, and the blocks written in between
    // (under Wine each empty peek is two round trips to the server) cost
    // only a look at the tick count. RunWithProgress makes the first poll ask.
    DWORD now = GetTickCount();
    if ((LONG)(now - State.NextPollTick) < 0) return State.AbortConfirmed;
    State.NextPollTick = now + POLL_INTERVAL_MS;
    for (;;) {
        // Messages sent from other threads are delivered inside PeekMessageA
        // itself: their window procedures run nested in the run too.
        EnterSystemLoop();
        BOOL got = PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
        LeaveSystemLoop();
        if (!got) break;
        switch (msg.message) {
        case WM_SETCURSOR:
        case WM_NCMOUSEMOVE:
        case WM_MOUSEMOVE:
            SetCursor(State.WaitCursor);
            continue;
        case WM_CHAR:
            if (!((DWORD)msg.lParam & KEY_TRANSITION_BIT)) continue;
            break;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_VKEYTOITEM:
            break;
        default:
            // The window procedures run nested inside the run: none of them
            // may unwind across the dispatch.
            EnterSystemLoop();
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            LeaveSystemLoop();
            continue;
        }
        // An attention message: dropped; one aimed at the dialog asks.
        if (!IsAimedAtMainDialog(msg.hwnd)) continue;
        return ConfirmAbort() || State.AbortConfirmed;
    }
    // A close request dispatched above, or delivered while a box of the run
    // was open, may have been confirmed meanwhile.
    return State.AbortConfirmed;
}
