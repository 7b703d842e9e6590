// What the decoders pull and push. The DEFLATE decoder and the cipher
// declare here the input they take and the output they hand on; the
// extraction engine defines these (extract/input_buffer.cpp,
// extract/output_sink.cpp), in file mode for an entry and in memory mode for
// the stub's own compressed data.
#ifndef QUONDA_CODEC_DECODER_IO_H
#define QUONDA_CODEC_DECODER_IO_H

#include <stdint.h>

#define OUTPUT_BLOCK 2048  // the decoder hands on full blocks of this size

// The read error reported when an entry's 12-byte encryption header cannot
// be read.
#define READ_ERROR_CRYPT_HEADER 14

#ifdef __cplusplus
extern "C" {
#endif

// Stores the next input byte in *cell and yields 8, or yields 0 and leaves
// *cell alone when the input is exhausted.
int  NextByte(uint16_t* cell);
// Ends the current output block; producers call it exactly when OutputCount
// reaches OUTPUT_BLOCK.
int  FlushOutput(void);
// Hands on a full block of OUTPUT_BLOCK bytes from where it lies, as the
// output block's flush would; 0 when it must be copied into the output
// block instead (memory mode, or the output block is not empty).
int  WriteInPlace(const uint8_t* block);
// A read of the archive failed: message 36 with the code, a fatal error.
void ReportReadError(int code) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
