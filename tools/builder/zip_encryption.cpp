/*
 * Implements the three-key stream cipher declared with it. The constructor feeds each password
 * byte into the keys. Encrypt XORs each byte with the current stream byte and then feeds the plain
 * byte back in, so every output byte depends on all the bytes before it. EncryptEntry encrypts the
 * 12-byte header and the data in one pass, so the header advances the keys before the first data
 * byte.
 */
#include "builder/zip_encryption.h"

#include <zlib.h>

namespace quonda {

namespace {

// One step of the CRC-32 register over a byte, as the cipher uses it.
uint32_t CrcStep(uint32_t crc, uint8_t byte) {
    // zlib's CRC-32 table, fetched once through the static pointer and shared by every call.
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipEncryptor::ZipEncryptor(const std::string& password) : keys_{0x12345678, 0x23456789, 0x34567890} {
    for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

void ZipEncryptor::UpdateKeys(uint8_t plain) {
    keys_[0] = CrcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = CrcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

uint8_t ZipEncryptor::StreamByte() const {
    const uint32_t temp = (keys_[2] | 2) & 0xFFFF;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void ZipEncryptor::Encrypt(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const uint8_t plain = bytes[i];
        bytes[i] = plain ^ StreamByte();
        // The keys advance on the plain byte, not the encrypted one, so a decoder must first
        // recover each byte before it can update its keys for the next.
        UpdateKeys(plain);
    }
}

Bytes EncryptEntry(const std::string& password, const uint8_t (&random)[11], uint32_t crc, const Bytes& data) {
    Bytes out(random, random + 11);
    out.push_back(static_cast<uint8_t>(crc >> 24));
    out.insert(out.end(), data.begin(), data.end());
    ZipEncryptor(password).Encrypt(out.data(), out.size());
    return out;
}

}  // namespace quonda
