// Whole-file reads and writes for the command line; failures throw
// BuildError naming the file and the reason.
#ifndef QUONDA_BUILDER_FILE_IO_H
#define QUONDA_BUILDER_FILE_IO_H

#include <string>

#include "builder/byte_buffer.h"

namespace quonda {

Bytes ReadWholeFile(const std::string& path);

// Writes the bytes to path, replacing it only once all of them are written:
// after a failure neither a partial file nor a temporary one is left.
void WriteWholeFile(const std::string& path, const Bytes& bytes);

}  // namespace quonda

#endif
