// Fatal errors and the unwinding to the ExtractGuard.
#include "base/guard.h"

#include "base/fixed_texts.h"
#include "base/run_log.h"
#include "base/sfx_state.h"

ExtractGuard Guard;
int SystemLoopDepth;

void UnwindToGuard(int code) {
    if (SystemLoopDepth != Guard.LoopDepth) EndProcess(State.ExitCode);
    Guard.Code = code;
    JUMP_TO_GUARD_CONTEXT(Guard.Context);
}

int ShowMessageBox(HWND owner, const char* text, UINT style) {
    LogLine("message", text);
    // Without windows a box is taken as read: the questions of a run are
    // answered before they come here (ui/run_questions.cpp).
    if (State.Quiet) return IDOK;
    EnterSystemLoop();
    int answer = MessageBoxA(owner, text, SfxCaption, style);
    LeaveSystemLoop();
    return answer;
}

void RaiseFatalError(const char* text) {
    State.ExitCode = EXIT_FAILED;
    ShowMessageBox(State.MainWindow, text, MB_ICONERROR);
    UnwindToGuard(GUARD_FAILED);
}

void RaiseHeaderCorrupt(void) {
    RaiseFatalError(HeaderCorruptText);
}
