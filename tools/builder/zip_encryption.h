// The traditional ZIP encryption (PKWARE's stream cipher of three keys),
// for writing encrypted entries: a 12-byte header, then the data, each byte
// XORed with the key stream and then fed into the keys as plain text.
#ifndef QUONDA_BUILDER_ZIP_ENCRYPTION_H
#define QUONDA_BUILDER_ZIP_ENCRYPTION_H

#include <cstdint>
#include <string>

#include "builder/byte_buffer.h"

namespace quonda {

class ZipEncryptor {
public:
    explicit ZipEncryptor(const std::string& password);

    // Encrypts the bytes in place.
    void Encrypt(uint8_t* bytes, size_t count);

private:
    void UpdateKeys(uint8_t plain);
    uint8_t StreamByte() const;

    uint32_t keys_[3];
};

// The encrypted form of data: the header (11 bytes of `random`, then the
// high byte of the entry's CRC, by which the stub checks the password)
// followed by the data.
Bytes EncryptEntry(const std::string& password, const uint8_t (&random)[11], uint32_t crc, const Bytes& data);

}  // namespace quonda

#endif
