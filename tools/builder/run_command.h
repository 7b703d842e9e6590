// The program a self-extractor runs after a full run (--run): a command
// line whose first word is a program the archive itself unpacks, found
// inside the target folder only.
#ifndef QUONDA_BUILDER_RUN_COMMAND_H
#define QUONDA_BUILDER_RUN_COMMAND_H

#include <string>

#include "builder/byte_buffer.h"
#include "builder/zip_archive.h"

namespace quonda {

// Longest command the program reads (TextBlock string 2).
constexpr size_t kRunCommandMax = 260;

// The command's first word: the text in double quotes, or up to the first blank.
std::string RunProgramName(const std::string& command);

// Throws BuildError unless the command names a file entry of the archive by
// a relative path (either separator, any case, as Windows finds it).
void CheckRunCommand(const std::string& command, const ByteView& zip, const ZipLayout& layout);

}  // namespace quonda

#endif
