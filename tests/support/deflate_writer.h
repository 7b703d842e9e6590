// Writing DEFLATE streams by hand, bit by bit, for the malformed and edge
// cases no compressor produces.
#ifndef QUONDA_TESTS_SUPPORT_DEFLATE_WRITER_H
#define QUONDA_TESTS_SUPPORT_DEFLATE_WRITER_H

#include <array>
#include <cstdint>
#include <vector>

namespace quonda_test {

class BitWriter {
public:
    // value's n low bits, least significant first (header fields, extra bits).
    void Bits(uint32_t value, int n);
    // A Huffman code of len bits, most significant first.
    void Code(uint32_t code, int len);
    // Pads to a byte boundary with zero bits.
    void Align();
    void Byte(uint8_t byte) { Bits(byte, 8); }
    std::vector<uint8_t> Finish();  // the bytes so far, the last one padded

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;  // bits used in the last byte
};

// Canonical codes for a set of code lengths (0 = unused symbol).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths);

// The fixed code: literal/length symbol v and distance code d.
void FixedLiteral(BitWriter& out, int symbol);
void FixedDistance(BitWriter& out, int code);
// A whole back-reference in a fixed block: the length (3..258) and distance
// (1..32768) with their symbols and extra bits.
void FixedMatch(BitWriter& out, int length, int distance);

// One item of a dynamic block's code-length sequence: a symbol 0..18 and,
// for 16, 17 and 18, the value of its extra bits.
struct LengthItem {
    int symbol;
    int extra = 0;
};
// Items that state each length plainly (symbols 0..15, no repeats).
std::vector<LengthItem> PlainLengths(const std::vector<int>& lengths);

// A complete code-length code: symbols 0..12 four bits, 13..18 five bits.
std::array<int, 19> DefaultLengthCode();

// A dynamic block header: the three counts as given (hlit 257.., hdist 1..;
// all 19 code-length lengths are written), then the items.
void DynamicHeader(BitWriter& out, bool final, int hlit, int hdist,
                   const std::array<int, 19>& lengthCode, const std::vector<LengthItem>& items);

}  // namespace quonda_test

#endif
