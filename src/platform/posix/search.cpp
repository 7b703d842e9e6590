// File search: FindFirstFileA, FindNextFileA, FindClose.
//
// A search reads its whole folder at once and hands out the matches in
// order: "." and ".." first (never at a drive's root), then the names sorted
// without regard to case, as NTFS lists them. Names match without regard to
// case as on Windows, so a search for "SETUP.EXE" finds "setup.exe" and
// reports the name as stored.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/layer.h"

namespace {

const intptr_t FirstSearch = 0x100;
const intptr_t SearchStep = 4;

struct Search {
    std::vector<WIN32_FIND_DATAA> found;
    size_t next = 0;
};

struct SearchTable {
    std::map<intptr_t, Search> searches;
    intptr_t next = FirstSearch;
};

SearchTable& Searches() {
    static SearchTable table;
    return table;
}

bool SameLetter(char a, char b) { return tolower((unsigned char)a) == tolower((unsigned char)b); }

// `*` stands for any run of characters, `?` for one character.
bool Matches(const char* pattern, const char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name || (*pattern != '?' && !SameLetter(*pattern, *name))) return false;
    }
    return !*name;
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool DescribeEntry(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data) {
    struct stat info;
    if (stat((folder + "/" + name).c_str(), &info) != 0) return false;
    memset(&data, 0, sizeof data);
    data.dwFileAttributes = platform::detail::AttributesFromStat(info);
    data.ftCreationTime = platform::detail::FileTimeFromHost(info.st_mtim);
    data.ftLastAccessTime = platform::detail::FileTimeFromHost(info.st_atim);
    data.ftLastWriteTime = platform::detail::FileTimeFromHost(info.st_mtim);
    if (!S_ISDIR(info.st_mode)) {
        data.nFileSizeHigh = (DWORD)((uint64_t)info.st_size >> 32);
        data.nFileSizeLow = (DWORD)info.st_size;
    }
    strncpy(data.cFileName, platform::detail::AnsiFromUtf8(name).c_str(), MAX_PATH - 1);
    return true;
}

bool ComesBefore(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// The names in a host folder that match `pattern`, in listing order; false
// (with errno set) when the folder cannot be read.
bool MatchingNames(const std::string& folder, const std::string& pattern, bool atRoot,
                   std::vector<std::string>& names) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return false;
    std::vector<std::string> dots;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        bool isDots = name == "." || name == "..";
        if (isDots && atRoot) continue;
        if (!Matches(pattern.c_str(), name.c_str())) continue;
        (isDots ? dots : names).push_back(name);
    }
    closedir(listing);
    std::sort(dots.begin(), dots.end());
    std::sort(names.begin(), names.end(), ComesBefore);
    names.insert(names.begin(), dots.begin(), dots.end());
    return true;
}

// A name without wildcards: the entry itself if the host has it as spelled,
// else the first entry equal to it but for case.
bool NameAsStored(const std::string& folder, const std::string& name, std::vector<std::string>& names) {
    struct stat info;
    if (stat((folder + "/" + name).c_str(), &info) == 0) {
        names.push_back(name);
        return true;
    }
    return MatchingNames(folder, name, true, names);
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

extern "C" HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found) {
    if (!pattern || !found) return Fail(ERROR_INVALID_PARAMETER);
    std::string text = pattern;
    size_t cut = text.find_last_of("\\/");
    std::string folder;
    std::string name;
    if (cut != std::string::npos) {
        folder = text.substr(0, cut + 1);
        name = text.substr(cut + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        folder = text.substr(0, 2);
        name = text.substr(2);
    } else {
        folder = ".";
        name = text;
    }
    if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    // Wildcards aside, the name holds only what a Windows name can.
    for (char c : name) {
        if ((unsigned char)c < 0x20 || std::string("<>:\"|").find(c) != std::string::npos)
            return Fail(ERROR_INVALID_NAME);
    }
    if (name == "*.*") name = "*";  // the DOS spelling of "everything"
    name = platform::detail::Utf8FromAnsi(name);

    std::string full;
    std::string host;
    DWORD error = platform::detail::FullWindowsPath(folder.c_str(), full);
    if (error == ERROR_SUCCESS) error = platform::detail::ResolveHostPath(full.c_str(), host);
    if (error != ERROR_SUCCESS) return Fail(error);

    bool atRoot = full.size() == 3;
    std::vector<std::string> names;
    bool listed = HasWildcards(name) ? MatchingNames(host, name, atRoot, names)
                                     : NameAsStored(host, name, names);
    if (!listed) {
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                        : platform::detail::ErrorFromErrno(errno, host));
    }
    Search search;
    for (const std::string& each : names) {
        WIN32_FIND_DATAA data;
        if (DescribeEntry(host, each, data)) search.found.push_back(data);
    }
    if (search.found.empty()) return Fail(ERROR_FILE_NOT_FOUND);

    *found = search.found[0];
    search.next = 1;
    SearchTable& table = Searches();
    intptr_t handle = table.next;
    table.next += SearchStep;
    table.searches[handle] = search;
    return (HANDLE)handle;
}

extern "C" BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* found) {
    auto entry = Searches().searches.find((intptr_t)handle);
    if (entry == Searches().searches.end() || !found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search& search = entry->second;
    if (search.next >= search.found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *found = search.found[search.next++];
    return TRUE;
}

extern "C" BOOL FindClose(HANDLE handle) {
    if (Searches().searches.erase((intptr_t)handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace platform::detail {

void ResetSearches() {
    Searches().searches.clear();
    Searches().next = FirstSearch;
}

}  // namespace platform::detail
