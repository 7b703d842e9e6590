// The Meter: a progress bar that fills from the left, with "Unzipping" and
// the file's name centred across it. The text is drawn twice, once clipped
// to each part of the bar with the colours swapped, so that its letters
// change colour where they cross the edge of the fill.
//
// Range and position are two 16-bit words in State.MeterWords (one Meter
// exists). The font is made at the first paint and kept in State.MeterFont (one
// Meter exists) until WM_DESTROY deletes it.
#include <string.h>

#include "base/sfx_state.h"
#include "extract/extract_run.h"
#include "ui/dialogs.h"
#include "ui/meter.h"

#define RANGE_WORD    0
#define POSITION_WORD 1
#define METER_FONT_POINTS 6
#define METER_CHARSET     128  // the charset every Meter font is asked for

// The Meter's font for dc, or null when it cannot be made.
static HFONT MakeMeterFont(HDC dc) {
    LOGFONTA description;
    memset(&description, 0, sizeof description);
    // The paint DC is the display's, so it gives the display's vertical
    // resolution; a DC made for "DISPLAY" would give the same at a cost
    // (under Wine almost a millisecond).
    description.lfHeight = GetDeviceCaps(dc, LOGPIXELSY) * -METER_FONT_POINTS / 72;
    description.lfCharSet = METER_CHARSET;
    lstrcpyA(description.lfFaceName, "MS Sans Serif");
    return CreateFontIndirectA(&description);
}

// Swaps the text and background colours of dc.
static void SwapColours(HDC dc) {
    SetBkColor(dc, SetTextColor(dc, GetBkColor(dc)));
}

static void PaintMeter(HWND meter) {
    char text[UNZIPPING_TEXT_CHARS];
    PAINTSTRUCT paint;
    RECT client, part;
    SIZE letter;
    int range = (int)SendMessageA(meter, MTR_GETRANGE, 0, 0);
    int position = (int)SendMessageA(meter, MTR_GETPOS, 0, 0);
    if (range == 0) {
        range = 1;
        position = 0;
    }
    // A total in the header smaller than the archive's output would carry the
    // position past the range: the bar stops full.
    if (position > range) position = range;
    FormatUnzipping(text);
    int length = lstrlenA(text);

    HDC dc = BeginPaint(meter, &paint);
    // A font that cannot be made is asked for again at the next paint; till
    // then the text is drawn in the DC's own font (selecting null fails).
    if (!State.MeterFont) State.MeterFont = MakeMeterFont(dc);
    HGDIOBJ kept = SelectObject(dc, State.MeterFont);
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    SwapColours(dc);  // highlight text colour on the highlight colour

    GetClientRect(meter, &client);
    int width = client.right, height = client.bottom;
    int filled = width * position / range;
    int x = width / 2, y = 0;
    part = client;
    part.right = filled;
    if (GetTextExtentPoint32A(dc, "X", 1, &letter)) {
        // A quarter of the free height above the text, not a half.
        y = (height - letter.cy) >> 2;
        ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &part, text, (UINT)length, 0);
    }
    part.left = filled;
    part.right = width;
    SwapColours(dc);
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &part, text, (UINT)length, 0);

    SelectObject(dc, kept);  // the DC's own font back; null when none was replaced
    EndPaint(meter, &paint);
}

// Stores a word and repaints at once, so that a visible Meter shows it
// before the sender goes on.
static void StoreAndRepaint(HWND meter, int index, WPARAM value) {
    State.MeterWords[index] = (WORD)value;
    InvalidateRect(meter, 0, FALSE);
    UpdateWindow(meter);
}

LRESULT CALLBACK MeterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MTR_SETRANGE:
        StoreAndRepaint(meter, RANGE_WORD, wParam);
        return 0;
    case MTR_GETRANGE:
        return State.MeterWords[RANGE_WORD];
    case MTR_SETPOS:
        StoreAndRepaint(meter, POSITION_WORD, wParam);
        return 0;
    case MTR_GETPOS:
        return State.MeterWords[POSITION_WORD];
    case WM_CREATE:
        SendMessageA(meter, MTR_SETRANGE, 100, 0);
        SendMessageA(meter, MTR_SETPOS, 50, 0);
        return 0;
    case WM_PAINT:
        PaintMeter(meter);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_DESTROY:
        // Not selected into any DC: each paint gives its DC's font back.
        DeleteObject(State.MeterFont);
        State.MeterFont = 0;
        break;  // and on to DefWindowProcA
    }
    return DefWindowProcA(meter, message, wParam, lParam);
}

ATOM RegisterMeterClass(HINSTANCE instance) {
    WNDCLASSA meterClass;
    memset(&meterClass, 0, sizeof meterClass);
    meterClass.style = CS_HREDRAW | CS_VREDRAW;
    meterClass.lpfnWndProc = MeterWndProc;
    meterClass.cbWndExtra = 4;  // as the class has always been declared; the words are in State
    meterClass.hInstance = instance;
    meterClass.hCursor = State.ArrowCursor;
    meterClass.lpszClassName = "Meter";
    return RegisterClassA(&meterClass);
}
