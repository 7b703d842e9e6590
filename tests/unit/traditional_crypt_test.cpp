// Traditional ZIP decryption against archives encrypted by Info-ZIP zip and
// by 7-Zip, through the input buffer and the decoder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "base/zip_records.h"
#include "codec/traditional_crypt.h"
#include "platform/posix/test_control.h"
#include "support/entry_reader.h"
#include "support/own_file_fixture.h"
#include "support/scratch_folder.h"

namespace quonda_test {
namespace {

// FIXTURES_DIR is fixed at compile time; the encrypted archives and their plain files lie in one
// folder.
const std::string kFixtures = std::string(FIXTURES_DIR) + "/encrypted/";

class TraditionalCryptTest : public ::testing::Test {
protected:
    // Resets the platform test layer after each test, so its state does not carry into the next.
    void TearDown() override {
        platform::Reset();
    }
    // scratch_ is declared before folder_, so it is constructed first and folder_'s initializer
    // can read its path.
    ScratchFolder scratch_{"crypt"};
    const std::string folder_ = scratch_.Path();
};

struct EncryptedCase {
    const char* zip;
    const char* password;
    const char* plain;
    bool descriptor;  // general-purpose bit 3: the check byte is the time's
};

// Two writers are covered, each with stored and deflated data. The high-byte password checks a
// byte above 0x7F.
const EncryptedCase kCases[] = {
    {"infozip-stored.zip", "secret", "hello.txt", true},
    {"infozip-stored-large.zip", "secret", "text.txt", true},
    {"infozip-deflated.zip", "secret", "text.txt", true},
    {"infozip-highbyte.zip", "caf\xe9!", "text.txt", true},
    {"7z-stored.zip", "secret", "hello.txt", false},
    {"7z-deflated.zip", "secret", "text.txt", false},
};

TEST_F(TraditionalCryptTest, DecryptsArchivesOfOtherTools) {
    for (const EncryptedCase& c : kCases) {
        SCOPED_TRACE(c.zip);
        OpenFirstEntry(kFixtures + c.zip);
        ASSERT_TRUE(State.EntryEncrypted);
        // The descriptor bit comes from the local header that OpenFirstEntry read, and it chooses
        // which check byte the header is compared with.
        EXPECT_EQ(State.HasDescriptor != 0, c.descriptor);
        // State.PasswordText is a char*, hence the const_cast.
        State.PasswordText = const_cast<char*>(c.password);
        uint32_t size = State.CompressedLeft;
        // 1 means the password passed the check byte. The encryption header is then taken out of
        // the count of compressed bytes left.
        ASSERT_EQ(ReadEncryptionHeader(), 1);
        EXPECT_EQ(State.CompressedLeft, size - ENCRYPTION_HEADER_SIZE);
        ExtractedEntry entry = ExtractOpenEntry(folder_ + "/out");
        EXPECT_EQ(entry.bytes, ReadHostFile(kFixtures + c.plain));
        // The CRC of the decrypted and extracted bytes must equal the one in the local header.
        EXPECT_EQ(entry.crc, LocalU32(LOCAL_CRC_OFFSET));
    }
}

TEST_F(TraditionalCryptTest, WrongPasswordAndWrongCheckByteRuleAreRefused) {
    for (const EncryptedCase& c : kCases) {
        SCOPED_TRACE(c.zip);
        OpenFirstEntry(kFixtures + c.zip);
        // "Secret" differs from each fixture's password; each fixture is expected to refuse it at
        // the check byte.
        State.PasswordText = const_cast<char*>("Secret");
        EXPECT_EQ(ReadEncryptionHeader(), 0);
        // The right password, compared with the other rule's check byte.
        OpenFirstEntry(kFixtures + c.zip);
        State.PasswordText = const_cast<char*>(c.password);
        // Flipping the bit compares the right password's header with the other rule's check byte,
        // which must fail.
        State.HasDescriptor = !State.HasDescriptor;
        EXPECT_EQ(ReadEncryptionHeader(), 0);
    }
}

TEST_F(TraditionalCryptTest, NoPasswordReadsNothing) {
    OpenFirstEntry(kFixtures + "7z-stored.zip");
    // A seek of 0 from FILE_CURRENT only reports the position. Equal positions before and after
    // show that nothing was read.
    LONG before = _llseek(State.ArchiveFile, 0, FILE_CURRENT);
    uint32_t left = State.CompressedLeft;
    State.PasswordText = nullptr;
    EXPECT_EQ(ReadEncryptionHeader(), 0);
    EXPECT_EQ(_llseek(State.ArchiveFile, 0, FILE_CURRENT), before);
    EXPECT_EQ(State.CompressedLeft, left);
}

TEST_F(TraditionalCryptTest, ShortEncryptionHeaderIsReadError14) {
    // The archive cut 5 bytes into the encryption header.
    std::vector<uint8_t> zip = ReadHostFile(kFixtures + "7z-stored.zip");
    // 30 is the fixed local header and 9 the name's length, so the file ends after 5 bytes of the
    // encryption header.
    zip.resize(30 + 9 + 5);  // local header, "hello.txt", 5 header bytes
    std::string path = folder_ + "/cut.zip";
    WriteHostFile(path, zip);
    OpenFirstEntry(path);
    State.PasswordText = const_cast<char*>("secret");
    // The short read goes through the error path, which shows one box ending in error number 14;
    // RunGuarded turns the bail-out into GUARD_FAILED.
    EXPECT_EQ(RunGuarded([] { ReadEncryptionHeader(); }), GUARD_FAILED);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text,
              "Error reading " + platform::WindowsPath(path) +
                  ".  Possible cause: bad disk or file transfer error. <14>");
}

}  // namespace
}  // namespace quonda_test
