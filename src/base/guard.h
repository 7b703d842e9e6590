// The ExtractGuard: one process-wide saved point of return that fatal errors
// and cancellation unwind to.
//
//   int code = InstallGuard();   // 0 now; GUARD_CANCELLED or GUARD_FAILED
//   if (code) { ...unwound... }  // when UnwindToGuard is called later
//
// InstallGuard is a macro because the point of return must be the installer's
// own frame. The saving call stands alone as the controlling expression of an
// `if`, one of the few places where a saved context may be taken; the code is
// read from Guard afterwards. To nest a guard, copy Guard, install, and put
// the copy back.
#ifndef QUONDA_BASE_GUARD_H
#define QUONDA_BASE_GUARD_H

#include "platform/guard_context.h"
#include "platform/windows_api.h"

#define GUARD_CANCELLED 1  // the user chose Cancel at the overwrite prompt
#define GUARD_FAILED    2  // a fatal error, a confirmed abort, a disk prompt given up

typedef struct ExtractGuard {
    GuardContext Context;   // where InstallGuard returns again
    int          Code;      // the code of the unwinding under way
    int          LoopDepth; // SystemLoopDepth at installation
} ExtractGuard;

#ifdef __cplusplus
extern "C" {
#endif

extern ExtractGuard Guard;
// Modal loops of the system (dialogs, dispatched messages) that the program
// is running inside. An unwinding must not jump over the system's frames, so
// one that would ends the process instead (with the exit code of the error
// or answer that unwinds): the guard it would reach could only have ended the
// program too.
extern int SystemLoopDepth;

void UnwindToGuard(int code) __attribute__((noreturn));
void RaiseFatalError(const char* text) __attribute__((noreturn));
void RaiseHeaderCorrupt(void) __attribute__((noreturn));
// A message box with the program's caption, run as a system loop: what its
// modal loop dispatches meanwhile cannot unwind across it. Its text goes to
// the log; in quiet mode it is not shown and the answer is IDOK.
int ShowMessageBox(HWND owner, const char* text, UINT style);

#ifdef __cplusplus
}
#endif

#define InstallGuard()                                      \
    __extension__({                                         \
        Guard.LoopDepth = SystemLoopDepth;                  \
        Guard.Code = 0;                                     \
        if (SAVE_GUARD_CONTEXT(Guard.Context)) { /* back */ } \
        Guard.Code;                                         \
    })

// Brackets a call that runs a modal loop of the system.
#define EnterSystemLoop() (SystemLoopDepth++)
#define LeaveSystemLoop() (SystemLoopDepth--)

#endif
