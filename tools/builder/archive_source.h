// An archive that is not held in memory: a row of pieces, each a range of a
// file or bytes in memory. A ZIP file is one piece of the file; the archive
// rewritten for the stub is its new headers in memory with the entries' data
// still in the file. The parsers read it through ByteView (a few pages of
// the file are kept for them), and it is written out in bounded chunks.
#ifndef QUONDA_BUILDER_ARCHIVE_SOURCE_H
#define QUONDA_BUILDER_ARCHIVE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"
#include "builder/file_io.h"

namespace quonda {

class PagedFile;

class ArchiveSource : public ByteReader {
public:
    ArchiveSource() = default;
    // The bytes in memory.
    explicit ArchiveSource(Bytes bytes);
    // The file at `path` (opened as InputFile with `limit`), read when
    // needed: its first `length(file)` bytes, or all of them.
    static ArchiveSource OfFile(const std::string& path, uint64_t limit = kMaxInputSize,
                                const std::function<uint64_t(const InputFile&)>& length = nullptr);

    void Append(Bytes bytes);
    // Appends [offset, offset + length) of `from`, which must lie inside it.
    void AppendRange(const ArchiveSource& from, uint64_t offset, uint64_t length);

    size_t Size() const override { return static_cast<size_t>(size_); }
    void Read(uint64_t offset, uint8_t* out, size_t length) const override;

    // Hands every byte, in order, to `write`, at most `chunk` bytes a call.
    void WriteTo(const std::function<void(const uint8_t*, size_t)>& write, size_t chunk = size_t{1} << 20) const;
    Bytes ReadAll() const;

private:
    struct Piece {
        uint64_t start = 0;   // in the archive
        uint64_t length = 0;
        std::shared_ptr<const Bytes> memory;  // either these bytes
        std::shared_ptr<PagedFile> file;      // or this file's
        uint64_t from = 0;    // offset in the bytes or the file
    };
    void AppendPiece(Piece piece);

    std::vector<Piece> pieces_;
    uint64_t size_ = 0;
};

// A ZIP file with the checks of ReadZipFile (zip_archive.h), its entries left
// in the file, and whatever lies around the archive with it.
ArchiveSource OpenZipFile(const std::string& path);

// TrimZip (zip_archive.h) for an archive not held in memory: the archive's
// range of `file`, with only its central directory and end record copied
// into memory when their offsets move; `file` must stay readable while the
// result is used.
struct TrimmedSource {
    ArchiveSource zip;
    uint64_t leading = 0;
    uint64_t trailing = 0;
};
TrimmedSource TrimZip(const ArchiveSource& file);

}  // namespace quonda

#endif
