// The folder of its own under TEMP (SFXF_TEMP_FOLDER): made fresh for the
// run, and removed at the end with everything in it, whatever the program
// run there did. The removal goes by wide names (the archive's UTF-8 names
// are written that way) and does not follow links: a link the program left
// is removed itself, never what it points to.
#include "base/sfx_state.h"
#include "ui/installer.h"

#define TREE_PATH_CHARS 1024

int MakeTempFolder(void) {
    char temp[PATH_CHARS];
    DWORD length = GetTempPathA(PATH_CHARS, temp);
    if (length == 0 || length > PATH_CHARS - 16) return 0;
    DWORD unique = GetTickCount() ^ (GetCurrentProcessId() << 16);
    // CreateDirectoryA fails on a name that exists: the folder is new.
    for (int attempt = 0; attempt < 64; attempt++, unique += 0x9E37) {
        wsprintfA(State.TargetFolder, "%sQSX%08lX", temp, unique);
        if (CreateDirectoryA(State.TargetFolder, 0)) {
            State.TempFolderMade = 1;
            return 1;
        }
    }
    State.TargetFolder[0] = 0;
    return 0;
}

static int IsDotName(const WCHAR* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Removes the folder at path (length characters, in a TREE_PATH_CHARS
// buffer) and what it holds.
static void RemoveTree(WCHAR* path, int length) {
    WIN32_FIND_DATAW found;
    path[length] = '\\';
    path[length + 1] = '*';
    path[length + 2] = 0;
    HANDLE search = FindFirstFileW(path, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotName(found.cFileName)) continue;
            int nameLength = lstrlenW(found.cFileName);
            if (length + 1 + nameLength >= TREE_PATH_CHARS - 3) continue;
            lstrcpyW(path + length + 1, found.cFileName);
            SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(path);
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) RemoveDirectoryW(path);
            else RemoveTree(path, length + 1 + nameLength);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    path[length] = 0;
    RemoveDirectoryW(path);
}

void RemoveTempFolder(void) {
    if (!State.TempFolderMade) return;
    State.TempFolderMade = 0;
    WCHAR path[TREE_PATH_CHARS];
    int length = MultiByteToWideChar(CP_ACP, 0, State.TargetFolder, -1, path, PATH_CHARS) - 1;
    if (length > 0) RemoveTree(path, length);
}
