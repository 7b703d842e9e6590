// Computing the stub CRC with zlib's crc32 (the same polynomial as ZIP).
#include "builder/stub_crc.h"

#include <zlib.h>

#include "base/stub_header.h"

namespace quonda {

// With SFXF_CRC_FROM_SECTIONS the start is the u32 at PE_OFFSET_FIELD plus PE_HEADERS_SPAN, summed
// in 64 bits so a huge PE offset cannot wrap round and pass the size check; a PE offset of 0x80
// gives 128 + 248 = 376.
uint32_t StubCrcStart(const Bytes& file, uint32_t flags) {
    if (!(flags & SFXF_CRC_FROM_SECTIONS)) return 0;
    const uint64_t start = uint64_t{GetU32(file, PE_OFFSET_FIELD)} + PE_HEADERS_SPAN;
    if (start > file.size()) throw BuildError("the stub CRC would start past the end of the file");
    return static_cast<uint32_t>(start);
}

uint32_t ComputeStubCrc(const Bytes& file, uint32_t flags, uint32_t zipDataOffset,
                        size_t crcFieldOffset) {
    const uint32_t start = StubCrcStart(file, flags);
    // A range that ends before its start or past the file is refused; zipDataOffset equal to start
    // gives the CRC of no bytes.
    if (zipDataOffset < start || zipDataOffset > file.size())
        throw BuildError("the stub CRC range is empty or reaches past the end of the file");
    Bytes range(file.begin() + start, file.begin() + zipDataOffset);
    // The field is zeroed in a copy, so the file keeps its bytes; field bytes outside the range
    // are skipped.
    for (size_t i = 0; i < 4; i++) {
        const size_t at = crcFieldOffset + i;
        if (at >= start && at < zipDataOffset) range[at - start] = 0;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, range.data(), static_cast<uInt>(range.size()));
    return static_cast<uint32_t>(crc);
}

}  // namespace quonda
