#include <gtest/gtest.h>

#include <string>

#include "common/base_name.h"

namespace {

TEST(BaseName, TakesThePartAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\dir\\file.txt", "file.txt"},
        {"C:/dir/file.txt", "file.txt"},
        {"a\\b/c", "c"},              // either separator, the last one wins
        {"file.txt", "file.txt"},     // no separator: whole path
        {"C:\\dir\\", ""},            // ends in a separator: empty
        {"\\file", "\\file"},         // the first character never counts
        {"/", "/"},
        {"\\\\server\\share", "share"},
        {"x\\", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(BaseName(c.path)), c.name) << "path: " << c.path;
    }
}

TEST(BaseName, PointsIntoThePathItself) {
    const char path[] = "dir\\name";
    EXPECT_EQ(BaseName(path), path + 4);
}

}  // namespace
