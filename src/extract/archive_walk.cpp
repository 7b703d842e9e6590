// The walk over the ZIP records in file order, one signature at a time. The
// central directory is never consulted: every local header met is an entry,
// extracted at once. A spanned set ends at the first central header, and its
// volume ends show up as short reads that move on to the next disk.
#include <string.h>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "base/zip_records.h"
#include "codec/traditional_crypt.h"
#include "common/little_endian.h"
#include "extract/entry_names.h"
#include "extract/extract_run.h"
#include "extract/input_buffer.h"
#include "extract/multi_volume.h"
#include "extract/output_path.h"
#include "resources/message_table.h"

#define SIGNATURE_SIZE      4
#define CENTRAL_HEADER_SIZE 42
#define END_RECORD_SIZE     18
#define DESCRIPTOR_SIZE     16

// Central header and end record fields after their signatures.
#define CENTRAL_NAME_LENGTH_OFFSET    24
#define CENTRAL_EXTRA_LENGTH_OFFSET   26
#define CENTRAL_COMMENT_LENGTH_OFFSET 28
#define END_COMMENT_LENGTH_OFFSET     16

// Moves forward over `count` bytes. The seek takes a signed distance, so a
// size of 2 GiB or more would move backwards, and the walk could meet the
// same records again for ever: no archive the program can read is that
// large, so such a size, or a seek that fails, is a damaged header.
static void Skip(uint32_t count) {
    if (count > 0x7FFFFFFFu || _llseek(State.ArchiveFile, (LONG)count, FILE_CURRENT) == HFILE_ERROR)
        RaiseFatalMessage(MSG_BAD_HEADER);
}

// Reads a record's fixed part; a spanned set looks for it again at the start
// of the next volume when this one ends first. A read that fails (-1) is a
// read error in a spanned set too, not the end of a volume.
static void ReadRecordPart(void* buffer, UINT size, int singleError, int spannedError) {
    UINT got = _lread(State.ArchiveFile, buffer, size);
    if (got == size) return;
    if (!State.Spanned) ReportReadError(singleError);
    if (got == (UINT)HFILE_ERROR) ReportReadError(spannedError);
    RequestDisk((uint16_t)(State.CurrentDisk + 1), State.SpanExe);
    if (_lread(State.ArchiveFile, buffer, size) != size) ReportReadError(spannedError);
}

// Steps over the rest of an entry's data that is not extracted. In a spanned
// set the data may go on on the next disks, so it is read through the input
// buffer, which follows the volumes; a seek would land behind the volume's
// end and the walk would take the rest of the data for records.
static void SkipEntryData(void) {
    if (!State.Spanned) {
        Skip(State.CompressedLeft);
        return;
    }
    State.InputAvail = 0;
    while (FillInput() != 0) {
    }
}

void ReadLocalHeader(void) {
    uint8_t* header = State.LocalHeader;
    ReadRecordPart(header, LOCAL_HEADER_SIZE, READ_ERROR_LOCAL, READ_ERROR_LOCAL_SPANNED);
    uint16_t flags = ReadU16(header + LOCAL_FLAGS_OFFSET);
    State.EntryEncrypted = (flags & GP_ENCRYPTED) != 0;
    State.HasDescriptor = (flags & GP_DESCRIPTOR) != 0;
    State.NameIsUtf8 = (flags & GP_UTF8_NAME) != 0;
    State.NamePrefix = 0;
    State.CompressedLeft = ReadU32(header + LOCAL_COMPRESSED_OFFSET);

    uint16_t nameLength = ReadU16(header + LOCAL_NAME_LENGTH_OFFSET);
    if (nameLength > MAX_NAME_LENGTH) RaiseFatalMessage(MSG_NAME_TOO_LONG);
    ReadName(nameLength, State.EntryName);
    // The name ends at its first NUL, for every use below: a folder entry is
    // one whose name, as a string, ends in a separator. Without a name there
    // is nothing to write the entry to.
    int length = lstrlenA(State.EntryName);
    if (length == 0 || (State.NameIsUtf8 && Utf8ToWide(State.EntryName, 0) < 0)) RaiseFatalMessage(MSG_BAD_HEADER);
    CheckEntryName(State.EntryName);
    Skip(ReadU16(header + LOCAL_EXTRA_LENGTH_OFFSET));

    char last = State.EntryName[length - 1];
    ShowableName(State.EntryName, State.OutputName);
    if (last == '/' || last == '\\') {
        CreateFolders();
        // Data of a directory entry that claims a size stays in place.
        if (ReadU32(header + LOCAL_SIZE_OFFSET) == 0 && State.CompressedLeft > 0) SkipEntryData();
    } else {
        // The data of an encrypted entry begin with its 12-byte encryption
        // header; an entry shorter than that is damaged.
        if (State.EntryEncrypted && State.CompressedLeft < ENCRYPTION_HEADER_SIZE)
            RaiseFatalMessage(MSG_BAD_HEADER);
        BuildOutputPath();
        CreateFolders();
        if (!ConfirmOverwrite()) {
            SkipEntryData();
        } else {
            if (State.EntryEncrypted && !ReadEncryptionHeader()) {
                char text[MESSAGE_BLOCK];
                lstrcpyA(text, LookupMessage(State.PasswordText ? MSG_WRONG_PASSWORD : MSG_NO_PASSWORD));
                RaiseFatalError(text);
            }
            ExtractEntryData();
        }
    }
    if (State.HasDescriptor) Skip(DESCRIPTOR_SIZE);
}

void ReadCentralHeader(void) {
    uint8_t header[CENTRAL_HEADER_SIZE];
    if (_lread(State.ArchiveFile, header, CENTRAL_HEADER_SIZE) != CENTRAL_HEADER_SIZE)
        ReportReadError(READ_ERROR_CENTRAL);
    uint16_t nameLength = ReadU16(header + CENTRAL_NAME_LENGTH_OFFSET);
    if (nameLength > MAX_NAME_LENGTH) RaiseFatalMessage(MSG_NAME_TOO_LONG);
    ReadName(nameLength, State.EntryName);
    Skip(ReadU16(header + CENTRAL_EXTRA_LENGTH_OFFSET));
    Skip(ReadU16(header + CENTRAL_COMMENT_LENGTH_OFFSET));
}

void ReadEndRecord(void) {
    uint8_t record[END_RECORD_SIZE];
    if (_lread(State.ArchiveFile, record, END_RECORD_SIZE) != END_RECORD_SIZE)
        ReportReadError(READ_ERROR_END_RECORD);
    Skip(ReadU16(record + END_COMMENT_LENGTH_OFFSET));
}

void WalkArchive(void) {
    char signature[SIGNATURE_SIZE];
    for (;;) {
        ReadRecordPart(signature, SIGNATURE_SIZE, READ_ERROR_SIGNATURE, READ_ERROR_SIG_SPANNED);
        if (memcmp(signature, State.SigLocal, SIGNATURE_SIZE) == 0) {
            ReadLocalHeader();
        } else if (memcmp(signature, State.SigSpan, SIGNATURE_SIZE) == 0) {
            if (!State.Spanned) RaiseFatalMessage(MSG_BAD_HEADER);
        } else if (memcmp(signature, State.SigCentral, SIGNATURE_SIZE) == 0) {
            if (State.Spanned) return;
            ReadCentralHeader();
        } else if (memcmp(signature, State.SigEnd, SIGNATURE_SIZE) == 0) {
            ReadEndRecord();
            return;
        } else if (memcmp(signature, State.SigSpanOnce, SIGNATURE_SIZE) != 0 && !State.Spanned) {
            RaiseFatalMessage(MSG_BAD_HEADER);
        }
    }
}
