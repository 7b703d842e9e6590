// UTF-8 entry names: decoded for the wide file calls, shown in the ANSI code
// page. Where the system has no wide calls (Windows 95 and 98 answer them
// with ERROR_CALL_NOT_IMPLEMENTED) a name is used in the ANSI code page when
// every character fits, and refused as unsafe when one does not: another
// character in its place could name another file.
#include "extract/entry_names.h"

#include "base/guard.h"
#include "base/sfx_state.h"
#include "common/path_rule.h"
#include "extract/path_calls.h"
#include "resources/message_table.h"

int Utf8ToWide(const char* text, WCHAR* wide) {
    static_assert(sizeof(WCHAR) == sizeof(uint16_t), "UTF-16 units");
    return Utf8ToUtf16(text, (uint16_t*)wide);
}

// The whole path in UTF-16: the ANSI prefix converted by the system, the
// name decoded here (checked when it was read).
static void WidePath(const char* path, WCHAR* wide) {
    int prefix = lstrlenA(path);
    if (prefix > State.NamePrefix) prefix = State.NamePrefix;
    // Without a prefix the conversion fails and yields 0 units.
    int units = MultiByteToWideChar(CP_ACP, 0, path, prefix, wide, NAME_CHARS);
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

// The three calls made on entry paths. For a UTF-8 name the wide call is
// tried first; where the system has none (Windows 95 and 98 answer
// ERROR_CALL_NOT_IMPLEMENTED, remembered from then on) the ANSI call gets the
// name in the ANSI code page, or the name is refused when a character does
// not fit.
#define CALL_CREATE_FILE 0  // the file handle, or HFILE_ERROR
#define CALL_IS_MISSING  1  // 1 when nothing of that name exists
#define CALL_MAKE_FOLDER 2  // 0 when the folder was made, 1 when not

static INT_PTR EntryPathCall(int call, const char* path) {
    char ansi[NAME_CHARS];
    if (State.NameIsUtf8) {
        WCHAR wide[NAME_CHARS];
        WidePath(path, wide);
        if (!State.NoWideCalls) {
            INT_PTR result;
            if (call == CALL_CREATE_FILE)
                result = (INT_PTR)CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
            else if (call == CALL_IS_MISSING)
                result = GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES;
            else
                result = !CreateDirectoryW(wide, 0);
            // A failure is -1 (no handle) or 1; no file handle is 1, they are
            // multiples of 4.
            if ((result != 1 && result != -1) || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return result;
            State.NoWideCalls = 1;
        }
        BOOL lossy = FALSE;
        if (!WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, NAME_CHARS, 0, &lossy) || lossy) {
            RaiseFatalMessageFor(MSG_UNSAFE_NAME, State.OutputName);
        }
        path = ansi;
    }
    if (call == CALL_CREATE_FILE) return _lcreat(path, 0);
    return call == CALL_IS_MISSING ? PathIsMissing(path) : MakeDirectory(path);
}

// The handle CreateFileW gives is a file handle of the kind _lcreat gives.
HFILE CreateEntryFile(const char* path) { return (HFILE)EntryPathCall(CALL_CREATE_FILE, path); }

int EntryPathIsMissing(const char* path) { return (int)EntryPathCall(CALL_IS_MISSING, path); }

int MakeEntryFolder(const char* path) { return (int)EntryPathCall(CALL_MAKE_FOLDER, path); }
