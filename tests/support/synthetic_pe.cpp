// Writing the synthetic PE32 stub field by field.
#include "support/synthetic_pe.h"

#include <cstring>

#include "base/stub_header.h"

namespace quonda_test {

namespace {

// Little-endian: 0x014C is written as 0x4C, then 0x01.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Fills one 40-byte section header. The name goes at 0 with no terminator written, VirtualSize at
// 8, VirtualAddress at 12, SizeOfRawData at 16, PointerToRawData at 20 and Characteristics at 36.
// The fields between stay zero.
void PutSection(std::vector<uint8_t>& b, size_t at, const char* name, uint32_t virtualSize,
                uint32_t address, uint32_t rawSize, uint32_t rawOffset, uint32_t characteristics) {
    std::memcpy(&b[at], name, std::strlen(name));
    Put32(b, at + 8, virtualSize);
    Put32(b, at + 12, address);
    Put32(b, at + 16, rawSize);
    Put32(b, at + 20, rawOffset);
    Put32(b, at + 36, characteristics);
}

}  // namespace

std::vector<uint8_t> MakeSyntheticStub(uint32_t entryPoint) {
    // The image starts all zeros, so any field not set below reads as zero.
    std::vector<uint8_t> b(kSyntheticFileSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, PE_OFFSET_FIELD, kSyntheticPeOffset);
    std::memcpy(&b[kSyntheticPeOffset], "PE\0\0", 4);

    // The COFF file header follows the four-byte signature, and the optional header follows its 20
    // bytes.
    const size_t file = kSyntheticPeOffset + 4;
    Put16(b, file + 0, 0x014C);   // Machine: i386
    Put16(b, file + 2, 2);        // NumberOfSections
    Put16(b, file + 16, 224);     // SizeOfOptionalHeader
    Put16(b, file + 18, 0x0103);  // executable, no relocations, 32-bit

    const size_t opt = file + 20;
    Put16(b, opt + 0, 0x010B);    // Magic: PE32
    Put32(b, opt + 4, 0x200);     // SizeOfCode
    Put32(b, opt + 8, 0x200);     // SizeOfInitializedData
    Put32(b, opt + 16, entryPoint);
    Put32(b, opt + 20, 0x1000);   // BaseOfCode
    Put32(b, opt + 24, 0x2000);   // BaseOfData
    Put32(b, opt + 28, 0x400000); // ImageBase
    Put32(b, opt + 32, 0x1000);   // SectionAlignment
    Put32(b, opt + 36, 0x200);    // FileAlignment
    Put16(b, opt + 40, 4);        // MajorOperatingSystemVersion
    Put16(b, opt + 48, 4);        // MajorSubsystemVersion
    Put32(b, opt + 56, kSyntheticSizeOfImage);
    Put32(b, opt + 60, kSyntheticSizeOfHeaders);
    Put32(b, opt + 64, 0x1234ABCD);  // CheckSum: left alone by the builder
    Put16(b, opt + 68, 2);        // Subsystem: Windows GUI
    Put32(b, opt + 72, 0x100000); // SizeOfStackReserve
    Put32(b, opt + 76, 0x1000);   // SizeOfStackCommit
    Put32(b, opt + 80, 0x100000); // SizeOfHeapReserve
    Put32(b, opt + 84, 0x1000);   // SizeOfHeapCommit
    Put32(b, opt + 92, 16);       // NumberOfRvaAndSizes

    // Each section has 0x200 raw bytes, one FileAlignment. .data starts at 0x600, so it ends
    // exactly at kSyntheticFileSize 0x800.
    PutSection(b, kSyntheticSectionTable, ".text", 0x180, 0x1000, 0x200, kSyntheticTextRaw,
               0x60000020);
    PutSection(b, kSyntheticSectionTable + 40, ".data", 0x100, 0x2000, 0x200, kSyntheticDataRaw,
               0xC0000040);

    // Only the first 0x180 bytes of .text, its VirtualSize, get 0xCC. The rest of the raw section
    // stays zero.
    std::memset(&b[kSyntheticTextRaw], 0xCC, 0x180);
    // The StubHeader sits 0x40 bytes into .data, at 0x640. Only its marker and the 8 at
    // STUB_OFF_RESERVED_EIGHT are set.
    std::memcpy(&b[kSyntheticStubHeader], STUB_MARKER_BYTES, STUB_HEADER_MARKER_SIZE);
    Put32(b, kSyntheticStubHeader + STUB_OFF_RESERVED_EIGHT, 8);
    return b;
}

}  // namespace quonda_test
