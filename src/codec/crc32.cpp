#include "codec/crc32.h"

#include "base/sfx_state.h"

// Eight lanes of 4-byte words: lane s takes words s, s + 8, s + 16, ...
// Each lane's step depends only on its own register, so the eight table
// chains run side by side instead of one after the other; a single chain
// waits for each lookup before it can start the next.
#define CRC_LANES 8
#define CRC_ROUND (4 * CRC_LANES)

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
    // The remainder of the byte n followed by z zero bytes, z = 1 .. 31:
    // CrcSlices take z = 1..3 (a word in one step), CrcLaneSteps z = 28..31
    // (a lane's word and the other lanes' 28 bytes after it).
    for (int n = 0; n < 256; n++) {
        uint32_t c = State.CrcTable[n];
        for (int z = 1; z < CRC_ROUND; z++) {
            c = (c >> 8) ^ State.CrcTable[c & 0xFF];
            if (z <= CRC_SLICES) State.CrcSlices[z - 1][n] = c;
            if (z >= CRC_ROUND - 4) State.CrcLaneSteps[CRC_ROUND - 1 - z][n] = c;
        }
    }
}

static inline uint32_t LoadWord(const uint8_t* bytes) {
    uint32_t word;
    __builtin_memcpy(&word, bytes, 4);
    return word;
}

void UpdateCrc(const uint8_t* bytes, uint32_t count) {
    uint32_t crc = State.CrcValue;
    const uint32_t* table = State.CrcTable;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t lane[CRC_LANES] = {0};
    // Whole rounds of the lanes but the last. The register starts in lane 0;
    // each lane's register then stands for what its words add to the
    // remainder at the start of its next word, and the last round, word by
    // word below, adds them in where those words begin.
    if (count >= 2 * CRC_ROUND) {
        const uint32_t(*step)[256] = State.CrcLaneSteps;
        uint32_t rounds = count / CRC_ROUND - 1;
        count -= rounds * CRC_ROUND;
        lane[0] = crc;
        crc = 0;
        do {
            for (int s = 0; s < CRC_LANES; s++) {
                uint32_t v = LoadWord(bytes + 4 * s) ^ lane[s];
                lane[s] = step[0][v & 0xFF] ^ step[1][(v >> 8) & 0xFF] ^ step[2][(v >> 16) & 0xFF] ^
                          step[3][v >> 24];
            }
            bytes += CRC_ROUND;
        } while (--rounds);
    }
    // A word a step; the first eight take in the lanes (zero when there
    // were none).
    const uint32_t(*slice)[256] = State.CrcSlices;
    for (unsigned s = 0; count >= 4; s++, count -= 4, bytes += 4) {
        uint32_t v = LoadWord(bytes) ^ crc;
        if (s < CRC_LANES) v ^= lane[s];
        crc = slice[2][v & 0xFF] ^ slice[1][(v >> 8) & 0xFF] ^ slice[0][(v >> 16) & 0xFF] ^
              table[v >> 24];
    }
#endif
    while (count--) crc = table[(crc ^ *bytes++) & 0xFF] ^ (crc >> 8);
    State.CrcValue = crc;
}
