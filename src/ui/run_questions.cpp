// The dialog's side of a run's questions: each one a message box owned by
// the main dialog (no owner before it exists, as during set-up), with the
// run's progress painted up to date behind it. In quiet mode nobody is
// there to answer: the question goes to the log and the answer is the one
// that changes nothing (no file overwritten, no disk waited for).
#include "base/guard.h"
#include "base/run_log.h"
#include "base/sfx_state.h"
#include "extract/run_front.h"
#include "ui/run_display.h"

static int AskDuringRun(const char* text, UINT style, int quietAnswer) {
    if (State.Quiet) {
        LogLine("message", text);
        return quietAnswer;
    }
    // The Meter shows what has been written before the run stops to ask.
    FlushRunDisplay(1);
    return ShowMessageBox(State.MainWindow, text, style);
}

int AskOverwrite(const char* question) {
    return AskDuringRun(question, MB_YESNOCANCEL, IDCANCEL);
}

int AskWrongDisk(const char* text) {
    return AskDuringRun(text, MB_ABORTRETRYIGNORE | MB_ICONQUESTION, IDABORT);
}

int AskInsertDisk(const char* text) {
    return AskDuringRun(text, MB_OKCANCEL, IDCANCEL);
}
