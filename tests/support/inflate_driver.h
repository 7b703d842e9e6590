// Running the decoder over streams in memory or between files, for tests,
// benchmarks and the fuzz target; and making raw DEFLATE streams with zlib.
#ifndef QUONDA_TESTS_SUPPORT_INFLATE_DRIVER_H
#define QUONDA_TESTS_SUPPORT_INFLATE_DRIVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/windows_api.h"

namespace quonda_test {

using Bytes = std::vector<uint8_t>;

// Bytes that do not compress: a seeded pseudo-random sequence.
Bytes RandomBytes(size_t size, unsigned seed);
// Bytes that change at every position and repeat only after a long period.
Bytes PatternBytes(size_t size);

// A raw DEFLATE stream (no zlib or gzip wrapper) of data.
Bytes RawDeflate(const Bytes& data, int level, int strategy = 0 /* Z_DEFAULT_STRATEGY */);

struct Decoded {
    int result;   // what DecodeDeflateStream returned
    Bytes bytes;  // what reached the sink
};

// Makes sure the window exists (allocated as set-up does) and the CRC table
// is built; leaves the rest of State alone.
void PrepareDecoder();

// PrepareDecoder, then decodes the MessageTable as set-up does (again after
// every platform::Reset, which frees it).
void PrepareMessages();

// Sets the engine up to decode `size` bytes from the open archive file into
// the open output file in file mode, as an entry is, with the input and
// output blocks made when missing and the Meter left out.
void StartFileDecode(HFILE archive, HFILE output, size_t size);

// Decodes stream with the sink in memory mode straight into destination,
// which must hold everything the stream produces; the bytes produced are
// stored in *produced.
int InflateInto(const uint8_t* stream, size_t size, uint8_t* destination, size_t* produced);

// Decodes stream with the sink in memory mode, into an area of `capacity`
// bytes (which must hold everything the stream produces).
Decoded InflateInMemory(const uint8_t* stream, size_t size, size_t capacity);
inline Decoded InflateInMemory(const Bytes& stream, size_t capacity) {
    return InflateInMemory(stream.data(), stream.size(), capacity);
}

// The most a stream of `size` bytes can produce: every symbol takes at least
// one bit and yields at most 258 bytes.
inline size_t MaxInflatedSize(size_t size) { return size * 8 * 258 + 32768; }

}  // namespace quonda_test

#endif
