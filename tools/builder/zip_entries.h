// The entries of an archive whose layout ReadZipLayout accepted, as their
// central and local headers describe them, in the order of their local
// headers (the order in which the stub meets them).
#ifndef QUONDA_BUILDER_ZIP_ENTRIES_H
#define QUONDA_BUILDER_ZIP_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"
#include "builder/zip_archive.h"

namespace quonda {

// General-purpose flag bits the builder looks at.
constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagDescriptor = 0x0008;
constexpr uint16_t kZipFlagStrongEncryption = 0x0040;
constexpr uint16_t kZipFlagUtf8 = 0x0800;

constexpr uint16_t kZipMethodStored = 0;
constexpr uint16_t kZipMethodDeflated = 8;
constexpr uint16_t kZipMethodAes = 99;

constexpr uint32_t kZipDescriptorSignature = 0x08074B50;
constexpr size_t kZipDescriptorSize = 16;  // with its signature
constexpr size_t kZipEncryptionHeaderSize = 12;

// The fields of one header that the stub or the builder use.
struct ZipHeaderFields {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
};

struct ZipEntry {
    std::string name;            // bytes as stored, from the central header
    std::string localName;       // bytes as stored, from the local header
    ZipHeaderFields central;
    ZipHeaderFields local;
    size_t centralHeaderOffset = 0;
    size_t localHeaderOffset = 0;
    size_t dataOffset = 0;       // first byte after the local header's name and extra field
    bool zip64Extra = false;     // a ZIP64 extra block in either header

    bool IsFolder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

// Reads every entry; throws BuildError when a header runs past the archive.
std::vector<ZipEntry> ReadZipEntries(const ByteView& zip, const ZipLayout& layout);

// Names of the methods the builder knows, for messages: "stored",
// "deflated", ..., or "method N".
std::string MethodName(uint16_t method);

}  // namespace quonda

#endif
