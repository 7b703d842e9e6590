// Traditional PKWARE decryption of ZIP entries: the three-key stream cipher
// and the password check against an entry's 12-byte encryption header.
#ifndef QUONDA_CODEC_TRADITIONAL_CRYPT_H
#define QUONDA_CODEC_TRADITIONAL_CRYPT_H

#include <stdint.h>

#define ENCRYPTION_HEADER_SIZE 12

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t Keys[3];

void    InitKeys(const char* password);
void    UpdateKeys(uint8_t plain);
uint8_t DecryptByte(void);
void    DecryptInPlace(uint8_t* bytes, uint32_t count);
// 0 when the password fits the header, -1 when not; keys ready for the data.
int     CheckEncryptionHeader(const uint8_t* header);
// 1 when there is a password and it fits the entry's header, else 0.
int     ReadEncryptionHeader(void);

#ifdef __cplusplus
}
#endif

#endif
