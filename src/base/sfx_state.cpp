// The process-wide state record.
#include "base/sfx_state.h"

#include <string.h>

extern "C" SfxState State;
SfxState State;

void ResetState(void) {
    memset(&State, 0, sizeof State);
    State.CurrentDisk = 1;
}
