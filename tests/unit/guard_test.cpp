#include <gtest/gtest.h>

#include <string>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "platform/posix/test_control.h"

namespace {

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
        SystemLoopDepth = 0;
    }
};

int stepsAfterUnwind;

void UnwindFromDeepInside(int depth, int code) {
    if (depth < 0) return;
    if (depth == 0) UnwindToGuard(code);
    UnwindFromDeepInside(depth - 1, code);
    stepsAfterUnwind++;  // never reached
}

// The guard in a frame of its own, so that no loop state lives across the jump.
int InstallThenUnwindWith(int code) {
    volatile int returned = InstallGuard();
    if (returned == 0) UnwindFromDeepInside(5, code);
    return returned;
}

TEST_F(GuardTest, InstallReturnsZeroThenTheUnwindingCode) {
    for (int code : {GUARD_CANCELLED, GUARD_FAILED}) {
        stepsAfterUnwind = 0;
        EXPECT_EQ(InstallThenUnwindWith(code), code);
        EXPECT_EQ(stepsAfterUnwind, 0);
    }
}

TEST_F(GuardTest, FatalErrorShowsOneErrorBoxThenFails) {
    State.MainWindow = (HWND)0x1234;
    volatile int code = InstallGuard();
    if (code == 0) RaiseFatalError("Disk full");
    EXPECT_EQ(code, GUARD_FAILED);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    const auto& box = platform::MessageBoxes()[0];
    EXPECT_EQ(box.text, "Disk full");
    EXPECT_EQ(box.caption, "Quonda Self-Extractor");
    EXPECT_EQ(box.style, (UINT)MB_ICONERROR);
    EXPECT_EQ(box.owner, (HWND)0x1234);
}

TEST_F(GuardTest, HeaderCorruptBoxHasTheFixedTextAndNoOwnerBeforeTheDialog) {
    volatile int code = InstallGuard();
    if (code == 0) RaiseHeaderCorrupt();
    EXPECT_EQ(code, GUARD_FAILED);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text,
              "Quonda Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error");
    EXPECT_EQ(platform::MessageBoxes()[0].owner, nullptr);
}

// A run guard nested inside the start-up guard: unwinding ends at the inner
// one, and after the outer one is put back, unwinding reaches the outer one.
TEST_F(GuardTest, KeptGuardComesBackAfterANestedRun) {
    volatile int outer = InstallGuard();
    if (outer == 0) {
        ExtractGuard kept = Guard;
        volatile int inner = InstallGuard();
        if (inner == 0) UnwindToGuard(GUARD_CANCELLED);
        Guard = kept;
        EXPECT_EQ(inner, GUARD_CANCELLED);
        UnwindToGuard(GUARD_FAILED);
    }
    EXPECT_EQ(outer, GUARD_FAILED);
}

TEST_F(GuardTest, UnwindingAcrossASystemLoopEndsTheProcessWithTheErrorsExitCode) {
    EXPECT_EXIT(
        {
            if (InstallGuard() == 0) {
                EnterSystemLoop();
                RaiseFatalError("no memory for resources");
            }
            _exit(3);  // back at the guard: not allowed across the loop
        },
        ::testing::ExitedWithCode(EXIT_FAILED), "");
}

}  // namespace
