// Parsing the PE32 headers and adding one section header.
#include "builder/pe_image.h"

#include <algorithm>
#include <cstring>

namespace quonda {

namespace {

// True only for a nonzero value with a single bit set; e.g. 512 & 511 is 0. Without the first
// test, 0 would pass, because 0 & (0 - 1) is also 0.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Reads the 40-byte header at file offset `at` without a bounds check of its own; ParsePeImage
// checks the whole table first. The name field is 8 bytes with no NUL required, so strnlen stops
// at 8 and a name of full length is kept whole.
PeSection ReadSectionHeader(const Bytes& file, size_t at) {
    PeSection section;
    const char* name = reinterpret_cast<const char*>(file.data() + at + kSectionName);
    section.name.assign(name, strnlen(name, 8));
    section.virtualSize = GetU32(file, at + kSectionVirtualSize);
    section.virtualAddress = GetU32(file, at + kSectionVirtualAddress);
    section.rawSize = GetU32(file, at + kSectionSizeOfRawData);
    section.rawOffset = GetU32(file, at + kSectionPointerToRawData);
    section.characteristics = GetU32(file, at + kSectionCharacteristics);
    section.headerOffset = at;
    return section;
}

}  // namespace

// The checks run in order so that each read lies inside a range already checked: MZ and size, PE
// offset, signature, magic, optional header size, alignments, then the section table and each
// section's data.
PeImage ParsePeImage(const Bytes& file) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z')
        throw BuildError("the stub is not a Windows executable (no MZ header)");
    PeImage image{};
    image.peOffset = GetU32(file, 0x3C);
    // The range spans the signature, the file header and the full optional header, 4 + 20 + 224 =
    // 248 bytes, so every fixed-offset read up to the section table lies inside the file.
    if (!InRange(file.size(), image.peOffset,
                 kPeSignatureSize + kPeFileHeaderSize + kPe32OptionalHeaderSize))
        throw BuildError("the stub's PE header lies past the end of the file");
    if (std::memcmp(file.data() + image.peOffset, "PE\0\0", 4) != 0)
        throw BuildError("the stub is not a PE image (no PE signature)");

    const size_t fileHeader = image.peOffset + kPeSignatureSize;
    image.optionalHeaderOffset = fileHeader + kPeFileHeaderSize;
    if (GetU16(file, image.optionalHeaderOffset + kOptionalMagic) != kPe32Magic)
        throw BuildError("the stub is not a 32-bit PE image (optional header magic is not 0x10B)");
    // The stub CRC may start at the section table, which the stub finds 248
    // bytes after the PE signature; that holds only for the full-size header.
    if (GetU16(file, fileHeader + kFileHeaderSizeOfOptionalHeader) != kPe32OptionalHeaderSize)
        throw BuildError("the stub's optional header is not the 224-byte PE32 header");
    image.sectionTableOffset = image.optionalHeaderOffset + kPe32OptionalHeaderSize;

    const size_t opt = image.optionalHeaderOffset;
    image.entryPoint = GetU32(file, opt + kOptionalAddressOfEntryPoint);
    image.sectionAlignment = GetU32(file, opt + kOptionalSectionAlignment);
    image.fileAlignment = GetU32(file, opt + kOptionalFileAlignment);
    image.sizeOfImage = GetU32(file, opt + kOptionalSizeOfImage);
    image.sizeOfHeaders = GetU32(file, opt + kOptionalSizeOfHeaders);
    if (!IsPowerOfTwo(image.fileAlignment) || image.fileAlignment < 512 ||
        image.fileAlignment > 0x10000)
        throw BuildError("the stub's file alignment " + std::to_string(image.fileAlignment) +
                         " is not a power of two between 512 and 65536");
    if (!IsPowerOfTwo(image.sectionAlignment) || image.sectionAlignment < image.fileAlignment)
        throw BuildError("the stub's section alignment " +
                         std::to_string(image.sectionAlignment) +
                         " is not a power of two at least as large as its file alignment");

    const uint16_t count = GetU16(file, fileHeader + kFileHeaderNumberOfSections);
    if (count == 0) throw BuildError("the stub has no sections");
    // The count is widened to 64 bits so the product cannot wrap; at most 65535 * 40 = 2,621,400
    // bytes.
    if (!InRange(file.size(), image.sectionTableOffset, uint64_t{count} * kPeSectionHeaderSize))
        throw BuildError("the stub's section table lies past the end of the file");

    // firstRaw starts at UINT32_MAX, meaning no section with file data has been seen yet. Sections
    // with rawSize 0 have no file bytes, so they are left out of rawEnd and firstRaw but still
    // raise virtualEnd.
    uint64_t rawEnd = 0, virtualEnd = 0;
    uint64_t firstRaw = UINT32_MAX;
    for (uint16_t i = 0; i < count; i++) {
        PeSection section = ReadSectionHeader(file, image.sectionTableOffset + i * kPeSectionHeaderSize);
        if (section.rawSize != 0) {
            if (!InRange(file.size(), section.rawOffset, section.rawSize))
                throw BuildError("the stub's section '" + section.name +
                                 "' reaches past the end of the file");
            // The sum is taken in 64 bits so a rawOffset near 4 GiB cannot wrap into a small end.
            rawEnd = std::max<uint64_t>(rawEnd, uint64_t{section.rawOffset} + section.rawSize);
            firstRaw = std::min<uint64_t>(firstRaw, section.rawOffset);
        }
        // The loader maps VirtualSize bytes; a larger raw size only ever
        // counts as mapped here, which keeps the new section clear of it.
        virtualEnd = std::max<uint64_t>(
            virtualEnd,
            uint64_t{section.virtualAddress} + std::max(section.virtualSize, section.rawSize));
        image.sections.push_back(section);
    }
    if (virtualEnd > UINT32_MAX) throw BuildError("the stub's sections reach past 4 GiB in memory");
    image.rawEnd = static_cast<uint32_t>(rawEnd);
    // When no section has raw data, rawEnd is still 0, so firstRawOffset falls back to 0 as well.
    image.firstRawOffset = static_cast<uint32_t>(firstRaw == UINT32_MAX ? rawEnd : firstRaw);
    image.virtualEnd = static_cast<uint32_t>(virtualEnd);
    return image;
}

PeSection AppendSectionHeader(Bytes& file, const PeImage& image, const char (&name)[9],
                              uint32_t virtualSize, uint32_t rawSize, uint32_t characteristics) {
    // The new header takes the slot right after the last one; e.g. a table at 0x178 with 4
    // sections writes at 0x178 + 160 = 0x218 and ends at 0x240.
    const size_t at = image.sectionTableOffset + image.sections.size() * kPeSectionHeaderSize;
    const size_t end = at + kPeSectionHeaderSize;
    // The header must end within SizeOfHeaders and before the first section's data; otherwise it
    // would sit outside the header area or over section bytes.
    if (end > image.sizeOfHeaders || end > image.firstRawOffset)
        throw BuildError("the stub's headers have no room for one more section header (" +
                         std::to_string(end) + " bytes needed, SizeOfHeaders is " +
                         std::to_string(image.sizeOfHeaders) + ", first section data at " +
                         std::to_string(image.firstRawOffset) + ")");
    RequireRange(file, at, kPeSectionHeaderSize);
    // Refuses to write over any nonzero byte in the slot, so whatever the linker left behind the
    // table stays intact.
    if (std::any_of(file.begin() + at, file.begin() + end, [](uint8_t b) { return b != 0; }))
        throw BuildError("the space behind the stub's section table is not empty");

    // Example: with virtualEnd 0x5234 and alignment 0x1000 the address is 0x6000; with virtualSize
    // 0x2500, SizeOfImage becomes 0x8500 rounded up, 0x9000.
    const uint64_t address = AlignUp(image.virtualEnd, image.sectionAlignment);
    const uint64_t sizeOfImage = AlignUp(address + virtualSize, image.sectionAlignment);
    if (sizeOfImage > UINT32_MAX) throw BuildError("the image would be larger than 4 GiB in memory");

    PeSection section;
    section.name.assign(name, 8);
    section.virtualSize = virtualSize;
    section.virtualAddress = static_cast<uint32_t>(address);
    section.rawSize = rawSize;
    // rawEnd is used as it is, with no rounding to fileAlignment here.
    section.rawOffset = image.rawEnd;
    section.characteristics = characteristics;
    section.headerOffset = at;

    std::memcpy(file.data() + at + kSectionName, name, 8);
    PutU32(file, at + kSectionVirtualSize, section.virtualSize);
    PutU32(file, at + kSectionVirtualAddress, section.virtualAddress);
    PutU32(file, at + kSectionSizeOfRawData, section.rawSize);
    PutU32(file, at + kSectionPointerToRawData, section.rawOffset);
    PutU32(file, at + kSectionCharacteristics, section.characteristics);

    const size_t fileHeader = image.peOffset + kPeSignatureSize;
    // Only NumberOfSections and SizeOfImage change in the file; `image` is const and still
    // describes the stub before this section, so a second call with it would find its slot filled
    // and throw.
    PutU16(file, fileHeader + kFileHeaderNumberOfSections,
           static_cast<uint16_t>(image.sections.size() + 1));
    PutU32(file, image.optionalHeaderOffset + kOptionalSizeOfImage,
           static_cast<uint32_t>(sizeOfImage));
    return section;
}

}  // namespace quonda
