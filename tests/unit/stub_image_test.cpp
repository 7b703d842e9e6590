// Checks on the built stub file itself: what a scanner sees in it and what it
// imports. Skipped when the Windows build folder is not configured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/stub_header.h"
#include "common/little_endian.h"

namespace {

// Reads the whole file as bytes. If the file cannot be opened, the vector comes back empty, and
// the fixture's size check then fails before any test indexes into it.
std::vector<uint8_t> ReadStub() {
    std::ifstream in(SFX_STUB_EXE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Counts overlapping matches too, because the search restarts one byte past each hit rather than
// past the whole needle.
size_t CountOccurrences(const std::vector<uint8_t>& data, const std::string& needle) {
    size_t count = 0;
    auto at = data.begin();
    while ((at = std::search(at, data.end(), needle.begin(), needle.end())) != data.end()) {
        count++;
        at++;
    }
    return count;
}

class StubImage : public ::testing::Test {
protected:
    void SetUp() override {
        // SFX_STUB_EXE is fixed when the tests are compiled. An empty value means no Windows
        // configuration was given, and GTEST_SKIP in SetUp skips the test body.
        if (std::string(SFX_STUB_EXE).empty()) GTEST_SKIP() << "no Windows build configured";
        stub = ReadStub();
        // A missing or short file stops the test here, before the tests read header fields at
        // fixed offsets such as 0x3C.
        ASSERT_GT(stub.size(), 1024u) << SFX_STUB_EXE;
    }
    std::vector<uint8_t> stub;
};

TEST_F(StubImage, HoldsNoZipSignatureAndTheMarkerOnce) {
    // These are the four-byte signatures of ZIP records: local header, central directory entry,
    // end of central directory, data descriptor, and the spanning marker. A scanner searching the
    // stub's bytes for any of them must find none.
    const std::string signatures[] = {
        std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4), std::string("PK\x05\x06", 4),
        std::string("PK\x07\x08", 4), std::string("PK00", 4)};
    for (const auto& signature : signatures)
        EXPECT_EQ(CountOccurrences(stub, signature), 0u) << "signature PK" << signature.substr(2);
    // The marker's eight bytes must occur exactly once, so a search for them finds a single place.
    EXPECT_EQ(CountOccurrences(stub, std::string(STUB_MARKER_BYTES, 8)), 1u);
}

// File offset of a relative virtual address, through the section table.
size_t FileOffset(const std::vector<uint8_t>& image, uint32_t rva) {
    // e_lfanew at 0x3C gives the PE signature's offset. The section count is 6 bytes past it, and
    // the optional header's size is at 20.
    uint32_t pe = ReadU32(&image[0x3C]);
    uint16_t sections = ReadU16(&image[pe + 6]);
    // The section table starts after the 4-byte signature, the 20-byte file header and the
    // optional header, whatever size that header has.
    size_t table = pe + 4 + 20 + ReadU16(&image[pe + 20]);
    for (uint16_t i = 0; i < sections; i++) {
        const uint8_t* s = &image[table + 40 * i];
        // Each table entry is 40 bytes, with VirtualAddress at 12, SizeOfRawData at 16 and
        // PointerToRawData at 20. The range uses the raw size, so an RVA beyond a section's file
        // data is not found.
        uint32_t va = ReadU32(s + 12), size = ReadU32(s + 16), raw = ReadU32(s + 20);
        // Example: with va 0x1000 and raw 0x400, the RVA 0x1010 maps to file offset 0x410.
        if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    // 0 stands for "not in any section"; the file's own offset 0 is the MZ header, which no RVA
    // looked up here points into.
    return 0;
}

TEST_F(StubImage, IsAGuiProgramImportingOnlyTheSystemLibraries) {
    uint32_t pe = ReadU32(&stub[0x3C]);
    ASSERT_EQ(ReadU32(&stub[pe]), 0x00004550u);        // "PE\0\0"
    // The optional header starts 24 bytes past the PE offset. Its magic 0x10B fixes the PE32
    // layout that the offsets below assume.
    EXPECT_EQ(ReadU16(&stub[pe + 24]), 0x10Bu);        // PE32
    EXPECT_EQ(ReadU16(&stub[pe + 24 + 68]), 2u);       // Windows GUI subsystem
    EXPECT_NE(ReadU32(&stub[pe + 24 + 16]), 0u);       // an entry point

    // In PE32 the data directories start at optional-header offset 96, with 8 bytes (RVA, size)
    // each. Index 1 is the import table, so its RVA is at 96 + 8.
    uint32_t importRva = ReadU32(&stub[pe + 24 + 96 + 8]);  // data directory 1
    size_t at = FileOffset(stub, importRva);
    ASSERT_NE(at, 0u);
    std::set<std::string> dlls;
    // Walks the 20-byte import descriptors; the first one whose Name RVA (at offset 12) is zero
    // ends the table.
    for (;; at += 20) {
        uint32_t nameRva = ReadU32(&stub[at + 12]);
        if (nameRva == 0) break;
        std::string name(reinterpret_cast<const char*>(&stub[FileOffset(stub, nameRva)]));
        // Names are compared in upper case, so "kernel32.dll" and "KERNEL32.DLL" count as one
        // library.
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        dlls.insert(name);
    }
    const std::set<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "ADVAPI32.DLL"};
    // Every imported library must be in the allowed set, and KERNEL32.DLL must be among them.
    for (const auto& dll : dlls) EXPECT_TRUE(allowed.count(dll)) << "imports " << dll;
    EXPECT_TRUE(dlls.count("KERNEL32.DLL"));
}

// The entries of a resource directory: id -> offset of what it points to
// (from the start of the resource section; the high bit marks a directory).
std::vector<std::pair<uint32_t, uint32_t>> ResourceEntries(const std::vector<uint8_t>& image,
                                                            size_t base, uint32_t at) {
    // A resource directory has a 16-byte header holding the count of named entries at 12 and of id
    // entries at 14. Its 8-byte entries (id or name, then offset) follow directly after it.
    const uint8_t* dir = &image[base + at];
    int count = ReadU16(dir + 12) + ReadU16(dir + 14);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (int i = 0; i < count; i++)
        entries.push_back({ReadU32(dir + 16 + 8 * i), ReadU32(dir + 16 + 8 * i + 4)});
    return entries;
}

// The bytes of the one resource of this type: type -> name -> language -> data.
std::string ResourceBytes(const std::vector<uint8_t>& image, size_t base, uint32_t type) {
    // In an entry's second word the high bit marks a subdirectory, and the low 31 bits are the
    // offset from the start of the resource section.
    const uint32_t kSubdirectory = 0x80000000u;
    for (auto [id, offset] : ResourceEntries(image, base, 0)) {
        if (id != type) continue;
        auto names = ResourceEntries(image, base, offset & ~kSubdirectory);
        // More than one name or language returns "", so the caller's comparison fails rather than
        // picking one of them.
        if (names.size() != 1) return "";
        auto languages = ResourceEntries(image, base, names[0].second & ~kSubdirectory);
        if (languages.size() != 1) return "";
        // A data entry holds the data's RVA at 0 and its size at 4. The RVA is image-relative, not
        // section-relative, so it goes through FileOffset.
        const uint8_t* dataEntry = &image[base + languages[0].second];
        const char* data = reinterpret_cast<const char*>(&image[FileOffset(image, ReadU32(dataEntry))]);
        return std::string(data, ReadU32(dataEntry + 4));
    }
    return "";
}

TEST_F(StubImage, ManifestAsksToRunAsTheUserWhoStartsIt) {
    // Resource type 24 is RT_MANIFEST.
    const uint32_t kManifest = 24;
    uint32_t pe = ReadU32(&stub[0x3C]);
    // Data directory 2 is the resource table; base is the file offset of the resource section's
    // root directory.
    size_t base = FileOffset(stub, ReadU32(&stub[pe + 24 + 96 + 2 * 8]));
    ASSERT_NE(base, 0u);
    const std::string manifest = ResourceBytes(stub, base, kManifest);
    // MANIFEST_FILE is the path of the manifest source, fixed at compile time. The resource must
    // match it byte for byte.
    std::ifstream source(MANIFEST_FILE, std::ios::binary);
    EXPECT_EQ(manifest, std::string(std::istreambuf_iterator<char>(source), {}));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // Windows 10 and 11
}

TEST_F(StubImage, ItsResourcesAreItsIconIn32And16PixelsAndItsManifest) {
    // Resource type ids: RT_ICON 3, RT_GROUP_ICON 14, RT_MANIFEST 24.
    const uint32_t kIcon = 3, kGroupIcon = 14, kManifest = 24, kSubdirectory = 0x80000000u;
    uint32_t pe = ReadU32(&stub[0x3C]);
    uint32_t resourceRva = ReadU32(&stub[pe + 24 + 96 + 2 * 8]);  // data directory 2
    size_t base = FileOffset(stub, resourceRva);
    ASSERT_NE(base, 0u);

    std::set<uint32_t> types;
    // groupDir stays 0 when no group-icon type is present. 0 would be the root directory itself,
    // hence the ASSERT_NE below.
    uint32_t groupDir = 0;
    for (auto [type, offset] : ResourceEntries(stub, base, 0)) {
        types.insert(type);
        if (type == kGroupIcon) groupDir = offset & ~kSubdirectory;
    }
    // Exactly these three types and no others.
    EXPECT_EQ(types, (std::set<uint32_t>{kIcon, kGroupIcon, kManifest}));
    ASSERT_NE(groupDir, 0u);

    // Group icon -> its name -> its language -> the data entry.
    auto names = ResourceEntries(stub, base, groupDir);
    // Exactly one group-icon name with exactly one language.
    ASSERT_EQ(names.size(), 1u);
    auto languages = ResourceEntries(stub, base, names[0].second & ~kSubdirectory);
    ASSERT_EQ(languages.size(), 1u);
    const uint8_t* dataEntry = &stub[base + languages[0].second];
    // The group's data starts with a 6-byte header whose image count is at offset 4. The 14-byte
    // entries follow, each starting with the image's width byte.
    const uint8_t* group = &stub[FileOffset(stub, ReadU32(dataEntry))];
    ASSERT_EQ(ReadU16(group + 4), 2u);  // two images
    // The widths of the two entries, at 6 and 6 + 14, go into a set, so their order in the group
    // does not matter.
    std::set<int> sizes = {group[6], group[6 + 14]};
    EXPECT_EQ(sizes, (std::set<int>{16, 32}));
}

// The code runs from a section that cannot be written, and nothing that can
// be written can run (the import table shares the code's section: the loader
// unprotects it while it binds the imports).
TEST_F(StubImage, CodeCannotBeWrittenAndDataCannotRun) {
    // The section flags IMAGE_SCN_MEM_EXECUTE and IMAGE_SCN_MEM_WRITE.
    const uint32_t kExecute = 0x20000000u, kWrite = 0x80000000u;
    uint32_t pe = ReadU32(&stub[0x3C]);
    uint16_t sections = ReadU16(&stub[pe + 6]);
    size_t table = pe + 4 + 20 + ReadU16(&stub[pe + 20]);
    uint32_t entry = ReadU32(&stub[pe + 24 + 16]);
    uint32_t import = ReadU32(&stub[pe + 24 + 96 + 8]);
    int entrySections = 0;
    for (uint16_t i = 0; i < sections; i++) {
        const uint8_t* s = &stub[table + 40 * i];
        // Here the range is the VirtualSize at offset 8, not the raw size, so the entry point
        // counts wherever it lies in the section's in-memory span.
        uint32_t va = ReadU32(s + 12), size = ReadU32(s + 8), flags = ReadU32(s + 36);
        // A section name fills all 8 bytes with no terminator when it is 8 characters long, hence
        // strnlen.
        std::string name(reinterpret_cast<const char*>(s), strnlen(reinterpret_cast<const char*>(s), 8));
        // No section may be both executable and writable.
        EXPECT_FALSE((flags & kExecute) && (flags & kWrite)) << name;
        if (entry >= va && entry < va + size) {
            entrySections++;
            EXPECT_TRUE(flags & kExecute) << name;
            // The section holding the entry point must also hold the import table.
            EXPECT_TRUE(import >= va && import < va + size) << "the import table is in " << name;
        }
    }
    // Exactly one section holds the entry point.
    EXPECT_EQ(entrySections, 1);
}

}  // namespace
