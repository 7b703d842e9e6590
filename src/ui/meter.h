// The Meter control's private messages; range and position are unsigned 16-bit.
#ifndef QUONDA_UI_METER_H
#define QUONDA_UI_METER_H

#define MTR_SETRANGE (WM_USER)
#define MTR_GETRANGE (WM_USER + 1)
#define MTR_SETPOS   (WM_USER + 2)
#define MTR_GETPOS   (WM_USER + 3)

#endif
