// The traditional PKWARE stream cipher (decryption only) and the password
// check against an entry's encryption header.
#include "codec/traditional_crypt.h"

#include "base/sfx_state.h"
#include "base/zip_records.h"
#include "codec/decoder_io.h"

uint32_t Keys[3];

static inline uint32_t CrcStep(uint32_t value, uint8_t byte) {
    return State.CrcTable[(value ^ byte) & 0xFF] ^ (value >> 8);
}

void UpdateKeys(uint8_t plain) {
    Keys[0] = CrcStep(Keys[0], plain);
    Keys[1] = (Keys[1] + (Keys[0] & 0xFF)) * 134775813u + 1;
    Keys[2] = CrcStep(Keys[2], (uint8_t)(Keys[1] >> 24));
}

void InitKeys(const char* password) {
    Keys[0] = 0x12345678;
    Keys[1] = 0x23456789;
    Keys[2] = 0x34567890;
    for (const uint8_t* p = (const uint8_t*)password; *p; p++) UpdateKeys(*p);
}

uint8_t DecryptByte(void) {
    uint16_t t = (uint16_t)(Keys[2] | 2);
    // Unsigned: the product of two 16-bit values overflows an int.
    return (uint8_t)((uint16_t)((uint32_t)t * (t ^ 1u)) >> 8);
}

void DecryptInPlace(uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        uint8_t plain = (uint8_t)(bytes[i] ^ DecryptByte());
        bytes[i] = plain;
        UpdateKeys(plain);
    }
}

int CheckEncryptionHeader(const uint8_t* header) {
    uint8_t copy[ENCRYPTION_HEADER_SIZE];
    InitKeys(State.PasswordText);
    for (int i = 0; i < ENCRYPTION_HEADER_SIZE; i++) copy[i] = header[i];
    DecryptInPlace(copy, ENCRYPTION_HEADER_SIZE);
    // The high byte of the modification time when a data descriptor follows
    // (the CRC may not be known when the header is written), else of the CRC.
    uint8_t check = State.HasDescriptor ? State.LocalHeader[LOCAL_TIME_OFFSET + 1]
                                        : State.LocalHeader[LOCAL_CRC_OFFSET + 3];
    return copy[ENCRYPTION_HEADER_SIZE - 1] == check ? 0 : -1;
}

int ReadEncryptionHeader(void) {
    uint8_t header[ENCRYPTION_HEADER_SIZE];
    if (!State.PasswordText) return 0;
    if (_lread(State.ArchiveFile, header, ENCRYPTION_HEADER_SIZE) != ENCRYPTION_HEADER_SIZE)
        ReportReadError(READ_ERROR_CRYPT_HEADER);
    State.CompressedLeft -= ENCRYPTION_HEADER_SIZE;
    return CheckEncryptionHeader(header) == 0;
}
