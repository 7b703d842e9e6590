// The run's display as the dialog paints it (run_progress.cpp).
#ifndef QUONDA_UI_RUN_DISPLAY_H
#define QUONDA_UI_RUN_DISPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

// Paints what is pending of the run's progress: the name in the status line
// and the Meter's position; with meterNow, the shown Meter in any case, for
// the name it draws may have changed.
void FlushRunDisplay(int meterNow);

// One extraction run from a fresh count, its display flushed at the end:
// RunExtraction's code, with ExitCode set to how it ended (EXIT_DONE, or
// EXIT_DECLINED after Cancel at a question or a confirmed abort, else
// EXIT_FAILED; in quiet mode every end short of the last entry is a failure).
int RunWithProgress(void);

#ifdef __cplusplus
}
#endif

#endif
