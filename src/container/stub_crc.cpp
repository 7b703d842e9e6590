// The stub CRC: CRC-32 of the file from its start (or from the section
// table) up to the ZIP data, with the CRC field itself taken as zero. The
// field is found in the file by the StubHeader's marker.
#include <string.h>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "common/little_endian.h"
#include "container/set_up.h"


// Position of the first occurrence of the 8-byte marker, or -1.
static long FindMarker(const uint8_t* image, uint32_t length, const uint8_t* marker) {
    if (length < STUB_HEADER_MARKER_SIZE) return -1;
    for (uint32_t at = 0; at <= length - STUB_HEADER_MARKER_SIZE; at++) {
        if (image[at] == marker[0] && memcmp(image + at, marker, STUB_HEADER_MARKER_SIZE) == 0)
            return (long)at;
    }
    return -1;
}

void CheckStubCrc(uint32_t length, uint32_t expected, const uint8_t* marker) {
    uint8_t* image = (uint8_t*)LocalAlloc(LPTR, length ? length : 1);
    if (!image) RaiseHeaderCorrupt();
    if (_llseek(State.ArchiveFile, 0, FILE_BEGIN) != 0 || length == 0) RaiseHeaderCorrupt();
    if (_lread(State.ArchiveFile, image, length) != length) RaiseHeaderCorrupt();

    long at = FindMarker(image, length, marker);
    // The CRC field follows the marker and must lie inside the range.
    if (at < 0 || (uint32_t)at + STUB_OFF_STUB_CRC + 4 > length) RaiseHeaderCorrupt();
    memset(image + at + STUB_OFF_STUB_CRC, 0, 4);

    uint32_t start = 0;
    if (StubHeader.Flags & SFXF_CRC_FROM_SECTIONS) {
        if (length < PE_OFFSET_FIELD + 4) RaiseHeaderCorrupt();
        uint32_t peOffset = ReadU32(image + PE_OFFSET_FIELD);
        if (peOffset > length || length - peOffset < PE_HEADERS_SPAN) RaiseHeaderCorrupt();
        start = peOffset + PE_HEADERS_SPAN;
    }
    State.CrcValue = 0xFFFFFFFFu;
    UpdateCrc(image + start, length - start);
    State.CrcValue = ~State.CrcValue;
    if (State.CrcValue != expected) RaiseHeaderCorrupt();

    LocalFree(image);
}
