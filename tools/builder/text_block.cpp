// Encoding and decoding the TextBlock.
#include "builder/text_block.h"

#include "base/stub_header.h"

namespace quonda {

namespace {

struct Slot {
    std::string TextBlockStrings::*member;
    const char* label;   // names the string in messages, as the command line calls it
    size_t limit;
};

// The five strings in block order, with their names and length limits.
const Slot kSlots[5] = {
    {&TextBlockStrings::folder, "target folder", kTextFolderMax},
    {&TextBlockStrings::unused, "unused string", kTextUnusedMax},
    {&TextBlockStrings::startupMessage, "start-up message", kTextStartupMax},
    {&TextBlockStrings::caption, "caption", kTextCaptionMax},
    {&TextBlockStrings::info, "creation information", kTextInfoMax},
};

}  // namespace

Bytes EncodeTextBlock(const TextBlockStrings& strings) {
    Bytes block;
    for (const Slot& slot : kSlots) {
        const std::string& text = strings.*slot.member;
        if (text.find('\0') != std::string::npos)
            throw BuildError(std::string("the ") + slot.label + " contains a NUL character");
        if (text.size() > slot.limit)
            throw BuildError(std::string("the ") + slot.label + " is " + std::to_string(text.size()) +
                             " characters long; at most " + std::to_string(slot.limit) +
                             " are allowed");
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0);
    }
    if (block.size() > TEXT_BLOCK_MAX)
        throw BuildError("the texts take " + std::to_string(block.size()) + " bytes together; at most " +
                         std::to_string(TEXT_BLOCK_MAX) + " are allowed");
    return block;
}

TextBlockStrings DecodeTextBlock(const uint8_t* bytes, size_t length) {
    TextBlockStrings strings;
    size_t at = 0;
    for (const Slot& slot : kSlots) {
        size_t end = at;
        while (end < length && bytes[end] != 0) end++;
        if (end == length) throw BuildError("the TextBlock ends inside its " + std::string(slot.label));
        (strings.*slot.member).assign(reinterpret_cast<const char*>(bytes + at), end - at);
        at = end + 1;
    }
    if (at != length) throw BuildError("the TextBlock has bytes after its five strings");
    return strings;
}

}  // namespace quonda
