// Compressing, encrypting and writing the records of the walked folder.
#include "builder/folder_zip.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "builder/file_io.h"
#include "builder/folder_walk.h"
#include "builder/parallel_deflate.h"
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
// Written as the external attributes of every folder entry; file entries keep zero there.
constexpr uint32_t kDosDirectoryAttribute = 0x10;

// Decides whether general-purpose bit 11 is set: a name whose bytes are all below 0x80 is written
// without it, and so is the empty name.
bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, const std::error_code& error) {
    throw BuildError("cannot " + what + " '" + Showable(path.u8string()) + "': " + error.message());
}

// Reads st_mtime, in seconds since the Unix epoch, through stat on the UTF-8 path. A failing stat
// throws through Fail with errno's message, so one unreadable time stops the whole archive.
int64_t ModificationTime(const fs::path& path) {
    struct stat info {};
    if (stat(path.u8string().c_str(), &info) != 0)
        Fail("read the time of", path, std::error_code(errno, std::generic_category()));
    return static_cast<int64_t>(info.st_mtime);
}

void Append16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// ZIP fields are little-endian, so each half goes low byte first: 0x12345678 appends 78 56 34 12.
void Append32(Bytes& out, uint32_t value) {
    Append16(out, static_cast<uint16_t>(value));
    Append16(out, static_cast<uint16_t>(value >> 16));
}

// Every value an entry's local header carries, kept after the record is written so the central
// directory can repeat it; localOffset is filled only once the record is placed.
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
    // The low half of DosDateTime is the time and goes first, then the date, in both headers.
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
    // localtime_s reports success with zero and localtime_r with a non-null result; either failure
    // falls back to the first DOS day below.
    const bool ok = localtime_s(&local, &time) == 0;
#else
    const bool ok = localtime_r(&time, &local) != nullptr;
#endif
    constexpr uint32_t kFirstDosDay = 1u << 21 | 1u << 16;  // 1980-01-01 00:00:00
    // Year field 127, December 31, 23:59:58, since seconds are stored halved.
    constexpr uint32_t kLastDosTime = 127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u;
    // tm_year counts from 1900, so a value below 80 means a year before 1980.
    if (!ok || local.tm_year < 80) return kFirstDosDay;
    if (local.tm_year > 207) return kLastDosTime;
    const uint32_t date = static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are halved into five bits and odd ones round down: 14:30:45 gives 14<<11 | 30<<5 |
    // 22 = 29654, which reads back as 14:30:44.
    const uint32_t clock = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | clock;
}

void ZipFolderTo(const std::string& folder, const FolderZipOptions& options, ByteSink& sink) {
    const fs::path root = fs::u8path(folder);
    const std::vector<FolderItem> items = WalkFolder(root, options.walk);
    // Folder entries end in '/', so this counts files only; it is the total handed to progress.
    const size_t fileCount = static_cast<size_t>(
        std::count_if(items.begin(), items.end(), [](const FolderItem& i) { return i.name.back() != '/'; }));

    // The encryption headers' random bytes are drawn first, in the order of
    // the files, so that a given source gives the same bytes however many
    // threads pack the files.
    std::vector<std::array<uint8_t, 11>> random;
    if (options.password) {
        for (const FolderItem& item : items) {
            if (item.name.back() == '/') continue;
            random.emplace_back();
            if (options.random) options.random(random.back().data(), 11);
            else FillSecureRandom(random.back().data(), 11);
        }
    }
    std::vector<size_t> fileNumber(items.size());  // among the files, for the random bytes
    // For items a/, a/x, b the file a/x gets 0 and b gets 1; a folder's slot stays 0 and is never
    // read.
    for (size_t i = 0, files = 0; i < items.size(); i++)
        if (items[i].name.back() != '/') fileNumber[i] = files++;

    // Value-initialised, so a folder keeps a zero method (stored), CRC and sizes, and a file keeps
    // zero external attributes.
    std::vector<Written> written(items.size());
    // The sink may already hold bytes before the archive, so every offset written into the archive
    // is taken relative to this point.
    const uint64_t archiveStart = sink.Size();
    // Builds one record and writes only its own written[index] slot. It reserves room for the
    // local header, lets PackFile stream the body into the writer, and hands the header over last,
    // once the CRC and sizes it holds are known.
    const auto make = [&](size_t index, RecordWriter& writer) {
        const FolderItem& item = items[index];
        Written& w = written[index];
        w.name = item.name;
        w.flags = IsAscii(item.name) ? 0 : kZipFlagUtf8;
        w.dosDateTime = DosDateTime(ModificationTime(item.path));
        writer.Begin(kZipLocalHeaderSize + w.name.size());
        if (item.name.back() == '/') {
            w.version = kVersionStored;
            w.externalAttributes = kDosDirectoryAttribute;
        } else {
            std::optional<EntrySecret> secret;
            // The password and this file's 11 random bytes, picked by the file's number among the
            // files, so the bytes do not depend on which call runs first.
            if (options.password)
                secret = EntrySecret{&*options.password,
                                     reinterpret_cast<const uint8_t(*)[11]>(random[fileNumber[index]].data())};
            const PackedFile packed =
                PackFile(item.path.u8string(), writer, secret ? &*secret : nullptr, options.limits.readChunk);
            w.crc = packed.crc;
            w.uncompressedSize = packed.size;
            w.method = packed.deflated ? kZipMethodDeflated : kZipMethodStored;
            w.version = packed.deflated ? kVersionDeflated : kVersionStored;
            // Encryption sets the flag and raises the version to 2.0, even for a stored file.
            if (options.password) {
                w.flags |= kZipFlagEncrypted;
                w.version = kVersionDeflated;
            }
            w.compressedSize = packed.storedSize;
        }
        Bytes header;
        Append32(header, kZipLocalHeaderSignature);
        AppendCommonFields(header, w);
        Append16(header, 0);  // extra field length
        header.insert(header.end(), w.name.begin(), w.name.end());
        writer.Finish(header);
    };
    size_t filesDone = 0;
    // Called for each record once it lies in the sink, with its absolute offset and length; a
    // record's local offset is only known here.
    const auto placed = [&](size_t index, uint64_t offset, uint64_t length) {
        // The record's end, measured from the archive start, must fit 32 bits: a record at
        // 4,294,000,000 with length 1,000,000 ends at 4,295,000,000, which is over 4,294,967,295,
        // so it throws.
        if (offset - archiveStart + length > UINT32_MAX)
            throw BuildError("the archive would be larger than 4 GiB, which needs ZIP64");
        written[index].localOffset = static_cast<uint32_t>(offset - archiveStart);
        if (items[index].name.back() != '/' && options.progress) options.progress(++filesDone, fileCount);
    };
    WriteRecordsInOrder(items.size(), sink, options.limits, make, placed);
    // The entry counts in the end record are 16-bit fields; the check comes only after every
    // record is written.
    if (written.size() > 0xFFFE) throw BuildError("the folder holds more than 65534 entries, which needs ZIP64");

    Bytes out;
    const uint64_t centralStart = sink.Size() - archiveStart;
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
    // The whole archive, including the central directory and end record, must end within 32 bits;
    // once it does, the offset and size below fit uint32_t.
    if (centralStart + out.size() > UINT32_MAX - kZipEndRecordSize)
        throw BuildError("the archive would be larger than 4 GiB, which needs ZIP64");
    const uint32_t centralOffset = static_cast<uint32_t>(centralStart);
    const uint32_t centralSize = static_cast<uint32_t>(out.size());
    Append32(out, kZipEndRecordSignature);
    Append16(out, 0);
    Append16(out, 0);
    Append16(out, static_cast<uint16_t>(written.size()));
    Append16(out, static_cast<uint16_t>(written.size()));
    Append32(out, centralSize);
    Append32(out, centralOffset);
    Append16(out, 0);
    // The central directory and the end record go out in one append, after every record.
    sink.Append(out.data(), out.size());
}

// Collects the whole archive in a MemorySink and hands back its buffer.
Bytes ZipFolder(const std::string& folder, const FolderZipOptions& options) {
    MemorySink sink;
    ZipFolderTo(folder, options, sink);
    return std::move(sink.bytes);
}

}  // namespace quonda
