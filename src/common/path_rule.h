// The rule an entry's output path follows, kept in one place for the
// extraction and for the builder, which measures every path before it puts
// an archive into a program.
//
// The extraction joins the target folder and the stored name (see
// JoinedPathLength) in buffers of MAX_JOINED_PATH + 1 bytes and refuses a
// longer path itself. The system's file calls have limits of their own,
// which the extraction meets only when it creates the file or a folder: a
// path of MAX_PATH (260) characters or more fails for a file, one of 248 or
// more for a folder. Characters are UTF-16 units: a UTF-8 name (general-
// purpose bit 11) is counted decoded, every other byte counts as one (the
// ANSI code page; a double-byte character counts twice, which errs on the
// safe side).
#ifndef QUONDA_COMMON_PATH_RULE_H
#define QUONDA_COMMON_PATH_RULE_H

#include <stdint.h>

#define MAX_NAME_LENGTH       200  // longest entry name the stub accepts
#define MAX_JOINED_PATH       263  // longest output path: the name buffers hold 264 bytes
#define MAX_FILE_PATH_CHARS   259  // the file calls: MAX_PATH less the terminator
#define MAX_FOLDER_PATH_CHARS 247  // CreateDirectory: MAX_PATH less an 8.3 name and the terminator

// What CheckEntryPath finds.
#define PATH_FITS            0
#define PATH_NAME_TOO_LONG   1  // the name has more than MAX_NAME_LENGTH bytes
#define PATH_NOT_UTF8        2  // marked UTF-8 but not valid UTF-8
#define PATH_JOINED_TOO_LONG 3  // more than MAX_JOINED_PATH bytes: the extraction refuses it
#define PATH_FILE_TOO_LONG   4  // more than MAX_FILE_PATH_CHARS characters
#define PATH_FOLDER_TOO_LONG 5  // a folder on it has more than MAX_FOLDER_PATH_CHARS characters

#ifdef __cplusplus
extern "C" {
#endif

// The bytes of the output path the extraction forms for an entry under
// `folder`: the folder, a "\" unless the folder ends in "\" or "/", then the
// name. A file entry's name loses one leading "\" or "/" on the way; a
// folder entry (a name that ends in a separator) is joined as stored. With
// an empty folder the path is the name as it is.
int JoinedPathLength(const char* folder, const char* name);

// The UTF-16 units of UTF-8 text, or -1 when it is not valid UTF-8 (a stray
// or missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF).
int Utf8Units(const char* text);
// Decodes UTF-8 into UTF-16 with a terminator (wide may be null to check
// only); the units written, or -1 as for Utf8Units. The stub's wide file
// calls and the builder's checks decode with this one routine.
int Utf8ToUtf16(const char* text, uint16_t* wide);

// Measures an entry's output path under `folder` against every limit above,
// in that order; PATH_FITS or the first limit passed. `measured`, when not
// null, gets the length measured for that limit (bytes or characters).
int CheckEntryPath(const char* folder, const char* name, int nameIsUtf8, int* measured);

#ifdef __cplusplus
}
#endif

#endif
