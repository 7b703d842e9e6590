/*
 * Implements the shared decoder harness. SetUpDecoder runs once per process: it clears the
 * platform layer and State, builds the CRC table, allocates the three exact-size blocks and opens
 * the null device as the output file. Before each stream, StartEntry resets the sink.
 * DecodeGuarded then runs the decoder and checks what it left behind.
 */
#include "decoder_harness.h"

#include <cstdio>
#include <cstdlib>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "extract/input_buffer.h"
#include "extract/output_sink.h"
#include "platform/posix/test_control.h"

namespace quonda_fuzz {

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "decoder harness: %s\n", what);
    std::abort();
}

// Allocates through the layer's LocalAlloc, so every block counts in LiveMemoryBlocks, and fails
// at once rather than letting the decoder see a null buffer.
uint8_t* ExactBlock(size_t size) {
    auto* block = static_cast<uint8_t*>(LocalAlloc(LPTR, size));
    if (!block) Fail("no memory for a buffer");
    return block;
}

}  // namespace

void SetUpDecoder() {
    platform::Reset();
    ResetState();
    BuildCrcTable();
    State.Window = ExactBlock(WINDOW_SIZE);
    State.InputBuffer = ExactBlock(INPUT_BLOCK);
    State.OutputBuffer = ExactBlock(OUTPUT_BLOCK);
    State.OutputFile = _lcreat("Z:\\dev\\null", 0);
    if (State.OutputFile == HFILE_ERROR) Fail("cannot open Z:\\dev\\null for the output");
}

void StartEntry() {
    State.MemoryMode = 0;
    State.OutputNext = State.OutputBuffer;
    State.OutputCount = 0;
    // The CRC-32 register starts with all bits set, so the entry's CRC is computed from a fresh
    // start.
    State.CrcValue = 0xFFFFFFFFu;
    // The meter is not the decoder's business, and the layer records every
    // window call it makes: keep FlushOutput from ever reaching the next mark.
    State.BytesWritten = 0;
    State.LastMeterMark = 0x7FFFFFFFu;
}

int DecodeGuarded() {
    // Counted before decoding, so any block the decoder allocates and does not free changes the
    // count.
    const size_t blocks = platform::LiveMemoryBlocks();
    // A nonzero return means the decoder's failure path unwound back here instead of returning a
    // result; the last message box, if any, tells why.
    if (InstallGuard() != 0) {
        const auto& boxes = platform::MessageBoxes();
        std::fprintf(stderr, "decoder harness: unwound to the guard%s%s\n",
                     boxes.empty() ? "" : ": ", boxes.empty() ? "" : boxes.back().text.c_str());
        std::abort();
    }
    int result = DecodeDeflateStream();
    if (result != INFLATE_OK && result != INFLATE_BAD_DATA && result != INFLATE_BAD_BLOCK)
        Fail("DecodeDeflateStream returned an unknown result");
    if (platform::LiveMemoryBlocks() != blocks) Fail("a decoding table was not freed");
    // After any stream, buffered output must number from 0 to OUTPUT_BLOCK - 1 bytes, and the
    // write pointer must sit exactly that many bytes past the buffer's start.
    if (State.OutputCount < 0 || State.OutputCount >= OUTPUT_BLOCK ||
        State.OutputNext != State.OutputBuffer + State.OutputCount)
        Fail("the sink's count and write position disagree");
    if (WindowPos >= WINDOW_SIZE) Fail("the window position is outside the window");
    return result;
}

}  // namespace quonda_fuzz
