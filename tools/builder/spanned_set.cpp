// The spanned set in four steps: lay out the stub program, cut the archive
// into pieces, pack the pieces onto volumes, and rewrite the archive's
// directory to say on which volume and where each record landed.
//
// The ZIP data of the set is one stream: the spanning marker "PK" 7 8, then
// the archive. Positions below count in that stream unless they say otherwise.
#include "builder/spanned_set.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/stub_header.h"
#include "builder/file_io.h"

namespace quonda {

namespace {

constexpr uint32_t kSpanMarkerSignature = 0x08074B50;  // also the data descriptor's signature
constexpr uint64_t kMarkerSize = 4;
constexpr uint64_t kDescriptorSize = 16;
constexpr uint64_t kEncryptionHeaderSize = 12;
constexpr size_t kMaxBaseNameLength = 8;

// Volume offsets are stored as u32 and the stub seeks with 32-bit signed
// offsets.
constexpr uint64_t kMaxDiskSize = 0x7FFFFFFF;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;

// Offsets of the fields read or rewritten here.
constexpr size_t kLocalFlags = 6;
constexpr size_t kLocalCompressedSize = 18;
constexpr size_t kLocalNameLength = 26;
constexpr size_t kLocalExtraLength = 28;
constexpr size_t kCentralCompressedSize = 20;
constexpr size_t kCentralNameLength = 28;
constexpr size_t kCentralExtraLength = 30;
constexpr size_t kCentralCommentLength = 32;
constexpr size_t kCentralDiskStart = 34;
constexpr size_t kEndDiskNumber = 4;
constexpr size_t kEndCentralDisk = 6;
constexpr size_t kEndEntriesOnDisk = 8;

// A stretch of the stream in stream order. A whole piece goes onto one
// volume; the others may be cut at any byte.
struct Piece {
    uint64_t length;
    bool whole;
    std::string what;  // names a whole piece in messages
};

std::string EntryName(const Bytes& zip, size_t localHeader) {
    const size_t length = GetU16(zip, localHeader + kLocalNameLength);
    RequireRange(zip, localHeader + kZipLocalHeaderSize, length);
    const auto name = zip.begin() + static_cast<std::ptrdiff_t>(localHeader + kZipLocalHeaderSize);
    return "'" + std::string(name, name + static_cast<std::ptrdiff_t>(length)) + "'";
}

// The local records, in file order, must follow each other without gaps up
// to the central directory: the stub reads them one after the other.
std::vector<Piece> CutIntoPieces(const Bytes& zip, const ZipLayout& layout) {
    std::vector<ZipCentralEntry> byOffset = layout.entries;
    std::sort(byOffset.begin(), byOffset.end(), [](const ZipCentralEntry& a, const ZipCentralEntry& b) {
        return a.localHeaderOffset < b.localHeaderOffset;
    });

    std::vector<Piece> pieces;
    uint64_t expected = 0;
    for (const ZipCentralEntry& entry : byOffset) {
        const size_t at = entry.localHeaderOffset;
        const std::string name = EntryName(zip, at);
        if (at < expected)
            throw BuildError("the archive's entries overlap at offset " + std::to_string(at));
        if (at > expected)
            throw BuildError("the archive has " + std::to_string(at - expected) +
                             " bytes no entry accounts for at offset " + std::to_string(expected) +
                             "; a spanned set needs its entries back to back");

        const uint16_t flags = GetU16(zip, at + kLocalFlags);
        const uint64_t header = kZipLocalHeaderSize + GetU16(zip, at + kLocalNameLength) +
                                GetU16(zip, at + kLocalExtraLength);
        const uint64_t compressed = GetU32(zip, entry.headerOffset + kCentralCompressedSize);
        const uint64_t cryptHeader = (flags & kFlagEncrypted) ? kEncryptionHeaderSize : 0;
        const uint64_t descriptor = (flags & kFlagDescriptor) ? kDescriptorSize : 0;
        // The stub takes the data's length from the local header; where it
        // differs, the stub and these pieces would disagree on where records are.
        if (GetU32(zip, at + kLocalCompressedSize) != compressed)
            throw BuildError("the local header of entry " + name +
                             " does not give the compressed size its central header gives; the stub "
                             "reads the size from the local header");
        if (compressed < cryptHeader)
            throw BuildError("the encrypted entry " + name + " is shorter than its 12-byte encryption header");
        const uint64_t dataEnd = at + header + compressed;
        if (descriptor && dataEnd + 4 <= layout.centralOffset &&
            GetU32(zip, dataEnd) != kSpanMarkerSignature)
            throw BuildError("the data descriptor of entry " + name +
                             " has no signature PK 07 08 (the 12-byte form), which a spanned set "
                             "cannot use; make the archive with 16-byte descriptors or none");
        const uint64_t end = dataEnd + descriptor;
        if (end > layout.centralOffset)
            throw BuildError("the data of entry " + name + " runs into the central directory");

        // The descriptor follows the data on the volume of its last byte;
        // with no data after the encryption header that byte is in the header.
        // The marker goes with the first header, so volume 1 holds an entry.
        const uint64_t data = compressed - cryptHeader;
        const bool descriptorWithHeader = descriptor && data == 0;
        pieces.push_back({(pieces.empty() ? kMarkerSize : 0) + header + cryptHeader +
                              (descriptorWithHeader ? descriptor : 0),
                          true, "the local header of entry " + name});
        if (descriptor && data > 0) {
            if (data > 1) pieces.push_back({data - 1, false, ""});
            pieces.push_back({1 + descriptor, true,
                              "the data descriptor of entry " + name + " with the last data byte"});
        } else if (data > 0) {
            pieces.push_back({data, false, ""});
        }
        expected = end;
    }
    if (expected != layout.centralOffset)
        throw BuildError("the archive has " + std::to_string(layout.centralOffset - expected) +
                         " bytes no entry accounts for in front of its central directory");

    for (const ZipCentralEntry& entry : layout.entries) {
        const uint64_t length = kZipCentralHeaderSize + GetU16(zip, entry.headerOffset + kCentralNameLength) +
                                GetU16(zip, entry.headerOffset + kCentralExtraLength) +
                                GetU16(zip, entry.headerOffset + kCentralCommentLength);
        pieces.push_back({length, true,
                          "the central header of entry " + EntryName(zip, entry.localHeaderOffset)});
    }
    pieces.push_back({zip.size() - layout.endRecordOffset, true, "the end record with its comment"});
    return pieces;
}

// Every whole piece must fit an empty disk, and disk 1 must take the stub
// program and the first piece; then packing always succeeds.
void CheckDiskSize(const std::vector<Piece>& pieces, uint64_t programSize, uint64_t diskSize) {
    uint64_t smallest = programSize + pieces.front().length;
    std::string tooLarge;
    if (smallest > diskSize)
        tooLarge = "disk 1 must hold the stub program (" + std::to_string(programSize) + " bytes) and " +
                   pieces.front().what + " (" + std::to_string(pieces.front().length) + " bytes)";
    for (const Piece& piece : pieces) {
        if (!piece.whole) continue;
        if (piece.length > diskSize && tooLarge.empty())
            tooLarge = piece.what + " takes " + std::to_string(piece.length) + " bytes";
        smallest = std::max(smallest, piece.length);
    }
    if (!tooLarge.empty())
        throw BuildError("a disk of " + std::to_string(diskSize) + " bytes is too small: " + tooLarge +
                         "; the smallest disk size that works is " + std::to_string(smallest) + " bytes");
}

// Fills each volume as far as it goes; returns the stream position where
// each volume starts.
std::vector<uint64_t> PackVolumes(const std::vector<Piece>& pieces, uint64_t firstRoom, uint64_t diskSize) {
    std::vector<uint64_t> starts{0};
    uint64_t position = 0;
    uint64_t room = firstRoom;
    auto nextVolume = [&] {
        if (starts.size() == kMaxSpannedDisks)
            throw BuildError("the set would need more than " + std::to_string(kMaxSpannedDisks) +
                             " disks of " + std::to_string(diskSize) + " bytes; use larger disks");
        starts.push_back(position);
        room = diskSize;
    };
    for (const Piece& piece : pieces) {
        if (piece.whole) {
            if (piece.length > room) nextVolume();
            position += piece.length;
            room -= piece.length;
            continue;
        }
        for (uint64_t left = piece.length; left > 0;) {
            if (room == 0) nextVolume();
            const uint64_t taken = std::min(left, room);
            position += taken;
            left -= taken;
            room -= taken;
        }
    }
    return starts;
}

struct VolumeOffset {
    uint16_t volume;  // 0-based
    uint32_t offset;  // inside the volume file
};

// Writes where each record landed into the central directory and the end
// record. volumeBase is where the stream starts in volume 1's file.
void RewriteDirectory(Bytes& zip, const ZipLayout& layout, const std::vector<uint64_t>& starts,
                      uint64_t volumeBase) {
    auto locate = [&](uint64_t archiveOffset) {
        const uint64_t position = kMarkerSize + archiveOffset;
        const size_t volume = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), position) -
                                                  starts.begin() - 1);
        const uint64_t offset = position - starts[volume] + (volume == 0 ? volumeBase : 0);
        return VolumeOffset{static_cast<uint16_t>(volume), static_cast<uint32_t>(offset)};
    };
    const uint16_t lastVolume = static_cast<uint16_t>(starts.size() - 1);
    uint16_t onLastVolume = 0;
    for (const ZipCentralEntry& entry : layout.entries) {
        const VolumeOffset local = locate(entry.localHeaderOffset);
        PutU16(zip, entry.headerOffset + kCentralDiskStart, local.volume);
        PutU32(zip, entry.headerOffset + kCentralLocalHeaderOffset, local.offset);
        if (locate(entry.headerOffset).volume == lastVolume) onLastVolume++;
    }
    const VolumeOffset central = locate(layout.centralOffset);
    const size_t end = layout.endRecordOffset;
    PutU16(zip, end + kEndDiskNumber, lastVolume);
    PutU16(zip, end + kEndCentralDisk, central.volume);
    PutU16(zip, end + kEndEntriesOnDisk, onLastVolume);
    PutU32(zip, end + kEndRecordCentralOffset, central.offset);
}

// The upper-case base name; short, plain names only, as a floppy disk of
// the set's time keeps them.
std::string CheckBaseName(const std::string& baseName) {
    std::string upper;
    for (char c : baseName) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-')
            throw BuildError("the program name '" + baseName +
                             "' may hold only letters, digits, '_' and '-' (no extension)");
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (upper.empty() || upper.size() > kMaxBaseNameLength)
        throw BuildError("the program name '" + baseName + "' must have 1 to " +
                         std::to_string(kMaxBaseNameLength) + " characters");
    return upper;
}

std::string DiskLabel(size_t index) {
    char label[16];
    std::snprintf(label, sizeof label, "PKBACK# %03u", static_cast<unsigned>(index + 1));
    return label;
}

// The stub with a payload section of zeros and the TextBlock, which ends
// exactly at the section's end: that end is ZipDataOffset, so the ZIP data
// can follow as the bytes behind the last section without padding.
Bytes LayOutProgram(const Bytes& stub, const CheckedInputs& checked, uint32_t flags, StubCrc crc) {
    const PeImage& image = checked.image;
    const Bytes& textBlock = checked.textBlock;
    const uint32_t rawSize = static_cast<uint32_t>(AlignUp(textBlock.size(), image.fileAlignment));
    Bytes program = stub;
    AppendSectionHeader(program, image, kPayloadSectionName, rawSize, rawSize,
                        kPayloadSectionCharacteristics);
    program.resize(image.rawEnd + rawSize - textBlock.size(), 0);
    program.insert(program.end(), textBlock.begin(), textBlock.end());

    StubHeaderValues values;
    values.zipDataOffset = static_cast<uint32_t>(program.size());
    values.textBlockOffset = values.zipDataOffset - static_cast<uint32_t>(textBlock.size());
    values.endRecordOffset = 0;  // the end record lies on the last disk
    values.totalSize = static_cast<uint32_t>(checked.layout.totalUncompressed);
    values.flags = flags;
    values.entryPoint = image.entryPoint;
    SealStub(program, checked.headerOffset, values, crc);
    return program;
}

}  // namespace

std::vector<Disk> BuildSpannedSet(const Bytes& stub, const Bytes& zip, const BuildOptions& options,
                                  const SpanOptions& span) {
    const bool exeVolumes = span.form == SpanForm::ExeVolumes;
    if (!exeVolumes && (EffectiveFlags(options) & SFXF_SPAN_EXE))
        throw BuildError("the flag " + Hex32(SFXF_SPAN_EXE) +
                         " asks for .EXE volumes, but the set is made with .ZIP volumes");
    if (span.diskSize == 0 || span.diskSize > kMaxDiskSize)
        throw BuildError("the disk size must be 1 to " + std::to_string(kMaxDiskSize) + " bytes, not " +
                         std::to_string(span.diskSize));
    const std::string baseName = CheckBaseName(span.baseName);

    BuildOptions spanned = options;
    spanned.flags |= SFXF_SPANNED | (exeVolumes ? SFXF_SPAN_EXE : 0);
    const CheckedInputs checked = CheckInputs(stub, zip, spanned);
    const Bytes program = LayOutProgram(stub, checked, EffectiveFlags(spanned), options.crc);

    const std::vector<Piece> pieces = CutIntoPieces(zip, checked.layout);
    CheckDiskSize(pieces, program.size(), span.diskSize);
    const std::vector<uint64_t> starts = PackVolumes(pieces, span.diskSize - program.size(), span.diskSize);

    Bytes archive = zip;
    RewriteDirectory(archive, checked.layout, starts, exeVolumes ? program.size() : 0);
    Bytes stream(kMarkerSize);
    PutU32(stream, 0, kSpanMarkerSignature);
    stream.insert(stream.end(), archive.begin(), archive.end());

    const std::string exeName = baseName + ".EXE";
    const std::string volumeName = exeVolumes ? exeName : baseName + ".ZIP";
    std::vector<Disk> disks;
    for (size_t i = 0; i < starts.size(); i++) {
        const uint64_t end = i + 1 < starts.size() ? starts[i + 1] : stream.size();
        Disk disk{DiskLabel(i), {}};
        Bytes volume;
        if (i == 0 && exeVolumes) volume = program;
        if (i == 0 && !exeVolumes) disk.files.push_back({exeName, program});
        volume.insert(volume.end(), stream.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                      stream.begin() + static_cast<std::ptrdiff_t>(end));
        disk.files.push_back({volumeName, std::move(volume)});
        disks.push_back(std::move(disk));
    }
    return disks;
}

void WriteSpannedSet(const std::vector<Disk>& disks, const std::string& folder,
                     const std::vector<std::string>& inputs) {
    namespace fs = std::filesystem;
    std::vector<fs::path> created;  // folders this call made, removed again after a failure
    std::vector<Bytes> labels;
    std::vector<FileToWrite> files;
    labels.reserve(disks.size());
    try {
        for (size_t i = 0; i < disks.size(); i++) {
            const fs::path directory = fs::path(folder) / ("disk" + std::to_string(i + 1));
            for (fs::path step = directory; !step.empty() && !fs::exists(step); step = step.parent_path())
                created.push_back(step);
            std::error_code error;
            fs::create_directories(directory, error);
            if (error) throw BuildError("cannot create the folder '" + directory.string() + "': " + error.message());
            for (const DiskFile& file : disks[i].files) files.push_back({(directory / file.name).string(), &file.bytes});
            const std::string label = disks[i].label + "\n";
            labels.emplace_back(label.begin(), label.end());
            files.push_back({(directory / ".windows-label").string(), &labels.back()});
        }
        WriteFilesTogether(files, inputs);
    } catch (...) {
        // Deepest first; fs::remove takes a folder only when it is empty.
        std::sort(created.begin(), created.end(), [](const fs::path& a, const fs::path& b) {
            return a.string().size() > b.string().size();
        });
        std::error_code ignored;
        for (const fs::path& directory : created) fs::remove(directory, ignored);
        throw;
    }
}

}  // namespace quonda
