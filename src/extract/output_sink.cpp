// The OutputSink's block end: CRC, write, progress and abort poll in file
// mode; only a new count in memory mode. Progress and the abort poll are the
// front end's (extract/run_front.h).
#include "extract/output_sink.h"

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "extract/run_front.h"
#include "resources/message_table.h"

// Writes State.OutputCount bytes from `block`: CRC, write and abort poll.
static void WriteChecked(const uint8_t* block) {
    UpdateCrc(block, (uint32_t)State.OutputCount);
    CheckWrite(_lwrite(State.OutputFile, (const char*)block, (UINT)State.OutputCount));
}

// A full block from `block`, which is the output block or a block of the
// window: the Meter's count, then the write.
static void WriteBlock(const uint8_t* block) {
    State.BytesWritten += (uint32_t)State.OutputCount;
    // The distance, not a sum that could wrap past 4 GiB.
    if (State.BytesWritten - State.LastMeterMark >= METER_STEP) {
        State.LastMeterMark = State.BytesWritten;
        ShowProgress();
    }
    WriteChecked(block);
}

int FlushOutput(void) {
    if (!State.MemoryMode) {
        WriteBlock(State.OutputBuffer);
        State.OutputNext = State.OutputBuffer;
    }
    State.OutputCount = 0;
    return 0;
}

void WriteLastBlock(void) {
    if (State.OutputCount > 0) WriteChecked(State.OutputBuffer);
}

int WriteInPlace(const uint8_t* block) {
    if (State.MemoryMode || State.OutputCount != 0) return 0;
    State.OutputCount = OUTPUT_BLOCK;
    WriteBlock(block);
    State.OutputCount = 0;
    return 1;
}

void CheckWrite(uint32_t result) {
    if (result == (uint32_t)HFILE_ERROR || result != (uint32_t)State.OutputCount) {
        RaiseFatalMessageFor(MSG_WRITE_ERROR, State.OutputName);
    }
    if (PollForAbort()) {
        State.AbortConfirmed = 1;  // the person ended the run: the exit code tells it from a failure
        UnwindToGuard(GUARD_FAILED);
    }
}
