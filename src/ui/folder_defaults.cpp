// Target folder defaults: TMP, then TEMP, then TEMP in the Windows folder.
#include "ui/folder_defaults.h"

#include "base/fixed_texts.h"
#include "base/sfx_state.h"
#include "extract/output_path.h"
#include "resources/message_table.h"

#define WINDOWS_FOLDER_CHARS 250  // leaves room for "\TEMP" in a path buffer

int HasDbcsSeparator(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p) {
        const char* next = CharNextA(p);
        if (next == p) break;
        // Single-byte characters are ordinary separators and never refused.
        if (next - p > 1 && (p[0] == '\\' || p[0] == '/' || p[1] == '\\' || p[1] == '/'))
            return 1;
        p = next;
    }
    return 0;
}

int TryEnvironmentFolder(const char* name, char* buffer) {
    DWORD length = GetEnvironmentVariableA(name, buffer, PATH_CHARS);
    // A value that does not fit leaves the buffer as it was: not usable.
    if (length == 0 || length >= PATH_CHARS || !buffer[0]) return 0;
    return !HasDbcsSeparator(buffer);
}

int PrepareTempFolder(char* path) {
    AppendSeparator(path);
    lstrcatA(path, LookupMessage(MSG_TEMP));
    // The name as it is, and whether it is a folder or a file, in one call.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return CreateDirectoryA(path, 0) != 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int TryWindowsTempFolder(char* buffer) {
    UINT length = GetWindowsDirectoryA(buffer, WINDOWS_FOLDER_CHARS);
    if (length == 0 || length >= WINDOWS_FOLDER_CHARS) return 0;
    return PrepareTempFolder(buffer) && !HasDbcsSeparator(buffer);
}

void TrimTrailingBackslash(char* path) {
    int n = lstrlenA(path);
    if (n >= 3 && path[n - 1] == '\\' && path[n - 2] != '\\' && path[n - 2] != ':')
        path[n - 1] = 0;
}

int DefaultTargetFolder(char* folder) {
    char candidate[PATH_CHARS];
    if (!TryEnvironmentFolder("TMP", candidate) && !TryEnvironmentFolder("TEMP", candidate) &&
        !TryWindowsTempFolder(candidate))
        return 0;
    TrimTrailingBackslash(candidate);
    lstrcpyA(folder, candidate);
    return 1;
}

void ResolveTargetFolder(void) {
    if (!State.TargetFolder[0])
        DefaultTargetFolder(State.TargetFolder);
    else if (lstrcmpiA(State.TargetFolder, CurrentFolderName) == 0)
        GetCurrentDirectoryA(PATH_CHARS, State.TargetFolder);  // the program's own folder
}
