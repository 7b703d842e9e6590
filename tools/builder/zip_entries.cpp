// Reading the central and local header of every entry.
#include "builder/zip_entries.h"

#include <algorithm>

namespace quonda {

namespace {

// Offsets of the common fields: in a local header from its byte 6, in a
// central header from its byte 8.
constexpr size_t kLocalFieldsStart = 6;
constexpr size_t kCentralFieldsStart = 8;
// These name and extra-field length offsets count from each header's first byte, not from the
// common-fields start; the name begins right after the fixed part, at kZipLocalHeaderSize or
// kZipCentralHeaderSize.
constexpr size_t kLocalNameLength = 26;
constexpr size_t kLocalExtraLength = 28;
constexpr size_t kCentralNameLength = 28;
constexpr size_t kCentralExtraLength = 30;

// Reads the 20 bytes of fields that local and central headers share in the same order, starting at
// `at`, so one reader serves both header kinds.
ZipHeaderFields ReadFields(const ByteView& zip, size_t at) {
    ZipHeaderFields fields;
    fields.flags = GetU16(zip, at);
    fields.method = GetU16(zip, at + 2);
    fields.time = GetU16(zip, at + 4);
    fields.date = GetU16(zip, at + 6);
    fields.crc = GetU32(zip, at + 8);
    fields.compressedSize = GetU32(zip, at + 12);
    fields.uncompressedSize = GetU32(zip, at + 16);
    return fields;
}

std::string ReadName(const ByteView& zip, size_t at, size_t length) {
    const Bytes name = zip.Slice(at, length);
    return std::string(name.begin(), name.end());
}

}  // namespace

// Walks the central entries in directory order. For each one it reads the central fields and name,
// then follows the stored local header offset, which counts from the archive's first byte as
// ReadZipLayout requires, to read the local copy. The two copies are kept apart, so a caller can
// compare them.
std::vector<ZipEntry> ReadZipEntries(const ByteView& zip, const ZipLayout& layout) {
    std::vector<ZipEntry> entries;
    for (const ZipCentralEntry& central : layout.entries) {
        ZipEntry entry;
        const size_t c = central.headerOffset;
        entry.centralHeaderOffset = c;
        entry.central = ReadFields(zip, c + kCentralFieldsStart);
        const size_t centralNameLength = GetU16(zip, c + kCentralNameLength);
        entry.name = ReadName(zip, c + kZipCentralHeaderSize, centralNameLength);
        entry.zip64Extra = HasZip64Extra(zip, c + kZipCentralHeaderSize + centralNameLength,
                                         GetU16(zip, c + kCentralExtraLength));

        const size_t l = central.localHeaderOffset;
        entry.localHeaderOffset = l;
        entry.local = ReadFields(zip, l + kLocalFieldsStart);
        const size_t localNameLength = GetU16(zip, l + kLocalNameLength);
        const size_t localExtraLength = GetU16(zip, l + kLocalExtraLength);
        entry.localName = ReadName(zip, l + kZipLocalHeaderSize, localNameLength);
        // For example, a local header at 100 with an 8-byte name and a 4-byte extra field gives
        // data at 100 + 30 + 8 + 4 = 142.
        entry.dataOffset = l + kZipLocalHeaderSize + localNameLength + localExtraLength;
        // The checked range covers the name and the extra field together, which are the bytes
        // dataOffset steps over.
        RequireRange(zip, l + kZipLocalHeaderSize, localNameLength + localExtraLength);
        // The flag is set if either header carries a ZIP64 block.
        entry.zip64Extra = entry.zip64Extra ||
                           HasZip64Extra(zip, l + kZipLocalHeaderSize + localNameLength, localExtraLength);
        entries.push_back(entry);
    }
    // Puts the entries in local-header order, the order the stub meets them in. The stable sort
    // keeps directory order for equal offsets.
    std::stable_sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) {
        return a.localHeaderOffset < b.localHeaderOffset;
    });
    return entries;
}

// An unknown method number falls back to its number, so 6 gives "method 6".
std::string MethodName(uint16_t method) {
    switch (method) {
    case 0: return "stored";
    case 8: return "deflated";
    case 9: return "deflate64";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "XZ";
    case 99: return "AES-encrypted";
    default: return "method " + std::to_string(method);
    }
}

}  // namespace quonda
