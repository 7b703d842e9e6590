// Building a spanned set: the self-extractor and its ZIP archive spread over
// floppy disks labelled "PKBACK# 001", "PKBACK# 002", ..., each holding one
// volume file named like the program.
//
// The stub reads the archive front to back and takes a read that comes up
// short at the end of a volume file as the sign to ask for the next disk. It
// does that only for record signatures, the fixed part of a local header and
// entry data; everything else it reads must lie whole on one volume. So the
// archive is cut into units that are never split (a local header with its
// name, extra field and encryption header; a data descriptor with the last
// data byte in front of it; each central header; the end record), and a
// volume that cannot take the next unit simply ends early.
#ifndef QUONDA_BUILDER_SPANNED_SET_H
#define QUONDA_BUILDER_SPANNED_SET_H

#include <cstdint>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"
#include "builder/sfx_builder.h"

namespace quonda {

enum class SpanForm {
    ExeVolumes,  // every volume is NAME.EXE; volume 1 is the self-extractor itself (SFXF_SPAN_EXE)
    ZipVolumes,  // disk 1 holds the program NAME.EXE and volume NAME.ZIP; the others NAME.ZIP
};

struct SpanOptions {
    uint64_t diskSize = 1457664;  // bytes each disk holds; the default is a 1.44 MB floppy
    SpanForm form = SpanForm::ExeVolumes;
    std::string baseName = "SETUP";  // up to 8 letters, digits, '_' or '-'; written upper-case
};

constexpr size_t kMaxSpannedDisks = 999;

struct DiskFile {
    std::string name;
    Bytes bytes;
};

struct Disk {
    std::string label;  // "PKBACK# 001", ...
    std::vector<DiskFile> files;
};

// The disks of the set, in order. Throws BuildError for everything
// BuildSelfExtractor refuses, for disks too small to hold some unit (naming
// the smallest disk size that works), for sets over kMaxSpannedDisks disks
// and for archives whose data descriptors have no signature. The result
// depends only on the arguments.
std::vector<Disk> BuildSpannedSet(const Bytes& stub, const Bytes& zip, const BuildOptions& options,
                                  const SpanOptions& span);

// Writes folder/disk1, folder/disk2, ... with each disk's files and a file
// ".windows-label" holding the label and a newline (where Wine looks for a
// drive's label). Creates the folders as needed; existing files of the same
// names are replaced, nothing else is removed. The files are replaced only
// once all of them are written: after a failure no file has changed, and
// the folders this call created are gone again. Every file must pass
// CheckOutputPath with `inputs` (file_io.h).
void WriteSpannedSet(const std::vector<Disk>& disks, const std::string& folder,
                     const std::vector<std::string>& inputs = {});

}  // namespace quonda

#endif
