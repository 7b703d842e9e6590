// The OutputSink: decoded bytes staged in 2048-byte blocks and written to the
// output file with CRC, progress and abort poll (file mode), or laid
// contiguously into a memory area (memory mode).
#ifndef QUONDA_EXTRACT_OUTPUT_SINK_H
#define QUONDA_EXTRACT_OUTPUT_SINK_H

#include <stdint.h>

#include "codec/decoder_io.h"  // FlushOutput, OUTPUT_BLOCK

#define METER_STEP   65536u

#ifdef __cplusplus
extern "C" {
#endif

// Checks what the write of the current block returned, then polls for abort.
void CheckWrite(uint32_t result);
// Writes the last, partial block of an entry, if any: CRC, write and abort
// poll, not counted for the Meter.
void WriteLastBlock(void);

#ifdef __cplusplus
}
#endif

#endif
