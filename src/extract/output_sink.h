// The OutputSink: decoded bytes staged in 2048-byte blocks and written to the
// output file with CRC, progress and abort poll (file mode), or laid
// contiguously into a memory area (memory mode).
#ifndef QUONDA_EXTRACT_OUTPUT_SINK_H
#define QUONDA_EXTRACT_OUTPUT_SINK_H

#include <stdint.h>

#define OUTPUT_BLOCK 2048
#define METER_STEP   65536u

#ifdef __cplusplus
extern "C" {
#endif

// Ends the current block; producers call it exactly when OutputCount reaches 2048.
int  FlushOutput(void);
// Checks what the write of the current block returned, then polls for abort.
void CheckWrite(uint32_t result);
// Moves the Meter (when shown) to BytesWritten and repaints it at once.
void ShowProgress(void);
// The percentage of total bytes that `written` stands for (0..100, and 0
// when the total is unknown).
uint16_t MeterPercent(uint32_t written, uint32_t total);

#ifdef __cplusplus
}
#endif

#endif
