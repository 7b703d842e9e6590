// The TextBlock: five NUL-terminated ANSI strings, back to back, that sit in
// front of the ZIP data and give the stub its texts. The bytes are passed
// through as given (the stub shows them in the system's ANSI code page).
#ifndef QUONDA_BUILDER_TEXT_BLOCK_H
#define QUONDA_BUILDER_TEXT_BLOCK_H

#include <cstddef>
#include <string>

#include "builder/byte_buffer.h"

namespace quonda {

struct TextBlockStrings {
    std::string folder;          // default target folder, at most 260 characters
    std::string command;         // the program to run after a full run, read by the stub only
                                 // with SFXF_RUN_COMMAND (other builders write text of their own)
    std::string startupMessage;  // shown before the main dialog, at most 513 characters
    std::string caption;         // used with SFXF_CUSTOM_CAPTION, at most 64 characters
    std::string info;            // creation information for "-info", at most 511 characters
};

// Longest string the stub accepts in each place, in the order of the block.
constexpr size_t kTextFolderMax = 260;
constexpr size_t kTextCommandMax = 260;
constexpr size_t kTextStartupMax = 513;
constexpr size_t kTextCaptionMax = 64;
constexpr size_t kTextInfoMax = 511;

// The block's bytes; throws BuildError for a string with an embedded NUL or
// another control character (line ends and tabs are allowed in the start-up
// message and the creation information), a string over its limit, or a
// block over TEXT_BLOCK_MAX bytes.
Bytes EncodeTextBlock(const TextBlockStrings& strings);

// Reads a block back (for inspection and tests); throws BuildError unless
// the bytes are exactly five terminated strings.
TextBlockStrings DecodeTextBlock(const uint8_t* bytes, size_t length);

}  // namespace quonda

#endif
