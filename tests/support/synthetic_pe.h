// A minimal PE32 image shaped like the stub, made in memory, so native tests
// can build self-extractors without the cross-compiled quonda-sfx.exe. It
// cannot run; it only has the layout the builder and the container code read.
#ifndef QUONDA_TESTS_SUPPORT_SYNTHETIC_PE_H
#define QUONDA_TESTS_SUPPORT_SYNTHETIC_PE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quonda_test {

// The image's fixed layout, for tests that check or change its bytes.
constexpr uint32_t kSyntheticPeOffset = 0x80;            // e_lfanew
constexpr uint32_t kSyntheticSectionTable = 0x80 + 248;  // behind the 224-byte optional header
constexpr uint32_t kSyntheticSizeOfHeaders = 0x400;      // room for two more section headers
constexpr uint32_t kSyntheticTextRaw = 0x400;            // .text: VA 0x1000, 0x200 raw bytes
constexpr uint32_t kSyntheticDataRaw = 0x600;            // .data: VA 0x2000, 0x200 raw bytes
constexpr uint32_t kSyntheticStubHeader = 0x600 + 0x40;  // the StubHeader, inside .data
constexpr uint32_t kSyntheticFileSize = 0x800;           // no overlay
constexpr uint32_t kSyntheticSizeOfImage = 0x3000;

// Builds the image: DOS header ("MZ", e_lfanew 0x80), "PE\0\0", an i386 file
// header with two sections, a 224-byte PE32 optional header (FileAlignment
// 512, SectionAlignment 4096, the given AddressOfEntryPoint, PE checksum
// 0x1234ABCD so tests can see it is left alone), a .text section of 0xCC
// bytes and a .data section holding a fresh StubHeader (its marker, the u32 8
// at offset 44, every other field zero).
std::vector<uint8_t> MakeSyntheticStub(uint32_t entryPoint = 0x1010);

}  // namespace quonda_test

#endif
