// Whole-file reads and writes for the command line; failures throw
// BuildError naming the file and the reason.
#ifndef QUONDA_BUILDER_FILE_IO_H
#define QUONDA_BUILDER_FILE_IO_H

#include <string>
#include <vector>

#include "builder/byte_buffer.h"

namespace quonda {

Bytes ReadWholeFile(const std::string& path);

// Writes the bytes to path, replacing it only once all of them are written:
// after a failure neither a partial file nor a temporary one is left.
void WriteWholeFile(const std::string& path, const Bytes& bytes);

struct FileToWrite {
    std::string path;
    const Bytes* bytes;
};

// Writes the files, replacing them only once every one of them is written
// in full: after a failure none of them has changed and no temporary file
// is left.
void WriteFilesTogether(const std::vector<FileToWrite>& files);

}  // namespace quonda

#endif
