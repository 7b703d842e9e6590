// The program's own path with its last component as the file system stores it.
#include "base/sfx_state.h"
#include "common/base_name.h"
#include "ui/start_up.h"

void ExpandOwnFileName(char* path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    char* name = BaseName(path);
    int room = PATH_CHARS - (int)(name - path);
    lstrcpynA(name, found.cFileName, room);
    FindClose(search);
}
