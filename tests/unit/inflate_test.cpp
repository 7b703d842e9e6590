// The DEFLATE decoder against streams made by zlib, and hand-made streams for
// the malformed cases.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/inflate.h"
#include "extract/input_buffer.h"
#include "platform/posix/test_control.h"
#include "support/deflate_writer.h"
#include "support/entry_reader.h"
#include "support/inflate_driver.h"
#include "support/own_file_fixture.h"
#include "support/scratch_folder.h"

namespace {

using quonda_test::BitWriter;
using quonda_test::Bytes;
using quonda_test::CanonicalCodes;
using quonda_test::DynamicHeader;
using quonda_test::FixedDistance;
using quonda_test::FixedLiteral;
using quonda_test::FixedMatch;
using quonda_test::LengthItem;
using quonda_test::PlainLengths;
using quonda_test::InflateInMemory;
using quonda_test::RandomBytes;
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

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A stored block of the given bytes.
void StoredBlock(BitWriter& out, bool final, const Bytes& bytes) {
    out.Bits(final ? 1 : 0, 1);
    out.Bits(0, 2);
    out.Align();
    out.Bits(static_cast<uint32_t>(bytes.size()), 16);
    out.Bits(static_cast<uint32_t>(~bytes.size()) & 0xFFFF, 16);
    for (uint8_t byte : bytes) out.Byte(byte);
}

void FixedHeader(BitWriter& out, bool final) {
    out.Bits(final ? 1 : 0, 1);
    out.Bits(1, 2);
}

struct StreamCase {
    const char* name;
    Bytes stream;
    int result;
    Bytes output;  // checked when result is 0
};

// Lengths for a dynamic block: literal/length lengths (hlit of them) and
// distance lengths, with the given entries set.
std::vector<int> Lengths(int count, std::initializer_list<std::pair<int, int>> set) {
    std::vector<int> lengths(count, 0);
    for (auto [symbol, len] : set) lengths[symbol] = len;
    return lengths;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A dynamic block whose lengths are stated plainly, followed by symbols
// written with the codes the lengths make: each item of `data` is a
// literal/length symbol, optionally followed by extra bits and a distance
// code with its extra bits.
struct Symbol {
    int symbol;
    int extraBits = 0, extra = 0;
    int distance = -1, distanceBits = 0, distanceExtra = 0;
};

Bytes DynamicStream(const std::vector<int>& literals, const std::vector<int>& distances,
                    const std::vector<Symbol>& data) {
    BitWriter out;
    DynamicHeader(out, true, static_cast<int>(literals.size()), static_cast<int>(distances.size()),
                  quonda_test::DefaultLengthCode(), PlainLengths(Concat(literals, distances)));
    auto literalCodes = CanonicalCodes(literals);
    auto distanceCodes = CanonicalCodes(distances);
    for (const Symbol& s : data) {
        out.Code(literalCodes[s.symbol], literals[s.symbol]);
        out.Bits(static_cast<uint32_t>(s.extra), s.extraBits);
        if (s.distance >= 0) {
            out.Code(distanceCodes[s.distance], distances[s.distance]);
            out.Bits(static_cast<uint32_t>(s.distanceExtra), s.distanceBits);
        }
    }
    return out.Finish();
}

std::vector<StreamCase> StreamCases() {
    std::vector<StreamCase> cases;
    {
        BitWriter out;
        StoredBlock(out, false, {});
        StoredBlock(out, true, Text("ab"));
        cases.push_back({"stored LEN 0 then two bytes", out.Finish(), 0, Text("ab")});
    }
    {
        BitWriter out;
        out.Bits(1, 1);
        out.Bits(0, 2);
        out.Align();
        out.Bits(2, 16);
        out.Bits(0xFFFC, 16);  // not the complement of 2
        out.Bits(0x6261, 16);
        cases.push_back({"stored NLEN mismatch", out.Finish(), 1, {}});
    }
    {
        BitWriter out;
        out.Bits(1, 1);
        out.Bits(3, 2);
        out.Bits(0, 13);
        cases.push_back({"block type 3", out.Finish(), 2, {}});
    }
    const std::vector<int> oneDistance = Lengths(1, {{0, 1}});
    {
        // A literal, a length symbol and end of block, with two one-bit
        // distance codes: "a" then a copy of 3 at distance 1.
        auto literals = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
        auto distances = Lengths(2, {{0, 1}, {1, 1}});
        cases.push_back({"dynamic block", DynamicStream(literals, distances,
                                                        {{'a'}, {257, 0, 0, 0}, {256}}),
                         0, Text("aaaa")});
    }
    for (int hlitField : {30, 31}) {
        BitWriter out;
        DynamicHeader(out, true, 257 + hlitField, 1, quonda_test::DefaultLengthCode(), {});
        out.Bits(0, 32);
        cases.push_back({"HLIT out of range", out.Finish(), 1, {}});
    }
    for (int hdistField : {30, 31}) {
        BitWriter out;
        DynamicHeader(out, true, 257, 1 + hdistField, quonda_test::DefaultLengthCode(), {});
        out.Bits(0, 32);
        cases.push_back({"HDIST out of range", out.Finish(), 1, {}});
    }
    {
        // Repeat code 16 first repeats length 0; 17 and 18 fill the rest.
        BitWriter out;
        std::vector<LengthItem> items = {{16, 0}};          // lengths 0..2 = 0
        for (int i = 3; i < 'a'; i++) items.push_back({0});  // ..96
        items.push_back({1});                               // 'a' (97): 1
        items.push_back({18, 138 - 11});                    // 98..235
        items.push_back({18, 20 - 11});                     // 236..255
        items.push_back({1});                               // 256: 1
        items.push_back({1});                               // one distance length
        DynamicHeader(out, true, 257, 1, quonda_test::DefaultLengthCode(), items);
        out.Code(0, 1);  // 'a'
        out.Code(0, 1);
        out.Code(1, 1);  // end of block
        cases.push_back({"repeat 16 as the first code length", out.Finish(), 0, Text("aa")});
    }
    {
        // 18 repeats past the last of nl + nd lengths.
        BitWriter out;
        std::vector<LengthItem> items(255, LengthItem{0});
        items.push_back({1});
        items.push_back({1});       // 256 lengths so far + 1
        items.push_back({18, 0});   // 11 more, past 258
        DynamicHeader(out, true, 257, 1, quonda_test::DefaultLengthCode(), items);
        out.Bits(0, 16);
        cases.push_back({"repeat past the end of the lengths", out.Finish(), 1, {}});
    }
    {
        // A repeat that runs from the literal/length lengths into the
        // distance lengths: 16 repeats the 2 of symbol 256 for 257 and
        // distance codes 0 and 1.
        std::vector<LengthItem> good;
        for (int i = 0; i < 'a'; i++) good.push_back({0});
        good.push_back({1});               // 'a': 1
        good.push_back({18, 138 - 11});    // 98..235
        good.push_back({18, 20 - 11});     // 236..255
        good.push_back({2});               // 256: 2
        good.push_back({16, 0});           // 257: 2, distance 0: 2, distance 1: 2
        good.push_back({1});               // distance 2: 1
        BitWriter ok;
        DynamicHeader(ok, true, 258, 3, quonda_test::DefaultLengthCode(), good);
        ok.Code(0, 1);   // 'a'
        ok.Code(3, 2);   // 257: length 3
        ok.Code(2, 2);   // distance code 0: distance 1
        ok.Code(2, 2);   // end of block (256: code 10)
        cases.push_back({"repeat across into the distance lengths", ok.Finish(), 0, Text("aaaa")});
    }
    {
        auto lengthCode = quonda_test::DefaultLengthCode();
        lengthCode.fill(1);
        BitWriter out;
        DynamicHeader(out, true, 257, 1, lengthCode, {});
        out.Bits(0, 32);
        cases.push_back({"over-subscribed code-length code", out.Finish(), 2, {}});
    }
    {
        auto literals = Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}});
        cases.push_back({"over-subscribed literal/length code",
                         DynamicStream(literals, oneDistance, {}), 2, {}});
        literals = Lengths(257, {{'a', 1}, {256, 1}});
        cases.push_back({"over-subscribed distance code",
                         DynamicStream(literals, Lengths(3, {{0, 1}, {1, 1}, {2, 1}}), {}), 2, {}});
        literals = Lengths(257, {{'a', 2}, {256, 2}});
        cases.push_back({"incomplete literal/length code",
                         DynamicStream(literals, oneDistance, {{'a'}, {256}}), 1, {}});
        literals = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
        cases.push_back({"incomplete distance code",
                         DynamicStream(literals, Lengths(2, {{0, 1}, {1, 2}}), {{256}}), 1, {}});
    }
    {
        auto lengthCode = quonda_test::DefaultLengthCode();
        lengthCode.fill(0);
        lengthCode[1] = 2;
        lengthCode[2] = 2;
        BitWriter out;
        DynamicHeader(out, true, 257, 1, lengthCode, {});
        out.Bits(0, 32);
        cases.push_back({"incomplete code-length code", out.Finish(), 1, {}});
    }
    {
        // A code-length code of a single one-bit code is accepted: every
        // length becomes 1, which over-subscribes the literal/length code.
        auto lengthCode = quonda_test::DefaultLengthCode();
        lengthCode.fill(0);
        lengthCode[1] = 1;
        BitWriter out;
        DynamicHeader(out, true, 257, 1, lengthCode, std::vector<LengthItem>(258, LengthItem{1}));
        cases.push_back({"one-bit code-length code", out.Finish(), 2, {}});
        // Its spare pattern (a 1 bit) is refused, even where reading it as
        // length 0 would make a valid block ("a").
        BitWriter spare;
        DynamicHeader(spare, true, 257, 1, lengthCode, {});
        for (int symbol = 0; symbol < 258; symbol++)
            spare.Bits(symbol == 'a' || symbol == 256 ? 0 : 1, 1);
        spare.Code(0, 1);  // 'a'
        spare.Code(1, 1);  // end of block
        cases.push_back({"spare pattern of a one-bit code-length code", spare.Finish(), 1, {}});
    }
    {
        // A one-bit literal/length code: only end of block. Its spare
        // pattern decodes as invalid.
        auto literals = Lengths(257, {{256, 1}});
        cases.push_back({"one-bit literal/length code", DynamicStream(literals, oneDistance, {{256}}),
                         0, {}});
        BitWriter out;
        DynamicHeader(out, true, 257, 1, quonda_test::DefaultLengthCode(),
                      PlainLengths(Concat(literals, oneDistance)));
        out.Code(1, 1);
        out.Bits(0, 16);
        cases.push_back({"spare pattern of a one-bit literal/length code", out.Finish(), 1, {}});
        // A one-bit distance code: its spare pattern is invalid as well.
        auto withLength = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
        BitWriter distance;
        DynamicHeader(distance, true, 258, 1, quonda_test::DefaultLengthCode(),
                      PlainLengths(Concat(withLength, oneDistance)));
        distance.Code(0, 1);  // 'a'
        distance.Code(3, 2);  // 257
        distance.Code(1, 1);  // the spare distance pattern
        distance.Bits(0, 16);
        cases.push_back({"spare pattern of a one-bit distance code", distance.Finish(), 1, {}});
    }
    {
        // No distance codes at all: literals are fine, a length is refused.
        auto literals = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
        auto none = Lengths(1, {});
        cases.push_back({"literals only without distance codes",
                         DynamicStream(literals, none, {{'a'}, {'a'}, {256}}), 0, Text("aa")});
        cases.push_back({"a length without distance codes",
                         DynamicStream(literals, none, {{'a'}, {257}, {256}}), 1, {}});
        // No literal/length codes at all.
        cases.push_back({"no literal/length codes",
                         DynamicStream(Lengths(257, {}), oneDistance, {}), 1, {}});
    }
    for (int symbol : {286, 287}) {
        BitWriter out;
        FixedHeader(out, true);
        FixedLiteral(out, 'a');
        FixedLiteral(out, symbol);
        FixedDistance(out, 0);
        FixedLiteral(out, 256);
        cases.push_back({"fixed block: length symbol 286/287", out.Finish(), 1, {}});
    }
    for (int code : {30, 31}) {
        BitWriter out;
        FixedHeader(out, true);
        FixedLiteral(out, 'a');
        FixedLiteral(out, 257);
        FixedDistance(out, code);
        FixedLiteral(out, 256);
        cases.push_back({"fixed block: distance code 30/31", out.Finish(), 1, {}});
    }
    {
        // Symbol 285: length 258, no extra bits; distance 1 repeats the byte.
        BitWriter out;
        FixedHeader(out, true);
        FixedLiteral(out, 'x');
        FixedLiteral(out, 285);
        FixedDistance(out, 0);
        FixedLiteral(out, 'y');
        FixedLiteral(out, 256);
        Bytes expected(259, 'x');
        expected.push_back('y');
        cases.push_back({"length 258 at distance 1", out.Finish(), 0, expected});
    }
    {
        // Distance 32768: the byte 32768 positions back.
        Bytes first(32768);
        for (size_t i = 0; i < first.size(); i++) first[i] = static_cast<uint8_t>(i * 7 % 251);
        BitWriter out;
        StoredBlock(out, false, first);
        FixedHeader(out, true);
        FixedLiteral(out, 257);        // length 3
        FixedDistance(out, 29);        // 24577 + 13 extra bits
        out.Bits(32768 - 24577, 13);
        FixedLiteral(out, 256);
        Bytes expected = first;
        expected.insert(expected.end(), first.begin(), first.begin() + 3);
        cases.push_back({"distance 32768", out.Finish(), 0, expected});
    }
    return cases;
}

// Room for what a case's stream can produce.
size_t Capacity(const StreamCase& c) {
    return c.result == 0 ? c.output.size() + 1 : quonda_test::MaxInflatedSize(c.stream.size());
}

TEST_F(InflateTest, HandMadeStreams) {
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        auto decoded = InflateInMemory(c.stream, Capacity(c));
        EXPECT_EQ(decoded.result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(decoded.bytes, c.output);
        }
    }
}

// Codes up to 15 bits, through two levels of sub-tables below a 6-bit root
// (distances) and one below a 9-bit root (literals/lengths).
TEST_F(InflateTest, LongCodesGoThroughSubTables) {
    std::vector<int> literals(259, 0);
    for (int i = 0; i < 13; i++) literals['a' + i] = i + 1;  // lengths 1..13
    literals[257] = 14;
    literals[258] = 15;
    literals[256] = 15;
    std::vector<int> distances(16);
    for (int i = 0; i < 15; i++) distances[i] = i + 1;  // lengths 1..15, 15
    distances[15] = 15;
    static const int distanceBase[16] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193};
    static const int distanceExtra[16] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};

    std::vector<Symbol> data;
    Bytes expected;
    for (int i = 0; i < 300; i++) {
        int letter = 'a' + (i * 5) % 13;
        data.push_back({letter});
        expected.push_back(static_cast<uint8_t>(letter));
    }
    for (int code = 0; code < 16; code++) {
        // Length 3 (symbol 257) or 4 (258), at the code's base distance plus
        // its largest extra value.
        int length = 3 + code % 2;
        int distance = distanceBase[code] + (1 << distanceExtra[code]) - 1;
        data.push_back({257 + code % 2, 0, 0, code, distanceExtra[code], (1 << distanceExtra[code]) - 1});
        for (int i = 0; i < length; i++) expected.push_back(expected[expected.size() - distance]);
    }
    data.push_back({256});
    Bytes stream = DynamicStream(literals, distances, data);
    auto decoded = InflateInMemory(stream, 65536);
    ASSERT_EQ(decoded.result, 0);
    EXPECT_EQ(decoded.bytes, expected);
}

// Back-references of every length at short, middle and nearly window-wide
// distances, at every alignment to the window's end, against a plain
// byte-by-byte expansion.
TEST_F(InflateTest, BackReferencesOfEveryLengthAndDistance) {
    BitWriter out;
    out.Bits(1, 1);
    out.Bits(1, 2);
    Bytes expected;
    for (int i = 0; i < 32768; i++) {  // history for the far distances
        int literal = (i * 131 + i / 97) % 256;
        FixedLiteral(out, literal);
        expected.push_back(static_cast<uint8_t>(literal));
    }
    const int distances[] = {1,   2,   3,   4,   5,   6,     7,     8,     9,     15,    16,
                             17,  31,  64,  257, 1000, 32700, 32760, 32761, 32767, 32768};
    for (int length = 3; length <= 258; length++) {
        for (int distance : distances) {
            FixedMatch(out, length, distance);
            for (int i = 0; i < length; i++) expected.push_back(expected[expected.size() - distance]);
        }
        int literal = length % 256;  // shifts the alignment to the window's end
        FixedLiteral(out, literal);
        expected.push_back(static_cast<uint8_t>(literal));
    }
    FixedLiteral(out, 256);
    auto decoded = InflateInMemory(out.Finish(), expected.size() + 1);
    ASSERT_EQ(decoded.result, INFLATE_OK);
    ASSERT_EQ(decoded.bytes.size(), expected.size());
    EXPECT_TRUE(decoded.bytes == expected);
}

// A stream cut short anywhere is refused: the decoder must not run on over
// the last byte repeated.
TEST_F(InflateTest, EveryTruncationIsRefused) {
    const Bytes data = TextLike(6000, 11);
    for (int level : {0, 6}) {
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
            Bytes stream = RawDeflate(data, level, strategy);
            for (size_t cut = 0; cut < stream.size(); cut++) {
                auto decoded = InflateInMemory(stream.data(), cut, data.size());
                ASSERT_EQ(decoded.result, INFLATE_BAD_DATA) << "level " << level << " cut " << cut;
                ASSERT_LE(decoded.bytes.size(), data.size());
            }
        }
    }
}

struct WidthCase {
    std::vector<uint16_t> lengths;
    int requested;
    int result;
    int width;
};

TEST_F(InflateTest, BuildCodeTableResultsAndRootWidths) {
    const WidthCase cases[] = {
        {{0, 0, 0}, 9, 0, 0},                 // no code: no table
        {{1, 1}, 9, 0, 1},                    // lowered to the longest code
        {{3, 3, 3, 3, 3, 3, 3, 3}, 2, 0, 3},  // raised to the shortest code
        {{1, 2, 3, 3}, 9, 0, 3},
        {{1, 0, 0}, 7, 0, 1},                 // a single one-bit code counts as complete
        {{2, 2, 2}, 7, 1, 2},                 // incomplete
        {{1, 1, 1}, 7, 2, 1},                 // over-subscribed
        {{1, 2, 2, 2}, 7, 2, 2},
    };
    for (const WidthCase& c : cases) {
        CodeTable table = nullptr;
        int width = c.requested;
        int result = BuildCodeTable(c.lengths.data(), static_cast<int>(c.lengths.size()),
                                    static_cast<int>(c.lengths.size()), nullptr, nullptr, &table,
                                    &width);
        EXPECT_EQ(result, c.result);
        if (result < 2) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(table == nullptr, c.width == 0);
        }
        FreeCodeTable(table);
    }
    EXPECT_EQ(platform::LiveMemoryBlocks(), 0u);
}

// Tables are released at the end of every block, on success and failure.
TEST_F(InflateTest, TablesAreReleasedAfterEachBlock) {
    quonda_test::PrepareDecoder();
    size_t before = platform::LiveMemoryBlocks();
    for (const StreamCase& c : StreamCases()) {
        InflateInMemory(c.stream, Capacity(c));
        EXPECT_EQ(platform::LiveMemoryBlocks(), before) << c.name;
    }
}

// Decodes `stream` in memory under its own guard with `budget` bytes of
// memory to hand out; the guard's code. Decoded here rather than through the
// driver: the unwinding skips destructors, so nothing on the way may own
// memory.
int DecodeWithBudget(const Bytes& stream, long long budget) {
    static const Bytes* input;
    static uint8_t area[65536];
    input = &stream;
    platform::SetMemoryBudget(budget);
    int code = quonda_test::RunGuarded([] {
        State.InputNext = const_cast<uint8_t*>(input->data());
        State.InputAvail = static_cast<int>(input->size());
        State.OutputNext = area;
        State.OutputCount = 0;
        State.MemoryMode = 1;
        DecodeDeflateStream();
    });
    State.MemoryMode = 0;
    platform::SetMemoryBudget(-1);
    return code;
}

// A chunk that cannot be allocated is fatal; the chunks of the table being
// built are released first.
TEST_F(InflateTest, NoMemoryForATableIsFatal) {
    quonda_test::PrepareDecoder();
    size_t before = platform::LiveMemoryBlocks();
    // Room for the fixed literal/length table's root (7 bits) but not for
    // its first sub-table.
    int code = DecodeWithBudget(RawDeflate(Text("hello hello hello"), 6, Z_FIXED),
                                static_cast<long long>((128 + 1) * sizeof(CodeEntry) + 8));
    EXPECT_EQ(code, GUARD_FAILED);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text, "not enough memory");
    EXPECT_EQ(platform::LiveMemoryBlocks(), before);
}

// Whichever allocation fails (a literal/length, distance or code-length
// table, root or sub-table), nothing stays allocated once the guard's owner
// has handed back the block's tables, as an extraction run does.
TEST_F(InflateTest, NoMemoryAtAnyPointOfABlockLeavesNoTableBehind) {
    quonda_test::PrepareDecoder();
    const std::pair<const char*, Bytes> streams[] = {
        {"fixed block", RawDeflate(Text("hello hello hello"), 6, Z_FIXED)},
        {"dynamic block", RawDeflate(Text("dynamic tables for these words, and for these words again"), 9,
                                     Z_DEFAULT_STRATEGY)},
    };
    for (const auto& named : streams) {
        SCOPED_TRACE(named.first);
        const size_t before = platform::LiveMemoryBlocks();
        int failures = 0;
        for (long long budget = 0;; budget += static_cast<long long>(sizeof(CodeEntry))) {
            const size_t boxes = platform::MessageBoxes().size();
            int code = DecodeWithBudget(named.second, budget);
            if (code != 0) ReleaseBlockTables();
            ASSERT_EQ(platform::LiveMemoryBlocks(), before) << "budget " << budget;
            if (code == 0) break;
            failures++;
            ASSERT_EQ(code, GUARD_FAILED);
            ASSERT_EQ(platform::MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(platform::MessageBoxes().back().text, "not enough memory");
        }
        // The sweep went through the allocations of more than one table.
        EXPECT_GT(failures, 200);
    }
}

// What zlib decodes of the first `cut` bytes of a stream: every symbol whose
// bits all lie within them.
size_t ZlibDecodesOfPrefix(const Bytes& stream, size_t cut, size_t room) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return 0;
    Bytes out(room + 1);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(cut);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    size_t produced = z.total_out;
    inflateEnd(&z);
    return produced;
}

// A stream read as an extraction reads an entry: from a file, in reads of
// 2048 bytes, the first `size` bytes of it; the output through the sink in
// file mode into another file.
struct FileDecoded {
    int result;
    Bytes written;   // what reached the output file in full blocks
    uint32_t reads;  // reads of the input
};

FileDecoded DecodeFromFile(const quonda_test::ScratchFolder& folder, const Bytes& stream,
                           size_t size) {
    quonda_test::WriteHostFile(folder / "stream", stream);
    static uint32_t reads;
    reads = 0;
    platform::FailReads([](HFILE, LONG, UINT) {
        reads++;
        return false;
    });
    quonda_test::StartFileDecode(_lopen(platform::WindowsPath(folder / "stream").c_str(), OF_READ),
                                 _lcreat(platform::WindowsPath(folder / "out").c_str(), 0), size);
    int result = DecodeDeflateStream();
    _lclose(State.ArchiveFile);
    _lclose(State.OutputFile);
    State.ArchiveFile = State.OutputFile = 0;
    platform::FailReads(nullptr);
    return {result, quonda_test::ReadHostFile(folder / "out"), reads};
}

// Streams whose stored blocks and literal runs cross the 2048-byte input
// blocks and the end of the window, read from a file as an entry is: the
// whole stream decodes to its data, and a stream cut short around each input
// block's end (where the decoder refills) and at a spread of other points
// is refused with what zlib decodes of it flushed in whole windows, no more.
// The CRC of the whole run is that of the bytes written.
TEST_F(InflateTest, StreamsReadInInputBlocksAcrossTheWindowEnd) {
    struct Case {
        const char* name;
        Bytes data;
        Bytes stream;
    };
    std::vector<Case> cases;
    {
        // 1001 literals put the stored bytes at odd places in the window and
        // the input; 65535 stored bytes then cross the window's end twice.
        Bytes data = TextLike(1001, 5);
        BitWriter out;
        FixedHeader(out, false);
        for (uint8_t byte : data) FixedLiteral(out, byte);
        FixedLiteral(out, 256);
        Bytes stored = RandomBytes(65535, 9);
        StoredBlock(out, false, stored);
        Bytes tail = RandomBytes(3000, 10);
        StoredBlock(out, true, tail);
        data.insert(data.end(), stored.begin(), stored.end());
        data.insert(data.end(), tail.begin(), tail.end());
        cases.push_back({"stored blocks across refills and the window's end", data, out.Finish()});
    }
    {
        Bytes data = TextLike(70000, 6);
        cases.push_back({"literals only (Huffman only)", data, RawDeflate(data, 6, Z_HUFFMAN_ONLY)});
    }
    {
        Bytes data = TextLike(70000, 8);
        cases.push_back({"literals and back-references", data, RawDeflate(data, 1)});
    }
    {
        Bytes data = RandomBytes(70000, 12);
        cases.push_back({"stored by zlib", data, RawDeflate(data, 6)});
    }

    quonda_test::ScratchFolder folder("inflate");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDecoded whole = DecodeFromFile(folder, c.stream, c.stream.size());
        ASSERT_EQ(whole.result, INFLATE_OK);
        // The last, partial block stays in the sink; the rest is written.
        size_t full = c.data.size() - static_cast<size_t>(State.OutputCount);
        ASSERT_EQ(whole.written.size(), full);
        ASSERT_TRUE(std::equal(whole.written.begin(), whole.written.end(), c.data.begin()));
        // Whole windows go to the file from the window itself: the CRC
        // still covers exactly what was written.
        EXPECT_EQ(~State.CrcValue, crc32(0, whole.written.data(), static_cast<uInt>(full)));
        EXPECT_EQ(whole.reads, (c.stream.size() + INPUT_BLOCK - 1) / INPUT_BLOCK);

        std::vector<size_t> cuts;
        for (size_t end = INPUT_BLOCK; end < c.stream.size(); end += INPUT_BLOCK)
            for (size_t cut = end - 3; cut <= end + 3 && cut < c.stream.size(); cut++)
                cuts.push_back(cut);
        for (size_t cut = 1; cut < c.stream.size(); cut += c.stream.size() / 97 + 1) cuts.push_back(cut);
        for (size_t cut : cuts) {
            FileDecoded cutShort = DecodeFromFile(folder, c.stream, cut);
            size_t decoded = ZlibDecodesOfPrefix(c.stream, cut, c.data.size());
            size_t flushed = decoded / WINDOW_SIZE * WINDOW_SIZE;
            ASSERT_EQ(cutShort.result, INFLATE_BAD_DATA) << "cut " << cut;
            ASSERT_EQ(cutShort.written.size(), flushed) << "cut " << cut;
            ASSERT_TRUE(std::equal(cutShort.written.begin(), cutShort.written.end(), c.data.begin()))
                << "cut " << cut;
            EXPECT_EQ(State.OutputCount, 0) << "cut " << cut;
        }
    }
}

}  // namespace
