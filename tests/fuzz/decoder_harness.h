// What the fuzz targets share: the decoder's buffers at exactly the sizes it
// may use, so the address sanitizer stops any access outside them, and one
// guarded run of DecodeDeflateStream with the checks made after every input.
#ifndef QUONDA_TESTS_FUZZ_DECODER_HARNESS_H
#define QUONDA_TESTS_FUZZ_DECODER_HARNESS_H

#include <cstddef>
#include <cstdint>

namespace quonda_fuzz {

// Once per process: the CRC table; a window of exactly WINDOW_SIZE bytes
// and input and output buffers of exactly INPUT_BLOCK and OUTPUT_BLOCK
// bytes (set-up gives them a few spare bytes, which would hide an overrun);
// the sink's output file, the null device.
void SetUpDecoder();

// Points the sink at the start of a new entry in file mode.
void StartEntry();

// Decodes one stream from where State's input stands, under a guard. Aborts
// (a finding) when the decoder unwinds, returns an unknown result or leaves
// a decoding table allocated. Returns DecodeDeflateStream's result.
int DecodeGuarded();

}  // namespace quonda_fuzz

#endif
