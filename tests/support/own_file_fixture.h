// The process as start-up leaves it just before the container's set-up, with
// a chosen file as the program's own .exe: a fresh platform layer, a fresh
// State with the start-up text blocks allocated, the file's StubHeader copied
// into the process's StubHeader (as loading the image would) and OwnPath
// naming the file. The file lives in a scratch folder removed afterwards.
#ifndef QUONDA_TESTS_SUPPORT_OWN_FILE_FIXTURE_H
#define QUONDA_TESTS_SUPPORT_OWN_FILE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/sfx_state.h"

namespace quonda_test {

using FileBytes = std::vector<uint8_t>;

class OwnFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Where the own file goes (host path); it need not exist.
    std::string OwnHostPath() const { return folder_ + "/own.exe"; }
    // Writes file as the own file (without touching StubHeader).
    void WriteOwnFile(const FileBytes& file) const;
    // LoadStubHeader and WriteOwnFile together: the image as built.
    void InstallOwnFile(const FileBytes& file) const;

    std::string folder_;
};

// Copies the StubHeader found in file into the process's StubHeader.
void LoadStubHeader(const FileBytes& file);

// Runs one step under an ExtractGuard: 0 when it returned, else the code it
// unwound with.
int RunGuarded(void (*step)());

}  // namespace quonda_test

#endif
