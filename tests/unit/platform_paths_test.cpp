/*
 * Tests how the platform layer turns Windows paths into host paths and back. The fixture maps
 * drive C to a fresh scratch folder, and drive Z maps to the host root "/". The Windows current
 * folder starts at the host's current folder, on Z. HostPath gives an empty string for a path it
 * cannot place, and WindowsPath picks the drive whose mapped folder holds the host path most
 * closely.
 */
#include <unistd.h>

#include <string>

#include "platform_test_folder.h"

namespace {

// Returns an empty string when getcwd fails, for example when the folder does not fit the
// 4096-byte buffer.
std::string HostCurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

using PlatformPaths = PlatformTest;

TEST_F(PlatformPaths, MapsDriveLettersToHostFolders) {
    // Because the trailing slash is dropped, "D:\\x" becomes root_ + "/d/x" with no doubled slash.
    platform::MapDrive('D', root_ + "/d/", DRIVE_CDROM);  // a trailing slash is dropped
    struct Case {
        const char* windowsPath;
        std::string host;
    } cases[] = {
        {"C:\\a\\b", root_ + "/a/b"},
        {"C:/a/b", root_ + "/a/b"},
        {"c:\\a/b\\", root_ + "/a/b"},          // either case, either separator
        {"C:\\", root_},
        {"C:", root_},                           // the drive's current folder: its root
        {"C:\\.\\a\\.\\b", root_ + "/a/b"},
        {"C:\\a\\..\\..\\b", root_ + "/b"},      // ".." stops at the root
        {"C:\\a\\\\b", root_ + "/a/b"},
        {"D:\\x", root_ + "/d/x"},
        {"Z:\\etc\\hosts", "/etc/hosts"},
        {"Z:\\", "/"},
        {"Q:\\x", ""},                           // not mapped
        {"1:\\x", ""},                           // no such drive letter
        {"\\\\server\\share\\x", ""},            // network paths map nowhere
        {"", ""},
    };
    // The streamed path names the failing case, since the table is checked in one loop.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::HostPath(c.windowsPath), c.host) << "path: " << c.windowsPath;
    }
}

TEST_F(PlatformPaths, StartsInTheHostCurrentFolder) {
    std::string cwd = HostCurrentFolder();
    char folder[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    // GetCurrentDirectoryA returns the length without the terminator. The host folder lies outside
    // the fresh scratch folder, so it maps to Z.
    EXPECT_EQ(std::string(folder, length), platform::WindowsPath(cwd));
    EXPECT_EQ(std::string(folder, 3), "Z:\\");
    // When the host folder is "/", a plain join would give "//name", so the expected text drops
    // the root first.
    EXPECT_EQ(platform::HostPath("name"), (cwd == "/" ? "" : cwd) + "/name");
}

TEST_F(PlatformPaths, ResolvesRelativePathsAgainstTheCurrentFolder) {
    MakeHostFolder("sub/inner");
    std::string cwd = HostCurrentFolder();
    // This makes C the current drive with \sub as its current folder, while Z keeps the folder it
    // had before.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\sub"));
    struct Case {
        const char* windowsPath;
        std::string host;
    } cases[] = {
        {"file", root_ + "/sub/file"},
        {"inner\\file", root_ + "/sub/inner/file"},
        {".\\file", root_ + "/sub/file"},
        {"..\\file", root_ + "/file"},
        {"\\file", root_ + "/file"},                 // the current drive's root
        {"/file", root_ + "/file"},
        {"C:file", root_ + "/sub/file"},             // drive C's current folder
        {"Z:file", (cwd == "/" ? "" : cwd) + "/file"},  // drive Z keeps the folder it had
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::HostPath(c.windowsPath), c.host) << "path: " << c.windowsPath;
    }
}

TEST_F(PlatformPaths, WindowsPathPrefersTheClosestMappedFolder) {
    // root_/d lies inside C's folder root_, so root_/d/x could be either C:\d\x or D:\x. The
    // closer mapping, D, wins.
    platform::MapDrive('D', root_ + "/d");
    struct Case {
        std::string host;
        const char* windowsPath;
    } cases[] = {
        {root_ + "/a/b", "C:\\a\\b"},
        {root_, "C:\\"},
        {root_ + "/d/x", "D:\\x"},
        {root_ + "//a/./b", "C:\\a\\b"},
        {"/etc/hosts", "Z:\\etc\\hosts"},
        {"/", "Z:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::WindowsPath(c.host), c.windowsPath) << "host: " << c.host;
    }
    // A folder whose name merely starts like the mapped one is not inside it.
    EXPECT_EQ(platform::WindowsPath(root_ + "x/y").substr(0, 3), "Z:\\");
}

TEST_F(PlatformPaths, ResetForgetsMappedDrivesAndTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    // Reset drops the C mapping and the changed current folder, but Z stays mapped to "/".
    platform::Reset();
    EXPECT_EQ(platform::HostPath("C:\\x"), "");
    EXPECT_EQ(platform::HostPath("Z:\\x"), "/x");
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof folder, folder);
    EXPECT_EQ(std::string(folder), platform::WindowsPath(HostCurrentFolder()));
}

}  // namespace
