// The process: its error mode and its end.
#include <stdio.h>
#include <unistd.h>

#include "platform/posix/layer.h"

namespace {

UINT ErrorMode = 0;

}  // namespace

extern "C" UINT SetErrorMode(UINT mode) {
    UINT previous = ErrorMode;
    ErrorMode = mode;
    return previous;
}

// Ends at once, as Windows does, but lets buffered output out first so a
// test can still see what was printed.
extern "C" void ExitProcess(UINT code) {
    fflush(nullptr);
    _exit((int)code);
}

namespace platform::detail {

void ResetProcess() { ErrorMode = 0; }

}  // namespace platform::detail
