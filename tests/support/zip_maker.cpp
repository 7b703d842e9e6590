// Writing the archive record by record; deflate through zlib with a raw
// (headerless) stream, as ZIP stores it.
#include "support/zip_maker.h"

#include <initializer_list>
#include <stdexcept>

#include <zlib.h>

namespace quonda_test {

namespace {

// Appends little-endian values, so successive calls build each record in file order.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutAll16(std::vector<uint8_t>& b, std::initializer_list<uint16_t> values) {
    for (uint16_t v : values) Put16(b, v);
}

void PutAll32(std::vector<uint8_t>& b, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) Put32(b, v);
}

void PutText(std::vector<uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Raw deflate at the best level: window bits of -15 drop zlib's header and checksum, since the ZIP
// records carry their own CRC-32. deflateBound sizes the buffer for one Z_FINISH call.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

}  // namespace

ZipEntrySpec TextEntry(const std::string& name, const std::string& text, ZipMethod method) {
    ZipEntrySpec entry;
    entry.name = name;
    entry.data.assign(text.begin(), text.end());
    entry.method = method;
    return entry;
}

ZipEntrySpec Utf8Entry(const std::string& name, const std::string& text) {
    ZipEntrySpec entry = TextEntry(name, text);
    // Flag bit 11 (0x0800) marks the entry's name as UTF-8 in the ZIP format.
    entry.flags = 0x0800;
    return entry;
}

// Each entry's local header and data go into zip while its central record is gathered apart. The
// central directory is then appended and closed by the end record. CRC and sizes are known up
// front, so no entry uses a data descriptor.
std::vector<uint8_t> MakeZip(const std::vector<ZipEntrySpec>& entries, const std::string& comment) {
    std::vector<uint8_t> zip, central;
    for (const ZipEntrySpec& entry : entries) {
        const std::vector<uint8_t> stored =
            entry.method == ZipMethod::Deflated ? RawDeflate(entry.data) : entry.data;
        // CRC-32 of the uncompressed data, starting from zlib's initial value crc32(0, Z_NULL, 0).
        const uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), entry.data.data(), static_cast<uInt>(entry.data.size())));
        // This local header's offset from the start of zip, stored in the central record.
        const uint32_t localOffset = static_cast<uint32_t>(zip.size());
        // A name ending in '/' is a folder. An empty name is not.
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        // Version needed to extract: 20 for deflate, 10 for stored.
        const uint16_t version = entry.method == ZipMethod::Deflated ? 20 : 10;

        Put32(zip, 0x04034B50);
        Put16(zip, version);
        Put16(zip, entry.flags);
        Put16(zip, static_cast<uint16_t>(entry.method));
        Put16(zip, entry.dosTime);
        Put16(zip, entry.dosDate);
        Put32(zip, crc);
        // The compressed size, then the uncompressed size. The two are equal for stored entries.
        Put32(zip, static_cast<uint32_t>(stored.size()));
        Put32(zip, static_cast<uint32_t>(entry.data.size()));
        Put16(zip, static_cast<uint16_t>(entry.name.size()));
        Put16(zip, 0);  // extra length
        PutText(zip, entry.name);
        zip.insert(zip.end(), stored.begin(), stored.end());

        Put32(central, 0x02014B50);
        Put16(central, 20);  // made by: MS-DOS, version 2.0
        Put16(central, version);
        Put16(central, entry.flags);
        Put16(central, static_cast<uint16_t>(entry.method));
        Put16(central, entry.dosTime);
        Put16(central, entry.dosDate);
        Put32(central, crc);
        Put32(central, static_cast<uint32_t>(stored.size()));
        Put32(central, static_cast<uint32_t>(entry.data.size()));
        Put16(central, static_cast<uint16_t>(entry.name.size()));
        Put16(central, 0);  // extra length
        Put16(central, 0);  // comment length
        Put16(central, 0);  // disk number start
        Put16(central, 0);  // internal attributes
        // External attributes: 0x10 for folders, 0x20 otherwise.
        Put32(central, folder ? 0x10 : 0x20);  // MS-DOS directory / archive attribute
        Put32(central, localOffset);
        PutText(central, entry.name);
    }
    // Offsets count from the start of zip, so any filler placed before the archive is not
    // included.
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    Put32(zip, 0x06054B50);
    Put16(zip, 0);  // this disk
    Put16(zip, 0);  // disk with the central directory
    // Entries on this disk and in total are the same count, since the archive has a single disk.
    Put16(zip, static_cast<uint16_t>(entries.size()));
    Put16(zip, static_cast<uint16_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, centralOffset);
    Put16(zip, static_cast<uint16_t>(comment.size()));
    PutText(zip, comment);
    return zip;
}

// Entries stored with bit 3, zeros in the local header, and descriptors of
// 12 bytes (no signature) or 16.
std::vector<uint8_t> MakeStreamedZip(const std::vector<std::pair<std::string, std::string>>& files, bool signature) {
    std::vector<uint8_t> zip, central;
    for (const auto& [name, text] : files) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        Put32(zip, 0x04034B50);
        PutAll16(zip, {10, 8, 0, 0, 0x21});  // version, flags (bit 3), stored, time, date
        PutAll32(zip, {0, 0, 0});            // CRC and sizes: in the descriptor
        PutAll16(zip, {static_cast<uint16_t>(name.size()), 0});
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), text.begin(), text.end());
        // The optional signature adds four bytes, making the descriptor 16 bytes instead of 12.
        if (signature) Put32(zip, 0x08074B50);
        // Data is stored, so both sizes in the descriptor equal the text's length.
        PutAll32(zip, {crc, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size())});

        Put32(central, 0x02014B50);
        // The central record carries the true CRC and sizes, though the local header holds zeros.
        PutAll16(central, {20, 10, 8, 0, 0, 0x21});
        PutAll32(central, {crc, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size())});
        PutAll16(central, {static_cast<uint16_t>(name.size()), 0, 0, 0, 0});
        // External attributes 0, then this entry's local header offset.
        PutAll32(central, {0, offset});
        central.insert(central.end(), name.begin(), name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    Put32(zip, 0x06054B50);
    PutAll16(zip, {0, 0, static_cast<uint16_t>(files.size()), static_cast<uint16_t>(files.size())});
    PutAll32(zip, {static_cast<uint32_t>(central.size()), centralOffset});
    // Comment length 0: the archive has no comment.
    Put16(zip, 0);
    return zip;
}

}  // namespace quonda_test
