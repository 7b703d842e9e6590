// A ZIP archive written from a folder, in the form the stub reads: every
// file and folder below it (empty folders too) in the byte order of their
// "/"-separated names, files deflated with zlib or stored where deflating
// does not make them smaller, each with the DOS date and time of its
// modification time in local time. Names outside ASCII are written as UTF-8
// with general-purpose bit 11. With a password every file is encrypted with
// the traditional ZIP encryption, its 12-byte header drawn from the secure
// random source. Without a password the bytes depend only on the folder.
#ifndef QUONDA_BUILDER_FOLDER_ZIP_H
#define QUONDA_BUILDER_FOLDER_ZIP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "builder/byte_buffer.h"
#include "builder/folder_walk.h"
#include "builder/parallel_deflate.h"

namespace quonda {

struct FolderZipOptions {
    std::optional<std::string> password;  // set: encrypt every file
    // Where the encryption headers' random bytes come from; unset: FillSecureRandom.
    std::function<void(uint8_t*, size_t)> random;
    // Called after each file with the count done and the count in all, in
    // order, on one thread at a time.
    std::function<void(size_t, size_t)> progress;
    FolderWalkOptions walk;  // what is left out, where the notes on links go
    // Threads and memory of the packing; the bytes do not depend on them.
    PackLimits limits;
};

// Throws BuildError for what the walk refuses (folder_walk.h), a file that
// cannot be read and a file over 4 GiB.
Bytes ZipFolder(const std::string& folder, const FolderZipOptions& options);

// The same archive appended to `sink` as it is made, its files packed on
// several threads at once (see parallel_deflate.h): the memory it takes
// does not grow with the folder.
void ZipFolderTo(const std::string& folder, const FolderZipOptions& options, ByteSink& sink);

// The DOS date (high half) and time (low half) of a time in local time;
// times before 1980 become 1980-01-01 00:00:00, times after 2107 the last
// moment of 2107.
uint32_t DosDateTime(int64_t unixSeconds);

}  // namespace quonda

#endif
