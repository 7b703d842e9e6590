#include <string.h>

#include "platform_test_folder.h"

namespace {

class PlatformMemory : public ::testing::Test {
protected:
    void SetUp() override { platform::Reset(); }
    void TearDown() override { platform::Reset(); }
};

// Stops at the first nonzero byte. A size of zero yields true.
bool AllZero(const void* data, size_t size) {
    const unsigned char* bytes = (const unsigned char*)data;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i]) return false;
    }
    return true;
}

TEST_F(PlatformMemory, FixedBlockIsItsOwnHandle) {
    // GPTR gives a fixed, zeroed block, so locking it and asking for its handle both give back the
    // same address.
    HGLOBAL block = GlobalAlloc(GPTR, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalHandle(block), block);
    EXPECT_TRUE(AllZero(block, 16));
    EXPECT_TRUE(GlobalUnlock(block));
    // GlobalFree answers null on success. On failure it hands the handle back, as the double free
    // below shows.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(PlatformMemory, MoveableBlockIsReachedThroughLock) {
    // GHND gives a moveable, zeroed block, so the pointer from the lock differs from the handle.
    HGLOBAL block = GlobalAlloc(GHND, 32);
    ASSERT_NE(block, nullptr);
    char* data = (char*)GlobalLock(block);
    ASSERT_NE(data, nullptr);
    EXPECT_NE((void*)data, block);
    EXPECT_TRUE(AllZero(data, 32));
    EXPECT_EQ(GlobalHandle(data), block);
    memset(data, 'x', 32);

    // Two locks bring the lock count to 2, so the first unlock leaves the block still locked and
    // returns TRUE.
    EXPECT_EQ(GlobalLock(block), data);        // a second lock
    EXPECT_TRUE(GlobalUnlock(block));          // still locked once
    // Presetting 99 shows that the unlock which brings the count to zero clears the error, rather
    // than leaving it as it was.
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(block));         // now unlocked...
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);  // ...which is no error
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);

    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(block), block);       // freed twice: refused
}

TEST_F(PlatformMemory, LocalBlocksAreZeroedAndFreedOnce) {
    // LPTR gives a fixed, zeroed block.
    char* block = (char*)LocalAlloc(LPTR, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 64));
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(block), block);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    // Freeing null is accepted and returns null.
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST_F(PlatformMemory, BudgetRefusesTheAllocationThatWouldPassIt) {
    // Both heaps draw on one budget. After 60 of 100 bytes, 50 more would make 110 and is refused.
    // 40 more makes exactly 100 and fits. One further byte would make 101.
    platform::SetMemoryBudget(100);
    void* first = LocalAlloc(LPTR, 60);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, 50), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    void* second = LocalAlloc(LPTR, 40);       // exactly the rest
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(LocalAlloc(LPTR, 1), nullptr);
    // With -1 there is no limit, so 1000 bytes succeed.
    platform::SetMemoryBudget(-1);
    void* third = LocalAlloc(LPTR, 1000);
    EXPECT_NE(third, nullptr);
    LocalFree(first);
    LocalFree(second);
    LocalFree(third);

    // A budget of 0 refuses every allocation until Reset, which lifts the limit again.
    platform::SetMemoryBudget(0);
    platform::Reset();
    void* afterReset = LocalAlloc(LPTR, 1000);
    EXPECT_NE(afterReset, nullptr);
    LocalFree(afterReset);
}

TEST_F(PlatformMemory, ResetReleasesEveryBlock) {
    HGLOBAL moveable = GlobalAlloc(GHND, 8);
    void* fixed = LocalAlloc(LPTR, 8);
    platform::Reset();
    // Both blocks are gone (the leak checker would report them otherwise).
    EXPECT_EQ(GlobalLock(moveable), nullptr);
    // GlobalHandle finds no block for a freed fixed pointer.
    EXPECT_EQ(GlobalHandle(fixed), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// Built only under AddressSanitizer. Index 10 is one byte past the 10-byte block, and the death
// test expects the sanitizer's overflow report. The volatile pointer keeps the compiler from
// dropping the write.
TEST_F(PlatformMemory, OverrunOfABlockIsCaught) {
    EXPECT_DEATH(
        {
            volatile char* block = (volatile char*)LocalAlloc(LPTR, 10);
            block[10] = 1;
        },
        "heap-buffer-overflow");
}
#endif

}  // namespace
