// UTF-8 entry names: decoded for the wide file calls, shown in the ANSI code
// page. Where the system has no wide calls (Windows 95 and 98 answer them
// with ERROR_CALL_NOT_IMPLEMENTED) a name is used in the ANSI code page when
// every character fits, and refused as unsafe when one does not: another
// character in its place could name another file.
#include "extract/entry_names.h"

#include "container/sfx_state.h"
#include "extract/output_path.h"
#include "resources/message_table.h"
#include "ui/guard.h"

int Utf8ToWide(const char* text, WCHAR* wide) {
    // The smallest value each sequence length may carry.
    static const uint32_t Least[4] = {0, 0x80, 0x800, 0x10000};
    const uint8_t* p = (const uint8_t*)text;
    int units = 0;
    while (*p) {
        uint32_t c = *p++;
        if ((c >= 0x80 && c < 0xC0) || c >= 0xF8) return -1;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0xFFu >> (more + 2);
        for (int i = 0; i < more; i++) {
            if ((*p & 0xC0) != 0x80) return -1;  // the terminator included
            c = c << 6 | (*p++ & 0x3F);
        }
        if (c < Least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
        if (c >= 0x10000) {
            if (wide) wide[units] = (WCHAR)(0xD800 + ((c - 0x10000) >> 10));
            units++;
            c = 0xDC00 + (c & 0x3FF);
        }
        if (wide) wide[units] = (WCHAR)c;
        units++;
    }
    if (wide) wide[units] = 0;
    return units;
}

// The whole path in UTF-16: the ANSI prefix converted by the system, the
// name decoded here (checked when it was read).
static void WidePath(const char* path, WCHAR* wide) {
    int prefix = lstrlenA(path);
    if (prefix > State.NamePrefix) prefix = State.NamePrefix;
    int units = prefix ? MultiByteToWideChar(CP_ACP, 0, path, prefix, wide, NAME_CHARS) : 0;
    Utf8ToWide(path + prefix, wide + units);
}

void ShowableName(const char* path, char* shown) {
    if (!State.NameIsUtf8) {
        lstrcpyA(shown, path);
        return;
    }
    WCHAR wide[NAME_CHARS];
    WidePath(path, wide);
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, shown, NAME_CHARS, 0, 0)) shown[0] = 0;
}

// The ANSI form of a path for a system without wide calls; a name with a
// character the code page lacks is refused.
static void AnsiPath(const char* path, char* ansi) {
    WCHAR wide[NAME_CHARS];
    BOOL lossy = FALSE;
    WidePath(path, wide);
    if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, NAME_CHARS, 0, &lossy) || lossy) {
        wsprintfA(State.MessageBuffer, LookupMessage(MSG_UNSAFE_NAME), State.OutputName);
        RaiseFatalError(State.MessageBuffer);
    }
}

// After a wide call failed: whether the system lacks the wide calls, which
// is then remembered for the rest of the run.
static int WideCallMissing(void) {
    if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) State.NoWideCalls = 1;
    return State.NoWideCalls;
}

HFILE CreateEntryFile(const char* path) {
    char ansi[NAME_CHARS];
    if (State.NameIsUtf8 && !State.NoWideCalls) {
        WCHAR wide[NAME_CHARS];
        WidePath(path, wide);
        HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
        // The handle is a file handle of the kind _lcreat gives.
        if (file != INVALID_HANDLE_VALUE || !WideCallMissing()) return (HFILE)(INT_PTR)file;
    }
    if (State.NameIsUtf8) {
        AnsiPath(path, ansi);
        path = ansi;
    }
    return _lcreat(path, 0);
}

int EntryPathIsMissing(const char* path) {
    char ansi[NAME_CHARS];
    if (State.NameIsUtf8 && !State.NoWideCalls) {
        WCHAR wide[NAME_CHARS];
        WidePath(path, wide);
        if (GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES) return 0;
        if (!WideCallMissing()) return 1;
    }
    if (State.NameIsUtf8) {
        AnsiPath(path, ansi);
        path = ansi;
    }
    return PathIsMissing(path);
}

int MakeEntryFolder(const char* path) {
    char ansi[NAME_CHARS];
    if (State.NameIsUtf8 && !State.NoWideCalls) {
        WCHAR wide[NAME_CHARS];
        WidePath(path, wide);
        if (CreateDirectoryW(wide, 0)) return 0;
        if (!WideCallMissing()) return 1;
    }
    if (State.NameIsUtf8) {
        AnsiPath(path, ansi);
        path = ansi;
    }
    return MakeDirectory(path);
}
