// The question whether to abort a run, put by the abort poll and by a close
// request during a run.
#ifndef QUONDA_UI_ABORT_POLL_H
#define QUONDA_UI_ABORT_POLL_H

#ifdef __cplusplus
extern "C" {
#endif

// Asks "Abort unzip operation?" over the main dialog: 1 for Yes.
int ConfirmAbort(void);

#ifdef __cplusplus
}
#endif

#endif
