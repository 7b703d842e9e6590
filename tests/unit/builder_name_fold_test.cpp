// Upper case as Windows' file systems take it, at the edges of the ranges
// the table is made of, and code page 1252 as names in it reach Windows.
#include <gtest/gtest.h>

#include "builder/name_fold.h"

namespace {

TEST(BuilderNameFold, UpperCaseAsWindowsComparesNames) {
    const struct {
        uint32_t c, upper;
    } cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'{', '{'}, {'A', 'A'},
        {0xE0, 0xC0}, {0xF6, 0xD6}, {0xF7, 0xF7} /* ÷ */, {0xFE, 0xDE}, {0xFF, 0x178}, {0xDF, 0xDF} /* ß */,
        {0xB5, 0xB5} /* micro sign */, {0x100, 0x100}, {0x101, 0x100}, {0x12F, 0x12E}, {0x131, 0x131} /* ı */,
        {0x133, 0x132}, {0x138, 0x138} /* ĸ */, {0x13A, 0x139}, {0x148, 0x147}, {0x149, 0x149} /* ŉ */,
        {0x14B, 0x14A}, {0x177, 0x176}, {0x178, 0x178}, {0x17E, 0x17D}, {0x17F, 0x17F} /* ſ */,
        {0x192, 0x191} /* ƒ */, {0x1C6, 0x1C4}, {0x1C5, 0x1C4},
        {0x3AC, 0x386}, {0x3AF, 0x38A}, {0x3B1, 0x391}, {0x3C2, 0x3A3} /* ς */, {0x3C9, 0x3A9}, {0x3CE, 0x38F},
        {0x391, 0x391}, {0x430, 0x410}, {0x44F, 0x42F}, {0x450, 0x400}, {0x45F, 0x40F}, {0x461, 0x460},
        {0x460, 0x460}, {0x4CF, 0x4C0}, {0x4D1, 0x4D0}, {0x561, 0x531}, {0x1EA1, 0x1EA0}, {0x1E9E, 0x1E9E},
        {0x2170, 0x2160}, {0xFF5A, 0xFF3A}, {0x10428, 0x10428} /* beyond the 16-bit table */,
    };
    for (const auto& c : cases) EXPECT_EQ(quonda::WindowsUpperCase(c.c), c.upper) << std::hex << c.c;
}

TEST(BuilderNameFold, NamesAreFoldedFromUtf8OrFromCodePage1252) {
    const struct {
        const char* name;
        bool utf8;
        const char* folded;
    } cases[] = {
        {"caf\xC3\xA9.txt", true, "CAF\xC3\x89.TXT"},
        {"caf\xE9.txt", false, "CAF\xC3\x89.TXT"},  // é in 1252
        {"\x9A\x9C\x9E\x9F", false, "\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8"},  // š œ ž Ÿ: Š Œ Ž Ÿ
        {"\x80\x81", false, "\xE2\x82\xAC\xC2\x81"},  // € and an undefined byte
        {"caf\xE9", true, "CAF\xC3\x89"},  // marked UTF-8 but not: taken as 1252
    };
    for (const auto& c : cases) EXPECT_EQ(quonda::FoldedName(c.name, c.utf8), c.folded) << c.name;
}

}  // namespace
