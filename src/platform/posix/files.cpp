// The handle-based file calls: _lopen, _lcreat, _lread, _lwrite, _llseek,
// _lclose.
//
// Handles are small numbers from 16 upwards in steps of 4, like kernel
// handles, and are not reused before Reset, so a stale handle fails instead
// of reaching another file. Share modes are honoured among the handles of
// this layer: Linux does not enforce them, and the core relies on them.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

// Handles run 16, 20, 24 and so on. Only ResetFiles moves the counter back.
const HFILE FirstHandle = 16;
const HFILE HandleStep = 4;

// Device and inode identify the file however its path was spelled, so the share check compares
// these and not names.
struct OpenFile {
    int descriptor;
    dev_t device;
    ino_t inode;
    bool canRead;
    bool canWrite;
    bool denyRead;
    bool denyWrite;
    bool timesSet;        // SetFileTime was called: restore the times on close
    timespec times[2];    // access, modification (UTIME_OMIT = keep)
};

// Maps each live handle to its open file. The next handle to give out is kept here too.
struct FileTable {
    std::map<HFILE, OpenFile> files;
    HFILE next = FirstHandle;
};

// Built on first use, so the table exists before any other static code calls into it.
FileTable& Files() {
    static FileTable table;
    return table;
}

OpenFile* Find(HFILE file) {
    auto found = Files().files.find(file);
    return found == Files().files.end() ? nullptr : &found->second;
}

// Compatibility mode behaves as deny-none: no other process shares our files.
void SetShareMode(OpenFile& file, int mode) {
    // Only the share bits count. Deny-none and compatibility mode fall to the default and leave
    // both deny flags false.
    switch (mode & 0x70) {
    case OF_SHARE_EXCLUSIVE:
        file.denyRead = file.denyWrite = true;
        break;
    case OF_SHARE_DENY_WRITE:
        file.denyWrite = true;
        break;
    case OF_SHARE_DENY_READ:
        file.denyRead = true;
        break;
    default:
        break;
    }
}

// Two opens of one file clash when either wants an access the other denies.
bool Clashes(const OpenFile& a, const OpenFile& b) {
    // The test runs both ways. Example: a handle held with denyWrite, and a new open that wants to
    // write, clash; the same pair clashes if the new open denies a write the held one does.
    return (a.canRead && b.denyRead) || (a.canWrite && b.denyWrite) ||
           (b.canRead && a.denyRead) || (b.canWrite && a.denyWrite);
}

// Checks every handle of this layer on the same device and inode, and a handle of this same
// program counts too.
bool ClashesWithOpenHandle(const OpenFile& wanted) {
    for (const auto& entry : Files().files) {
        const OpenFile& open = entry.second;
        if (open.device == wanted.device && open.inode == wanted.inode && Clashes(wanted, open)) {
            return true;
        }
    }
    return false;
}

// The handle is taken before the counter moves on, so the first call returns 16 and the next
// returns 20.
HFILE AddHandle(const OpenFile& file) {
    FileTable& table = Files();
    HFILE handle = table.next;
    table.next += HandleStep;
    table.files[handle] = file;
    return handle;
}

// Sets the last error and returns HFILE_ERROR, so callers can write "return Fail(code)".
HFILE Fail(DWORD error) {
    SetLastError(error);
    return HFILE_ERROR;
}

// Both times start as UTIME_OMIT, so a close with no SetFileTime before it changes neither time.
OpenFile NewOpenFile(bool canRead, bool canWrite) {
    OpenFile file = {};
    file.descriptor = -1;
    file.canRead = canRead;
    file.canWrite = canWrite;
    file.times[0].tv_nsec = file.times[1].tv_nsec = UTIME_OMIT;
    return file;
}

}  // namespace

extern "C" HFILE _lopen(LPCSTR path, int mode) {
    std::string host;
    DWORD error = platform::detail::ResolveHostPath(path, host);
    if (error != ERROR_SUCCESS) return Fail(error);

    int flags;
    // Mode 3 is not a valid access and is refused. Every mode but write-only can read, and every
    // mode but read-only can write.
    switch (mode & 3) {
    case OF_READ: flags = O_RDONLY; break;
    case OF_WRITE: flags = O_WRONLY; break;
    case OF_READWRITE: flags = O_RDWR; break;
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
    OpenFile file = NewOpenFile(flags != O_WRONLY, flags != O_RDONLY);
    SetShareMode(file, mode);

    // The file has to be opened before fstat can give its device and inode for the clash check. No
    // O_TRUNC is used, so closing it again on a clash leaves the file as it was.
    int descriptor = open(host.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) return Fail(platform::detail::ErrorFromErrno(errno, host));
    struct stat info;
    fstat(descriptor, &info);
    file.descriptor = descriptor;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    // Windows opens no folder as a file.
    error = S_ISDIR(info.st_mode) ? ERROR_ACCESS_DENIED
            : ClashesWithOpenHandle(file) ? ERROR_SHARING_VIOLATION
                                          : ERROR_SUCCESS;
    if (error != ERROR_SUCCESS) {
        close(descriptor);
        return Fail(error);
    }
    return AddHandle(file);
}

namespace {

// Opens for reading and writing, sharing both, as the Windows call does; the
// clash check comes before the truncation so a refused create leaves the file
// alone.
HFILE CreateAt(LPCSTR path, bool utf8, int attribute) {
    std::string host;
    DWORD error = platform::detail::ResolveHostPath(path, host, utf8);
    if (error != ERROR_SUCCESS) return Fail(error);

    OpenFile file = NewOpenFile(true, true);
    struct stat info;
    // When stat fails (the file does not exist yet) the clash check is skipped, and open reports
    // any other failure.
    if (stat(host.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
        file.device = info.st_dev;
        file.inode = info.st_ino;
        if (ClashesWithOpenHandle(file)) return Fail(ERROR_SHARING_VIOLATION);
    }
    // Under POSIX the permissions apply only when the file is newly created; an existing file
    // keeps its mode even though it is truncated.
    mode_t permissions = (attribute & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int descriptor = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
    if (descriptor < 0) return Fail(platform::detail::ErrorFromErrno(errno, host));
    fstat(descriptor, &info);
    file.descriptor = descriptor;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    return AddHandle(file);
}

// Starts empty. FailReads sets it and ResetFiles clears it.
std::function<bool(HFILE, LONG, UINT)>& ReadFailure() {
    static std::function<bool(HFILE, LONG, UINT)> hook;
    return hook;
}

}  // namespace

extern "C" HFILE _lcreat(LPCSTR path, int attribute) { return CreateAt(path, false, attribute); }

extern "C" HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                              DWORD creation, DWORD flags, HANDLE templateFile) {
    (void)security;
    (void)templateFile;
    std::string utf8;
    HFILE file = HFILE_ERROR;
    // Only the one combination this layer implements gets through: CREATE_ALWAYS, read plus write
    // access, and read plus write sharing. Every refusal leaves the file as HFILE_ERROR, which
    // becomes INVALID_HANDLE_VALUE.
    if (platform::detail::WideCallsMissing()) {
        Fail(ERROR_CALL_NOT_IMPLEMENTED);
    } else if (!path || creation != CREATE_ALWAYS || access != (GENERIC_READ | GENERIC_WRITE) ||
               share != (FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        Fail(ERROR_INVALID_PARAMETER);
    } else if (!platform::detail::Utf8FromWide(path, utf8)) {
        Fail(ERROR_INVALID_NAME);
    } else {
        // Only the read-only bit of the flags goes on as the attribute, and the path is handed
        // over as UTF-8 text.
        file = CreateAt(utf8.c_str(), true, (int)(flags & FILE_ATTRIBUTE_READONLY));
    }
    return file == HFILE_ERROR ? INVALID_HANDLE_VALUE : (HANDLE)(intptr_t)file;
}

extern "C" UINT _lread(HFILE handle, LPVOID buffer, UINT count) {
    OpenFile* file = Find(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return (UINT)-1;
    }
    if (!file->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return (UINT)-1;
    }
    if (count && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return (UINT)-1;
    }
    // The hook gets the handle, the current position and the count. When it returns true the read
    // fails with ERROR_CRC before any byte is read, so the position does not move.
    if (ReadFailure() && ReadFailure()(handle, (LONG)lseek(file->descriptor, 0, SEEK_CUR), count)) {
        SetLastError(ERROR_CRC);
        return (UINT)-1;
    }
    // Keeps reading until the count is met or the file ends, so only the end
    // of the file makes a short read.
    UINT total = 0;
    while (total < count) {
        ssize_t got = read(file->descriptor, (char*)buffer + total, count - total);
        // A read cut short by a signal is tried again, not reported.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            SetLastError(platform::detail::ErrorFromErrno(errno, ""));
            return (UINT)-1;
        }
        if (got == 0) break;
        total += (UINT)got;
    }
    return total;
}

// A count of 0 cuts the file at the current position, as the Windows call
// does.
extern "C" UINT _lwrite(HFILE handle, const char* buffer, UINT count) {
    OpenFile* file = Find(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return (UINT)-1;
    }
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return (UINT)-1;
    }
    if (count == 0) {
        off_t here = lseek(file->descriptor, 0, SEEK_CUR);
        if (here < 0 || ftruncate(file->descriptor, here) != 0) {
            SetLastError(platform::detail::ErrorFromErrno(errno, ""));
            return (UINT)-1;
        }
        return 0;
    }
    if (!buffer) {
        SetLastError(ERROR_NOACCESS);
        return (UINT)-1;
    }
    UINT total = 0;
    // A short write goes on from where it stopped, so a success always returns the full count.
    while (total < count) {
        ssize_t put = write(file->descriptor, buffer + total, count - total);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            SetLastError(platform::detail::ErrorFromErrno(errno, ""));
            return (UINT)-1;
        }
        total += (UINT)put;
    }
    return total;
}

extern "C" LONG _llseek(HFILE handle, LONG offset, int origin) {
    OpenFile* file = Find(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    off_t base;
    switch (origin) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = lseek(file->descriptor, 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat info;
        base = fstat(file->descriptor, &info) == 0 ? info.st_size : -1;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (base < 0) {
        SetLastError(platform::detail::ErrorFromErrno(errno, ""));
        return -1;
    }
    // The sum is worked in off_t, so it cannot wrap as a LONG would. Example: FILE_END on a 3 GiB
    // file with offset 0 gives a target above INT32_MAX, which is refused and leaves the position
    // as it was.
    off_t target = base + offset;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    if (target > INT32_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The position moves only after both range checks have passed.
    lseek(file->descriptor, target, SEEK_SET);
    return (LONG)target;
}

extern "C" HFILE _lclose(HFILE handle) {
    OpenFile* file = Find(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    // A write made after SetFileTime moves the modification time again. Setting the remembered
    // times once more just before the close keeps the ones that were asked for.
    if (file->timesSet) futimens(file->descriptor, file->times);
    close(file->descriptor);
    // The handle number is not handed out again, because the counter has already moved past it.
    Files().files.erase(handle);
    return 0;
}

namespace platform::detail {

// Returns -1 for an unknown handle. The writable pointer may be null when the caller does not need
// it.
int HostDescriptor(HFILE handle, bool* writable) {
    OpenFile* file = Find(handle);
    if (!file) return -1;
    if (writable) *writable = file->canWrite;
    return file->descriptor;
}

// Merges into what is already remembered: only the times given replace the saved ones. An access
// time set by an earlier call survives a later call that sets only the write time.
void RememberFileTimes(HFILE handle, const timespec times[2]) {
    OpenFile* file = Find(handle);
    if (!file) return;
    for (int i = 0; i < 2; ++i) {
        if (times[i].tv_nsec != UTIME_OMIT) file->times[i] = times[i];
    }
    file->timesSet = true;
}

// Closes every descriptor still open, drops the read-failure hook and starts numbering again at
// 16.
void ResetFiles() {
    ReadFailure() = nullptr;
    FileTable& table = Files();
    for (auto& entry : table.files) close(entry.second.descriptor);
    table.files.clear();
    table.next = FirstHandle;
}

}  // namespace platform::detail

namespace platform {

// The function decides, from the handle, position and count, which reads fail. An empty function
// turns the failures off.
void FailReads(std::function<bool(HFILE file, LONG position, UINT count)> fails) {
    ReadFailure() = std::move(fails);
}

}  // namespace platform
