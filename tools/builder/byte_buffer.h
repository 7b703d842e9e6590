// Little-endian fields in a byte vector. Every access is range-checked and
// throws BuildError, so a parser that forgot a length check reports a
// truncated file instead of reading past the end. Parsers still check the
// ranges they rely on first, to give a message that names the structure.
#ifndef QUONDA_BUILDER_BYTE_BUFFER_H
#define QUONDA_BUILDER_BYTE_BUFFER_H

#include <algorithm>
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

// Something that holds bytes at offsets without holding them in memory all
// at once (a file read by pieces, see archive_source.h).
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual size_t Size() const = 0;
    // Copies `length` bytes from `offset`, a range inside Size().
    virtual void Read(uint64_t offset, uint8_t* out, size_t length) const = 0;
};

// Where bytes are written: appended in order, with earlier bytes open to
// being written again or cut off (headers whose fields are known last).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Append(const uint8_t* data, size_t length) = 0;
    // [offset, offset + length) must lie inside Size().
    virtual void WriteAt(uint64_t offset, const uint8_t* data, size_t length) = 0;
    // Cuts the bytes off from `size` on, which must not exceed Size().
    virtual void Truncate(uint64_t size) = 0;
    virtual uint64_t Size() const = 0;
};

// A ByteSink in memory.
class MemorySink : public ByteSink {
public:
    void Append(const uint8_t* data, size_t length) override { bytes.insert(bytes.end(), data, data + length); }
    void WriteAt(uint64_t offset, const uint8_t* data, size_t length) override {
        RequireRange(bytes, offset, length);
        for (size_t i = 0; i < length; i++) bytes[static_cast<size_t>(offset) + i] = data[i];
    }
    void Truncate(uint64_t size) override { bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, bytes.size()))); }
    uint64_t Size() const override { return bytes.size(); }
    Bytes bytes;
};

// Read access to bytes in memory or behind a ByteReader, with the same
// range-checked field access as a Bytes buffer; built implicitly from either,
// so that a parser taking a ByteView reads both. The viewed object must
// outlive the view.
class ByteView {
public:
    ByteView(const Bytes& bytes) : data_(bytes.data()), size_(bytes.size()) {}
    ByteView(const ByteReader& reader) : size_(reader.Size()), reader_(&reader) {}
    size_t size() const { return size_; }
    // The bytes of [offset, offset + length), range-checked.
    Bytes Slice(uint64_t offset, uint64_t length) const;
    void CopyTo(uint64_t offset, uint8_t* out, size_t length) const {
        if (reader_) reader_->Read(offset, out, length);
        else std::copy(data_ + offset, data_ + offset + length, out);
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    const ByteReader* reader_ = nullptr;
};

inline void RequireRange(const ByteView& bytes, uint64_t offset, uint64_t length) {
    if (!InRange(bytes.size(), offset, length))
        throw BuildError("truncated data: " + std::to_string(length) + " bytes at offset " +
                         std::to_string(offset) + " lie past the end (" +
                         std::to_string(bytes.size()) + " bytes)");
}

inline Bytes ByteView::Slice(uint64_t offset, uint64_t length) const {
    RequireRange(*this, offset, length);
    Bytes bytes(static_cast<size_t>(length));
    if (length > 0) CopyTo(offset, bytes.data(), bytes.size());
    return bytes;
}

inline uint16_t GetU16(const ByteView& bytes, size_t offset) {
    RequireRange(bytes, offset, 2);
    uint8_t b[2];
    bytes.CopyTo(offset, b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline uint32_t GetU32(const ByteView& bytes, size_t offset) {
    RequireRange(bytes, offset, 4);
    uint8_t b[4];
    bytes.CopyTo(offset, b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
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
