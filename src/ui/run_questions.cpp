// The dialog's side of a run's questions: each one a message box owned by
// the main dialog (no owner before it exists, as during set-up).
#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/run_front.h"

int AskOverwrite(const char* question) {
    // The Meter shows what has been written before the run stops to ask.
    if (State.MeterShown) ShowProgress();
    return ShowMessageBox(State.MainWindow, question, MB_YESNOCANCEL);
}

int AskWrongDisk(const char* text) {
    return ShowMessageBox(State.MainWindow, text, MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
}

int AskInsertDisk(const char* text) {
    return ShowMessageBox(State.MainWindow, text, MB_OKCANCEL);
}
