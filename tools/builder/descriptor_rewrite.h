// Archives from streaming writers, made readable for the stub. A writer that
// cannot seek back sets general-purpose bit 3, leaves the local header's
// sizes and CRC at zero and writes them into a data descriptor after the
// data, sometimes without the descriptor's signature. The stub takes the
// sizes from the local header and skips 16 bytes after the data, so such an
// archive extracts empty files and then stops at the next record.
//
// The rewrite copies every entry's compressed data unchanged and writes its
// local header with the CRC and sizes of its central header, and behind the
// data of every entry with bit 3 the 16-byte descriptor with its signature.
// Bit 3 stays where it was set: for an encrypted entry it decides which byte
// checks the password.
#ifndef QUONDA_BUILDER_DESCRIPTOR_REWRITE_H
#define QUONDA_BUILDER_DESCRIPTOR_REWRITE_H

#include <string>
#include <vector>

#include "builder/archive_source.h"
#include "builder/byte_buffer.h"
#include "builder/zip_entries.h"

namespace quonda {

// Why entries must be rewritten; empty when the stub reads the archive as
// it is. One line per entry. Throws BuildError when the data of an entry
// runs into the next record, whatever its flags (overlapping entries).
std::vector<std::string> RewriteReasons(const ByteView& zip, const ZipLayout& layout,
                                        const std::vector<ZipEntry>& entries);

// One line for a person about the entries RewriteReasons lists: how many,
// and why, grouped ("rewrote 120 entries that kept their sizes in data
// descriptors, so that the self-extractor reads them"); `done` says
// "rewrote", otherwise "will rewrite". `reasons` is not empty.
std::string RewriteSummary(const std::vector<std::string>& reasons, bool done);

// The archive in the stub's form (see above): local records back to back in
// their order (the local headers of entries without bit 3 as they were), then the central directory in its order and the end record
// with its comment. Throws BuildError when an entry's data runs into the
// central directory.
Bytes RewriteForStub(const Bytes& zip, const ZipLayout& layout, const std::vector<ZipEntry>& entries);

// The same for an archive not held in memory: the new headers are held, the
// entries' data is taken from `zip` by reference.
ArchiveSource RewriteForStub(const ArchiveSource& zip, const ZipLayout& layout,
                             const std::vector<ZipEntry>& entries);

}  // namespace quonda

#endif
