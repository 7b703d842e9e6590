// Finding, reading and writing the StubHeader in file bytes. The header is
// found by its 8-byte marker; the field offsets come from
// base/stub_header.h, which the stub shares.
#ifndef QUONDA_BUILDER_STUB_HEADER_IO_H
#define QUONDA_BUILDER_STUB_HEADER_IO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "builder/byte_buffer.h"

namespace quonda {

// The fields the builder fills in.
struct StubHeaderValues {
    uint32_t stubCrc = 0;
    uint32_t zipDataOffset = 0;
    uint32_t textBlockOffset = 0;
    uint32_t endRecordOffset = 0;
    uint32_t totalSize = 0;
    uint32_t flags = 0;
    uint32_t entryPoint = 0;
};

// A StubHeader as found in a file: where it is, its fields, and all 60 bytes.
struct StubHeaderRecord {
    size_t fileOffset = 0;
    StubHeaderValues values;
    uint16_t completeMarker = 0;
    uint32_t reservedEight = 0;   // the u32 at offset 44
    std::array<uint8_t, 60> raw{};
};

// Offsets of every occurrence of the marker in the bytes.
std::vector<size_t> FindStubMarkers(const Bytes& file);

// Reads the StubHeader at the first occurrence of the marker, as the stub
// does. Throws BuildError when there is no marker or the header is cut off.
StubHeaderRecord ReadStubHeader(const Bytes& file);

// Writes a completed header at `offset` (where the marker is): the values,
// the complete marker, the u32 8 at offset 44 and zeros in every other
// reserved byte. The marker itself is kept.
void WriteStubHeader(Bytes& file, size_t offset, const StubHeaderValues& values);

}  // namespace quonda

#endif
