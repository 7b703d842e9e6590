// The abort poll of an extraction run: between two output blocks, dispatch
// what is queued and ask the user whether to abort when they click or type.
#ifndef QUONDA_UI_ABORT_POLL_H
#define QUONDA_UI_ABORT_POLL_H

#ifdef __cplusplus
extern "C" {
#endif

// Non-zero when the user has confirmed that the run is to be aborted.
int PollForAbort(void);

#ifdef __cplusplus
}
#endif

#endif
