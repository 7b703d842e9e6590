/*
 * Prepares start-up tests with a chosen own file. SetUp resets the platform layer and State, makes
 * a fresh /tmp folder and the three text blocks, and points OwnPath at own.exe inside it. TearDown
 * removes the folder. InstallOwnFile copies the file's StubHeader into the process before writing
 * the file.
 */
#include "support/own_file_fixture.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>

#include "base/guard.h"
#include "builder/stub_header_io.h"
#include "platform/posix/test_control.h"

namespace quonda_test {

void OwnFileTest::SetUp() {
    platform::Reset();
    ResetState();
    SystemLoopDepth = 0;
    char name[] = "/tmp/quonda-own-XXXXXX";
    // ASSERT_NE returns from SetUp when mkdtemp fails, leaving folder_ empty and no blocks
    // allocated.
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    State.CustomCaption = (char*)GlobalAlloc(GPTR, CAPTION_BLOCK);
    State.InfoText = (char*)GlobalAlloc(GPTR, INFO_BLOCK);
    State.MessageBuffer = (char*)GlobalAlloc(GPTR, MESSAGE_BLOCK);
    lstrcpyA(State.OwnPath, platform::WindowsPath(OwnHostPath()).c_str());
}

void OwnFileTest::TearDown() {
    platform::Reset();
    std::filesystem::remove_all(folder_);
}

void LoadStubHeader(const FileBytes& file) {
    quonda::StubHeaderRecord header = quonda::ReadStubHeader(file);
    memcpy(&StubHeader, header.raw.data(), STUB_HEADER_SIZE);
}

void OwnFileTest::WriteOwnFile(const FileBytes& file) const {
    std::ofstream(OwnHostPath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
}

void OwnFileTest::InstallOwnFile(const FileBytes& file) const {
    LoadStubHeader(file);
    WriteOwnFile(file);
}

int RunGuarded(void (*step)()) {
    // volatile keeps the code valid when InstallGuard returns again with a nonzero code after the
    // step unwinds.
    volatile int code = InstallGuard();
    if (code == 0) step();
    return code;
}

}  // namespace quonda_test
