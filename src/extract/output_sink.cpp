// The OutputSink's block end: CRC, write, progress and abort poll in file
// mode; only a new count in memory mode.
#include "extract/output_sink.h"

#include "codec/crc32.h"
#include "container/sfx_state.h"
#include "resources/message_table.h"
#include "ui/abort_poll.h"
#include "ui/control_ids.h"
#include "ui/guard.h"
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

int FlushOutput(void) {
    if (State.MemoryMode) {
        State.OutputCount = 0;
        return 0;
    }
    State.BytesWritten += (uint32_t)State.OutputCount;
    // The distance, not a sum that could wrap past 4 GiB.
    if (State.BytesWritten - State.LastMeterMark >= METER_STEP) {
        State.LastMeterMark = State.BytesWritten;
        ShowProgress();
    }
    UpdateCrc(State.OutputBuffer, (uint32_t)State.OutputCount);
    CheckWrite(_lwrite(State.OutputFile, (const char*)State.OutputBuffer, (UINT)State.OutputCount));
    State.OutputNext = State.OutputBuffer;
    State.OutputCount = 0;
    return 0;
}

void CheckWrite(uint32_t result) {
    if (result == (uint32_t)HFILE_ERROR || result != (uint32_t)State.OutputCount) {
        wsprintfA(State.MessageBuffer, LookupMessage(MSG_WRITE_ERROR), State.OutputName);
        RaiseFatalError(State.MessageBuffer);
    }
    if (PollForAbort()) UnwindToGuard(GUARD_FAILED);
}
