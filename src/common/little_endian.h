// Little-endian fields of file formats, read from byte arrays at any alignment.
#ifndef QUONDA_COMMON_LITTLE_ENDIAN_H
#define QUONDA_COMMON_LITTLE_ENDIAN_H

#include <stdint.h>

static inline uint16_t ReadU16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

static inline uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

#endif
