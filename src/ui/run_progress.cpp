// The dialog's side of a run's progress: the Meter moved to the bytes
// written, and the status line naming the file when the Meter is not shown.
#include "base/sfx_state.h"
#include "extract/extract_run.h"
#include "extract/run_front.h"
#include "resources/control_ids.h"
#include "ui/meter.h"

uint16_t MeterPercent(uint32_t written, uint32_t total) {
    if (total == 0) return 0;
    // written * 100 / total by shift and subtract over the product's 39 bits:
    // exact for any 32-bit count, without a 64-bit division routine.
    uint64_t product = (uint64_t)written * 100;
    uint32_t quotient = 0, remainder = 0;
    for (int bit = 38; bit >= 0; bit--) {
        uint32_t carry = remainder >> 31;
        remainder = (remainder << 1) | (uint32_t)((product >> bit) & 1);
        quotient <<= 1;
        if (carry || remainder >= total) {
            remainder -= total;
            quotient |= 1;
        }
    }
    return (uint16_t)quotient;
}

void ShowProgress(void) {
    // MTR_SETPOS paints the Meter before it returns, with the current name;
    // invalidating it as well would only paint the same pixels twice.
    int painted = State.MeterShown && StubHeader.TotalSize != 0;
    if (painted)
        SendDlgItemMessageA(State.MainWindow, IDC_METER, MTR_SETPOS,
                            MeterPercent(State.BytesWritten, StubHeader.TotalSize), 0);
    // Never with a null window: that repaints every window on the desktop.
    if (State.MainWindow) {
        if (!painted) InvalidateRect(GetDlgItem(State.MainWindow, IDC_METER), 0, FALSE);
        UpdateWindow(State.MainWindow);
    }
}

void ShowUnzipping(void) {
    char text[UNZIPPING_TEXT_CHARS];
    FormatUnzipping(text);
    // The Meter draws the same text itself; without a dialog there is no line.
    if (State.MeterShown || !State.MainWindow) return;
    SetDlgItemTextA(State.MainWindow, IDC_STATUS, text);
    InvalidateRect(GetDlgItem(State.MainWindow, IDC_STATUS), 0, FALSE);
}
