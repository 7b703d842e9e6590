// What an extraction run tells the front end that started it, and what it
// asks of it. The engine declares these and calls them directly; the front
// end linked with it defines them (ui/ for the main dialog). The engine
// names no window, control or message box: how progress is shown and how a
// question is put is the front end's affair.
//
// Every call comes from inside the run, under the run's guard: a front end
// may unwind (UnwindToGuard) only where a call says so.
#ifndef QUONDA_EXTRACT_RUN_FRONT_H
#define QUONDA_EXTRACT_RUN_FRONT_H

#ifdef __cplusplus
extern "C" {
#endif

// ---- What the run tells ----
// BytesWritten has moved on by a Meter step (64 KiB of output), or the
// position is wanted as it stands.
void ShowProgress(void);
// An entry's data start; OutputName holds the file being written.
void ShowUnzipping(void);

// ---- What the run asks ----
// After each output block written: non-zero when the person has confirmed
// that the run is to be aborted (the run then ends with GUARD_FAILED).
int PollForAbort(void);
// The question before an existing file is overwritten, text ready to show:
// IDYES, IDNO or IDCANCEL (the run then ends with GUARD_CANCELLED).
int AskOverwrite(const char* question);
// The disk in the drive carries no label of the set: IDRETRY to look again,
// IDIGNORE to take it as the wanted disk, IDABORT to give up.
int AskWrongDisk(const char* text);
// Another disk of the set is wanted: IDOK once it is in the drive, anything
// else to give up.
int AskInsertDisk(const char* text);

#ifdef __cplusplus
}
#endif

#endif
