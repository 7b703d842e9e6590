/*
 * Drives the decoder, which reads and writes through the global State, in two ways.
 * StartFileDecode sets State up for a file-to-file decode that the caller then runs, and
 * InflateInto and InflateInMemory run a decode over a buffer in memory mode. PrepareDecoder is
 * shared by all of them and allocates the window or builds the CRC table only when missing.
 */
#include "support/inflate_driver.h"

#include <zlib.h>

#include <random>
#include <stdexcept>

#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "resources/message_table.h"

namespace quonda_test {

Bytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& byte : out) byte = static_cast<uint8_t>(random());
    return out;
}

Bytes PatternBytes(size_t size) {
    Bytes out(size);
    // i*31 walks through the byte values, and i/256 shifts the walk every 256 bytes: i=256 gives
    // (7936+1) mod 256 = 1, not 0.
    for (size_t i = 0; i < size; i++) out[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return out;
}

Bytes RawDeflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    // Window bits of -15 ask zlib for a raw stream with a 32 KiB window and no header or trailer.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound covers a whole single Z_FINISH call, and the 16 bytes add slack on top.
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(z.total_out);
    return out;
}

void PrepareDecoder() {
    if (!State.Window) State.Window = static_cast<uint8_t*>(LocalAlloc(LPTR, WINDOW_BLOCK));
    if (!State.Window) throw std::runtime_error("no memory for the window");
    if (State.CrcTable[1] == 0) BuildCrcTable();
}

void PrepareMessages() {
    PrepareDecoder();
    LoadMessageTable();
}

void StartFileDecode(HFILE archive, HFILE output, size_t size) {
    PrepareDecoder();
    if (!State.InputBuffer) State.InputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
    if (!State.OutputBuffer) State.OutputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
    if (!State.InputBuffer || !State.OutputBuffer) throw std::runtime_error("no memory for the blocks");
    State.ArchiveFile = archive;
    State.OutputFile = output;
    State.CompressedLeft = static_cast<uint32_t>(size);
    State.InputAvail = 0;
    State.MemoryMode = 0;
    State.OutputNext = State.OutputBuffer;
    State.OutputCount = 0;
    State.CrcValue = 0xFFFFFFFFu;
    State.BytesWritten = 0;
    State.LastMeterMark = 0x7FFFFFFFu;  // the Meter is not the decoder's business
}

int InflateInto(const uint8_t* stream, size_t size, uint8_t* destination, size_t* produced) {
    PrepareDecoder();
    State.InputNext = const_cast<uint8_t*>(stream);
    // The whole stream is handed over as input already in the buffer, with no compressed bytes
    // left to fetch from a file.
    State.InputAvail = static_cast<int>(size);
    State.CompressedLeft = 0;
    State.OutputNext = destination;
    State.OutputCount = 0;
    State.MemoryMode = 1;
    int result = DecodeDeflateStream();
    // In memory mode the sink's count restarts at each 2048 bytes but the
    // write pointer runs on: everything before it is output.
    *produced = static_cast<size_t>(State.OutputNext - destination);
    // Memory mode and the input pointer are cleared afterwards, so a later file decode neither
    // runs in memory mode nor reads the caller's buffer.
    State.MemoryMode = 0;
    State.InputNext = nullptr;
    return result;
}

Decoded InflateInMemory(const uint8_t* stream, size_t size, size_t capacity) {
    // The spare byte lets output one byte longer than capacity land inside the vector, where the
    // check below reports it.
    Bytes area(capacity + 1);
    size_t produced = 0;
    int result = InflateInto(stream, size, area.data(), &produced);
    if (produced > capacity) throw std::runtime_error("the stream overran its area");
    area.resize(produced);
    return {result, area};
}

}  // namespace quonda_test
