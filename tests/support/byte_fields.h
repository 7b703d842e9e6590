// Little-endian fields of byte vectors, and a CRC-32 worked out bit by bit,
// for tests that read or patch the files the builder writes.
#ifndef QUONDA_TESTS_SUPPORT_BYTE_FIELDS_H
#define QUONDA_TESTS_SUPPORT_BYTE_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quonda_test {

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
inline void SetU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

// CRC-32 (reflected 0xEDB88320) of bytes [begin, end), independent of the
// table-driven code under test.
inline uint32_t ReferenceCrc(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = begin; i < end; i++) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

}  // namespace quonda_test

#endif
