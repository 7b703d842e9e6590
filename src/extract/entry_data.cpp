// One file entry's data: the output file created, the data copied or
// inflated into the OutputSink, the last block written, the entry's time set
// and the CRC compared.
#include <string.h>

#include "base/guard.h"
#include "base/run_log.h"
#include "base/sfx_state.h"
#include "base/zip_records.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "common/base_name.h"
#include "common/little_endian.h"
#include "extract/entry_names.h"
#include "extract/extract_run.h"
#include "extract/input_buffer.h"
#include "extract/output_sink.h"
#include "extract/run_front.h"
#include "resources/message_table.h"

#define METHOD_STORED   0
#define METHOD_DEFLATED 8

// DOS time and date fields.
#define DOS_SECONDS_MASK 0x001F  // two-second count
#define DOS_MINUTES_MASK 0x07E0
#define DOS_HOURS_SHIFT  11
#define DOS_DAY_MASK     0x001F
#define DOS_MONTH_MASK   0x01E0
#define DOS_MINUTES_SHIFT 5
#define DOS_MONTH_SHIFT  5

void CreateOutputFile(void) {
    ShowableName(State.EntryName, State.OutputName);
    HFILE file = CreateEntryFile(State.EntryName);
    if (file == HFILE_ERROR) {
        RaiseFatalMessageFor(MSG_CANT_CREATE, State.OutputName);
    }
    State.OutputFile = file;
}

void FormatUnzipping(char* buffer) {
    wsprintfA(buffer, LookupMessage(MSG_UNZIPPING), BaseName(State.OutputName));
}

// Stored data goes to the sink in spans: as much of the input block as
// the output block has room for. The reads, the blocks written and the
// calls at each block's end are the same as byte by byte.
static void CopyStored(void) {
    for (;;) {
        int avail = State.InputAvail;
        if (avail <= 0) {
            if (FillInput() == 0) return;
            avail = State.InputAvail + 1;  // FillInput keeps one byte back for NextByte
        }
        int room = OUTPUT_BLOCK - State.OutputCount;
        int span = avail < room ? avail : room;
        memcpy(State.OutputNext, State.InputNext, (size_t)span);
        State.InputNext += span;
        State.OutputNext += span;
        State.OutputCount += span;
        State.InputAvail = avail - span;
        if (State.OutputCount == OUTPUT_BLOCK) FlushOutput();
    }
}

void SetEntryFileTime(void) {
    uint16_t time = ReadU16(State.LocalHeader + LOCAL_TIME_OFFSET);
    uint16_t date = ReadU16(State.LocalHeader + LOCAL_DATE_OFFSET);
    // Fields out of range are brought to the nearest valid value, so that
    // the conversion accepts them; the year always is valid.
    if ((time & DOS_SECONDS_MASK) > 29) time = (uint16_t)((time & ~DOS_SECONDS_MASK) | 29);
    if (((time & DOS_MINUTES_MASK) >> DOS_MINUTES_SHIFT) > 59)
        time = (uint16_t)((time & ~DOS_MINUTES_MASK) | 59 << DOS_MINUTES_SHIFT);
    if ((time >> DOS_HOURS_SHIFT) > 23) time = (uint16_t)((time & 0x07FF) | 23 << DOS_HOURS_SHIFT);
    if ((date & DOS_DAY_MASK) == 0) date |= 1;
    unsigned month = (date & DOS_MONTH_MASK) >> DOS_MONTH_SHIFT;
    if (month == 0) date |= 1 << DOS_MONTH_SHIFT;
    if (month > 12) date = (uint16_t)((date & ~DOS_MONTH_MASK) | 12 << DOS_MONTH_SHIFT);

    // Days that do not exist in their month (31 April, 29 February of a
    // common year) are refused by the conversion: the file then keeps the
    // time the system gave it.
    FILETIME local, universal;
    if (!DosDateTimeToFileTime(date, time, &local) || !LocalFileTimeToFileTime(&local, &universal)) return;
    SetFileTime((HANDLE)(INT_PTR)State.OutputFile, &universal, &universal, &universal);
}

void ExtractEntryData(void) {
    State.CrcValue = 0xFFFFFFFFu;
    State.InputAvail = 0;
    State.OutputCount = 0;
    State.OutputNext = State.OutputBuffer;
    CreateOutputFile();
    LogLine("file", State.OutputName);

    if (State.CompressedLeft > 0) {
        uint16_t method = ReadU16(State.LocalHeader + LOCAL_METHOD_OFFSET);
        if (method != METHOD_STORED && method != METHOD_DEFLATED)
            RaiseFatalMessage(MSG_BAD_METHOD);
        ShowUnzipping();
        // A damaged stream shows up in the CRC comparison below.
        if (method == METHOD_STORED) CopyStored();
        else DecodeDeflateStream();
    }
    State.FileCount++;

    // The last, partial block; it does not count in BytesWritten.
    WriteLastBlock();
    SetEntryFileTime();
    _lclose(State.OutputFile);
    State.OutputFile = 0;

    uint32_t computed = ~State.CrcValue;
    uint32_t stored = ReadU32(State.LocalHeader + LOCAL_CRC_OFFSET);
    if (computed != stored) {
        wsprintfA(State.MessageBuffer, LookupMessage(MSG_BAD_CRC), State.OutputName, computed, stored);
        RaiseFatalError(State.MessageBuffer);
    }
}
