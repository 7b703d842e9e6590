// The shape of a ZIP archive as far as the self-extractor cares: where its
// end record and central directory lie, where each entry's local header
// starts, and how many bytes the entries unpack to. Only single-disk
// archives without ZIP64 records are accepted, and the first local header
// must be the archive's first byte, so that moving every stored offset by
// one amount places the archive anywhere in a file.
#ifndef QUONDA_BUILDER_ZIP_ARCHIVE_H
#define QUONDA_BUILDER_ZIP_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"

namespace quonda {

constexpr uint32_t kZipLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kZipCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kZipEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kZipLocalHeaderSize = 30;
constexpr size_t kZipCentralHeaderSize = 46;
constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;

// Offsets of the fields the builder reads or moves.
constexpr size_t kCentralUncompressedSize = 24;
constexpr size_t kCentralLocalHeaderOffset = 42;
constexpr size_t kEndRecordCentralOffset = 16;

struct ZipCentralEntry {
    size_t headerOffset;        // offset of the central header inside the archive
    uint32_t localHeaderOffset; // as stored
    uint32_t uncompressedSize;
};

struct ZipLayout {
    size_t endRecordOffset;     // offset of the end record's signature inside the archive
    uint32_t centralOffset;
    uint32_t centralSize;
    std::vector<ZipCentralEntry> entries;
    uint64_t totalUncompressed; // sum of the entries' uncompressed sizes
};

// Reads and checks the layout; throws BuildError for anything the
// self-extractor cannot use (not a ZIP, ZIP64, several disks, leading data,
// inconsistent directory, local records that overlap: two central headers
// naming one local header or a header inside another).
ZipLayout ReadZipLayout(const ByteView& zip);

// The refusal of a file that is not a ZIP archive the stub can hold, as
// against one that cannot be read at all.
class ZipLayoutError : public BuildError {
public:
    using BuildError::BuildError;
};

// The ZIP archive in a file, read by its structure: its end record first,
// from the file's last 64 KiB and 22 bytes, then, once the end record
// places the central directory right before it (or further on, by data in
// front of the archive), the whole file. Bytes before or after the archive
// are read with it, for TrimZip to take off. Throws BuildError for a file
// that is not a regular file, is larger than a self-extractor can hold
// (kMaxInputSize), or whose end record is missing or places the directory
// elsewhere (ZipLayoutError); the rest is ReadZipLayout's.
Bytes ReadZipFile(const std::string& path);

// An archive taken out of a file that holds other bytes too.
struct TrimmedZip {
    Bytes zip;
    uint64_t leading = 0;   // bytes dropped in front of the first local header
    uint64_t trailing = 0;  // bytes dropped after the end record and its comment
};

// The archive without what other readers skip around it: bytes after the
// end record's comment (a stray byte, a text, a padded tail), and bytes in
// front of the first entry (a launcher, as in a jar), whether its offsets
// count them or not; once they are dropped every offset counts from the
// first local header, as ReadZipLayout wants. The end record is found as
// by ReadZipFile. Never throws: what it cannot place (no end record, a
// damaged directory) it leaves as it is for ReadZipLayout to refuse.
TrimmedZip TrimZip(const Bytes& file);

// Where TrimZip finds the archive in a file, without copying it: the
// archive is the file's bytes [start, directoryStart) followed by
// `directory` when that is set (the central directory and end record with
// their offsets moved down), else by the file's [directoryStart, end).
struct ZipPlacement {
    uint64_t start = 0;
    uint64_t directoryStart = 0;
    uint64_t end = 0;
    Bytes directory;
    uint64_t leading = 0;   // as in TrimmedZip
    uint64_t trailing = 0;
};
ZipPlacement PlaceZip(const ByteView& file);

// The checks of ReadZipFile on an open file, without reading the entries:
// returns how much of the file to read, which is all of it (bytes around
// the archive included, for TrimZip to take off).
class InputFile;
uint64_t CheckZipFile(const InputFile& file);

// True when the extra fields of `length` bytes at `extra` hold a ZIP64 block.
bool HasZip64Extra(const ByteView& zip, size_t extra, size_t length);

// Adds `shift` to the central directory offset in the end record and to
// every central header's local header offset, in place, so that the
// archive's offsets count from a file that has `shift` bytes before it.
void RelocateZip(Bytes& zip, const ZipLayout& layout, uint32_t shift);

}  // namespace quonda

#endif
