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

#ifdef __cplusplus
}
#endif

#endif
