/*
 * Writes DEFLATE bit streams by hand for tests. BitWriter packs bits into bytes starting at the
 * lowest bit, and Code sends Huffman codes highest bit first. The helpers use these to write
 * fixed-Huffman literals and length/distance matches, or a dynamic block header built from
 * declared code lengths.
 */
#include "support/deflate_writer.h"

#include <cstddef>

namespace quonda_test {

void BitWriter::Bits(uint32_t value, int n) {
    for (int i = 0; i < n; i++) {
        // A byte is added only when the last one is full; used_ counts the bits already taken in
        // it and wraps from 7 back to 0.
        if (used_ == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << used_);
        used_ = (used_ + 1) & 7;
    }
}

void BitWriter::Code(uint32_t code, int len) {
    for (int i = len - 1; i >= 0; i--) Bits((code >> i) & 1, 1);
}

void BitWriter::Align() {
    // Pads the last byte with zero bits; does nothing when already on a byte boundary.
    if (used_) Bits(0, 8 - used_);
}

std::vector<uint8_t> BitWriter::Finish() { return bytes_; }

std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[17] = {};
    for (int len : lengths) count[len]++;
    // Lengths of zero mark unused symbols and must not shift the codes; lengths above 16 would
    // index past count. For lengths {2,1,3,3}, next[1..3] is {0,2,6} and the codes are
    // {10,0,110,111}.
    count[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (int len = 1; len <= 16; len++) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (std::size_t v = 0; v < lengths.size(); v++)
        if (lengths[v]) codes[v] = next[lengths[v]]++;
    return codes;
}

void FixedLiteral(BitWriter& out, int symbol) {
    // Symbol 65, for example, is sent as 0x71 in 8 bits.
    if (symbol < 144) out.Code(0x30 + symbol, 8);
    else if (symbol < 256) out.Code(0x190 + (symbol - 144), 9);
    else if (symbol < 280) out.Code(symbol - 256, 7);
    else out.Code(0xC0 + (symbol - 280), 8);
}

void FixedDistance(BitWriter& out, int code) { out.Code(code, 5); }

void FixedMatch(BitWriter& out, int length, int distance) {
    static const int lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int distanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,
                                         33,   49,   65,   97,   129,  193,   257,   385,   513,  769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    // Scans down to the largest base not above length: 12 takes base 11, symbol 265, one extra bit
    // of value 1, and 258 takes symbol 285 with no extra bits.
    int l = 28;
    while (lengthBase[l] > length) l--;
    FixedLiteral(out, 257 + l);
    out.Bits(static_cast<uint32_t>(length - lengthBase[l]), lengthExtra[l]);
    // Distance 5 takes base 5 (code 4) with one extra bit of value 0.
    int d = 29;
    while (distanceBase[d] > distance) d--;
    FixedDistance(out, d);
    out.Bits(static_cast<uint32_t>(distance - distanceBase[d]), distanceExtra[d]);
}

std::vector<LengthItem> PlainLengths(const std::vector<int>& lengths) {
    std::vector<LengthItem> items;
    for (int len : lengths) items.push_back({len});
    return items;
}

std::array<int, 19> DefaultLengthCode() {
    std::array<int, 19> lengths{};
    // Thirteen lengths of 4 and six of 5 make a complete code, since 13/16 + 6/32 = 1.
    for (int i = 0; i < 19; i++) lengths[i] = i < 13 ? 4 : 5;
    return lengths;
}

void DynamicHeader(BitWriter& out, bool final, int hlit, int hdist,
                   const std::array<int, 19>& lengthCode, const std::vector<LengthItem>& items) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    out.Bits(final ? 1 : 0, 1);
    out.Bits(2, 2);
    out.Bits(static_cast<uint32_t>(hlit - 257), 5);
    out.Bits(static_cast<uint32_t>(hdist - 1), 5);
    // HCLEN is always 15, so all 19 code-length lengths are sent, each in 3 bits, which limits
    // them to 0..7.
    out.Bits(19 - 4, 4);
    for (int i = 0; i < 19; i++) out.Bits(static_cast<uint32_t>(lengthCode[order[i]]), 3);
    std::vector<int> codeLengths(lengthCode.begin(), lengthCode.end());
    std::vector<uint32_t> codes = CanonicalCodes(codeLengths);
    for (const LengthItem& item : items) {
        out.Code(codes[item.symbol], lengthCode[item.symbol]);
        // Repeat counts follow the symbol's code and are written lowest bit first, like other
        // extra bits.
        if (item.symbol == 16) out.Bits(static_cast<uint32_t>(item.extra), 2);
        if (item.symbol == 17) out.Bits(static_cast<uint32_t>(item.extra), 3);
        if (item.symbol == 18) out.Bits(static_cast<uint32_t>(item.extra), 7);
    }
}

}  // namespace quonda_test
