// The rule for entry paths shared by the stub and the builder: the joined
// path measured as the stub forms it, and the UTF-8 count the builder uses,
// which must take and refuse exactly the names the stub's own decoder does.
#include <gtest/gtest.h>

#include <string>

#include "common/path_rule.h"

namespace {

TEST(PathRule, JoinedLengthIsThatOfThePathTheStubForms) {
    const struct {
        const char* folder;
        const char* name;
        int length;
    } cases[] = {
        {"C:\\T", "a.txt", 10},        // C:\T\a.txt
        {"C:\\T\\", "a.txt", 10},      // the folder's own separator
        {"C:\\T/", "a.txt", 10},
        {"C:\\T", "/a.txt", 10},       // a file entry loses one leading separator
        {"C:\\T", "//a.txt", 11},      // only one
        {"C:\\T", "/d/", 8},           // a folder entry keeps it: C:\T\/d/
        {"C:\\T", "d/", 7},
        {"", "/a.txt", 6},             // no folder: the name as it is
        {"", "d/", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinedPathLength(c.folder, c.name), c.length) << c.folder << " + " << c.name;
}

// The UTF-16 units of a UTF-8 text, or -1 for text that is not UTF-8; the
// stub's wide file calls decode with the same routine.
TEST(PathRule, Utf8CountsUnitsAndRefusesWhatIsNotUtf8) {
    const struct {
        const char* text;
        int units;
    } cases[] = {
        {"plain", 5},            {"caf\xC3\xA9", 4},        {"\xE2\x82\xAC", 1},      {"\xF0\x9F\x98\x80", 2},
        {"\xF4\x8F\xBF\xBF", 2}, {"\xED\x9F\xBF", 1},     {"\xEF\xBF\xBF", 1},      {"a\xC2\x80" "b", 3},
        {"", 0},
        {"\xF4\x90\x80\x80", -1},  // past U+10FFFF
        {"\xC0\xAF", -1},           // overlong
        {"\xE0\x80\xAF", -1},       // overlong
        {"\xED\xA0\x80", -1},       // a surrogate
        {"\x80", -1},               // a stray continuation byte
        {"abc\xC3", -1},            // cut short
        {"\xE2\x82", -1},
        {"\xF8\x88\x80\x80\x80", -1},
        {"\xFF", -1},
        {"\xC3\xA9\xC3", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Units(c.text), c.units) << ::testing::PrintToString(std::string(c.text));
        uint16_t wide[8];
        EXPECT_EQ(Utf8ToUtf16(c.text, wide), c.units);
        if (c.units >= 0) {
            EXPECT_EQ(wide[c.units], 0) << "terminated";
        }
    }
    uint16_t pair[3];
    ASSERT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80", pair), 2);
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);
}

}  // namespace
