// The dialog's side of a run's questions: each one a message box owned by
// the main dialog (no owner before it exists, as during set-up), with the
// run's progress painted up to date behind it.
#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/run_front.h"
#include "ui/run_display.h"

int AskOverwrite(const char* question) {
    // The Meter shows what has been written before the run stops to ask.
    FlushRunDisplay(1);
    return ShowMessageBox(State.MainWindow, question, MB_YESNOCANCEL);
}

int AskWrongDisk(const char* text) {
    FlushRunDisplay(1);
    return ShowMessageBox(State.MainWindow, text, MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
}

int AskInsertDisk(const char* text) {
    FlushRunDisplay(1);
    return ShowMessageBox(State.MainWindow, text, MB_OKCANCEL);
}
