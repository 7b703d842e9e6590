// Turning the program's own file into an open, checked archive.
#include <string.h>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "container/set_up.h"
#include "extract/multi_volume.h"
#include "resources/message_table.h"

void OpenOwnFile(void) {
    // Other handles may still read the file but cannot write to it while it stays open here.
    HFILE file = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) RaiseHeaderCorrupt();
    State.ArchiveFile = file;
}

void AllocateBuffers(void) {
    State.Window = (uint8_t*)LocalAlloc(LPTR, WINDOW_BLOCK);
    State.InputBuffer = (uint8_t*)LocalAlloc(LPTR, IO_BLOCK);
    State.OutputBuffer = (uint8_t*)LocalAlloc(LPTR, IO_BLOCK);
    // One check covers all three allocations, so any failed one stops the run before anything uses
    // the buffers.
    if (!State.Window || !State.InputBuffer || !State.OutputBuffer) RaiseHeaderCorrupt();
}

void SetUpExtractor(void) {
    // The signatures and CRC table come first because CheckStubCrc needs the table and
    // CheckEndRecord compares against State.SigEnd.
    AssembleSignatures();
    BuildCrcTable();
    OpenOwnFile();
    // A StubCrc of zero skips the check.
    if (StubHeader.StubCrc != 0)
        CheckStubCrc(StubHeader.ZipDataOffset, StubHeader.StubCrc, StubHeader.Marker);
    State.Spanned = (StubHeader.Flags & SFXF_SPANNED) != 0;
    State.SpanExe = (StubHeader.Flags & SFXF_SPAN_EXE) != 0;
    AllocateBuffers();
    LoadMessageTable();
    if (State.Spanned) RequestDisk(1, 1);
    ReadTextBlock();
    // Only a single-file archive with a nonzero end-record offset gets its end record checked.
    if (State.Spanned || StubHeader.EndRecordOffset == 0) return;
    CheckEndRecord();
}

void CheckEndRecord(void) {
    uint32_t offset = StubHeader.EndRecordOffset;
    char signature[4];
    // A failed seek, a short read and a wrong signature all end in the same damaged message.
    if (_llseek(State.ArchiveFile, (LONG)offset, FILE_BEGIN) != (LONG)offset ||
        _lread(State.ArchiveFile, signature, 4) != 4 ||
        memcmp(signature, State.SigEnd, 4) != 0)
        RaiseFatalMessage(MSG_DAMAGED);
}
