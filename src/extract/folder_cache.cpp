// The run's memory of folders made or found: one path, whose every leading
// component is a folder that exists. Archives list the files of a folder
// together, so one path spares nearly every probe; names are compared as
// stored, byte for byte, so a name that differs only in case is probed again.
#include "extract/folder_cache.h"

#include "base/sfx_state.h"
#include "extract/path_calls.h"

void ForgetFolders(void) {
    State.KnownFolder[0] = 0;
    State.KnownDrive = 0;
}

int FolderIsKnown(const char* path) {
    const char* known = State.KnownFolder;
    while (*path && *path == *known) path++, known++;
    return !*path && (*known == 0 || *known == '\\' || *known == '/');
}

void RememberFolder(const char* path, int length) {
    if (length <= 0 || length >= PATH_WORK_CHARS) return;
    for (int i = 0; i < length; i++) State.KnownFolder[i] = path[i];
    State.KnownFolder[length] = 0;
}

int DriveIsKnownValid(const char* path) {
    if (State.KnownDrive && State.KnownDrive == path[0]) return 1;
    if (!DriveIsValid(path)) return 0;
    State.KnownDrive = path[0];
    return 1;
}
