// A minimal reader of the first entry of a ZIP file through the core's input
// buffer, decryption, decoder and OutputSink: enough to check those pieces on
// archives made by other tools.
#ifndef QUONDA_TESTS_SUPPORT_ENTRY_READER_H
#define QUONDA_TESTS_SUPPORT_ENTRY_READER_H

#include <cstdint>
#include <string>
#include <vector>

namespace quonda_test {

// Resets the platform layer and State, allocates the buffers as set-up does,
// opens zipPath (a host path) as the archive and reads the first local header
// and name into State, leaving the file at the entry's data with
// CompressedLeft, EntryEncrypted and HasDescriptor set. Sets OwnPath to the
// archive's Windows path.
void OpenFirstEntry(const std::string& zipPath);

struct ExtractedEntry {
    std::vector<uint8_t> bytes;  // what was written to the output file
    uint32_t crc;                // the CRC-32 the sink computed
};

// Reads the current entry's data (after the encryption header, when there
// is one) through the input buffer into the sink in file mode, writing to
// outputHostPath, and finishes the last block as extraction does.
ExtractedEntry ExtractOpenEntry(const std::string& outputHostPath);

// Little-endian fields of State.LocalHeader.
uint16_t LocalU16(int offset);
uint32_t LocalU32(int offset);

std::vector<uint8_t> ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace quonda_test

#endif
