// Entry names as the system gets them. A name whose entry has general-purpose
// bit 11 set is UTF-8 and reaches the system through the wide file calls;
// every other name is passed on byte for byte to the ANSI calls.
//
// The paths formed for an entry are bytes: the target folder and separator
// in the ANSI code page (State.NamePrefix bytes of them), then the name as
// stored. Separators, dots and blanks are ASCII in both encodings, so the
// path rules of output_path.cpp read a UTF-8 name as they read any other.
#ifndef QUONDA_EXTRACT_ENTRY_NAMES_H
#define QUONDA_EXTRACT_ENTRY_NAMES_H

#include "platform/windows_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// Decodes UTF-8 into UTF-16 with a terminator (wide may be null to check
// only); the units written, or -1 for a sequence that is not valid UTF-8
// (a stray or missing continuation byte, an overlong form, a surrogate, a
// value past U+10FFFF).
int   Utf8ToWide(const char* text, WCHAR* wide);
// The path as shown in messages, the status line and the Meter: as it is,
// or, for a UTF-8 name, in the ANSI code page as far as it has the
// characters ('?' for the others). `shown` holds NAME_CHARS bytes.
void  ShowableName(const char* path, char* shown);
// An entry's output file created (or truncated); HFILE_ERROR on failure.
HFILE CreateEntryFile(const char* path);
// 1 when nothing of that name exists, 0 when a file or folder does.
int   EntryPathIsMissing(const char* path);
// 0 when the folder was created, 1 when not.
int   MakeEntryFolder(const char* path);

#ifdef __cplusplus
}
#endif

#endif
