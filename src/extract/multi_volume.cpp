// Spanned sets: the disk in the drive is told by its volume label
// "PKBACK# n"; every disk holds one volume file named like the program, with
// ".EXE" or ".ZIP" as its extension. The set is read from the drive the
// program was started from.
#include "extract/folder_cache.h"
#include "extract/multi_volume.h"

#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/run_front.h"
#include "resources/message_table.h"

#define LABEL_CHARS 32

static const char SetLabelPrefix[] = "PKBACK#";

static int IsDigit(char c) { return c >= '0' && c <= '9'; }

uint16_t ReadDiskNumber(const char* drive) {
    char root[4] = {drive[0], ':', '\\', 0};
    char label[LABEL_CHARS];
    if (!GetVolumeInformationA(root, label, LABEL_CHARS, 0, 0, 0, 0, 0)) return NO_DISK_NUMBER;
    for (int i = 0; i < 7; i++)
        if (label[i] != SetLabelPrefix[i]) return NO_DISK_NUMBER;
    const char* p = label;
    while (*p && *p != '.' && *p != ' ') p++;
    if (!*p) return NO_DISK_NUMBER;
    while (*p && !IsDigit(*p)) p++;
    // A blank or full stop with no number behind it is no label of the set.
    if (!*p) return NO_DISK_NUMBER;
    uint16_t number = 0;
    while (IsDigit(*p)) number = (uint16_t)(number * 10 + (*p++ - '0'));
    return number;
}

// Where the extension of OwnPath's file name starts, or null.
static char* ExtensionOf(char* path) {
    char* dot = 0;
    for (char* p = path; *p; p++) {
        if (*p == '.') dot = p;
        else if (*p == '\\' || *p == '/') dot = 0;
    }
    return dot;
}

void RequestDisk(uint16_t disk, int exe) {
    char volume[NAME_CHARS];
    if (State.ArchiveFile) {
        _lclose(State.ArchiveFile);
        State.ArchiveFile = 0;
    }
    // Another disk may change what exists on its drive.
    ForgetFolders();
    // Without a drive letter there is no drive to ask for, and without an
    // extension no volume name to form.
    char letter = (char)(State.OwnPath[0] | 0x20);
    lstrcpyA(volume, State.OwnPath);
    char* extension = ExtensionOf(volume);
    if (letter < 'a' || letter > 'z' || State.OwnPath[1] != ':' || !extension) RaiseHeaderCorrupt();
    char drive[3] = {State.OwnPath[0], ':', 0};

    for (;;) {
        uint16_t number = ReadDiskNumber(drive);
        while (number == NO_DISK_NUMBER) {
            wsprintfA(State.MessageBuffer, LookupMessage(MSG_WRONG_DISK), disk);
            int answer = AskWrongDisk(State.MessageBuffer);
            if (answer == IDABORT) UnwindToGuard(GUARD_FAILED);
            if (answer == IDIGNORE) {
                number = disk;
                break;
            }
            number = ReadDiskNumber(drive);
        }
        State.CurrentDisk = number;
        if (number == disk) break;
        wsprintfA(State.MessageBuffer, LookupMessage(MSG_INSERT_DISK), disk, drive);
        if (AskInsertDisk(State.MessageBuffer) != IDOK) UnwindToGuard(GUARD_FAILED);
    }

    lstrcpyA(extension, exe ? ".EXE" : ".ZIP");
    HFILE file = _lopen(volume, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) RaiseHeaderCorrupt();
    State.ArchiveFile = file;
}
