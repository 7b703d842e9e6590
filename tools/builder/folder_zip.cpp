// Compressing, encrypting and writing the records of the walked folder.
#include "builder/folder_zip.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "builder/file_io.h"
#include "builder/folder_walk.h"
#include "builder/secure_random.h"
#include "builder/showable.h"
#include "builder/zip_archive.h"
#include "builder/zip_encryption.h"
#include "builder/zip_entries.h"

namespace quonda {

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kVersionStored = 10;    // 1.0: stored, folders
constexpr uint16_t kVersionDeflated = 20;  // 2.0: deflated, encrypted
constexpr uint32_t kDosDirectoryAttribute = 0x10;

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, const std::error_code& error) {
    throw BuildError("cannot " + what + " '" + Showable(path.u8string()) + "': " + error.message());
}

int64_t ModificationTime(const fs::path& path) {
    struct stat info {};
    if (stat(path.u8string().c_str(), &info) != 0)
        Fail("read the time of", path, std::error_code(errno, std::generic_category()));
    return static_cast<int64_t>(info.st_mtime);
}

// Raw DEFLATE at the best compression; the bytes depend only on the input.
Bytes Deflate(const Bytes& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw BuildError("zlib cannot start deflating");
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw BuildError("zlib could not deflate a file");
    return out;
}

void Append16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(Bytes& out, uint32_t value) {
    Append16(out, static_cast<uint16_t>(value));
    Append16(out, static_cast<uint16_t>(value >> 16));
}

struct Written {
    std::string name;
    uint16_t version, flags, method;
    uint32_t dosDateTime, crc, compressedSize, uncompressedSize, externalAttributes, localOffset;
};

// The fields from "version needed" to the name length, shared by both headers.
void AppendCommonFields(Bytes& out, const Written& w) {
    Append16(out, w.version);
    Append16(out, w.flags);
    Append16(out, w.method);
    Append16(out, static_cast<uint16_t>(w.dosDateTime));
    Append16(out, static_cast<uint16_t>(w.dosDateTime >> 16));
    Append32(out, w.crc);
    Append32(out, w.compressedSize);
    Append32(out, w.uncompressedSize);
    Append16(out, static_cast<uint16_t>(w.name.size()));
}

}  // namespace

uint32_t DosDateTime(int64_t unixSeconds) {
    std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &time) == 0;
#else
    const bool ok = localtime_r(&time, &local) != nullptr;
#endif
    constexpr uint32_t kFirstDosDay = 1u << 21 | 1u << 16;  // 1980-01-01 00:00:00
    constexpr uint32_t kLastDosTime = 127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u;
    if (!ok || local.tm_year < 80) return kFirstDosDay;
    if (local.tm_year > 207) return kLastDosTime;
    const uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uint32_t clock = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | clock;
}

Bytes ZipFolder(const std::string& folder, const FolderZipOptions& options) {
    const fs::path root = fs::u8path(folder);
    const std::vector<FolderItem> items = WalkFolder(root, options.walk);
    const size_t fileCount = static_cast<size_t>(
        std::count_if(items.begin(), items.end(), [](const FolderItem& i) { return i.name.back() != '/'; }));

    Bytes out;
    std::vector<Written> written;
    size_t filesDone = 0;
    for (const FolderItem& item : items) {
        Written w{};
        w.name = item.name;
        w.flags = IsAscii(item.name) ? 0 : kZipFlagUtf8;
        w.dosDateTime = DosDateTime(ModificationTime(item.path));
        Bytes stored;
        if (item.name.back() == '/') {
            w.version = kVersionStored;
            w.externalAttributes = kDosDirectoryAttribute;
        } else {
            const Bytes data = ReadWholeFile(item.path.u8string());
            if (data.size() > UINT32_MAX)
                throw BuildError("'" + item.path.u8string() + "' is larger than 4 GiB, which needs ZIP64");
            w.crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
            w.uncompressedSize = static_cast<uint32_t>(data.size());
            Bytes deflated = data.empty() ? Bytes() : Deflate(data);
            const bool deflate = !data.empty() && deflated.size() < data.size();
            w.method = deflate ? kZipMethodDeflated : kZipMethodStored;
            w.version = deflate ? kVersionDeflated : kVersionStored;
            stored = deflate ? std::move(deflated) : data;
            if (options.password) {
                uint8_t random[11];
                if (options.random) options.random(random, sizeof random);
                else FillSecureRandom(random, sizeof random);
                stored = EncryptEntry(*options.password, random, w.crc, stored);
                w.flags |= kZipFlagEncrypted;
                w.version = kVersionDeflated;
            }
            w.compressedSize = static_cast<uint32_t>(stored.size());
        }
        if (out.size() > UINT32_MAX - kZipLocalHeaderSize - w.name.size() - stored.size())
            throw BuildError("the archive would be larger than 4 GiB, which needs ZIP64");
        w.localOffset = static_cast<uint32_t>(out.size());
        Append32(out, kZipLocalHeaderSignature);
        AppendCommonFields(out, w);
        Append16(out, 0);  // extra field length
        out.insert(out.end(), w.name.begin(), w.name.end());
        out.insert(out.end(), stored.begin(), stored.end());
        written.push_back(w);
        if (item.name.back() != '/' && options.progress) options.progress(++filesDone, fileCount);
    }
    if (written.size() > 0xFFFE) throw BuildError("the folder holds more than 65534 entries, which needs ZIP64");

    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    for (const Written& w : written) {
        Append32(out, kZipCentralHeaderSignature);
        Append16(out, w.version);  // made by: MS-DOS, this version
        AppendCommonFields(out, w);
        Append16(out, 0);  // extra field length
        Append16(out, 0);  // comment length
        Append16(out, 0);  // disk number start
        Append16(out, 0);  // internal attributes
        Append32(out, w.externalAttributes);
        Append32(out, w.localOffset);
        out.insert(out.end(), w.name.begin(), w.name.end());
    }
    if (out.size() > UINT32_MAX - kZipEndRecordSize)
        throw BuildError("the archive would be larger than 4 GiB, which needs ZIP64");
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralOffset;
    Append32(out, kZipEndRecordSignature);
    Append16(out, 0);
    Append16(out, 0);
    Append16(out, static_cast<uint16_t>(written.size()));
    Append16(out, static_cast<uint16_t>(written.size()));
    Append32(out, centralSize);
    Append32(out, centralOffset);
    Append16(out, 0);
    return out;
}

}  // namespace quonda
