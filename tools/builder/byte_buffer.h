// Little-endian fields in a byte vector. Every access is range-checked and
// throws BuildError, so a parser that forgot a length check reports a
// truncated file instead of reading past the end. Parsers still check the
// ranges they rely on first, to give a message that names the structure.
#ifndef QUONDA_BUILDER_BYTE_BUFFER_H
#define QUONDA_BUILDER_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/build_error.h"

namespace quonda {

using Bytes = std::vector<uint8_t>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
inline bool InRange(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

inline void RequireRange(const Bytes& bytes, uint64_t offset, uint64_t length) {
    if (!InRange(bytes.size(), offset, length))
        throw BuildError("truncated data: " + std::to_string(length) + " bytes at offset " +
                         std::to_string(offset) + " lie past the end (" +
                         std::to_string(bytes.size()) + " bytes)");
}

inline uint16_t GetU16(const Bytes& bytes, size_t offset) {
    RequireRange(bytes, offset, 2);
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t GetU32(const Bytes& bytes, size_t offset) {
    RequireRange(bytes, offset, 4);
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

inline void PutU16(Bytes& bytes, size_t offset, uint16_t value) {
    RequireRange(bytes, offset, 2);
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    RequireRange(bytes, offset, 4);
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rounds value up to a multiple of alignment, a power of two.
inline uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// "0x%08X" of a 32-bit value, for messages and the creation information.
inline std::string Hex32(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

}  // namespace quonda

#endif
