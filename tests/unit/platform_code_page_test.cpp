/*
 * Checks the POSIX layer's OEM-to-ANSI conversion. A table of upper-half bytes is compared with
 * their expected results, including best-fit look-alikes and '?' where none fits. Bytes below 128
 * must pass through unchanged, and one buffer can serve as both source and target, with only the
 * given count converted.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/win_api.h"

namespace {

TEST(PlatformCodePage, OemBytesBecomeTheirAnsiCharacters) {
    struct Case {
        unsigned char oem;
        unsigned char ansi;
    } cases[] = {
        {0x81, 0xFC},  // ü, as measured under Wine
        {0x80, 0xC7},  // Ç
        {0x8E, 0xC4},  // Ä
        {0x9C, 0xA3},  // £
        {0x9F, 0x83},  // ƒ
        {0xA5, 0xD1},  // Ñ
        {0xE1, 0xDF},  // ß
        {0xF8, 0xB0},  // °
        {0xFF, 0xA0},  // no-break space
        {0xC4, '-'},   // ─ best fit
        {0xB3, '|'},   // │
        {0xDA, '+'},   // ┌
        {0xCD, '='},   // ═
        {0xE0, 'a'},   // α
        {0xB0, '?'},   // ░ has no look-alike
    };
    for (const auto& c : cases) {
        char from = (char)c.oem;
        char to = 0;
        EXPECT_TRUE(OemToCharBuffA(&from, &to, 1));
        EXPECT_EQ((unsigned char)to, c.ansi) << std::hex << (int)c.oem;
    }
}

TEST(PlatformCodePage, LowerHalfIsUnchanged) {
    char from[128];
    char to[128];
    for (int i = 0; i < 128; ++i) from[i] = (char)i;
    ASSERT_TRUE(OemToCharBuffA(from, to, sizeof from));
    for (int i = 0; i < 128; ++i) EXPECT_EQ(to[i], (char)i) << i;
}

TEST(PlatformCodePage, ConvertsInPlaceAndOnlyTheLengthGiven) {
    char text[] = "M\x81nchen \x81";
    // Only the first 8 bytes are converted, so the second 0x81, at index 8, keeps its OEM value
    // while the one at index 1 changes.
    ASSERT_TRUE(OemToCharBuffA(text, text, 8));
    EXPECT_EQ(std::string(text), "M\xFCnchen \x81");
}

}  // namespace
