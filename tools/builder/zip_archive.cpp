// Locating the end record, walking the central directory, and moving the
// stored offsets.
#include "builder/zip_archive.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "builder/file_io.h"

namespace quonda {

namespace {

constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kMaxCommentLength = 0xFFFF;

// Offsets inside the end record.
constexpr size_t kEndDiskNumber = 4;
constexpr size_t kEndCentralDisk = 6;
constexpr size_t kEndEntriesOnDisk = 8;
constexpr size_t kEndEntriesTotal = 10;
constexpr size_t kEndCentralSize = 12;
constexpr size_t kEndCommentLength = 20;

// Offsets inside a central header.
constexpr size_t kCentralCompressedSize = 20;
constexpr size_t kCentralNameLength = 28;
constexpr size_t kCentralExtraLength = 30;
constexpr size_t kCentralCommentLength = 32;
constexpr size_t kCentralDiskStart = 34;

// Offsets inside a local header.
constexpr size_t kLocalCompressedSize = 18;
constexpr size_t kLocalUncompressedSize = 22;
constexpr size_t kLocalNameLength = 26;
constexpr size_t kLocalExtraLength = 28;

[[noreturn]] void RefuseZip64() {
    throw BuildError("the archive uses ZIP64 records, which the self-extractor cannot read");
}

// The end record is found scanning back from the end: a signature whose
// comment length reaches exactly to the end of the file. A comment may hold
// such bytes itself, so a candidate whose central directory also ends right
// where it starts is preferred; failing that, the last candidate is taken and
// the checks that follow say what is wrong with it. `tail` holds the file's
// last bytes (at least the end record and the longest comment, or the whole
// file), from offset `base` of a file of `fileSize` bytes; the result is an
// offset in the file.
uint64_t FindEndRecord(const Bytes& tail, uint64_t base, uint64_t fileSize) {
    if (tail.size() < kZipEndRecordSize)
        throw ZipLayoutError("the archive is not a ZIP file (too short for an end record)");
    const size_t last = tail.size() - kZipEndRecordSize;
    const size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
    size_t fallback = SIZE_MAX;
    for (size_t at = last + 1; at-- > first;) {
        const uint64_t offset = base + at;
        if (GetU32(tail, at) != kZipEndRecordSignature ||
            GetU16(tail, at + kEndCommentLength) != fileSize - offset - kZipEndRecordSize)
            continue;
        const uint32_t centralSize = GetU32(tail, at + kEndCentralSize);
        if (centralSize <= offset && offset - centralSize == GetU32(tail, at + kEndRecordCentralOffset))
            return offset;
        if (fallback == SIZE_MAX) fallback = at;
    }
    if (fallback != SIZE_MAX) return base + fallback;
    throw ZipLayoutError("the archive is not a ZIP file (no end-of-central-directory record)");
}

// The central directory must end where the end record starts. If it ends
// earlier by its stored offset, the file has data in front that its offsets
// do not count (an archive with something prepended).
void CheckCentralPlacement(uint64_t end, uint32_t centralSize, uint32_t centralOffset) {
    if (centralSize > end)
        throw ZipLayoutError("the archive's central directory size is larger than the archive");
    const uint64_t actualCentral = end - centralSize;
    if (actualCentral > centralOffset)
        throw ZipLayoutError("the archive has " + std::to_string(actualCentral - centralOffset) +
                         " bytes of leading data that its offsets do not count");
    if (actualCentral < centralOffset)
        throw ZipLayoutError("the archive's central directory offset does not match its end record");
}

// Local records that share bytes would be extracted, or copied by a
// rewrite, once for every central header that names them.
void RefuseOverlaps(const ByteView& zip, const std::vector<ZipCentralEntry>& entries) {
    std::vector<std::pair<uint64_t, uint64_t>> records;  // local header: start, end of its name and extra field
    records.reserve(entries.size());
    for (const ZipCentralEntry& entry : entries) {
        const uint64_t at = entry.localHeaderOffset;
        records.emplace_back(at, at + kZipLocalHeaderSize + GetU16(zip, static_cast<size_t>(at) + kLocalNameLength) +
                                     GetU16(zip, static_cast<size_t>(at) + kLocalExtraLength));
    }
    std::sort(records.begin(), records.end());
    for (size_t i = 1; i < records.size(); i++)
        if (records[i].first < records[i - 1].second)
            throw BuildError(records[i].first == records[i - 1].first
                                 ? "two central headers name the one local header at offset " +
                                       std::to_string(records[i].first) + " (overlapping entries)"
                                 : "the local header at offset " + std::to_string(records[i].first) +
                                       " lies inside the one at offset " + std::to_string(records[i - 1].first) +
                                       " (overlapping entries)");
}

void CheckLocalHeader(const ByteView& zip, const ZipCentralEntry& entry, uint32_t centralOffset) {
    const uint32_t at = entry.localHeaderOffset;
    if (uint64_t{at} + kZipLocalHeaderSize > centralOffset ||
        GetU32(zip, at) != kZipLocalHeaderSignature)
        throw BuildError("the archive's central directory points at offset " + std::to_string(at) +
                         ", where no local header starts");
    const size_t extra = at + kZipLocalHeaderSize + GetU16(zip, at + kLocalNameLength);
    const uint16_t extraLength = GetU16(zip, at + kLocalExtraLength);
    if (extra + extraLength > centralOffset)
        throw BuildError("a local header at offset " + std::to_string(at) +
                         " runs into the central directory");
    if (GetU32(zip, at + kLocalCompressedSize) == UINT32_MAX ||
        GetU32(zip, at + kLocalUncompressedSize) == UINT32_MAX ||
        HasZip64Extra(zip, extra, extraLength))
        RefuseZip64();
}

}  // namespace

bool HasZip64Extra(const ByteView& zip, size_t extra, size_t length) {
    for (size_t at = extra; at + 4 <= extra + length;) {
        if (GetU16(zip, at) == kZip64ExtraId) return true;
        at += 4 + GetU16(zip, at + 2);
    }
    return false;
}

ZipLayout ReadZipLayout(const ByteView& zip) {
    ZipLayout layout{};
    // The end record lies in the last bytes: only they are looked at.
    const size_t tailStart = zip.size() - std::min<size_t>(zip.size(), kZipEndRecordSize + kMaxCommentLength);
    layout.endRecordOffset =
        static_cast<size_t>(FindEndRecord(zip.Slice(tailStart, zip.size() - tailStart), tailStart, zip.size()));
    const size_t end = layout.endRecordOffset;
    if (end >= kZip64LocatorSize && GetU32(zip, end - kZip64LocatorSize) == kZip64LocatorSignature)
        RefuseZip64();

    const uint16_t diskNumber = GetU16(zip, end + kEndDiskNumber);
    const uint16_t centralDisk = GetU16(zip, end + kEndCentralDisk);
    const uint16_t onDisk = GetU16(zip, end + kEndEntriesOnDisk);
    const uint16_t total = GetU16(zip, end + kEndEntriesTotal);
    layout.centralSize = GetU32(zip, end + kEndCentralSize);
    layout.centralOffset = GetU32(zip, end + kEndRecordCentralOffset);
    if (diskNumber == 0xFFFF || centralDisk == 0xFFFF || onDisk == 0xFFFF || total == 0xFFFF ||
        layout.centralSize == UINT32_MAX || layout.centralOffset == UINT32_MAX)
        RefuseZip64();
    if (diskNumber != 0 || centralDisk != 0 || onDisk != total)
        throw BuildError("the archive spans several disks; only single-file archives can be used");
    if (total == 0) throw BuildError("the archive holds no entries");

    CheckCentralPlacement(end, layout.centralSize, layout.centralOffset);

    size_t at = layout.centralOffset;
    const size_t centralEnd = end;
    uint32_t lowestLocal = UINT32_MAX;
    for (uint16_t i = 0; i < total; i++) {
        if (at + kZipCentralHeaderSize > centralEnd || GetU32(zip, at) != kZipCentralHeaderSignature)
            throw BuildError("the archive's central directory is damaged at entry " +
                             std::to_string(i + 1));
        ZipCentralEntry entry;
        entry.headerOffset = at;
        entry.localHeaderOffset = GetU32(zip, at + kCentralLocalHeaderOffset);
        entry.uncompressedSize = GetU32(zip, at + kCentralUncompressedSize);
        const size_t nameLength = GetU16(zip, at + kCentralNameLength);
        const size_t extraLength = GetU16(zip, at + kCentralExtraLength);
        const size_t commentLength = GetU16(zip, at + kCentralCommentLength);
        const size_t next = at + kZipCentralHeaderSize + nameLength + extraLength + commentLength;
        if (next > centralEnd)
            throw BuildError("the archive's central directory is damaged at entry " +
                             std::to_string(i + 1));
        if (GetU32(zip, at + kCentralCompressedSize) == UINT32_MAX ||
            entry.uncompressedSize == UINT32_MAX || entry.localHeaderOffset == UINT32_MAX ||
            GetU16(zip, at + kCentralDiskStart) == 0xFFFF ||
            HasZip64Extra(zip, at + kZipCentralHeaderSize + nameLength, extraLength))
            RefuseZip64();
        if (GetU16(zip, at + kCentralDiskStart) != 0)
            throw BuildError("the archive spans several disks; only single-file archives can be used");
        CheckLocalHeader(zip, entry, layout.centralOffset);
        lowestLocal = std::min(lowestLocal, entry.localHeaderOffset);
        layout.totalUncompressed += entry.uncompressedSize;
        layout.entries.push_back(entry);
        at = next;
    }
    if (at != centralEnd)
        throw BuildError("the archive's central directory size does not match its entries");
    if (lowestLocal != 0)
        throw BuildError("the archive's first entry starts at offset " + std::to_string(lowestLocal) +
                         ", not at its first byte (leading data)");
    RefuseOverlaps(zip, layout.entries);
    return layout;
}

uint64_t CheckZipFile(const InputFile& file) {
    const uint64_t size = file.Size();
    const uint64_t tailLength = std::min<uint64_t>(size, kZipEndRecordSize + kMaxCommentLength);
    const Bytes tail = file.Read(size - tailLength, tailLength);
    const uint64_t end = FindEndRecord(tail, size - tailLength, size);
    const size_t record = static_cast<size_t>(end - (size - tailLength));
    // Everything before the end record is the entries from the first byte
    // on and then the central directory; an end record that says otherwise
    // is refused before they are read. ZIP64 records between the directory
    // and the end record are refused as such first.
    if (end >= kZip64LocatorSize && GetU32(file.Read(end - kZip64LocatorSize, 4), 0) == kZip64LocatorSignature)
        RefuseZip64();
    CheckCentralPlacement(end, GetU32(tail, record + kEndCentralSize), GetU32(tail, record + kEndRecordCentralOffset));
    return size;
}

Bytes ReadZipFile(const std::string& path) {
    const InputFile file(path);
    return file.Read(0, CheckZipFile(file));
}

void RelocateZip(Bytes& zip, const ZipLayout& layout, uint32_t shift) {
    auto moved = [shift](uint32_t offset) {
        if (uint64_t{offset} + shift > UINT32_MAX)
            throw BuildError("the archive's offsets would pass 4 GiB in the self-extractor");
        return offset + shift;
    };
    for (const ZipCentralEntry& entry : layout.entries)
        PutU32(zip, entry.headerOffset + kCentralLocalHeaderOffset, moved(entry.localHeaderOffset));
    PutU32(zip, layout.endRecordOffset + kEndRecordCentralOffset, moved(layout.centralOffset));
}

}  // namespace quonda
