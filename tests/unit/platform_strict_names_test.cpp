// The native layer refuses what Windows refuses, with its errors: device
// names, characters no Windows name holds, paths past the path limit; and,
// like Windows, it takes names without regard to case. The wide calls take
// UTF-16 names and give the host their UTF-8.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform_test_folder.h"

namespace {

namespace fs = std::filesystem;
using PlatformStrictNames = PlatformTest;

// Appends a terminator so that data() is a zero-ended UTF-16 string for the wide calls. The vector
// must outlive the call that uses it.
std::vector<WCHAR> Wide(const std::u16string& text) {
    std::vector<WCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

// Counts only the direct entries of the folder. fs::directory_iterator throws if the folder is
// missing.
size_t HostEntries(const std::string& folder) {
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        (void)item;
        count++;
    }
    return count;
}

TEST_F(PlatformStrictNames, DeviceNamesOpenADeviceAndCreateNothing) {
    // The list covers extensions, mixed case, a space before the extension, CLOCK$ and several
    // dots. Each of these still names a device.
    for (const char* name : {"nul.txt", "AUX.c", "com1.log", "Con", "lpt9", "nul .txt", "CLOCK$", "prn.a.b"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("C:\\") + name;
        // A device accepts the write and reports all 9 bytes, yet stores nothing, so the later
        // read gets 0 bytes.
        HFILE file = _lcreat(path.c_str(), 0);
        ASSERT_NE(file, HFILE_ERROR);
        EXPECT_EQ(_lwrite(file, "swallowed", 9), 9u);
        EXPECT_EQ(_lclose(file), 0);
        file = _lopen(path.c_str(), OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        char buffer[4];
        EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u);
        _lclose(file);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_FALSE(CreateDirectoryA(path.c_str(), nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
        // Inside a path a device name is no folder.
        EXPECT_EQ(_lcreat((path + "\\x.txt").c_str(), 0), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    }
    // An empty scratch folder shows that none of the eight device opens made a host file.
    EXPECT_EQ(HostEntries(root_), 0u);

    // Names that only resemble one are files.
    for (const char* name : {"com0.txt", "com10", "console.txt", "nully", "xnul", "a.con", " nul"}) {
        HFILE file = _lcreat((std::string("C:\\") + name).c_str(), 0);
        EXPECT_NE(file, HFILE_ERROR) << name;
        _lclose(file);
        EXPECT_TRUE(fs::exists(Host(name))) << name;
    }
}

TEST_F(PlatformStrictNames, CharactersNoWindowsNameHoldsAreInvalid) {
    // The literal is split so that 'b' is not read as part of the \x01 hex escape, which would
    // make it \x1b.
    for (const char* name : {"a<b", "a>b", "a:b", "a\"b", "a|b", "a?b", "a*b", "a\x01" "b", "tab\there", "a\x1f"}) {
        // PrintToString escapes the control characters in the failure trace.
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        const std::string path = std::string("C:\\") + name;
        EXPECT_EQ(_lcreat(path.c_str(), 0), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
        EXPECT_EQ(_lopen(path.c_str(), OF_READ), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
        EXPECT_FALSE(CreateDirectoryA(path.c_str(), nullptr));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
        // A bad character in a folder part of the path gives ERROR_INVALID_NAME, not a
        // path-not-found error.
        EXPECT_EQ(GetFileAttributesA((path + "\\x").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
    }
    EXPECT_EQ(HostEntries(root_), 0u);
    // A search takes * and ? as wildcards, the rest as invalid.
    WIN32_FIND_DATAA found;
    // Even in a search pattern, '|' is refused as an invalid name.
    EXPECT_EQ(FindFirstFileA("C:\\a|b", &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
}

// Measured under Wine 8: the ANSI calls refuse full paths of 261 characters
// and more (error 206). Windows allows one character less for files (the
// terminator counts in MAX_PATH) and keeps room for an 8.3 name in folders
// (MAX_PATH - 12, terminator included); the layer follows Windows.
TEST_F(PlatformStrictNames, FullPathsPastTheWindowsLimitsAreRefused) {
    MakeHostFolder("d");
    const std::string folder = "C:\\d\\";
    // Pads the 5-character folder out to the given total length. For example, 259 gives 254 fill
    // characters, a single name short enough for the host.
    auto pathOf = [&](size_t length, char fill) { return folder + std::string(length - folder.size(), fill); };
    struct Case {
        size_t length;
        bool file;
        bool made;
    } cases[] = {{259, true, true}, {260, true, false}, {263, true, false},
                 {247, false, true}, {248, false, false}, {259, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.file ? " file" : " folder"));
        // Files and folders use different fill characters, so the 259-character folder does not
        // collide with the 259-character file and fail as already existing.
        const std::string path = pathOf(c.length, c.file ? 'f' : 'g');
        // The error is cleared first, so a refusal that left the error unset cannot pass with a
        // value left over from an earlier case.
        SetLastError(0);
        bool made;
        if (c.file) {
            HFILE file = _lcreat(path.c_str(), 0);
            made = file != HFILE_ERROR;
            if (made) _lclose(file);
        } else {
            made = CreateDirectoryA(path.c_str(), nullptr);
        }
        EXPECT_EQ(made, c.made);
        if (!c.made) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
        }
    }
    // Opening also checks the length. A 260-character path is refused for its length, not reported
    // as a missing file.
    EXPECT_EQ(_lopen(pathOf(260, 'f').c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    // The wide calls count UTF-16 units: 259 of them fit though their UTF-8
    // is longer (a host name holds at most 255 bytes, so the folder takes
    // most of the path).
    const std::string longFolder(150, 'w');
    MakeHostFolder(longFolder);
    const std::u16string wideFolder = u"C:\\" + std::u16string(longFolder.begin(), longFolder.end()) + u"\\";
    for (size_t units : {259, 260}) {
        // The folder part takes 154 units (3 + 150 + 1). For 259 units the name is 104 copies of é
        // plus x: 105 units, but 209 UTF-8 bytes. That is still under the host's 255, while the
        // UTF-8 path reaches 363 bytes.
        const std::u16string path = wideFolder + std::u16string(units - wideFolder.size() - 1, u'\u00e9') + u"x";
        HANDLE file = CreateFileW(Wide(path).data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, units == 259) << units;
        // The test closes a CreateFileW handle with _lclose, relying on the two kinds of handle
        // being interchangeable in this layer.
        if (file != INVALID_HANDLE_VALUE) _lclose((HFILE)(intptr_t)file);
        else EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    }
}

TEST_F(PlatformStrictNames, NamesDifferingOnlyInCaseAreOneFile) {
    MakeHostFolder("Sub");
    WriteHostFile("Sub/a.txt", "old contents");
    // Opening by another case overwrites the existing host file under its original spelling
    // instead of adding a second file.
    HFILE file = _lcreat("C:\\SUB\\A.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "new", 3), 3u);
    _lclose(file);
    EXPECT_EQ(ReadHostFile("Sub/a.txt"), "new");
    EXPECT_EQ(HostEntries(Host("Sub")), 1u);
    EXPECT_EQ(GetFileAttributesA("C:\\sub"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(CreateDirectoryA("C:\\SUB", nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    HFILE read = _lopen("c:\\sub\\a.TXT", OF_READ);
    EXPECT_NE(read, HFILE_ERROR);
    _lclose(read);
    EXPECT_EQ(HostEntries(root_), 1u);
}

TEST_F(PlatformStrictNames, WideCallsTakeUtf16AndGiveTheHostUtf8) {
    // The file name includes a character outside the basic plane, passed as a surrogate pair. The
    // host check holds only if the pair becomes one UTF-8 sequence and the narrow literal is
    // UTF-8.
    ASSERT_TRUE(CreateDirectoryW(Wide(u"C:\\\u0395\u03bb\u03bb\u03ac\u03b4\u03b1").data(), nullptr));
    HANDLE file = CreateFileW(Wide(u"C:\\\u0395\u03bb\u03bb\u03ac\u03b4\u03b1\\\u65e5\u672c \U0001F600.txt").data(),
                              GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(_lwrite((HFILE)(intptr_t)file, "data", 4), 4u);
    EXPECT_EQ(_lclose((HFILE)(intptr_t)file), 0);
    EXPECT_EQ(ReadHostFile("\u0395\u03bb\u03bb\u03ac\u03b4\u03b1/\u65e5\u672c \U0001F600.txt"), "data");
    EXPECT_EQ(GetFileAttributesW(Wide(u"C:\\\u0395\u03bb\u03bb\u03ac\u03b4\u03b1").data()),
              (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(Wide(u"C:\\missing").data()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A lone surrogate has no UTF-8.
    const WCHAR lone[] = {'C', ':', '\\', 0xD800, 'x', 0};
    EXPECT_FALSE(CreateDirectoryW(lone, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);

    // Windows 95 and 98 have the wide calls only as stubs.
    platform::SetWideCallsMissing(true);
    EXPECT_FALSE(CreateDirectoryW(Wide(u"C:\\new").data(), nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(GetFileAttributesW(Wide(u"C:\\\u0395\u03bb\u03bb\u03ac\u03b4\u03b1").data()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_FALSE(fs::exists(Host("new")));
}

TEST_F(PlatformStrictNames, AnsiCodePageConvertsToAndFromUtf16) {
    const char ansi[] = "\x80 \xe9\x9f\xff";
    WCHAR wide[8];
    // With a length of -1 the source counts up to its terminator, so 5 characters plus the
    // terminator make 6.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 8), 6);
    EXPECT_EQ(std::u16string(wide, wide + 5), u"\u20ac \u00e9\u0178\u00ff");
    char back[8];
    // Presetting TRUE shows that a lossless conversion clears the flag.
    BOOL lossy = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 8, nullptr, &lossy), 6);
    EXPECT_STREQ(back, ansi);
    EXPECT_FALSE(lossy);
    const WCHAR greek[] = {0x03B1, 'b', 0x65E5, 0};
    // Characters the code page lacks become '?', which is why only 3 characters plus the
    // terminator are written and the flag is set.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, greek, -1, back, 8, nullptr, &lossy), 4);
    EXPECT_STREQ(back, "?b?");
    EXPECT_TRUE(lossy);
}

TEST_F(PlatformStrictNames, ReadsFailWhereTheTestSays) {
    WriteHostFile("file", "0123456789");
    // The predicate gets the file position and byte count of each read. Only a 2-byte read at
    // position 4 fails. The first read moves the position to 4, the second read matches, and the
    // third asks for 3 bytes, so the predicate lets it through.
    platform::FailReads([](HFILE, LONG position, UINT count) { return position == 4 && count == 2; });
    HFILE file = _lopen("C:\\file", OF_READ);
    char buffer[4];
    EXPECT_EQ(_lread(file, buffer, 4), 4u);
    EXPECT_EQ(_lread(file, buffer, 2), (UINT)-1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CRC);
    EXPECT_EQ(_lread(file, buffer, 3), 3u);
    _lclose(file);
}

}  // namespace
