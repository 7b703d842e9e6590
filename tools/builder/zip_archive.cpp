// Locating the end record, walking the central directory, and moving the
// stored offsets.
#include "builder/zip_archive.h"

#include <algorithm>
#include <functional>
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

// Says whether a central header's signature starts at a file offset.
using CentralHeaderProbe = std::function<bool(uint64_t)>;

// The end record is found scanning back from the end, as other readers
// find it, through the last 64 KiB and 22 bytes. A signature counts when
// its comment ends at the end of the file; a comment may hold such bytes
// itself, so one whose central directory also ends right where it starts
// is preferred. Failing that, and only when `probe` is given (the lenient
// search), a signature whose comment ends before the end of the file (the
// bytes after it are no part of the archive) and whose central directory
// lies where it says or further on by the bytes in front of the archive,
// where a central header starts: the last such one. Failing those, the
// last signature whose comment ends at the end of the file (or, lenient,
// inside it) is taken, and the checks that follow say what is wrong with
// it. `tail` holds the file's last bytes (at least the end record and the
// longest comment, or the whole file), from offset `base` of a file of
// `fileSize` bytes; the result is an offset in the file.
uint64_t FindEndRecord(const Bytes& tail, uint64_t base, uint64_t fileSize, const CentralHeaderProbe& probe = {}) {
    if (tail.size() < kZipEndRecordSize)
        throw ZipLayoutError("the archive is not a ZIP file (too short for an end record)");
    const size_t last = tail.size() - kZipEndRecordSize;
    const size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
    size_t shifted = SIZE_MAX, fallback = SIZE_MAX, inside = SIZE_MAX;
    for (size_t at = last + 1; at-- > first;) {
        if (GetU32(tail, at) != kZipEndRecordSignature) continue;
        const uint64_t offset = base + at;
        const uint64_t recordEnd = offset + kZipEndRecordSize + GetU16(tail, at + kEndCommentLength);
        const uint32_t centralSize = GetU32(tail, at + kEndCentralSize);
        const uint32_t centralOffset = GetU32(tail, at + kEndRecordCentralOffset);
        const bool reachesEnd = recordEnd == fileSize;
        if (reachesEnd && centralSize <= offset && offset - centralSize == centralOffset) return offset;
        if (reachesEnd && fallback == SIZE_MAX) fallback = at;
        if (!probe || recordEnd > fileSize) continue;
        if (inside == SIZE_MAX) inside = at;
        if (shifted == SIZE_MAX && centralSize <= offset && centralOffset <= offset - centralSize &&
            probe(offset - centralSize))
            shifted = at;
    }
    for (size_t found : {shifted, fallback, inside})
        if (found != SIZE_MAX) return base + found;
    throw ZipLayoutError("the archive is not a ZIP file (no end-of-central-directory record)");
}

// The central directory must end where the end record starts. If it ends
// earlier by its stored offset, the file has data in front that its offsets
// do not count (an archive with something prepended): refused here unless
// `leadingData` allows it (TrimZip takes it off).
void CheckCentralPlacement(uint64_t end, uint32_t centralSize, uint32_t centralOffset, bool leadingData = false) {
    if (centralSize > end)
        throw ZipLayoutError("the archive's central directory size is larger than the archive");
    const uint64_t actualCentral = end - centralSize;
    if (actualCentral > centralOffset && !leadingData)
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
    const uint64_t end = FindEndRecord(tail, size - tailLength, size, [&file, size](uint64_t at) {
        return at + 4 <= size && GetU32(file.Read(at, 4), 0) == kZipCentralHeaderSignature;
    });
    const size_t record = static_cast<size_t>(end - (size - tailLength));
    // Everything before the end record is the entries, perhaps behind other
    // data, and then the central directory; an end record that says
    // otherwise is refused before they are read. ZIP64 records between the
    // directory and the end record are refused as such first.
    if (end >= kZip64LocatorSize && GetU32(file.Read(end - kZip64LocatorSize, 4), 0) == kZip64LocatorSignature)
        RefuseZip64();
    CheckCentralPlacement(end, GetU32(tail, record + kEndCentralSize), GetU32(tail, record + kEndRecordCentralOffset),
                          true);
    return size;
}

Bytes ReadZipFile(const std::string& path) {
    const InputFile file(path);
    return file.Read(0, CheckZipFile(file));
}

ZipPlacement PlaceZip(const ByteView& file) {
    ZipPlacement placed;
    const uint64_t size = file.size();
    placed.directoryStart = placed.end = size;
    const uint64_t tailLength = std::min<uint64_t>(size, kZipEndRecordSize + kMaxCommentLength);
    uint64_t end = 0;
    try {
        end = FindEndRecord(file.Slice(size - tailLength, tailLength), size - tailLength, size,
                            [&file, size](uint64_t at) {
                                return InRange(size, at, 4) &&
                                       GetU32(file, static_cast<size_t>(at)) == kZipCentralHeaderSignature;
                            });
    } catch (const BuildError&) {
        return placed;
    }
    const size_t record = static_cast<size_t>(end);
    const uint64_t recordEnd = end + kZipEndRecordSize + GetU16(file, record + kEndCommentLength);
    const uint32_t centralSize = GetU32(file, record + kEndCentralSize);
    const uint32_t centralOffset = GetU32(file, record + kEndRecordCentralOffset);
    // The bytes in front that the offsets do not count: the directory is
    // further on than it says by as many.
    uint64_t uncounted = 0;
    if (centralSize <= end && centralOffset < end - centralSize && centralOffset != UINT32_MAX)
        uncounted = end - centralSize - centralOffset;
    placed.trailing = size - recordEnd;
    placed.start = placed.leading = uncounted;
    placed.directoryStart = placed.end = recordEnd;

    // The bytes in front that the offsets count: the first local header
    // lies further on than the archive's first byte. The offsets are moved
    // down by as many, once the directory has been walked whole; anything
    // amiss is left for ReadZipLayout to report. Offsets below are the
    // archive's, which starts `uncounted` bytes into the file.
    const uint64_t zipEnd = end - uncounted;
    const uint16_t total = GetU16(file, record + kEndEntriesTotal);
    std::vector<uint64_t> headers;
    uint32_t lowest = UINT32_MAX;
    uint64_t at = centralOffset;
    for (uint16_t i = 0; i < total; i++) {
        if (!InRange(static_cast<size_t>(zipEnd), at, kZipCentralHeaderSize) ||
            GetU32(file, static_cast<size_t>(uncounted + at)) != kZipCentralHeaderSignature)
            return placed;
        headers.push_back(at);
        const size_t inFile = static_cast<size_t>(uncounted + at);
        lowest = std::min(lowest, GetU32(file, inFile + kCentralLocalHeaderOffset));
        at += kZipCentralHeaderSize + GetU16(file, inFile + kCentralNameLength) +
              GetU16(file, inFile + kCentralExtraLength) + GetU16(file, inFile + kCentralCommentLength);
    }
    if (headers.empty() || lowest == 0 || lowest == UINT32_MAX || uint64_t{lowest} + 4 > centralOffset ||
        GetU32(file, static_cast<size_t>(uncounted + lowest)) != kZipLocalHeaderSignature)
        return placed;
    // Only the directory and the end record change: they are copied, the
    // entries before them are not.
    placed.directoryStart = uncounted + centralOffset;
    placed.directory = file.Slice(placed.directoryStart, recordEnd - placed.directoryStart);
    Bytes& directory = placed.directory;
    for (uint64_t header : headers) {
        const size_t field = static_cast<size_t>(header - centralOffset) + kCentralLocalHeaderOffset;
        PutU32(directory, field, GetU32(directory, field) - lowest);
    }
    PutU32(directory, static_cast<size_t>(zipEnd - centralOffset) + kEndRecordCentralOffset, centralOffset - lowest);
    placed.start = uncounted + lowest;
    placed.leading = uncounted + lowest;
    return placed;
}

TrimmedZip TrimZip(const Bytes& file) {
    const ZipPlacement placed = PlaceZip(file);
    TrimmedZip trimmed;
    trimmed.leading = placed.leading;
    trimmed.trailing = placed.trailing;
    trimmed.zip.assign(file.begin() + static_cast<std::ptrdiff_t>(placed.start),
                       file.begin() + static_cast<std::ptrdiff_t>(placed.directoryStart));
    if (placed.directory.empty())
        trimmed.zip.insert(trimmed.zip.end(), file.begin() + static_cast<std::ptrdiff_t>(placed.directoryStart),
                           file.begin() + static_cast<std::ptrdiff_t>(placed.end));
    else
        trimmed.zip.insert(trimmed.zip.end(), placed.directory.begin(), placed.directory.end());
    return trimmed;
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
