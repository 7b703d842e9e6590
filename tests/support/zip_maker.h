// Writes small ZIP archives in memory for tests: one local header and data
// per entry, then the central directory and the end record, with offsets
// counted from the archive's first byte. Stored or raw-deflated entries.
#ifndef QUONDA_TESTS_SUPPORT_ZIP_MAKER_H
#define QUONDA_TESTS_SUPPORT_ZIP_MAKER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quonda_test {

enum class ZipMethod : uint16_t { Stored = 0, Deflated = 8 };

struct ZipEntrySpec {
    std::string name;           // '/'-separated; a name ending in '/' is a folder
    std::vector<uint8_t> data;
    ZipMethod method = ZipMethod::Stored;
    uint16_t dosTime = 0;       // MS-DOS time: 00:00:00
    uint16_t dosDate = 0x0021;  // MS-DOS date: 1980-01-01
    uint16_t flags = 0;         // general-purpose flags (0x0800: the name is UTF-8)
};

// An entry holding the bytes of text.
ZipEntrySpec TextEntry(const std::string& name, const std::string& text,
                       ZipMethod method = ZipMethod::Stored);

// An entry whose name is UTF-8 and says so (general-purpose bit 11).
ZipEntrySpec Utf8Entry(const std::string& name, const std::string& text);

// The archive, with an optional archive comment.
std::vector<uint8_t> MakeZip(const std::vector<ZipEntrySpec>& entries,
                             const std::string& comment = "");

// An archive as a writer that cannot seek back makes it: entries stored
// with general-purpose bit 3, zeros for CRC and sizes in the local header,
// and data descriptors of 12 bytes (no signature) or 16 behind the data.
std::vector<uint8_t> MakeStreamedZip(const std::vector<std::pair<std::string, std::string>>& files, bool signature);

}  // namespace quonda_test

#endif
