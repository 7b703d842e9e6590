// Drive letters, the current folder, and turning Windows paths into host
// paths.
//
// Each drive letter may map to a host folder, as Wine's dosdevices do; a
// fresh process has only Z: = "/". Every path is first made full in Windows
// form ("X:\a\b") against the current folder, with "." and ".." folded the
// way Windows folds them (".." at a root stays at the root), and only then
// mapped to the host, so the host never sees a relative path.
//
// The mapping refuses what Windows refuses, with its errors: characters no
// Windows name may hold, full paths past the path limit, and device names
// in the middle of a path; a device name at the end opens the device (the
// host's /dev/null: writes vanish, reads find nothing). Names are matched
// without regard to (ASCII) case, so "A.TXT" finds the host's "a.txt". Host
// names are UTF-8: the ANSI calls' names are taken as code page 1252.
#include <ctype.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace platform {
namespace detail {
namespace {

struct PathState {
    Drive drives[26];
    std::string currentOf[26];  // each drive's current folder in full form; "" = its root
    char current = 'Z';
    DWORD nextSerial = 0x1A2B0001;
};

std::string HostCurrentFolderAsWindowsPath();

PathState FreshPathState() {
    PathState state;
    Drive& z = state.drives['Z' - 'A'];
    z.mapped = true;
    z.hostFolder = "/";
    z.type = DRIVE_FIXED;
    z.serial = state.nextSerial++;
    return state;
}

PathState& Paths() {
    static PathState state = FreshPathState();
    static bool currentSet = false;
    if (!currentSet) {
        // The current folder needs the drive table, so it is set once the
        // table exists.
        currentSet = true;
        SetCurrentFolder(HostCurrentFolderAsWindowsPath());
    }
    return state;
}

std::string Root(char drive) { return std::string(1, drive) + ":\\"; }

// A component as Windows takes it: trailing blanks and dots are dropped,
// and a component of dots alone keeps at most two, so ".. " and "...." both
// name the parent folder.
std::string WindowsComponent(std::string part) {
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part.find_first_not_of('.') == std::string::npos) return part.size() >= 2 ? ".." : part;
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    return part;
}

// Appends the components of `path` (either separator) to `parts`, folding
// "." and "..".
void AddComponents(const std::string& path, std::vector<std::string>& parts) {
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos) end = path.size();
        std::string part = WindowsComponent(path.substr(at, end - at));
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += separator;
        joined += parts[i];
    }
    return joined;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters that no Windows file or folder name holds: `<>:"|?*` and the
// control characters. A colon may only follow a drive letter.
bool HasInvalidCharacter(const std::string& path) {
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    for (size_t i = start; i < path.size(); ++i) {
        unsigned char c = (unsigned char)path[i];
        if (c < 0x20 || std::string("<>:\"|?*").find((char)c) != std::string::npos) return true;
    }
    return false;
}

// The characters of a UTF-8 path as Windows counts them for its path limit:
// UTF-16 units.
size_t PathCharacters(const std::string& path) {
    size_t units = 0;
    for (unsigned char c : path) {
        if ((c & 0xC0) != 0x80) units++;
        if (c >= 0xF0) units++;  // a surrogate pair
    }
    return units;
}

// A component whose base name (up to the first dot, trailing blanks
// dropped) is CON, PRN, AUX, NUL, CLOCK$, COM1-COM9 or LPT1-LPT9, any case.
bool IsDeviceName(const std::string& component) {
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = (char)toupper((unsigned char)c);
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0))
        return base[3] >= '1' && base[3] <= '9';
    return base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$";
}

// `name` in host folder `folder` as the host spells it: the entry equal to
// it but for ASCII case when there is no entry spelled exactly so.
std::string AsStored(const std::string& folder, const std::string& name) {
    struct stat info;
    if (lstat((folder + "/" + name).c_str(), &info) == 0) return name;
    DIR* listing = opendir(folder.c_str());
    if (!listing) return name;
    std::string found = name;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// The Windows form of an absolute host path: the mapped folder that holds it
// most closely wins, so a test drive C: on /tmp/x beats Z: on "/".
std::string WindowsFormOf(const std::string& hostPath) {
    const PathState& state = Paths();
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        const Drive& drive = state.drives[i];
        if (!drive.mapped || drive.hostFolder.empty()) continue;
        const std::string& folder = drive.hostFolder;
        bool holds = folder == "/" ||
                     (hostPath.compare(0, folder.size(), folder) == 0 &&
                      (hostPath.size() == folder.size() || hostPath[folder.size()] == '/'));
        size_t length = folder == "/" ? 0 : folder.size();
        if (holds && (best < 0 || length > bestLength)) {
            best = i;
            bestLength = length;
        }
    }
    if (best < 0) return "";
    std::vector<std::string> parts;
    AddComponents(hostPath.substr(bestLength), parts);
    return Root((char)('A' + best)) + Join(parts, '\\');
}

std::string HostCurrentFolderAsWindowsPath() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return "Z:\\";
    std::string path = WindowsFormOf(buffer);
    return path.empty() ? "Z:\\" : path;
}

}  // namespace

Drive* DriveOf(char letter) {
    int upper = toupper((unsigned char)letter);
    if (upper < 'A' || upper > 'Z') return nullptr;
    return &Paths().drives[upper - 'A'];
}

char CurrentDrive() { return Paths().current; }

std::string CurrentFolder() {
    const PathState& state = Paths();
    const std::string& folder = state.currentOf[state.current - 'A'];
    return folder.empty() ? Root(state.current) : folder;
}

void SetCurrentFolder(const std::string& full) {
    PathState& state = Paths();
    state.current = full[0];
    state.currentOf[full[0] - 'A'] = full;
}

DWORD FullWindowsPath(const char* path, std::string& full) {
    if (!path || !*path) return ERROR_PATH_NOT_FOUND;
    std::string text = path;
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) return ERROR_BAD_NETPATH;

    PathState& state = Paths();
    char drive = state.current;
    std::string rest = text;
    if (text.size() >= 2 && text[1] == ':') {
        if (!DriveOf(text[0])) return ERROR_PATH_NOT_FOUND;
        drive = (char)toupper((unsigned char)text[0]);
        rest = text.substr(2);
    }
    // "X:rest" continues from drive X's current folder, "\rest" from the root.
    std::vector<std::string> parts;
    if (rest.empty() || !IsSeparator(rest[0])) {
        const std::string& base = state.currentOf[drive - 'A'];
        if (!base.empty()) AddComponents(base.substr(3), parts);
    }
    AddComponents(rest, parts);
    full = Root(drive) + Join(parts, '\\');
    return ERROR_SUCCESS;
}

DWORD ResolveHostPath(const char* path, std::string& host, bool utf8, size_t longest) {
    if (path && HasInvalidCharacter(path)) return ERROR_INVALID_NAME;
    std::string full;
    DWORD error = FullWindowsPath(path, full);
    if (error != ERROR_SUCCESS) return error;
    if (!utf8) full = Utf8FromAnsi(full);
    if (PathCharacters(full) > longest) return ERROR_FILENAME_EXCED_RANGE;
    const Drive& drive = *DriveOf(full[0]);
    if (!drive.mapped || drive.hostFolder.empty()) return ERROR_PATH_NOT_FOUND;
    std::vector<std::string> parts;
    AddComponents(full.substr(3), parts);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!IsDeviceName(parts[i])) continue;
        if (i + 1 < parts.size()) return ERROR_PATH_NOT_FOUND;
        host = "/dev/null";
        return ERROR_SUCCESS;
    }
    host = drive.hostFolder == "/" ? "" : drive.hostFolder;
    for (const std::string& part : parts) host += "/" + AsStored(host.empty() ? "/" : host, part);
    if (host.empty()) host = "/";
    return ERROR_SUCCESS;
}

void ResetDrives() {
    Paths() = FreshPathState();
    SetCurrentFolder(HostCurrentFolderAsWindowsPath());
}

}  // namespace detail

// ---- Test control ----

namespace {

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

void MapDrive(char letter, const std::string& hostFolder, UINT type, const std::string& label) {
    detail::Drive* drive = detail::DriveOf(letter);
    if (!drive) return;
    drive->mapped = true;
    drive->hostFolder = WithoutTrailingSlash(hostFolder);
    drive->type = type;
    drive->label = label;
    drive->serial = detail::Paths().nextSerial++;
}

void UnmapDrive(char letter) {
    detail::Drive* drive = detail::DriveOf(letter);
    if (!drive) return;
    *drive = detail::Drive();
    detail::Paths().currentOf[toupper((unsigned char)letter) - 'A'].clear();
}

void SwapDisk(char letter, const std::string& hostFolder, const std::string& label) {
    detail::Drive* drive = detail::DriveOf(letter);
    if (!drive) return;
    if (!drive->mapped) {
        drive->mapped = true;
        drive->type = DRIVE_REMOVABLE;
    }
    drive->hostFolder = WithoutTrailingSlash(hostFolder);
    drive->label = label;
    drive->serial = detail::Paths().nextSerial++;
}

std::string HostPath(const std::string& windowsPath) {
    std::string host;
    return detail::ResolveHostPath(windowsPath.c_str(), host) == ERROR_SUCCESS ? host : "";
}

std::string WindowsPath(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') {
        char buffer[4096];
        if (!getcwd(buffer, sizeof buffer)) return "";
        return detail::WindowsFormOf(std::string(buffer) + "/" + hostPath);
    }
    return detail::WindowsFormOf(hostPath);
}

}  // namespace platform
