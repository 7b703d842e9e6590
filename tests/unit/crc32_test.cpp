#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "codec/crc32.h"
#include "container/sfx_state.h"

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

}  // namespace
