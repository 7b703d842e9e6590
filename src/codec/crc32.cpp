#include "codec/crc32.h"

#include "base/sfx_state.h"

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
    // CrcSlices[k][n]: the remainder of the byte n followed by k + 1 zero
    // bytes, so that eight bytes take eight independent lookups.
    const uint32_t* previous = State.CrcTable;
    for (int k = 0; k < CRC_SLICES; k++) {
        for (int n = 0; n < 256; n++)
            State.CrcSlices[k][n] = (previous[n] >> 8) ^ State.CrcTable[previous[n] & 0xFF];
        previous = State.CrcSlices[k];
    }
}

void UpdateCrc(const uint8_t* bytes, uint32_t count) {
    uint32_t crc = State.CrcValue;
    const uint32_t* table = State.CrcTable;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Byte by byte up to a 4-byte boundary, then eight bytes a step.
    while (count && ((uintptr_t)bytes & 3)) {
        crc = table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
        count--;
    }
    const uint32_t(*slice)[256] = State.CrcSlices;
    for (; count >= 8; count -= 8, bytes += 8) {
        uint32_t low, high;
        __builtin_memcpy(&low, bytes, 4);
        __builtin_memcpy(&high, bytes + 4, 4);
        low ^= crc;
        crc = slice[6][low & 0xFF] ^ slice[5][(low >> 8) & 0xFF] ^ slice[4][(low >> 16) & 0xFF] ^
              slice[3][low >> 24] ^ slice[2][high & 0xFF] ^ slice[1][(high >> 8) & 0xFF] ^
              slice[0][(high >> 16) & 0xFF] ^ table[high >> 24];
    }
#endif
    while (count--) crc = table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    State.CrcValue = crc;
}
