// The DEFLATE decoder against streams made by zlib, and hand-made streams for
// the malformed cases.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "codec/inflate.h"
#include "container/sfx_state.h"
#include "platform/posix/test_control.h"
#include "support/inflate_driver.h"

namespace {

using quonda_test::Bytes;
using quonda_test::InflateInMemory;
using quonda_test::RawDeflate;

class InflateTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
    }
};

// Text-like data: words from a small vocabulary, so every kind of code shows.
Bytes TextLike(size_t size, unsigned seed) {
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                        "lazy ", "dog\n", "archive ", "volume ", "entry, "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const char* word = words[random() % 11];
        out.insert(out.end(), word, word + strlen(word));
    }
    out.resize(size);
    return out;
}

Bytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& byte : out) byte = static_cast<uint8_t>(random());
    return out;
}

struct ZlibCase {
    int level;
    int strategy;
};

TEST_F(InflateTest, DecodesZlibStreamsOfEveryLevelStrategyAndBoundarySize) {
    const ZlibCase cases[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY},
                              {6, Z_DEFAULT_STRATEGY}, {9, Z_DEFAULT_STRATEGY},
                              {6, Z_FIXED},            {6, Z_HUFFMAN_ONLY},
                              {6, Z_RLE}};
    const size_t sizes[] = {0, 1, 2047, 2048, 2049, 32767, 32768, 32769, 65536, 100000};
    for (const ZlibCase& c : cases) {
        for (size_t size : sizes) {
            for (int kind = 0; kind < 2; kind++) {
                Bytes data = kind == 0 ? TextLike(size, 7 + (unsigned)size) : RandomBytes(size, 3);
                Bytes stream = RawDeflate(data, c.level, c.strategy);
                auto decoded = InflateInMemory(stream, size + 65536);
                SCOPED_TRACE("level " + std::to_string(c.level) + " strategy " +
                             std::to_string(c.strategy) + " size " + std::to_string(size) +
                             " kind " + std::to_string(kind));
                ASSERT_EQ(decoded.result, INFLATE_OK);
                ASSERT_EQ(decoded.bytes, data);
            }
        }
    }
}

}  // namespace
