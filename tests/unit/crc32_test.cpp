#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "base/sfx_state.h"
#include "codec/crc32.h"

namespace {

uint32_t Crc(const std::vector<uint8_t>& bytes) {
    State.CrcValue = 0xFFFFFFFFu;
    UpdateCrc(bytes.data(), (uint32_t)bytes.size());
    return ~State.CrcValue;
}

TEST(Crc32, GivesTheCheckValueOfTheNineDigits) {
    BuildCrcTable();
    std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc(digits), 0xCBF43926u);
}

TEST(Crc32, AgreesWithZlibOverRandomBlocksInPieces) {
    BuildCrcTable();
    std::mt19937 random(7);
    std::vector<uint8_t> data(100000);
    for (auto& b : data) b = (uint8_t)random();
    // Updating in uneven pieces must equal one pass.
    State.CrcValue = 0xFFFFFFFFu;
    size_t at = 0;
    for (size_t piece = 1; at < data.size(); piece = piece * 3 % 4099 + 1) {
        size_t n = std::min(piece, data.size() - at);
        UpdateCrc(data.data() + at, (uint32_t)n);
        at += n;
    }
    EXPECT_EQ(~State.CrcValue, (uint32_t)crc32(0, data.data(), (uInt)data.size()));
}

TEST(Crc32, EmptyRangeLeavesTheRegisterAlone) {
    BuildCrcTable();
    State.CrcValue = 0x12345678u;
    UpdateCrc(nullptr, 0);
    EXPECT_EQ(State.CrcValue, 0x12345678u);
}

// The register run one table step per byte, from a table made here bit by bit.
uint32_t ByteWise(uint32_t crc, const uint8_t* bytes, size_t count) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            table[n] = c;
        }
    while (count--) crc = table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    return crc;
}

TEST(Crc32, SeveralBytesAStepEqualOneAtATimeAtEveryAlignmentAndLength) {
    BuildCrcTable();
    std::mt19937 random(11);
    // Room for every start within 8 bytes of an 8-byte boundary.
    alignas(8) static uint8_t data[8 + 4200];
    for (auto& b : data) b = (uint8_t)random();
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 15, 16, 17, 23, 31, 33, 63, 64, 65, 2047, 2048, 4099};
    for (size_t start = 0; start < 8; start++) {
        for (size_t length : lengths) {
            for (uint32_t preset : {0xFFFFFFFFu, 0x0u, 0x89ABCDEFu}) {
                State.CrcValue = preset;
                UpdateCrc(data + start, (uint32_t)length);
                ASSERT_EQ(State.CrcValue, ByteWise(preset, data + start, length))
                    << "start " << start << ", length " << length << ", register " << preset;
            }
        }
    }
}

// Below 64 bytes the register goes a word a step; from 64 on, whole rounds
// of 32 bytes go through eight lanes first. Every length up to six rounds
// and a remainder of every size, from every start within a word, against
// one byte at a time.
TEST(Crc32, EveryLengthUpToSixRoundsOfTheLanesFromEveryStartEqualsOneByteAtATime) {
    BuildCrcTable();
    std::mt19937 random(13);
    alignas(8) static uint8_t data[8 + 6 * 32 + 32];
    for (auto& b : data) b = (uint8_t)random();
    for (size_t start = 0; start < 8; start++) {
        for (size_t length = 0; length + start <= sizeof data; length++) {
            for (uint32_t preset : {0xFFFFFFFFu, 0x0u, 0x89ABCDEFu}) {
                State.CrcValue = preset;
                UpdateCrc(data + start, (uint32_t)length);
                ASSERT_EQ(State.CrcValue, ByteWise(preset, data + start, length))
                    << "start " << start << ", length " << length << ", register " << preset;
            }
        }
    }
}

TEST(Crc32, ALargeBufferFromEveryStartEqualsOneByteAtATimeAndZlib) {
    BuildCrcTable();
    std::mt19937 random(17);
    std::vector<uint8_t> data(8 + (1 << 20) + 29);
    for (auto& b : data) b = (uint8_t)random();
    for (size_t start = 0; start < 8; start++) {
        const uint8_t* bytes = data.data() + start;
        size_t length = data.size() - 8;
        State.CrcValue = 0xFFFFFFFFu;
        UpdateCrc(bytes, (uint32_t)length);
        ASSERT_EQ(State.CrcValue, ByteWise(0xFFFFFFFFu, bytes, length)) << "start " << start;
        ASSERT_EQ(~State.CrcValue, (uint32_t)crc32(0, bytes, (uInt)length)) << "start " << start;
    }
}

TEST(Crc32, TheByteTableStaysTheOneDecryptionSteps) {
    // The traditional decryption takes single steps through CrcTable.
    BuildCrcTable();
    for (uint32_t n = 0; n < 256; n++) {
        uint8_t byte = (uint8_t)n;
        ASSERT_EQ(State.CrcTable[n], ByteWise(0, &byte, 1)) << n;
    }
}

}  // namespace
