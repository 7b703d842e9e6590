// Output paths: entry names joined under the target folder, and the folders
// on those paths created as they are met. Paths are split byte by byte at
// both "\" and "/"; output paths use "\".
#include "extract/output_path.h"

#include "base/guard.h"
#include "base/sfx_state.h"
#include "common/base_name.h"
#include "extract/entry_names.h"
#include "extract/folder_cache.h"
#include "extract/path_calls.h"
#include "resources/message_table.h"

static int IsSeparator(char c) { return c == '\\' || c == '/'; }

static void RaiseNameTooLong(void) {
    RaiseFatalMessage(MSG_NAME_TOO_LONG);
}

void AppendSeparator(char* path) {
    int length = lstrlenA(path);
    if (length > 0 && IsSeparator(path[length - 1])) return;
    path[length] = '\\';
    path[length + 1] = 0;
}

// The names Windows gives its devices. A path component names a device when
// its base name (up to the first dot, trailing blanks dropped) is one of
// them in any case, whatever extension follows: "aux.c" and "con/x" open a
// device, not a file or folder of that name.
static const char DeviceNames[] = "CON\0PRN\0AUX\0NUL\0CLOCK$\0";
#define LONGEST_DEVICE_NAME 6

static int IsDeviceName(const char* component, int length) {
    char base[LONGEST_DEVICE_NAME + 1];
    int n = 0;
    while (n < length && component[n] != '.') n++;
    while (n > 0 && component[n - 1] == ' ') n--;
    if (n < 3 || n > LONGEST_DEVICE_NAME) return 0;
    for (int i = 0; i < n; i++) base[i] = component[i];
    base[n] = 0;
    // COM1 to COM9 and LPT1 to LPT9.
    if (n == 4 && base[3] >= '1' && base[3] <= '9') {
        base[3] = 0;
        return lstrcmpiA(base, "COM") == 0 || lstrcmpiA(base, "LPT") == 0;
    }
    for (const char* device = DeviceNames; *device; device += lstrlenA(device) + 1)
        if (lstrcmpiA(base, device) == 0) return 1;
    return 0;
}

void CheckEntryName(const char* name) {
    int unsafe = name[0] && name[1] == ':';
    // Windows drops trailing dots and blanks from a path component, so any
    // component of dots and blanks with two dots in it can act as "..".
    const char* p = name;
    while (!unsafe) {
        const char* component = p;
        int dots = 0, others = 0;
        for (; *p && !IsSeparator(*p); p++) {
            if (*p == '.') dots++;
            else if (*p != ' ') others++;
        }
        if ((dots >= 2 && !others) || IsDeviceName(component, (int)(p - component))) unsafe = 1;
        if (!*p++) break;
    }
    if (!unsafe) return;
    char shown[NAME_CHARS];
    ShowableName(name, shown);
    RaiseFatalMessageFor(MSG_UNSAFE_NAME, shown);
}

int BuildOutputPath(void) {
    char work[PATH_WORK_CHARS];
    if (State.TargetFolder[0]) {
        lstrcpyA(work, State.TargetFolder);
        AppendSeparator(work);
        const char* name = State.EntryName;
        if (IsSeparator(*name)) name++;
        if (JoinedPathLength(State.TargetFolder, State.EntryName) > MAX_JOINED_PATH) RaiseNameTooLong();
        State.NamePrefix = lstrlenA(work);
        lstrcatA(work, name);
        lstrcpyA(State.EntryName, work);
    }
    for (char* p = State.EntryName; *p; p++)
        if (*p == '/') *p = '\\';
    return 1;
}

int CreateFolders(void) {
    char path[PATH_WORK_CHARS];
    int length = lstrlenA(State.EntryName);
    if (length > 0 && IsSeparator(State.EntryName[length - 1])) {
        // A directory entry, joined here as stored.
        lstrcpyA(path, State.TargetFolder);
        if (path[0]) AppendSeparator(path);
        if (JoinedPathLength(State.TargetFolder, State.EntryName) > MAX_JOINED_PATH) RaiseNameTooLong();
        State.NamePrefix = lstrlenA(path);
        lstrcatA(path, State.EntryName);
    } else {
        lstrcpyA(path, State.EntryName);
    }

    if (path[0] && path[1] == ':' && !DriveIsKnownValid(path)) {
        path[1] = 0;
        RaiseFatalMessageFor(MSG_BAD_DRIVE, path);
    }

    // A UNC path's server and share are used as they are.
    char* start = path;
    if (start[0] == '\\' && start[1] == '\\') {
        start += 2;
        while (*start && !IsSeparator(*start)) start++;
        if (*start) start++;
        while (*start && !IsSeparator(*start)) start++;
    }
    if (IsSeparator(*start)) start++;

    // Every folder before the last component; for a directory entry that
    // component is the empty text behind its final separator, so the
    // directory itself is made too. An empty component (two separators in a
    // row) names no folder of its own.
    char* end = BaseName(path);
    for (char* p = start; p < end; p++) {
        if (!IsSeparator(*p) || p == path || IsSeparator(p[-1])) continue;
        *p = 0;
        int bareDrive = path[1] == ':' && p == path + 2;
        if (!FolderIsKnown(path) && EntryPathIsMissing(path) && !bareDrive && MakeEntryFolder(path)) {
            char shown[NAME_CHARS];
            ShowableName(path, shown);
            RaiseFatalMessageFor(MSG_CANT_CREATE_FOLDER, shown);
        }
        *p = '\\';
    }
    RememberFolder(path, (int)(end - path) - 1);
    return 1;
}
