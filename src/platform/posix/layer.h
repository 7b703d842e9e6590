// What the parts of the native platform layer share among themselves. The
// core never sees this; tests reach the layer through test_control.h.
//
// The layer is single-threaded by design: the core runs on one thread and so
// do the tests that drive it.
#ifndef QUONDA_PLATFORM_POSIX_LAYER_H
#define QUONDA_PLATFORM_POSIX_LAYER_H

#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/posix/win_api.h"

namespace platform::detail {

// ---- Paths and drives (paths_and_drives.cpp) ----
struct Drive {
    bool mapped = false;
    std::string hostFolder;  // "" = an empty drive (no disk inserted)
    UINT type = DRIVE_NO_ROOT_DIR;
    std::string label;
    DWORD serial = 0;        // changes with each disk swapped in
};
// The drive of a letter in either case; null for anything but 'A'..'Z'.
Drive* DriveOf(char letter);
char CurrentDrive();
// The full Windows form ("X:\a\b", root "X:\") of a path taken relative to
// the current folder; ERROR_SUCCESS or the reason it has none.
DWORD FullWindowsPath(const char* path, std::string& full);
// The host path of a Windows path; ERROR_SUCCESS or the reason there is none
// (unmapped drive, empty drive, network path, a character Windows refuses, a
// full path past MAX_PATH - 1 characters, a device name inside the path).
// `utf8`: the path comes from a wide call, its characters are UTF-16 units;
// otherwise it is in the ANSI code page, converted to the host's UTF-8.
// `longest`: the most characters the full path may have.
const size_t kLongestPath = MAX_PATH - 1;
// The longest full path CreateDirectory accepts: MAX_PATH less room for an
// 8.3 file name, less the terminator.
const size_t kLongestFolderPath = MAX_PATH - 12 - 1;
DWORD ResolveHostPath(const char* path, std::string& host, bool utf8 = false, size_t longest = kLongestPath);

// ---- Wide names (code_page.cpp) ----
// A UTF-16 name as the UTF-8 the host file names use; false for a name with
// an unpaired surrogate, which no host name can hold.
bool Utf8FromWide(const WCHAR* wide, std::string& utf8);
// A name in the ANSI code page (1252) as a host name, and back ('?' for
// what 1252 lacks). Host names are UTF-8, as under Wine.
std::string Utf8FromAnsi(const std::string& ansi);
std::string AnsiFromUtf8(const std::string& utf8);
// Set by tests: the wide calls fail with ERROR_CALL_NOT_IMPLEMENTED, as on
// Windows 95 and 98.
bool WideCallsMissing();
// Makes a full Windows path (from FullWindowsPath) the current folder.
void SetCurrentFolder(const std::string& full);
std::string CurrentFolder();

// ---- Folders (folders.cpp) ----
// What FindFirstFileA and GetFileAttributesA report for a host file: folder,
// or archive as Wine reports every file, read-only without write permission.
DWORD AttributesFromStat(const struct stat& info);

// ---- Errors (errors.cpp) ----
// The Windows error for a failed host call on `host` (ENOENT becomes "file
// not found" when the parent folder exists, "path not found" otherwise).
DWORD ErrorFromErrno(int error, const std::string& host);

// ---- File times (file_times.cpp) ----
FILETIME FileTimeFromHost(const timespec& time);
timespec HostTimeFromFileTime(const FILETIME& time);

// ---- Open files (files.cpp) ----
// The host descriptor behind a handle, or -1; `writable` tells whether the
// handle may change the file.
int HostDescriptor(HFILE file, bool* writable);
// Remembers times set on a handle so that closing it keeps them, as an
// explicitly set time on Windows is not moved by later writes.
void RememberFileTimes(HFILE file, const timespec times[2]);

// ---- Resets, one per part, called by platform::Reset ----
void ResetDrives();
void ResetFiles();
void ResetSearches();
void ResetEnvironment();
void ResetProcess();
void ResetMemory();
void ResetUserInterface();
void ResetCodePages();
void ResetRegistry();
void ResetClock();

}  // namespace platform::detail

namespace platform::detail {

// ---- Windows and GDI (window_classes.cpp, gdi.cpp), reset by platform::Reset ----
void ResetWindowClasses();
void ResetGdi();

}  // namespace platform::detail

#endif
