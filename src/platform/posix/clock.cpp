// The tick count. By default every call finds the clock a second further
// on, so that code that acts "at most every n milliseconds" acts at every
// call; tests that look at the pacing stop the clock and move it themselves.
#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

const DWORD DefaultStep = 1000;

DWORD Now = 0;
DWORD Step = DefaultStep;

}  // namespace

extern "C" DWORD GetTickCount(void) {
    Now += Step;
    return Now;
}

namespace platform {

void SetTickStep(DWORD step) { Step = step; }
void AdvanceTicks(DWORD milliseconds) { Now += milliseconds; }

namespace detail {

void ResetClock() {
    Now = 0;
    Step = DefaultStep;
}

}  // namespace detail
}  // namespace platform
