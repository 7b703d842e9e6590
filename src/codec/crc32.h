// CRC-32 of ZIP (reflected polynomial 0xEDB88320) over State.CrcTable and
// the running register State.CrcValue.
#ifndef QUONDA_CODEC_CRC32_H
#define QUONDA_CODEC_CRC32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fills State.CrcTable; done once at set-up.
void BuildCrcTable(void);
// Runs State.CrcValue over count bytes. Callers preset it to 0xFFFFFFFF and
// compare its complement with the stored value.
void UpdateCrc(const uint8_t* bytes, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif
