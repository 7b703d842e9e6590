// The reference extractor of the end-to-end benchmark: a plain ZIP extractor
// over zlib and Win32 file calls, cross-built for i686 Windows and run under
// the same Wine as the self-extractor. It does what the self-extractor does
// for an unattended run of an ordinary archive: walks the local headers from
// the start of the archive, creates the folders of each entry's path (with a
// cache of folders already made), writes the entry's data in 2048-byte reads
// and writes, checks the CRC-32 and sets the entry's DOS time.
//
//   reference_unzip.exe ARCHIVE.zip TARGET-FOLDER
//
// Exit code 0 when every entry was written and checked; 1 otherwise.
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

const DWORD kBlock = 2048;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

bool ReadExact(HANDLE file, void* buffer, DWORD length) {
    DWORD got = 0;
    return ReadFile(file, buffer, length, &got, nullptr) && got == length;
}

bool WriteExact(HANDLE file, const void* buffer, DWORD length) {
    DWORD put = 0;
    return WriteFile(file, buffer, length, &put, nullptr) && put == length;
}

std::set<std::string> g_made;

void MakeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
        std::string folder = path.substr(0, at);
        if (!g_made.insert(folder).second) continue;
        if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(folder.c_str(), nullptr);
    }
}

// Copies or inflates `compressed` bytes from the archive into `out`; the CRC-32 of what was written.
bool CopyEntry(HANDLE archive, HANDLE out, uint16_t method, uint32_t compressed, uint32_t* crc) {
    static uint8_t in[kBlock], buffer[kBlock];
    *crc = crc32(0, nullptr, 0);
    z_stream z{};
    if (method == 8 && inflateInit2(&z, -15) != Z_OK) return false;
    bool ok = true;
    int status = Z_OK;
    while (ok && compressed > 0) {
        DWORD want = compressed < kBlock ? compressed : kBlock;
        if (!ReadExact(archive, in, want)) return false;
        compressed -= want;
        if (method == 0) {
            *crc = crc32(*crc, in, want);
            ok = WriteExact(out, in, want);
            continue;
        }
        z.next_in = in;
        z.avail_in = want;
        do {
            z.next_out = buffer;
            z.avail_out = kBlock;
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) ok = false;
            DWORD produced = kBlock - z.avail_out;
            *crc = crc32(*crc, buffer, produced);
            if (produced && !WriteExact(out, buffer, produced)) ok = false;
        } while (ok && z.avail_out == 0);
    }
    if (method == 8) inflateEnd(&z);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reference_unzip ARCHIVE.zip TARGET-FOLDER\n");
        return 2;
    }
    HANDLE archive = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (archive == INVALID_HANDLE_VALUE) return 1;
    std::string target = argv[2];
    if (!target.empty() && target.back() != '\\') target += '\\';
    CreateDirectoryA(argv[2], nullptr);

    unsigned files = 0, failures = 0;
    uint8_t header[30];
    char name[1024];
    while (ReadExact(archive, header, 4) && U32(header) == 0x04034b50) {
        if (!ReadExact(archive, header + 4, 26)) return 1;
        const uint16_t flags = U16(header + 6), method = U16(header + 8);
        const uint16_t time = U16(header + 10), date = U16(header + 12);
        const uint32_t crc = U32(header + 14), compressed = U32(header + 18);
        const uint16_t nameLength = U16(header + 26), extraLength = U16(header + 28);
        if (nameLength >= sizeof name || !ReadExact(archive, name, nameLength)) return 1;
        name[nameLength] = 0;
        SetFilePointer(archive, extraLength, nullptr, FILE_CURRENT);
        if (flags & 8) return 1;  // data descriptors: the benchmark's archives have none
        std::string path = target + name;
        for (char& c : path)
            if (c == '/') c = '\\';
        MakeFolders(path);
        if (path.back() == '\\') continue;  // a folder entry

        HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return 1;
        uint32_t written = 0;
        bool ok = (method == 0 || method == 8) && CopyEntry(archive, out, method, compressed, &written);
        FILETIME local, universal;
        DosDateTimeToFileTime(date, time, &local);
        LocalFileTimeToFileTime(&local, &universal);
        SetFileTime(out, &universal, &universal, &universal);
        CloseHandle(out);
        if (!ok || written != crc) failures++;
        files++;
    }
    CloseHandle(archive);
    std::printf("files=%u failures=%u\n", files, failures);
    return failures ? 1 : 0;
}
