// The rule for entry paths shared by the stub and the builder: the joined
// path measured as the stub forms it, and the UTF-8 count the builder uses,
// which must take and refuse exactly the names the stub's own decoder does.
#include <gtest/gtest.h>

#include <string>

#include "common/path_rule.h"
#include "extract/entry_names.h"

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

TEST(PathRule, Utf8CountAgreesWithTheStubsDecoder) {
    const char* const texts[] = {
        "plain",           "caf\xC3\xA9",        "\xE2\x82\xAC",       "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80", "\xC0\xAF",           "\xE0\x80\xAF",       "\xED\xA0\x80",     "\xED\x9F\xBF",
        "\x80",            "abc\xC3",            "\xE2\x82",           "\xF8\x88\x80\x80\x80", "\xFF",
        "\xC3\xA9\xC3",    "a\xC2\x80" "b",      "\xEF\xBF\xBF",       "",
    };
    for (const char* text : texts) {
        EXPECT_EQ(Utf8Units(text), Utf8ToWide(text, nullptr)) << ::testing::PrintToString(std::string(text));
    }
}

}  // namespace
