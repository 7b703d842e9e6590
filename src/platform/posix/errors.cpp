// The last-error value and the translation of host failures into it.
#include <errno.h>
#include <sys/stat.h>

#include <string>

#include "platform/posix/layer.h"

namespace {

// Each thread keeps its own last-error value, so a SetLastError on one thread leaves what another
// thread reads untouched; a new thread starts at ERROR_SUCCESS.
thread_local DWORD LastError = ERROR_SUCCESS;

bool IsFolder(const std::string& host) {
    struct stat info;
    return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/", and a name with no slash gives ".".
std::string ParentOf(const std::string& host) {
    size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

}  // namespace

extern "C" DWORD GetLastError(void) { return LastError; }

extern "C" void SetLastError(DWORD code) { LastError = code; }

namespace platform::detail {

// Maps an errno to the nearest Windows code, and any errno not listed here becomes
// ERROR_INVALID_PARAMETER. ENOENT is split on whether the parent folder exists. With the empty
// host that some callers pass, the parent is ".", a folder, so ENOENT comes back as
// ERROR_FILE_NOT_FOUND.
DWORD ErrorFromErrno(int error, const std::string& host) {
    switch (error) {
    case ENOENT:
        return IsFolder(ParentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EFAULT:
        return ERROR_NOACCESS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace platform::detail
