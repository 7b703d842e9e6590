// The dialog's side of a run's progress: the Meter moved to the bytes
// written, and the status line naming the file when the Meter is not shown.
//
// Both are painted by the clock, not at every call: at most once per
// REPAINT_INTERVAL_MS (two frames of a 60 Hz display), since a position or a
// name that stands for less is never seen, and painting is dear under Wine.
// What is not painted at once is pending, and is painted at the moments a
// person looks: before every box of the run (FlushRunDisplay) and at its end.
#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/extract_run.h"
#include "extract/run_front.h"
#include "resources/control_ids.h"
#include "ui/meter.h"
#include "ui/run_display.h"

#define REPAINT_INTERVAL_MS 30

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

// 1 when the run's progress may be painted now: at the first call of a run
// (RunWithProgress sets NextPaintTick to the run's start), then once per interval.
static int RepaintDue(void) {
    DWORD now = GetTickCount();
    if ((LONG)(now - State.NextPaintTick) < 0) return 0;
    State.NextPaintTick = now + REPAINT_INTERVAL_MS;
    return 1;
}

static void PaintProgress(void) {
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

void FlushRunDisplay(int meterNow) {
    if (State.StatusPending) {
        State.StatusPending = 0;
        SetDlgItemTextA(State.MainWindow, IDC_STATUS, State.StatusText);
        InvalidateRect(GetDlgItem(State.MainWindow, IDC_STATUS), 0, FALSE);
    }
    if (State.ProgressPending || (meterNow && State.MeterShown)) {
        State.ProgressPending = 0;
        PaintProgress();
    }
}

void ShowProgress(void) {
    State.ProgressPending = 1;
    if (RepaintDue()) FlushRunDisplay(0);
}

void ShowUnzipping(void) {
    // The Meter draws the same text itself; without a dialog there is no line.
    if (State.MeterShown || !State.MainWindow) return;
    FormatUnzipping(State.StatusText);
    State.StatusPending = 1;
    if (RepaintDue()) FlushRunDisplay(0);
}

int RunWithProgress(void) {
    State.BytesWritten = 0;
    State.LastMeterMark = 0;
    State.FileCount = 0;
    State.AbortConfirmed = 0;
    State.ProgressPending = State.StatusPending = 0;
    // The first poll and the first paint of the run come at once.
    State.NextPollTick = State.NextPaintTick = GetTickCount();
    int code = RunExtraction();
    FlushRunDisplay(0);
    State.ExitCode = EXIT_FAILED;
    if (code == 0) State.ExitCode = EXIT_DONE;
    else if (!State.Quiet && (code == GUARD_CANCELLED || State.AbortConfirmed)) State.ExitCode = EXIT_DECLINED;
    return code;
}
