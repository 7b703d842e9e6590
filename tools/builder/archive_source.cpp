// The pieces, and a small cache of file pages for the parsers' field reads.
#include "builder/archive_source.h"

#include <algorithm>
#include <cstring>

#include "builder/zip_archive.h"

namespace quonda {

// A file read in pages of 64 KiB, the last few kept: parsers read headers a
// few bytes at a time, mostly forwards.
class PagedFile {
public:
    PagedFile(const std::string& path, uint64_t limit) : file_(path, limit) {}
    const InputFile& File() const { return file_; }

    // A read of 64 KiB or more goes straight to the file and skips the cache. A smaller read may
    // span two pages: at offset 65534, a 4-byte read takes 2 bytes from page 0 and 2 bytes from
    // page 1.
    void Read(uint64_t offset, uint8_t* out, size_t length) {
        if (length >= kPageSize) {
            file_.ReadInto(offset, out, length);
            return;
        }
        while (length > 0) {
            const Page& page = PageAt(offset / kPageSize);
            const size_t inPage = static_cast<size_t>(offset % kPageSize);
            // A page shorter than the offset means the read starts past the end of the file. The
            // rest of the read then goes to InputFile, which handles that case itself.
            if (inPage >= page.bytes.size())  // past the end: let the file say so
                return file_.ReadInto(offset, out, length);
            const size_t taken = std::min(length, page.bytes.size() - inPage);
            std::memcpy(out, page.bytes.data() + inPage, taken);
            out += taken;
            offset += taken;
            length -= taken;
        }
    }

private:
    static constexpr uint64_t kPageSize = 64 * 1024;
    static constexpr size_t kPagesKept = 8;
    struct Page {
        uint64_t number;
        Bytes bytes;
    };

    // On a hit, the rotate moves page i to the front and shifts the pages before it back by one.
    // On a miss, the least recently used page is dropped once 8 are kept. The returned reference
    // holds only until the next call, because insert may reallocate, and Read uses it before
    // calling again.
    const Page& PageAt(uint64_t number) {
        for (size_t i = 0; i < pages_.size(); i++) {
            if (pages_[i].number != number) continue;
            std::rotate(pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(i),
                        pages_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return pages_.front();
        }
        const uint64_t start = number * kPageSize;
        // For a 100000-byte file, page 1 starts at 65536 and holds 34464 bytes, while page 2
        // starts past the end and is empty. Read's in-page test sees that empty page.
        const uint64_t length = start < file_.Size() ? std::min(kPageSize, file_.Size() - start) : 0;
        if (pages_.size() == kPagesKept) pages_.pop_back();
        pages_.insert(pages_.begin(), Page{number, file_.Read(start, length)});
        return pages_.front();
    }

    InputFile file_;
    std::vector<Page> pages_;  // most recently used first
};

ArchiveSource::ArchiveSource(Bytes bytes) { Append(std::move(bytes)); }

ArchiveSource ArchiveSource::OfFile(const std::string& path, uint64_t limit,
                                    const std::function<uint64_t(const InputFile&)>& length) {
    ArchiveSource source;
    Piece piece;
    piece.file = std::make_shared<PagedFile>(path, limit);
    // A length callback can limit the piece to a prefix of the file but never make it longer than
    // the file.
    piece.length = length ? std::min(length(piece.file->File()), piece.file->File().Size())
                          : piece.file->File().Size();
    source.AppendPiece(std::move(piece));
    return source;
}

void ArchiveSource::AppendPiece(Piece piece) {
    // Empty pieces are never stored. Each piece starts where the last one ended, so the pieces
    // stay contiguous and sorted by start, which Read's binary search relies on.
    if (piece.length == 0) return;
    piece.start = size_;
    size_ += piece.length;
    pieces_.push_back(std::move(piece));
}

void ArchiveSource::Append(Bytes bytes) {
    Piece piece;
    piece.length = bytes.size();
    piece.memory = std::make_shared<const Bytes>(std::move(bytes));
    AppendPiece(std::move(piece));
}

void ArchiveSource::AppendRange(const ArchiveSource& from, uint64_t offset, uint64_t length) {
    // The bound is tested as `length > size - offset`, so a huge offset plus length cannot wrap
    // past the check.
    if (offset > from.size_ || length > from.size_ - offset)
        throw BuildError("truncated data: " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                         " lie past the end (" + std::to_string(from.size_) + " bytes)");
    for (const Piece& piece : from.pieces_) {
        const uint64_t begin = std::max(offset, piece.start);
        const uint64_t end = std::min(offset + length, piece.start + piece.length);
        if (begin >= end) continue;
        // Each overlapping piece is clipped and copied with its shared pointer, so no bytes are
        // copied. For pieces [0,10) and [10,30), offset 5 with length 10 gives 5 bytes of the
        // first piece from +5 and 5 bytes of the second piece from +0.
        Piece part = piece;
        part.from = piece.from + (begin - piece.start);
        part.length = end - begin;
        AppendPiece(std::move(part));
    }
}

void ArchiveSource::Read(uint64_t offset, uint8_t* out, size_t length) const {
    // upper_bound finds the first piece starting after `offset`, and stepping back one gives the
    // piece that holds it. After that piece, the offset reaches each next piece's start, so
    // inPiece is 0.
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                  [](uint64_t at, const Piece& p) { return at < p.start; });
    if (piece != pieces_.begin()) --piece;
    for (; length > 0 && piece != pieces_.end(); ++piece) {
        const uint64_t inPiece = offset - piece->start;
        const size_t taken = static_cast<size_t>(std::min<uint64_t>(length, piece->length - inPiece));
        if (piece->memory) std::memcpy(out, piece->memory->data() + piece->from + inPiece, taken);
        else piece->file->Read(piece->from + inPiece, out, taken);
        out += taken;
        offset += taken;
        length -= taken;
    }
    // This is also reached for a read from an empty source, where the loop never runs.
    if (length > 0) throw BuildError("truncated data: a read lies past the end of the archive");
}

void ArchiveSource::WriteTo(const std::function<void(const uint8_t*, size_t)>& write, size_t chunk) const {
    Bytes buffer;
    for (const Piece& piece : pieces_) {
        // Memory pieces are handed out in place. File pieces are read in chunks into one reused
        // buffer through the InputFile directly, so a long sequential copy does not churn the page
        // cache.
        for (uint64_t done = 0; done < piece.length;) {
            const size_t taken = static_cast<size_t>(std::min<uint64_t>(chunk, piece.length - done));
            if (piece.memory) {
                write(piece.memory->data() + piece.from + done, taken);
            } else {
                buffer.resize(taken);
                piece.file->File().ReadInto(piece.from + done, buffer.data(), taken);
                write(buffer.data(), taken);
            }
            done += taken;
        }
    }
}

Bytes ArchiveSource::ReadAll() const {
    Bytes bytes;
    // Reserving the full size first makes the appends in the callback happen without reallocation.
    bytes.reserve(Size());
    WriteTo([&bytes](const uint8_t* data, size_t length) { bytes.insert(bytes.end(), data, data + length); });
    return bytes;
}

ArchiveSource OpenZipFile(const std::string& path) { return ArchiveSource::OfFile(path, kMaxInputSize, CheckZipFile); }

TrimmedSource TrimZip(const ArchiveSource& file) {
    ZipPlacement placed = PlaceZip(file);
    TrimmedSource trimmed;
    trimmed.leading = placed.leading;
    trimmed.trailing = placed.trailing;
    // When nothing is trimmed or rebuilt, the source is copied as it stands, and the copy shares
    // the same pieces.
    if (placed.leading == 0 && placed.trailing == 0 && placed.directory.empty()) {
        trimmed.zip = file;
        return trimmed;
    }
    // The entries are kept as a range of the original. The directory and end record come either
    // from the original, when PlaceZip left `directory` empty, or from the rebuilt bytes in
    // memory. For example, with 100 leading bytes the range starts at 100.
    trimmed.zip.AppendRange(file, placed.start, placed.directoryStart - placed.start);
    if (placed.directory.empty()) trimmed.zip.AppendRange(file, placed.directoryStart, placed.end - placed.directoryStart);
    else trimmed.zip.Append(std::move(placed.directory));
    return trimmed;
}

}  // namespace quonda
