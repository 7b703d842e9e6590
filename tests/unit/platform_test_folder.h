// The fixture of the platform layer's own tests: a fresh layer, and a scratch
// host folder mapped as drive C: (fixed, labelled "SCRATCH"), removed
// afterwards.
#ifndef QUONDA_TESTS_UNIT_PLATFORM_TEST_FOLDER_H
#define QUONDA_TESTS_UNIT_PLATFORM_TEST_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/test_control.h"
#include "platform/posix/win_api.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        char name[] = "/tmp/quonda-platform-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        platform::MapDrive('C', root_, DRIVE_FIXED, "SCRATCH");
    }

    void TearDown() override {
        platform::Reset();
        std::filesystem::remove_all(root_);
    }

    // The host path of a path relative to the scratch folder.
    std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

    void MakeHostFolder(const std::string& relative) const {
        std::filesystem::create_directories(Host(relative));
    }

    void WriteHostFile(const std::string& relative, const std::string& content) const {
        std::ofstream(Host(relative), std::ios::binary) << content;
    }

    std::string ReadHostFile(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
};

#endif
