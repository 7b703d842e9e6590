// Fatal errors and the unwinding to the ExtractGuard.
#include "base/guard.h"

#include "base/fixed_texts.h"
#include "base/sfx_state.h"

ExtractGuard Guard;
int SystemLoopDepth;

void UnwindToGuard(int code) {
    if (SystemLoopDepth != Guard.LoopDepth) ExitProcess(0);
    Guard.Code = code;
    JUMP_TO_GUARD_CONTEXT(Guard.Context);
}

int ShowMessageBox(HWND owner, const char* text, UINT style) {
    EnterSystemLoop();
    int answer = MessageBoxA(owner, text, SfxCaption, style);
    LeaveSystemLoop();
    return answer;
}

void RaiseFatalError(const char* text) {
    ShowMessageBox(State.MainWindow, text, MB_ICONERROR);
    UnwindToGuard(GUARD_FAILED);
}

void RaiseHeaderCorrupt(void) {
    RaiseFatalError(HeaderCorruptText);
}
