// The StubHeader in file bytes.
#include "builder/stub_header_io.h"

#include <algorithm>
#include <cstring>

#include "base/stub_header.h"

namespace quonda {

// std::search restarts one byte past each hit rather than past the whole marker, so overlapping
// occurrences are all reported.
std::vector<size_t> FindStubMarkers(const Bytes& file) {
    static const uint8_t marker[] = STUB_MARKER_BYTES;
    std::vector<size_t> found;
    auto at = file.begin();
    while ((at = std::search(at, file.end(), marker, marker + STUB_HEADER_MARKER_SIZE)) != file.end()) {
        found.push_back(static_cast<size_t>(at - file.begin()));
        ++at;
    }
    return found;
}

StubHeaderRecord ReadStubHeader(const Bytes& file) {
    // Any marker after the first, such as marker bytes inside the archive data, is ignored here.
    const std::vector<size_t> markers = FindStubMarkers(file);
    if (markers.empty()) throw BuildError("the file holds no StubHeader (its marker is missing)");
    StubHeaderRecord record;
    record.fileOffset = markers.front();
    // The whole header span is checked once before any field read, so every offset read below lies
    // inside the file.
    if (!InRange(file.size(), record.fileOffset, STUB_HEADER_SIZE))
        throw BuildError("the StubHeader is cut off by the end of the file");
    const size_t at = record.fileOffset;
    StubHeaderValues& v = record.values;
    v.stubCrc = GetU32(file, at + STUB_OFF_STUB_CRC);
    v.zipDataOffset = GetU32(file, at + STUB_OFF_ZIP_DATA);
    v.textBlockOffset = GetU32(file, at + STUB_OFF_TEXT_BLOCK);
    v.endRecordOffset = GetU32(file, at + STUB_OFF_END_RECORD);
    v.totalSize = GetU32(file, at + STUB_OFF_TOTAL_SIZE);
    v.flags = GetU32(file, at + STUB_OFF_FLAGS);
    v.entryPoint = GetU32(file, at + STUB_OFF_ENTRY_POINT);
    // These two are read as stored and not checked, and raw keeps every byte, including reserved
    // ones the values leave out.
    record.completeMarker = GetU16(file, at + STUB_OFF_COMPLETE);
    record.reservedEight = GetU32(file, at + STUB_OFF_RESERVED_EIGHT);
    std::copy_n(file.begin() + at, STUB_HEADER_SIZE, record.raw.begin());
    return record;
}

void WriteStubHeader(Bytes& file, size_t offset, const StubHeaderValues& values) {
    RequireRange(file, offset, STUB_HEADER_SIZE);
    // Everything after the marker is cleared first, so any reserved byte the puts below do not
    // touch ends up zero, whatever the stub held there.
    std::fill_n(file.begin() + offset + STUB_HEADER_MARKER_SIZE,
                STUB_HEADER_SIZE - STUB_HEADER_MARKER_SIZE, 0);
    PutU32(file, offset + STUB_OFF_STUB_CRC, values.stubCrc);
    PutU32(file, offset + STUB_OFF_ZIP_DATA, values.zipDataOffset);
    PutU32(file, offset + STUB_OFF_TEXT_BLOCK, values.textBlockOffset);
    PutU32(file, offset + STUB_OFF_END_RECORD, values.endRecordOffset);
    PutU32(file, offset + STUB_OFF_TOTAL_SIZE, values.totalSize);
    PutU32(file, offset + STUB_OFF_FLAGS, values.flags);
    // The complete marker and the 8 are fixed constants, not taken from values.
    PutU16(file, offset + STUB_OFF_COMPLETE, STUB_COMPLETE_VALUE);
    PutU32(file, offset + STUB_OFF_RESERVED_EIGHT, 8);
    PutU32(file, offset + STUB_OFF_ENTRY_POINT, values.entryPoint);
}

}  // namespace quonda
