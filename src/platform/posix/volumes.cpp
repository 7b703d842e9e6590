// Drive types and volume information for the mapped drive letters.
#include <ctype.h>
#include <string.h>

#include <string>

#include "platform/posix/layer.h"

namespace {

// The drive a root names: "X:\", "X:/" or "X:"; null means the current
// drive. Anything else names no root.
platform::detail::Drive* DriveOfRoot(LPCSTR root) {
    if (!root) return platform::detail::DriveOf(platform::detail::CurrentDrive());
    size_t length = strlen(root);
    bool isRoot = length >= 2 && root[1] == ':' &&
                  (length == 2 || (length == 3 && (root[2] == '\\' || root[2] == '/')));
    return isRoot ? platform::detail::DriveOf(root[0]) : nullptr;
}

// Copies `text` if it fits with its terminator; a null buffer wants nothing.
bool CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer) return true;
    if (size <= text.size()) return false;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

extern "C" UINT GetDriveTypeA(LPCSTR root) {
    const platform::detail::Drive* drive = DriveOfRoot(root);
    return drive && drive->mapped ? drive->type : DRIVE_NO_ROOT_DIR;
}

// A removable or floppy disk reports FAT, anything else NTFS, as under Wine.
extern "C" BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, LPDWORD serial,
                                      LPDWORD maxComponent, LPDWORD fsFlags, LPSTR fsName,
                                      DWORD fsNameSize) {
    const platform::detail::Drive* drive = DriveOfRoot(root);
    if (!drive || !drive->mapped) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const char* system = drive->type == DRIVE_REMOVABLE ? "FAT" : "NTFS";
    if (!CopyOut(drive->label, label, labelSize) || !CopyOut(system, fsName, fsNameSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (serial) *serial = drive->serial;
    if (maxComponent) *maxComponent = 255;
    if (fsFlags) *fsFlags = 0x00000003;  // case-sensitive search, case-preserved names
    return TRUE;
}
