// The build, step by step over the output bytes.
#include "builder/sfx_builder.h"

#include <algorithm>

#include "base/stub_header.h"
#include "builder/plain_words.h"
#include "builder/run_command.h"
#include "builder/stub_crc.h"

namespace quonda {

namespace {

// The stub's runtime opens its own file with 32-bit signed seeks.
constexpr uint64_t kMaxOutputSize = 0x7FFFFFFF;

// Checks what the stub must be beyond a valid PE32 image, and returns the
// offset of its StubHeader.
size_t CheckStub(const Bytes& stub, const PeImage& image) {
    if (stub.size() > image.rawEnd)
        throw BuildError("the stub has " + std::to_string(stub.size() - image.rawEnd) +
                         " bytes after its last section (an overlay); use the stub as linked");
    if (image.rawEnd % image.fileAlignment != 0)
        throw BuildError("the stub's last section does not end on its file alignment");

    const std::vector<size_t> markers = FindStubMarkers(stub);
    if (markers.size() != 1)
        throw BuildError("the stub must hold the StubHeader marker exactly once; found it " +
                         std::to_string(markers.size()) + " times");
    const size_t header = markers.front();
    const bool payloadSection =
        std::any_of(image.sections.begin(), image.sections.end(),
                    [](const PeSection& section) { return section.name == kPayloadSectionName; });
    if (payloadSection || GetU16(stub, header + STUB_OFF_COMPLETE) != 0)
        throw BuildError("the stub is already a self-extractor; use quonda-sfx.exe as linked");
    for (const PeSection& section : image.sections) {
        if (header >= section.rawOffset &&
            uint64_t{header} + STUB_HEADER_SIZE <= uint64_t{section.rawOffset} + section.rawSize)
            return header;
    }
    throw BuildError("the stub's StubHeader is not inside the raw data of any section");
}

// RelocateZip over the held bytes from the central directory on; the
// entries before it do not change.
ArchiveSource RelocatedZip(const ArchiveSource& zip, const ZipLayout& layout, uint32_t shift) {
    Bytes tail = ByteView(zip).Slice(layout.centralOffset, zip.Size() - layout.centralOffset);
    ZipLayout rebased = layout;
    for (ZipCentralEntry& entry : rebased.entries) entry.headerOffset -= layout.centralOffset;
    rebased.endRecordOffset -= layout.centralOffset;
    RelocateZip(tail, rebased, shift);
    ArchiveSource moved;
    moved.AppendRange(zip, 0, layout.centralOffset);
    moved.Append(std::move(tail));
    return moved;
}

}  // namespace

bool HasEnvironmentVariable(const std::string& folder) {
    const size_t open = folder.find('%');
    if (open == std::string::npos) return false;
    const size_t close = folder.find('%', open + 1);
    return close != std::string::npos && close > open + 1;
}

uint32_t EffectiveFlags(const BuildOptions& options) {
    uint32_t flags = options.flags;
    if (!options.caption.empty()) flags |= SFXF_CUSTOM_CAPTION;
    if (!options.runCommand.empty()) flags |= SFXF_RUN_COMMAND;
    if (HasEnvironmentVariable(options.folder)) flags |= SFXF_EXPAND_FOLDER;
    if (options.crc == StubCrc::FromSections) flags |= SFXF_CRC_FROM_SECTIONS;
    return flags;
}

std::string DescribeBuild(const BuildOptions& options, size_t entryCount, uint64_t totalSize) {
    const uint32_t flags = EffectiveFlags(options);
    // A sentence a line: what the person running it meets, in the order they
    // meet it, with the program to run named as `program`.
    const auto describe = [&](const std::string& program) {
        std::string text = "Made by quonda-build " QUONDA_VERSION " from " + CountOf(entryCount, "entry", "entries") +
                           ", " + CountOf(totalSize, "byte", "bytes") + " unpacked.";
        // A quiet run has nobody to ask: it answers every question with "stop".
        const bool quiet = flags & SFXF_QUIET;
        if (quiet) text += "\nShows no windows.";
        if (flags & SFXF_HAS_PASSWORD)
            text += quiet ? "\nTakes its password from QUONDA_PASSWORD." : "\nAsks for a password first.";
        if (flags & SFXF_TEMP_FOLDER) text += "\nUnzips into a new folder under TEMP and removes it afterwards.";
        else if ((flags & SFXF_AUTO) && !quiet) text += "\nUnzips without waiting for the Unzip button.";
        text += (flags & SFXF_OVERWRITE) ? "\nReplaces existing files without asking."
                : quiet                  ? "\nStops at a file that exists already."
                                         : "\nAsks before overwriting files.";
        if (flags & SFXF_SPANNED) text += "\nComes on several floppy disks.";
        if (!options.runCommand.empty())
            text += "\nThen runs " + program +
                    ((flags & SFXF_RUN_OPTIONAL)  ? " unless the person unticks it."
                     : (flags & SFXF_RUN_NO_WAIT) ? " without waiting for it."
                                                  : " and waits for it.");
        text += options.crc == StubCrc::None ? "\nDoes not check itself for damage." : "\nChecks itself before unzipping.";
        return text;
    };
    // The command is the only text of any length here; when it does not fit
    // the information, the sentence says what it is instead.
    std::string text = describe(options.runCommand);
    if (text.size() > kTextInfoMax) text = describe("a program it unzipped");
    return text;
}

CheckedInputs CheckInputs(const Bytes& stub, const ByteView& zip, const BuildOptions& options) {
    CheckedInputs checked;
    checked.image = ParsePeImage(stub);
    checked.headerOffset = CheckStub(stub, checked.image);
    checked.layout = ReadZipLayout(zip);
    if (checked.layout.totalUncompressed > UINT32_MAX)
        throw BuildError("the archive's entries unpack to more than 4 GiB");

    if (!options.runCommand.empty()) CheckRunCommand(options.runCommand, zip, checked.layout);
    TextBlockStrings texts;
    texts.folder = options.folder;
    texts.command = options.runCommand;
    texts.startupMessage = options.startupMessage;
    texts.caption = options.caption;
    texts.info = options.info ? *options.info
                              : DescribeBuild(options, checked.layout.entries.size(),
                                              checked.layout.totalUncompressed);
    checked.textBlock = EncodeTextBlock(texts);
    return checked;
}

void SealStub(Bytes& file, size_t headerOffset, const StubHeaderValues& values, StubCrc crc) {
    WriteStubHeader(file, headerOffset, values);
    if (crc != StubCrc::None) {
        const size_t field = headerOffset + STUB_OFF_STUB_CRC;
        PutU32(file, field, ComputeStubCrc(file, values.flags, values.zipDataOffset, field));
    }
}

SelfExtractorParts LayOutSelfExtractor(const Bytes& stub, const ArchiveSource& zip, const BuildOptions& options) {
    const uint32_t flags = EffectiveFlags(options);
    if (flags & (SFXF_SPANNED | SFXF_SPAN_EXE))
        throw BuildError("a single file cannot be a spanned set; leave out the flags " +
                         Hex32(SFXF_SPANNED) + " and " + Hex32(SFXF_SPAN_EXE) +
                         ", or build the set of disks with quonda-build --span-size");

    const CheckedInputs checked = CheckInputs(stub, zip, options);
    const PeImage& image = checked.image;
    const ZipLayout& layout = checked.layout;
    const Bytes& textBlock = checked.textBlock;

    // The payload section: the TextBlock, the archive right behind it, and
    // zeros up to the file alignment.
    const uint64_t payloadLength = uint64_t{textBlock.size()} + zip.Size();
    const uint64_t rawSize = AlignUp(payloadLength, image.fileAlignment);
    if (image.rawEnd + rawSize > kMaxOutputSize)
        throw BuildError("the self-extractor would be larger than 2 GiB");
    const uint32_t textBlockOffset = image.rawEnd;
    const uint32_t zipDataOffset = textBlockOffset + static_cast<uint32_t>(textBlock.size());

    SelfExtractorParts parts;
    parts.head = stub;
    // The stub reads the payload from its file, never through memory: the
    // section maps at most one page, so the loader does not map (under Wine:
    // read) the whole archive at start-up, whatever its size.
    const uint32_t mappedSize = static_cast<uint32_t>(std::min<uint64_t>(payloadLength, image.sectionAlignment));
    AppendSectionHeader(parts.head, image, kPayloadSectionName, mappedSize,
                        static_cast<uint32_t>(rawSize), kPayloadSectionCharacteristics);
    parts.head.insert(parts.head.end(), textBlock.begin(), textBlock.end());
    parts.zip = RelocatedZip(zip, layout, zipDataOffset);
    parts.padding = rawSize - payloadLength;

    StubHeaderValues values;
    values.zipDataOffset = zipDataOffset;
    values.textBlockOffset = textBlockOffset;
    values.endRecordOffset = zipDataOffset + static_cast<uint32_t>(layout.endRecordOffset);
    values.totalSize = static_cast<uint32_t>(layout.totalUncompressed);
    values.flags = flags;
    values.entryPoint = image.entryPoint;
    // The header and the CRC lie before the archive: in the head.
    SealStub(parts.head, checked.headerOffset, values, options.crc);
    return parts;
}

Bytes BuildSelfExtractor(const Bytes& stub, const Bytes& zip, const BuildOptions& options) {
    const SelfExtractorParts parts = LayOutSelfExtractor(stub, ArchiveSource(zip), options);
    Bytes out = parts.head;
    out.reserve(out.size() + parts.zip.Size() + parts.padding);
    parts.zip.WriteTo([&out](const uint8_t* data, size_t length) { out.insert(out.end(), data, data + length); });
    out.resize(out.size() + parts.padding, 0);
    return out;
}

}  // namespace quonda
