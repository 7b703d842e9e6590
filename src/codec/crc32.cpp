#include "codec/crc32.h"

#include "container/sfx_state.h"

void BuildCrcTable(void) {
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = 0;
        uint32_t bits = n;
        // Eight steps, lowest bit first: the remainder of the byte n.
        for (int k = 0; k < 8; k++) {
            c = ((c ^ bits) & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            bits >>= 1;
        }
        State.CrcTable[n] = c;
    }
}

void UpdateCrc(const uint8_t* bytes, uint32_t count) {
    uint32_t crc = State.CrcValue;
    const uint32_t* table = State.CrcTable;
    while (count--) crc = table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    State.CrcValue = crc;
}
