/*
 * Checks the folder calls of the POSIX layer against the fixture's host folder reached as C:.
 * These are the current folder, which each drive remembers separately, folder creation,
 * attributes, and the FindFirstFileA, FindNextFileA and FindClose searches. Paths may use either
 * slash and are reported back with backslashes. Searches match wildcards in the last component
 * without regard to case. Failures set the Windows error that tells a missing name from a missing
 * folder or drive.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform_test_folder.h"

namespace {

using PlatformFolders = PlatformTest;

std::string CurrentFolder() {
    char folder[MAX_PATH];
    // MAX_PATH is room enough here, so the return is the copied length and not a needed size.
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return std::string(folder, length);
}

TEST_F(PlatformFolders, CurrentFolderReportsItsLengthOrTheSizeItNeeds) {
    MakeHostFolder("sub");
    // Forward slashes and a trailing separator are accepted, and the folder is then reported as
    // C:\sub.
    ASSERT_TRUE(SetCurrentDirectoryA("C:/sub/"));
    const std::string expected = "C:\\sub";
    char buffer[16] = "untouched";
    // A buffer exactly as long as the 6-character text has no room for the terminator, so the call
    // returns 7 and leaves the buffer untouched.
    EXPECT_EQ(GetCurrentDirectoryA((DWORD)expected.size(), buffer), expected.size() + 1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), expected.size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA((DWORD)expected.size() + 1, buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(PlatformFolders, RefusedCurrentFolderLeavesTheOldOne) {
    MakeHostFolder("sub");
    WriteHostFile("file", "x");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\sub"));
    struct Case {
        const char* path;
        DWORD error;
    } cases[] = {
        {"C:\\missing", ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
        {"C:\\file", ERROR_DIRECTORY},
        {"Q:\\", ERROR_PATH_NOT_FOUND},
    };
    // After each refusal the current folder is still C:\sub; naming a file as a folder gives
    // ERROR_DIRECTORY rather than a not-found error.
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryA(c.path)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        EXPECT_EQ(CurrentFolder(), "C:\\sub") << c.path;
    }
}

TEST_F(PlatformFolders, BareDriveReturnsToThatDrivesFolder) {
    MakeHostFolder("sub");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\sub"));
    ASSERT_TRUE(SetCurrentDirectoryA("Z:\\tmp"));
    // Each drive keeps its own current folder, so after moving to another drive a bare "C:" goes
    // back to C:\sub rather than C:\.
    ASSERT_TRUE(SetCurrentDirectoryA("C:"));
    EXPECT_EQ(CurrentFolder(), "C:\\sub");
    platform::MapDrive('D', root_);
    ASSERT_TRUE(SetCurrentDirectoryA("D:"));  // never visited: its root
    EXPECT_EQ(CurrentFolder(), "D:\\");
}

TEST_F(PlatformFolders, CreatesFoldersOnlyWhereTheParentExists) {
    MakeHostFolder("existing");
    struct Case {
        const char* path;
        BOOL created;
        DWORD error;
    } cases[] = {
        {"C:\\new", TRUE, 0},
        {"C:\\existing\\new", TRUE, 0},
        {"C:\\existing", FALSE, ERROR_ALREADY_EXISTS},
        {"C:\\missing\\new", FALSE, ERROR_PATH_NOT_FOUND},
        {"Q:\\new", FALSE, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        // Only the last component is made, and a success leaves the last error at the 0 set just
        // above.
        EXPECT_EQ(CreateDirectoryA(c.path, nullptr), c.created) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(Host("new")));
    EXPECT_TRUE(std::filesystem::is_directory(Host("existing/new")));
}

TEST_F(PlatformFolders, AttributesTellFoldersFilesAndMissingPaths) {
    MakeHostFolder("folder");
    WriteHostFile("file", "x");
    WriteHostFile("locked", "x");
    // A host file without write permission reads as read-only; plain files carry the archive bit,
    // and folders carry only the directory bit.
    chmod(Host("locked").c_str(), 0444);
    struct Case {
        const char* path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\folder", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\file", FILE_ATTRIBUTE_ARCHIVE, 0},
        {"C:\\locked", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
        {"C:\\missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\file", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"Q:\\file", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

// Every name a search hands out, first to last.
std::vector<std::string> SearchNames(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The do-while records the first match from FindFirstFileA before asking for more; the loop
    // ends when FindNextFileA fails, and that failure must be ERROR_NO_MORE_FILES.
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

TEST_F(PlatformFolders, SearchMatchesWildcardsInTheLastComponent) {
    WriteHostFile("setup.exe", "x");
    WriteHostFile("Readme.txt", "x");
    WriteHostFile("data.bin", "x");
    MakeHostFolder("sub");
    MakeHostFolder("sub2/empty");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"C:\\*.exe", {"setup.exe"}},
        {"C:\\*", {"data.bin", "Readme.txt", "setup.exe", "sub", "sub2"}},  // no dots at a root
        {"C:\\*.*", {"data.bin", "Readme.txt", "setup.exe", "sub", "sub2"}},
        {"C:\\s*", {"setup.exe", "sub", "sub2"}},
        {"C:\\sub?", {"sub2"}},
        {"C:\\?EADME.*", {"Readme.txt"}},                 // without regard to case
        {"C:\\README.TXT", {"Readme.txt"}},               // the name as stored
        {"C:/sub2/*", {".", "..", "empty"}},
        {"C:\\sub\\*", {".", ".."}},
        {"C:\\*.doc", {}},
    };
    // In these cases names come back in case-blind order (data.bin before Readme.txt). A root
    // lists no . and .. while a subfolder lists them first, and *.* also matches names without a
    // dot, such as sub.
    for (const auto& c : cases) {
        EXPECT_EQ(SearchNames(c.pattern), c.names) << c.pattern;
    }
}

TEST_F(PlatformFolders, SearchDescribesWhatItFinds) {
    WriteHostFile("file.bin", std::string(1234, 'x'));
    timespec times[2] = {{981173106, 0}, {981173106, 0}};  // 2001-02-03 04:05:06 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, Host("file.bin").c_str(), times, 0), 0);
    MakeHostFolder("folder");

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\file.bin", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "file.bin");
    EXPECT_EQ(found.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(found.nFileSizeLow, 1234u);
    EXPECT_EQ(found.nFileSizeHigh, 0u);
    uint64_t written = ((uint64_t)found.ftLastWriteTime.dwHighDateTime << 32) |
                       found.ftLastWriteTime.dwLowDateTime;
    // The search reports universal ticks: 981173106 seconds times 10^7, plus the
    // 116444736000000000 ticks from 1601 to 1970, gives 126256467060000000.
    EXPECT_EQ(written, 126256467060000000ull);
    EXPECT_TRUE(FindClose(search));

    search = FindFirstFileA("C:\\fold*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(FindClose(search));
}

TEST_F(PlatformFolders, FailedSearchSaysWhetherTheFolderExists) {
    MakeHostFolder("folder");
    struct Case {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"C:\\folder\\*.exe", ERROR_FILE_NOT_FOUND},
        {"C:\\folder\\name", ERROR_FILE_NOT_FOUND},
        {"C:\\folder\\", ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\missing\\name", ERROR_PATH_NOT_FOUND},
        {"Q:\\*", ERROR_PATH_NOT_FOUND},
    };
    // A search that finds nothing gives ERROR_FILE_NOT_FOUND when the folder exists, even for a
    // bare trailing separator, and ERROR_PATH_NOT_FOUND when the folder or the drive does not.
    for (const auto& c : cases) {
        WIN32_FIND_DATAA found;
        SetLastError(0);
        EXPECT_EQ(FindFirstFileA(c.pattern, &found), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
}

TEST_F(PlatformFolders, ClosedSearchIsGone) {
    WriteHostFile("a", "x");
    WriteHostFile("b", "x");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(FindClose(search));
    // After FindClose the handle is gone: FindNextFileA fails with ERROR_INVALID_HANDLE, and a
    // second close fails too.
    EXPECT_FALSE(FindNextFileA(search, &found));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(search));
}

}  // namespace
