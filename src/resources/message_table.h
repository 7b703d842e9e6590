// The MessageTable: entries 0 to 51 are message texts, entry 52 the main
// dialog template. The texts and both dialog templates are stored compressed
// in the program's data and decoded at set-up. They are declared in
// messages.inc and dialogs.inc; the build stores them, and the generated
// resources/message_data.h names the stored data and their sizes (the
// password dialog's among them).
#ifndef QUONDA_RESOURCES_MESSAGE_TABLE_H
#define QUONDA_RESOURCES_MESSAGE_TABLE_H

#include <stdint.h>

#define MSG_INCOMPLETE         0   // "This is an incomplete self-extractor;..."
#define MSG_INSERT_DISK        1   // "Please insert disk %d in drive %s."
#define MSG_INSERT_LAST_DISK   2
#define MSG_NO_DISK            3
#define MSG_WRONG_DISK         4   // "The disk in the drive appears to be..."
#define MSG_NO_PASSWORD        5
#define MSG_WRONG_PASSWORD     6
#define MSG_NOAUTO             7
#define MSG_SETUP              8
#define MSG_AUTO               9
#define MSG_NEEDS_WINDOWS4     10
#define MSG_ABORT_QUESTION     11
#define MSG_FILE_IN_USE        12
#define MSG_ABORTED            13
#define MSG_RUN_ERROR          14
#define MSG_CHDIR_ERROR        15
#define MSG_OVERWRITE          16
#define MSG_NO_FOLDER          17
#define MSG_TEMP_FOLDER        18
#define MSG_LONG_NAMES         19
#define MSG_TEMP_ASSIGN        20
#define MSG_FILES_UNZIPPED     21
#define MSG_PROMPT_UNZIP       22
#define MSG_ARCHIVER_NAME      23
#define MSG_EXTENSIONS         24
#define MSG_WHEN_DONE          25
#define MSG_RESERVED_26        26
#define MSG_NO_ARCHIVER        27
#define MSG_CANT_CREATE        28
#define MSG_BAD_METHOD         29
#define MSG_BAD_CRC            30
#define MSG_BAD_HEADER         31
#define MSG_CANT_CREATE_FOLDER 32
#define MSG_BAD_COMMAND_FOLDER 33
#define MSG_UNZIPPING          34
#define MSG_WRITE_ERROR        35
#define MSG_READ_ERROR         36
#define MSG_IO_ERROR           37
#define MSG_HELP               38
#define MSG_DAMAGED            39  // "Zip file is damaged, truncated, ..."
#define MSG_LONG_ABOUT         40
#define MSG_UNSAFE_NAME        41  // "Zip contains an unsafe file name: %s - ..."
#define MSG_RESERVED_42        42
#define MSG_ABOUT              43
#define MSG_ABOUT_COPY         44
#define MSG_BAD_DRIVE          45
#define MSG_NO_ASSOCIATION     46
#define MSG_TMP_ASSIGN         47
#define MSG_UNZIP_TO_LABEL     48
#define MSG_TEMP               49
#define MSG_NAME_TOO_LONG      50
#define MSG_THIS_FILE          51
#define MSG_MAIN_DIALOG        52  // the main dialog template, not a text

#define MESSAGE_ENTRIES        53
#define MESSAGE_BLOCK_SIZE     5619  // decoded data, zeros, then the two guard bytes
#define MESSAGE_GUARD_POS      5617
#define PASSWORD_BLOCK_SIZE    600

#ifdef __cplusplus
extern "C" {
#endif

// The MessageTable block; null until LoadMessageTable has run.
extern char* MessageBase;

// Decodes the table into place at set-up; raises a fatal error when it cannot.
void LoadMessageTable(void);
// LoadMessageTable's work on a given stored table whose first textBytes
// decoded bytes are text; exposed for the tests.
void LoadMessageBlock(const uint8_t* blob, uint32_t length, uint32_t textBytes);
// The address of entry index (0..52). Not range-checked: callers pass constants.
char* LookupMessage(int index);
// A fatal error with the text of entry index.
void RaiseFatalMessage(int index) __attribute__((noreturn));
// A fatal error with entry index formatted with one string (its %s) in
// State.MessageBuffer.
void RaiseFatalMessageFor(int index, const char* text) __attribute__((noreturn));
// Decodes one stored raw-DEFLATE blob into memory at destination.
void DecodeResource(const uint8_t* blob, uint32_t length, void* destination);

#ifdef __cplusplus
}
#endif

#endif
