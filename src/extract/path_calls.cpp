// The system's answers about an ANSI path.
#include "extract/path_calls.h"

#include "platform/windows_api.h"

int DriveIsValid(const char* path) {
    char root[4] = {path[0], ':', '\\', 0};
    return GetDriveTypeA(root) > DRIVE_NO_ROOT_DIR;
}

int PathIsMissing(const char* path) {
    // The name as it is: no wildcards, and no scan of the folder for it.
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

int MakeDirectory(const char* path) {
    return CreateDirectoryA(path, 0) ? 0 : 1;
}
