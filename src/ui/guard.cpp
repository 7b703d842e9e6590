// Fatal errors and the unwinding to the ExtractGuard.
#include "ui/guard.h"

#include "container/sfx_state.h"
#include "resources/fixed_texts.h"

ExtractGuard Guard;
int SystemLoopDepth;

void UnwindToGuard(int code) {
    // Unwinding happens only at the loop depth the guard recorded; at any other depth, such as
    // inside a system loop entered later, the process ends with exit code 0.
    if (SystemLoopDepth != Guard.LoopDepth) ExitProcess(0);
    Guard.Code = code;
    JUMP_TO_GUARD_CONTEXT(Guard.Context);
}

void RaiseFatalError(const char* text) {
    MessageBoxA(State.MainWindow, text, SfxCaption, MB_ICONERROR);
    UnwindToGuard(GUARD_FAILED);
}

void RaiseHeaderCorrupt(void) {
    RaiseFatalError(HeaderCorruptText);
}
