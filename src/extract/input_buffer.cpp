// Entry data read from the archive in blocks of at most 2048 bytes, never past
// the end of the entry's data; names read straight from the archive; the one
// report of read errors.
#include "extract/input_buffer.h"

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/traditional_crypt.h"
#include "extract/multi_volume.h"
#include "resources/message_table.h"

int FillInput(void) {
    // A blob decoded in memory has nothing behind it.
    if (State.CompressedLeft == 0 || State.MemoryMode) {
        State.InputAvail = 0;
        return 0;
    }
    UINT wanted = State.CompressedLeft < INPUT_BLOCK ? State.CompressedLeft : INPUT_BLOCK;
    UINT got = _lread(State.ArchiveFile, State.InputBuffer, wanted);
    if (State.Spanned && got != wanted && got != (UINT)HFILE_ERROR) {
        // The volume has ended: go on with the next disk of the set. A partial
        // block from the old volume is used as it is.
        RequestDisk((uint16_t)(State.CurrentDisk + 1), State.SpanExe);
        if (got == 0) got = _lread(State.ArchiveFile, State.InputBuffer, wanted);
        if (got != (UINT)HFILE_ERROR) wanted = got;
    }
    if (got != wanted || got == 0) ReportReadError(READ_ERROR_DATA);
    State.CompressedLeft -= got;
    State.InputNext = State.InputBuffer;
    if (State.EntryEncrypted) DecryptInPlace(State.InputBuffer, got);
    State.InputAvail = (int)got - 1;  // the caller takes one byte at once
    return (int)got;
}

int NextByte(uint16_t* cell) {
    if (State.InputAvail-- == 0 && FillInput() == 0) return 0;
    *cell = *State.InputNext++;
    return 8;
}

void ReadName(uint32_t length, char* buffer) {
    if (_lread(State.ArchiveFile, buffer, length) != length) ReportReadError(READ_ERROR_NAME);
    buffer[length] = 0;
}

void ReportReadError(int code) {
    char suffix[16];
    wsprintfA(suffix, " <%d>", code);
    wsprintfA(State.MessageBuffer, LookupMessage(MSG_READ_ERROR), State.OwnPath);
    lstrcatA(State.MessageBuffer, suffix);
    RaiseFatalError(State.MessageBuffer);
}
