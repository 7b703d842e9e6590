// The input side of an entry: its data handed out one byte at a time from the
// 2048-byte InputBuffer (or from a blob in memory), decrypted as it arrives and
// followed onto the next volume of a spanned set.
#ifndef QUONDA_EXTRACT_INPUT_BUFFER_H
#define QUONDA_EXTRACT_INPUT_BUFFER_H

#include <stdint.h>

#include "codec/decoder_io.h"

#define INPUT_BLOCK 2048

// Read-error codes shown behind message 36.
#define READ_ERROR_NAME          1
#define READ_ERROR_DATA          2
#define READ_ERROR_LOCAL_SPANNED 3
#define READ_ERROR_LOCAL         4
#define READ_ERROR_CENTRAL       6
#define READ_ERROR_END_RECORD    7
#define READ_ERROR_SIG_SPANNED   8
#define READ_ERROR_SIGNATURE     9
// READ_ERROR_CRYPT_HEADER (14): codec/decoder_io.h

#ifdef __cplusplus
extern "C" {
#endif

// Refills InputBuffer; the bytes read, 0 when the entry's data are used up.
int  FillInput(void);
void ReadName(uint32_t length, char* buffer);
// NextByte and ReportReadError: codec/decoder_io.h

#ifdef __cplusplus
}
#endif

#endif
