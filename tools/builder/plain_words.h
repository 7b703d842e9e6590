// Numbers and counts as a person reads them in the builder's messages and
// in the texts it writes into a self-extractor: "1,234", "1 entry",
// "3 entries", and the line a build ends with.
#ifndef QUONDA_BUILDER_PLAIN_WORDS_H
#define QUONDA_BUILDER_PLAIN_WORDS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace quonda {

// The number with a comma between groups of three digits: "31,744".
std::string Grouped(uint64_t value);

// "1 entry", "3 entries", "1,234 bytes".
std::string CountOf(uint64_t count, const char* one, const char* many);

// The line a successful build prints: what was written, how many entries it
// unzips and their size, and the size written. `disks` is 0 for a single
// file, else the number of disks of a spanned set.
// "setup.exe: 3 entries, 1,234 bytes unpacked, 31,744 bytes"
// "disks: 3 entries, 1,234 bytes unpacked, 2 disks, 1,501,184 bytes"
std::string BuildSummary(const std::string& output, size_t entries, uint64_t unpacked, uint64_t written,
                         size_t disks = 0);

}  // namespace quonda

#endif
