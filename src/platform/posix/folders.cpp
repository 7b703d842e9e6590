// Folders: creating them, the current folder, and file attributes.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/posix/layer.h"

namespace {

// Windows keeps room for an 8.3 name in every folder it makes, so its folder
// paths are shorter than its file paths.
BOOL MakeFolder(LPCSTR path, bool utf8) {
    std::string host;
    DWORD error = platform::detail::ResolveHostPath(path, host, utf8, platform::detail::kLongestFolderPath);
    if (error == ERROR_SUCCESS && mkdir(host.c_str(), 0777) != 0) {
        // A missing parent is a missing path, never a missing file.
        error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : platform::detail::ErrorFromErrno(errno, host);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

DWORD AttributesAt(LPCSTR path, bool utf8) {
    std::string host;
    DWORD error = platform::detail::ResolveHostPath(path, host, utf8);
    struct stat info;
    if (error == ERROR_SUCCESS && stat(host.c_str(), &info) != 0) {
        error = platform::detail::ErrorFromErrno(errno, host);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return platform::detail::AttributesFromStat(info);
}

// The UTF-8 host form of a wide path; false, with the error set, when the
// wide calls are missing or no host name can hold it.
bool WidePath(LPCWSTR path, std::string& utf8) {
    DWORD error = platform::detail::WideCallsMissing() ? ERROR_CALL_NOT_IMPLEMENTED
                  : !path                                ? ERROR_INVALID_PARAMETER
                  : !platform::detail::Utf8FromWide(path, utf8) ? ERROR_INVALID_NAME
                                                         : ERROR_SUCCESS;
    if (error == ERROR_SUCCESS) return true;
    SetLastError(error);
    return false;
}

}  // namespace

extern "C" BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security) {
    (void)security;
    return MakeFolder(path, false);
}

extern "C" BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security) {
    (void)security;
    std::string utf8;
    return WidePath(path, utf8) && MakeFolder(utf8.c_str(), true);
}

extern "C" DWORD GetFileAttributesA(LPCSTR path) { return AttributesAt(path, false); }

extern "C" DWORD GetFileAttributesW(LPCWSTR path) {
    std::string utf8;
    return WidePath(path, utf8) ? AttributesAt(utf8.c_str(), true) : INVALID_FILE_ATTRIBUTES;
}

// The length without the terminator when the folder fits, else the size the
// buffer needs, terminator included.
extern "C" DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string folder = platform::detail::CurrentFolder();
    if (!buffer || size <= folder.size()) return (DWORD)folder.size() + 1;
    memcpy(buffer, folder.c_str(), folder.size() + 1);
    return (DWORD)folder.size();
}

extern "C" BOOL SetCurrentDirectoryA(LPCSTR path) {
    std::string full;
    std::string host;
    DWORD error = platform::detail::FullWindowsPath(path, full);
    if (error == ERROR_SUCCESS) error = platform::detail::ResolveHostPath(full.c_str(), host);
    if (error == ERROR_SUCCESS) {
        struct stat info;
        if (stat(host.c_str(), &info) != 0) {
            error = platform::detail::ErrorFromErrno(errno, host);
        } else if (!S_ISDIR(info.st_mode)) {
            error = ERROR_DIRECTORY;
        }
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    platform::detail::SetCurrentFolder(full);
    return TRUE;
}

namespace platform::detail {

DWORD AttributesFromStat(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

}  // namespace platform::detail
