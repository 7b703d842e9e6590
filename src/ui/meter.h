// The Meter control's private messages (range and position are unsigned
// 16-bit), and the position it is given during a run.
#ifndef QUONDA_UI_METER_H
#define QUONDA_UI_METER_H

#include <stdint.h>

#define MTR_SETRANGE (WM_USER)
#define MTR_GETRANGE (WM_USER + 1)
#define MTR_SETPOS   (WM_USER + 2)
#define MTR_GETPOS   (WM_USER + 3)

#ifdef __cplusplus
extern "C" {
#endif

// The Meter's position for `written` bytes of `total`: the percentage
// (0..100, and 0 when the total is unknown).
uint16_t MeterPercent(uint32_t written, uint32_t total);

#ifdef __cplusplus
}
#endif

#endif
