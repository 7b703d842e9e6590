// Finding what the stub would misread, and writing the archive again.
#include "builder/descriptor_rewrite.h"

#include <cstring>

#include "builder/plain_words.h"
#include "builder/showable.h"

namespace quonda {

namespace {

// Byte offsets of the CRC and the two sizes within a ZIP local file header, counted from its
// signature.
constexpr size_t kLocalCrc = 14;
constexpr size_t kLocalCompressedSize = 18;
constexpr size_t kLocalUncompressedSize = 22;
// The offset of the central directory size within the end-of-central-directory record.
constexpr size_t kEndCentralSize = 12;

bool HasDescriptor(const ZipEntry& entry) { return (entry.local.flags & kZipFlagDescriptor) != 0; }

// Uses the central header's compressed size, because a descriptor entry's local header may hold
// zero. For example, dataOffset 100 with 50 compressed bytes gives 150.
uint64_t DataEnd(const ZipEntry& entry) { return uint64_t{entry.dataOffset} + entry.central.compressedSize; }

// Where the stub expects the record after this entry.
uint64_t RecordEnd(const ZipEntry& entry) { return DataEnd(entry) + (HasDescriptor(entry) ? kZipDescriptorSize : 0); }

// The name goes through Showable before being put into messages.
std::string Quoted(const std::string& name) { return "'" + Showable(name) + "'"; }

// The reasons for a rewrite, after an entry's name.
const char* const kSizesInDescriptor = "sizes and CRC only in its data descriptor";
// RewriteSummary sorts reasons by these trailing texts, so every reason must end with exactly one
// of them.
const char* const kNoDescriptorSignature = "data descriptor without its signature";
const char* const kBytesAfterRecord = "bytes no record accounts for after it";
const char* const kLongDescriptor = "its data descriptor is not the 16-byte form";

// Returns false when end is longer than text, instead of comparing out of range.
bool EndsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

}  // namespace

std::vector<std::string> RewriteReasons(const ByteView& zip, const ZipLayout& layout,
                                        const std::vector<ZipEntry>& entries) {
    std::vector<std::string> reasons;
    for (size_t i = 0; i < entries.size(); i++) {
        const ZipEntry& entry = entries[i];
        // Assumes the entries are in local-header order. The last entry is bounded by the start of
        // the central directory.
        const uint64_t next = i + 1 < entries.size() ? entries[i + 1].localHeaderOffset : layout.centralOffset;
        // Whatever the flags, data that runs into the next record would be
        // read, or copied, twice.
        if (DataEnd(entry) > next)
            throw BuildError("the data of entry " + Quoted(entry.name) + " runs into the record after it" +
                             " (overlapping entries)");
        if (HasDescriptor(entry)) {
            // If the local header disagrees with the central one, the stub would read the local
            // values. That reason takes priority, and the signature is not examined.
            const bool sizesDiffer = entry.local.crc != entry.central.crc ||
                                     entry.local.compressedSize != entry.central.compressedSize ||
                                     entry.local.uncompressedSize != entry.central.uncompressedSize;
            // The bounds test keeps GetU32 inside the buffer when the data ends within 4 bytes of
            // the end.
            const bool signature = DataEnd(entry) + 4 <= zip.size() &&
                                   GetU32(zip, static_cast<size_t>(DataEnd(entry))) == kZipDescriptorSignature;
            if (sizesDiffer) {
                reasons.push_back("entry " + Quoted(entry.name) + ": " + kSizesInDescriptor);
                continue;
            }
            if (!signature) {
                reasons.push_back("entry " + Quoted(entry.name) + ": " + kNoDescriptorSignature);
                continue;
            }
        }
        // An entry without bit 3 cannot be too long here, because DataEnd above next has already
        // thrown. So "long" arises only for a descriptor. For example, data ending at 150 gives a
        // RecordEnd of 166; with the next header at 174 the reason is stray bytes, and with it at
        // 160 the reason is the descriptor form.
        if (RecordEnd(entry) != next)
            reasons.push_back("entry " + Quoted(entry.name) + ": " +
                              (RecordEnd(entry) < next ? kBytesAfterRecord : kLongDescriptor));
    }
    return reasons;
}

std::string RewriteSummary(const std::vector<std::string>& reasons, bool done) {
    size_t sizes = 0, forms = 0, gaps = 0;
    for (const std::string& reason : reasons) {
        // Reasons that are neither sizes nor gaps, namely a missing signature or a long
        // descriptor, are all counted as descriptor forms.
        if (EndsWith(reason, kSizesInDescriptor)) sizes++;
        else if (EndsWith(reason, kBytesAfterRecord)) gaps++;
        else forms++;
    }
    const auto entries = [](size_t count) { return CountOf(count, "entry", "entries"); };
    const std::string verb = done ? "rewrote " : "will rewrite ";
    const std::string reads = reasons.size() == 1 ? "reads it" : "reads them";
    // When every reason is about sizes, the count names the entries directly. Mixed reasons fall
    // through to the grouped form below.
    if (sizes == reasons.size())
        return verb + entries(sizes) + (sizes == 1 ? " that kept its sizes in a data descriptor"
                                                   : " that kept their sizes in data descriptors") +
               ", so that the self-extractor " + reads;
    std::vector<std::string> parts;
    if (sizes)
        parts.push_back(Grouped(sizes) + (sizes == 1 ? " kept its sizes in a data descriptor"
                                                     : " kept their sizes in data descriptors"));
    if (forms)
        parts.push_back(Grouped(forms) + (forms == 1 ? " had a data descriptor of a form it does not read"
                                                     : " had data descriptors of a form it does not read"));
    if (gaps)
        parts.push_back(Grouped(gaps) + (gaps == 1 ? " had bytes after it that no record accounts for"
                                                   : " had bytes after them that no record accounts for"));
    std::string text = verb + entries(reasons.size()) + " so that the self-extractor " + reads + ": ";
    for (size_t i = 0; i < parts.size(); i++) text += (i ? ", " : "") + parts[i];
    return text;
}

ArchiveSource RewriteForStub(const ArchiveSource& zip, const ZipLayout& layout,
                             const std::vector<ZipEntry>& entries) {
    ArchiveSource out;
    // Records each entry's central header offset together with its new local offset, so that the
    // copied central directory can be patched afterwards.
    std::vector<std::pair<size_t, uint32_t>> moved;  // central header offset -> new local header offset

    for (const ZipEntry& entry : entries) {
        if (DataEnd(entry) > layout.centralOffset)
            throw BuildError("the data of entry " + Quoted(entry.name) + " runs into the central directory");
        // Checked before the offset is recorded, because the local header offset field is 32 bits.
        if (out.Size() > UINT32_MAX) throw BuildError("the rewritten archive would pass 4 GiB");
        moved.emplace_back(entry.centralHeaderOffset, static_cast<uint32_t>(out.Size()));

        // The header is copied (and mended) here; the data stays where it is.
        Bytes header = ByteView(zip).Slice(entry.localHeaderOffset, entry.dataOffset - entry.localHeaderOffset);
        if (HasDescriptor(entry)) {
            // Only these entries may leave their local header without the
            // sizes; any other disagreement is for the checks to report.
            PutU32(header, kLocalCrc, entry.central.crc);
            PutU32(header, kLocalCompressedSize, entry.central.compressedSize);
            PutU32(header, kLocalUncompressedSize, entry.central.uncompressedSize);
        }
        out.Append(std::move(header));
        // Any bytes between this entry's data and the next header, including the old descriptor
        // and any gap, are dropped.
        out.AppendRange(zip, entry.dataOffset, DataEnd(entry) - entry.dataOffset);
        if (HasDescriptor(entry)) {
            // Always written in the 16-byte form with the signature, whatever form the input used.
            Bytes descriptor(kZipDescriptorSize);
            PutU32(descriptor, 0, kZipDescriptorSignature);
            PutU32(descriptor, 4, entry.central.crc);
            PutU32(descriptor, 8, entry.central.compressedSize);
            PutU32(descriptor, 12, entry.central.uncompressedSize);
            out.Append(std::move(descriptor));
        }
    }

    const size_t centralStart = out.Size();
    if (centralStart > UINT32_MAX) throw BuildError("the rewritten archive would pass 4 GiB");
    Bytes central = ByteView(zip).Slice(layout.centralOffset, layout.endRecordOffset - layout.centralOffset);
    for (const auto& [centralHeader, localOffset] : moved)
        PutU32(central, (centralHeader - layout.centralOffset) + kCentralLocalHeaderOffset, localOffset);
    out.Append(std::move(central));

    // Takes everything from the end record to the end of the input, including the archive comment.
    Bytes end = ByteView(zip).Slice(layout.endRecordOffset, zip.Size() - layout.endRecordOffset);
    // The central directory is copied unchanged in length, so the original size is written back.
    // Only its offset moves.
    PutU32(end, kEndCentralSize, layout.centralSize);
    PutU32(end, kEndRecordCentralOffset, static_cast<uint32_t>(centralStart));
    out.Append(std::move(end));
    return out;
}

// Builds the rewritten source over the in-memory archive and then reads it into a single buffer.
Bytes RewriteForStub(const Bytes& zip, const ZipLayout& layout, const std::vector<ZipEntry>& entries) {
    return RewriteForStub(ArchiveSource(zip), layout, entries).ReadAll();
}

}  // namespace quonda
