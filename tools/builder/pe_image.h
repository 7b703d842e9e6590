// The parts of a PE32 image the builder reads and changes: the headers'
// alignment and size fields, the entry point and the section table. The
// builder adds one section behind the stub's own; nothing else in the image
// is touched (the PE checksum field is left as the linker wrote it).
#ifndef QUONDA_BUILDER_PE_IMAGE_H
#define QUONDA_BUILDER_PE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"

namespace quonda {

// Sizes and values of the PE32 structures the builder relies on.
constexpr size_t kPeSignatureSize = 4;
constexpr size_t kPeFileHeaderSize = 20;
constexpr size_t kPe32OptionalHeaderSize = 224;
constexpr size_t kPeSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;

// Offsets inside the file header (after the PE signature) and the optional header.
constexpr size_t kFileHeaderNumberOfSections = 2;
constexpr size_t kFileHeaderSizeOfOptionalHeader = 16;
constexpr size_t kOptionalMagic = 0;
constexpr size_t kOptionalAddressOfEntryPoint = 16;
constexpr size_t kOptionalSectionAlignment = 32;
constexpr size_t kOptionalFileAlignment = 36;
constexpr size_t kOptionalSizeOfImage = 56;
constexpr size_t kOptionalSizeOfHeaders = 60;

// Offsets inside a section header.
constexpr size_t kSectionName = 0;
constexpr size_t kSectionVirtualSize = 8;
constexpr size_t kSectionVirtualAddress = 12;
constexpr size_t kSectionSizeOfRawData = 16;
constexpr size_t kSectionPointerToRawData = 20;
constexpr size_t kSectionCharacteristics = 36;

struct PeSection {
    std::string name;          // up to 8 characters, without the padding NULs
    uint32_t virtualSize;
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
    uint32_t characteristics;
    size_t headerOffset;       // file offset of this section's header
};

struct PeImage {
    uint32_t peOffset;               // file offset of "PE\0\0" (the u32 at 0x3C)
    size_t optionalHeaderOffset;
    size_t sectionTableOffset;
    uint32_t entryPoint;             // AddressOfEntryPoint
    uint32_t sectionAlignment;
    uint32_t fileAlignment;
    uint32_t sizeOfImage;
    uint32_t sizeOfHeaders;
    std::vector<PeSection> sections;
    uint32_t rawEnd;                 // end of the last section's raw data in the file
    uint32_t firstRawOffset;         // start of the first section's raw data
    uint32_t virtualEnd;             // end of the highest section in memory, unaligned
};

// Reads the headers of a PE32 image; throws BuildError for anything that is
// not a well-formed PE32 image (wrong magic, truncated tables, sections
// reaching past the end of the file, odd alignments).
PeImage ParsePeImage(const Bytes& file);

// Writes one more section header behind the existing ones and raises
// NumberOfSections and SizeOfImage. The section is placed at the next
// section-aligned address after the highest section, and its raw data at
// image.rawEnd. Throws BuildError when the headers have no room for it.
// Returns the header as written.
PeSection AppendSectionHeader(Bytes& file, const PeImage& image, const char (&name)[9],
                              uint32_t virtualSize, uint32_t rawSize, uint32_t characteristics);

}  // namespace quonda

#endif
