/*
 * Checks the _lopen, _lcreat, _lread, _lwrite, _llseek and _lclose calls of the POSIX layer on
 * files the fixture writes in its host folder and reaches through C:. It checks that handles are
 * positive and not reused after a close, and which Windows error each failed open or create sets.
 * It also checks how the share modes of open handles block later opens and how access follows the
 * open mode. The last cases cover how reads, seeks and zero-length writes move or cut the file,
 * and that platform::Reset closes every handle it handed out.
 */
#include <string>

#include "platform_test_folder.h"

namespace {

using PlatformFiles = PlatformTest;

TEST_F(PlatformFiles, HandlesAreNeverZeroAndCloseOnlyOnce) {
    WriteHostFile("file", "abc");
    HFILE first = _lopen("C:\\file", OF_READ);
    HFILE second = _lopen("C:\\file", OF_READ);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(_lclose(first), 0);
    // Once closed, the number is dead: a second close, a read, a write and a seek all fail instead
    // of reaching another file.
    EXPECT_EQ(_lclose(first), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    char buffer[4];
    EXPECT_EQ(_lread(first, buffer, sizeof buffer), (UINT)-1);
    EXPECT_EQ(_lwrite(first, "x", 1), (UINT)-1);
    EXPECT_EQ(_llseek(first, 0, FILE_BEGIN), -1);
    // A handle opened after a close is a new one, so a stale handle stays dead.
    HFILE third = _lopen("C:\\file", OF_READ);
    EXPECT_NE(third, first);
    EXPECT_EQ(_lclose(second), 0);
    EXPECT_EQ(_lclose(third), 0);
}

TEST_F(PlatformFiles, FailedOpenSetsTheWindowsError) {
    MakeHostFolder("folder");
    platform::MapDrive('A', "", DRIVE_REMOVABLE);  // no disk in it
    struct Case {
        const char* path;
        DWORD openError;
        DWORD createError;  // 0: _lcreat makes the file
    } cases[] = {
        {"C:\\missing", ERROR_FILE_NOT_FOUND, 0},
        {"C:\\missing\\file", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {"C:\\folder", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"Q:\\file", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {"A:\\file", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {"\\\\server\\share\\file", ERROR_BAD_NETPATH, ERROR_BAD_NETPATH},
    };
    // Each path is tried both ways. _lopen never creates, so a missing file fails with
    // ERROR_FILE_NOT_FOUND while _lcreat makes it. A missing parent, a folder, an unknown or empty
    // drive and a network path fail for both calls.
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(_lopen(c.path, OF_READ), HFILE_ERROR) << c.path;
        EXPECT_EQ(GetLastError(), c.openError) << c.path;
        SetLastError(0);
        HFILE created = _lcreat(c.path, 0);
        // A createError of 0 means success, and the last error must then still be the 0 set just
        // above.
        EXPECT_EQ(created != HFILE_ERROR, c.createError == 0) << c.path;
        EXPECT_EQ(GetLastError(), c.createError) << c.path;
        if (created != HFILE_ERROR) _lclose(created);
    }
}

TEST_F(PlatformFiles, ShareModesConflictAmongOpenHandles) {
    WriteHostFile("file", "abc");
    struct Case {
        int first;
        int second;
        bool secondOpens;
    } cases[] = {
        {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, true},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_WRITE, true},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, true},
        {OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false},
        {OF_READWRITE | OF_SHARE_COMPAT, OF_READ | OF_SHARE_DENY_WRITE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_WRITE, OF_READWRITE | OF_SHARE_COMPAT, false},
        {OF_READ | OF_SHARE_COMPAT, OF_WRITE | OF_SHARE_COMPAT, true},
        {OF_WRITE | OF_SHARE_DENY_NONE, OF_WRITE | OF_SHARE_DENY_NONE, true},
        {OF_READ | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_EXCLUSIVE, false},
        {OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false},
        {OF_READ | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, true},
    };
    // Each handle asks for access and denies some to others. A second open fails if the first
    // handle's share mode denies the access it asks for, or if its own share mode denies access
    // the first already holds, as deny-write does after a writer is open. The second open uses
    // forward slashes, so conflicts are found by file, not by the exact path text.
    for (const auto& c : cases) {
        HFILE first = _lopen("C:\\file", c.first);
        ASSERT_NE(first, HFILE_ERROR);
        SetLastError(0);
        HFILE second = _lopen("C:/file", c.second);
        EXPECT_EQ(second != HFILE_ERROR, c.secondOpens) << std::hex << c.first << " then " << c.second;
        if (second == HFILE_ERROR) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        } else {
            _lclose(second);
        }
        _lclose(first);
        // Once the first handle is gone nothing stands in the way.
        second = _lopen("C:\\file", c.second);
        EXPECT_NE(second, HFILE_ERROR);
        _lclose(second);
    }
}

TEST_F(PlatformFiles, RefusedCreateLeavesTheFileAlone) {
    WriteHostFile("file", "abc");
    HFILE reader = _lopen("C:\\file", OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(reader, HFILE_ERROR);
    // _lcreat would empty the file, so the share check must come before any truncation; the
    // content staying "abc" shows that it does.
    EXPECT_EQ(_lcreat("C:\\file", 0), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile("file"), "abc");
    _lclose(reader);
}

TEST_F(PlatformFiles, CreateMakesOrEmptiesTheFile) {
    HFILE file = _lcreat("C:\\new", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "hello", 5), 5u);
    // Created for reading too.
    EXPECT_EQ(_llseek(file, 1, FILE_BEGIN), 1);
    char buffer[8] = {};
    EXPECT_EQ(_lread(file, buffer, 4), 4u);
    EXPECT_STREQ(buffer, "ello");
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadHostFile("new"), "hello");

    // A second _lcreat on an existing file empties it at once, before any write or close.
    file = _lcreat("C:\\new", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(ReadHostFile("new"), "");
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(PlatformFiles, AccessFollowsTheOpenMode) {
    WriteHostFile("file", "abc");
    HFILE reader = _lopen("C:\\file", OF_READ);
    HFILE writer = _lopen("C:\\file", OF_WRITE);
    char buffer[4];
    EXPECT_EQ(_lwrite(reader, "x", 1), (UINT)-1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(_lread(writer, buffer, 1), (UINT)-1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // Opening for writing neither creates nor empties.
    EXPECT_EQ(ReadHostFile("file"), "abc");
    EXPECT_EQ(_lopen("C:\\other", OF_WRITE), HFILE_ERROR);
    _lclose(reader);
    _lclose(writer);
}

TEST_F(PlatformFiles, ReadsShortOnlyAtTheEnd) {
    WriteHostFile("file", "0123456789");
    HFILE file = _lopen("C:\\file", OF_READ);
    char buffer[16] = {};
    EXPECT_EQ(_lread(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Reads return the full count until the end is reached, then only what is left (6 of the 10
    // asked), then 0; a zero-byte request also returns 0.
    EXPECT_EQ(_lread(file, buffer, 10), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(_lread(file, buffer, 10), 0u);
    EXPECT_EQ(_lread(file, buffer, 0), 0u);
    _lclose(file);
}

TEST_F(PlatformFiles, SeeksFromEachOrigin) {
    WriteHostFile("file", "0123456789");
    struct Case {
        LONG start;
        LONG offset;
        int origin;
        LONG result;  // -1: refused, the position stays at start
    } cases[] = {
        {0, 4, FILE_BEGIN, 4},
        {4, 2, FILE_CURRENT, 6},
        {4, -4, FILE_CURRENT, 0},
        {0, -2, FILE_END, 8},
        {0, 0, FILE_END, 10},
        {0, 5, FILE_END, 15},   // past the end is allowed
        {3, -1, FILE_BEGIN, -1},
        {2, -3, FILE_CURRENT, -1},
        {0, -11, FILE_END, -1},
    };
    HFILE file = _lopen("C:\\file", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    // Each case first seeks to its start from the beginning, so no case depends on the one before.
    // A refused seek, such as 2 - 3 reaching -1, must report ERROR_NEGATIVE_SEEK and leave the
    // position where it was.
    for (const auto& c : cases) {
        ASSERT_EQ(_llseek(file, c.start, FILE_BEGIN), c.start);
        SetLastError(0);
        EXPECT_EQ(_llseek(file, c.offset, c.origin), c.result)
            << c.start << " " << c.offset << " " << c.origin;
        LONG position = _llseek(file, 0, FILE_CURRENT);
        if (c.result < 0) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
            EXPECT_EQ(position, c.start);
        } else {
            EXPECT_EQ(position, c.result);
        }
        char byte = 0;
        // The file holds the digits 0 to 9, so reading one byte at any position below 10 yields
        // that digit, which shows the reported position is the real one; from 10 on there is
        // nothing to read.
        if (position < 10) {
            EXPECT_EQ(_lread(file, &byte, 1), 1u);
            EXPECT_EQ(byte, '0' + position);
        }
    }
    _lclose(file);
}

TEST_F(PlatformFiles, WritingNothingCutsTheFileAtThePosition) {
    WriteHostFile("file", "abcdef");
    HFILE file = _lopen("C:\\file", OF_READWRITE);
    ASSERT_EQ(_llseek(file, 2, FILE_BEGIN), 2);
    // A zero-length _lwrite truncates at the current position, so "abcdef" cut at 2 leaves "ab"
    // after the close.
    EXPECT_EQ(_lwrite(file, "", 0), 0u);
    _lclose(file);
    EXPECT_EQ(ReadHostFile("file"), "ab");
}

TEST_F(PlatformFiles, ResetClosesEveryHandle) {
    WriteHostFile("file", "abc");
    HFILE reader = _lopen("C:\\file", OF_READ | OF_SHARE_EXCLUSIVE);
    ASSERT_NE(reader, HFILE_ERROR);
    platform::Reset();
    char byte;
    EXPECT_EQ(_lread(reader, &byte, 1), (UINT)-1);
    // The test maps C: again after Reset before reopening; the writer's open succeeding shows that
    // the dead reader's exclusive share no longer counts.
    platform::MapDrive('C', root_);
    HFILE writer = _lopen("C:\\file", OF_WRITE);
    EXPECT_NE(writer, HFILE_ERROR);
    _lclose(writer);
}

}  // namespace
