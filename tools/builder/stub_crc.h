// The stub CRC: CRC-32 (the ZIP polynomial) of the built file from its start,
// or from its section table, up to the first byte of the ZIP data, with the
// 4-byte CRC field of the StubHeader counted as zero. The stub computes the
// same value over its own file and refuses to run when they differ.
#ifndef QUONDA_BUILDER_STUB_CRC_H
#define QUONDA_BUILDER_STUB_CRC_H

#include <cstddef>
#include <cstdint>

#include "builder/byte_buffer.h"

namespace quonda {

// Where the range starts: 0, or with SFXF_CRC_FROM_SECTIONS in flags the
// PE offset (the u32 at 0x3C) plus the 248 bytes of PE headers.
uint32_t StubCrcStart(const Bytes& file, uint32_t flags);

// The CRC over [StubCrcStart, zipDataOffset) with the field at
// crcFieldOffset taken as zero wherever it falls inside the range.
uint32_t ComputeStubCrc(const Bytes& file, uint32_t flags, uint32_t zipDataOffset,
                        size_t crcFieldOffset);

}  // namespace quonda

#endif
