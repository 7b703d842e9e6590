// The StubHeader: the 60-byte block in the stub's initialised data that the
// builder fills in, and the flag bits of its flag word.
//
// This header is shared by the stub (plain C-style code) and the host tools,
// so it uses only fixed-width integer types and no library.
#ifndef QUONDA_BASE_STUB_HEADER_H
#define QUONDA_BASE_STUB_HEADER_H

#include <stdint.h>

// Flag word bits (StubHeader.Flags). Bits not listed here have no effect.
#define SFXF_OVERWRITE            0x00000002u  // overwrite existing files, preset on
#define SFXF_CUSTOM_CAPTION       0x00000010u  // TextBlock string 4 is the caption
#define SFXF_HAS_PASSWORD         0x00000100u  // ask for the password before the first run
#define SFXF_AUTO                 0x00000200u  // unattended mode
#define SFXF_CRC_FROM_SECTIONS    0x00000800u  // stub CRC starts at the section table
#define SFXF_SPANNED              0x00001000u  // the archive is a spanned set
#define SFXF_SPAN_EXE             0x00008000u  // spanned volumes are named ".EXE", else ".ZIP"
#define SFXF_TITLE_FROM_CAPTION   0x00040000u  // main dialog title from the caption block
#define SFXF_STARTUP_ASK          0x00080000u  // start-up message asks Yes/No
#define SFXF_STARTUP_OKCANCEL     0x00100000u  // ... or OK/Cancel
// Installer use. Files from other builders may set 0x08, 0x20 and 0x20000,
// so the bits below start well above them.
#define SFXF_RUN_COMMAND          0x00200000u  // TextBlock string 2 is a program to run after a full run
#define SFXF_RUN_OPTIONAL         0x00400000u  // ... shown as a ticked checkbox the person may untick
#define SFXF_RUN_NO_WAIT          0x00800000u  // ... started without waiting for its end
#define SFXF_TEMP_FOLDER          0x01000000u  // unzip into a fresh folder under TEMP, removed at the end
#define SFXF_QUIET                0x02000000u  // no window at all (the /quiet option)
#define SFXF_EXPAND_FOLDER        0x04000000u  // environment variables in the default folder are expanded

// Byte offsets of the fields, for code that patches a file (the builder).
#define STUB_HEADER_SIZE              60
#define STUB_HEADER_MARKER_SIZE       8
#define STUB_OFF_MARKER               0
#define STUB_OFF_STUB_CRC             8
#define STUB_OFF_ZIP_DATA             12
#define STUB_OFF_TEXT_BLOCK           16
#define STUB_OFF_END_RECORD           20
#define STUB_OFF_TOTAL_SIZE           24
#define STUB_OFF_FLAGS                28
#define STUB_OFF_COMPLETE             42
#define STUB_OFF_RESERVED_EIGHT       44
#define STUB_OFF_ENTRY_POINT          54

// The marker bytes "QDX" 0x01 "sfx" 0x02, for the tools. The stub itself holds
// them only inside its StubHeader, so that they occur once in its image.
#define STUB_MARKER_BYTES "QDX\x01sfx\x02"

// Longest TextBlock the stub accepts, and the PE span the stub CRC may skip:
// the PE signature, the file header and the 32-bit optional header.
#define TEXT_BLOCK_MAX                1256
#define PE_HEADERS_SPAN               248
// Where the DOS header keeps the file offset of the PE header.
#define PE_OFFSET_FIELD               0x3C

// Marker of a completed file (StubHeader.CompleteMarker) as the builder writes it.
#define STUB_COMPLETE_VALUE           0xFFFF

#pragma pack(push, 1)
typedef struct SfxStubHeader {
    uint8_t  Marker[8];          // "QDX" 0x01 "sfx" 0x02; found in the file by the CRC check
    uint32_t StubCrc;            // CRC-32 of the stub range, with this field as zero; 0 = no check
    uint32_t ZipDataOffset;      // first byte of the ZIP data; end of the CRC range and TextBlock
    uint32_t TextBlockOffset;    // start of the TextBlock; 0 = none
    uint32_t EndRecordOffset;    // signature of the end-of-central-directory record; 0 = no check
    uint32_t TotalSize;          // uncompressed size of all entries together
    uint32_t Flags;              // SFXF_ bits
    uint8_t  Reserved1[10];      // zero
    uint16_t CompleteMarker;     // non-zero once the builder completed the file
    uint8_t  Reserved2[10];      // the u32 value 8, then zeros
    uint32_t EntryPoint;         // AddressOfEntryPoint as the builder found it (unaligned)
    uint8_t  Reserved3[2];       // zero
} SfxStubHeader;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SfxStubHeader) == STUB_HEADER_SIZE, "StubHeader is 60 bytes");
static_assert(__builtin_offsetof(SfxStubHeader, CompleteMarker) == STUB_OFF_COMPLETE, "layout");
static_assert(__builtin_offsetof(SfxStubHeader, EntryPoint) == STUB_OFF_ENTRY_POINT, "layout");
static_assert(__builtin_offsetof(SfxStubHeader, Flags) == STUB_OFF_FLAGS, "layout");
#endif

#ifdef __cplusplus
extern "C" {
#endif
// The stub's own block (stub_header.cpp). The builder rewrites it in the
// finished file; read-only at run time.
extern SfxStubHeader StubHeader;
#ifdef __cplusplus
}
#endif

#endif
