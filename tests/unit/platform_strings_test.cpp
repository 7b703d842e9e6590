/*
 * Tests the layer's lstr* string calls and its character stepping. These hold no state, so no
 * fixture is used. Each table pairs inputs with the expected result and checks them all in one
 * loop. The comparison order puts letters ahead of case, which differs from strcmp. Null arguments
 * are accepted throughout: a null string sorts first and measures 0.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "platform/posix/win_api.h"

namespace {

TEST(PlatformStrings, BoundedCopyAlwaysTerminates) {
    struct Case {
        const char* from;
        int size;
        const char* result;
    } cases[] = {
        {"hello", 6, "hello"},
        {"hello", 5, "hell"},
        {"hello", 1, ""},
        {"", 4, ""},
        {"hello", 0, "untouched"},  // no room even for the terminator
    };
    for (const auto& c : cases) {
        // The buffer is refilled for each case, so the size-0 case can show that nothing was
        // written.
        char buffer[16] = "untouched";
        // The size counts the terminator, so copying "hello" with a size of 5 keeps 4 letters.
        EXPECT_EQ(lstrcpynA(buffer, c.from, c.size), buffer);
        EXPECT_STREQ(buffer, c.result) << c.from << " into " << c.size;
    }
}

TEST(PlatformStrings, CompareInWordOrder) {
    struct Case {
        const char* a;
        const char* b;
        int exact;      // lstrcmpA
        int caseless;   // lstrcmpiA
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", -1, -1},
        {"a", "B", -1, -1},          // letters before case: unlike strcmp
        {"B", "a", 1, 1},
        {"a", "A", -1, 0},           // lower case first when only case differs
        {"Setup.EXE", "setup.exe", 1, 0},
        {"abc", "ab", 1, 1},
        {"", "a", -1, -1},
        {"_x", "ax", -1, -1},        // punctuation before letters
        {"9", "a", -1, -1},          // digits before letters
        {nullptr, "a", -1, -1},
        {nullptr, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        // The "(null)" text is used only in the failure message. The call itself gets the real
        // null.
        const char* a = c.a ? c.a : "(null)";
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.exact) << a << " vs " << c.b;
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.caseless) << a << " vs " << c.b;
    }
}

TEST(PlatformStrings, CopyAppendAndMeasure) {
    char buffer[16];
    // Ten characters plus the terminator fit in the 16-byte buffer.
    EXPECT_EQ(lstrcpyA(buffer, "Quonda"), buffer);
    EXPECT_EQ(lstrcatA(buffer, " SFX"), buffer);
    EXPECT_STREQ(buffer, "Quonda SFX");
    EXPECT_EQ(lstrlenA(buffer), 10);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

TEST(PlatformStrings, CharacterSteppingStaysInsideTheText) {
    const char text[] = "ab";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharNextA(text + 2), text + 2);  // the terminator: no further
    EXPECT_EQ(CharPrevA(text, text + 2), text + 1);
    EXPECT_EQ(CharPrevA(text, text), text);    // the start: no further back
}

}  // namespace
