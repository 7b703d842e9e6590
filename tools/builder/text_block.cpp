// Encoding and decoding the TextBlock.
#include "builder/text_block.h"

#include "base/stub_header.h"
#include "builder/showable.h"

namespace quonda {

namespace {

struct Slot {
    std::string TextBlockStrings::*member;
    const char* label;   // names the string in messages, as the command line calls it
    size_t limit;
    bool lines;          // shown in a message box, where a line end starts a new line
};

// The five strings in block order, with their names and length limits.
const Slot kSlots[5] = {
    {&TextBlockStrings::folder, "target folder", kTextFolderMax, false},
    {&TextBlockStrings::command, "command to run", kTextCommandMax, false},
    {&TextBlockStrings::startupMessage, "start-up message", kTextStartupMax, true},
    {&TextBlockStrings::caption, "caption", kTextCaptionMax, false},
    {&TextBlockStrings::info, "creation information", kTextInfoMax, true},
};

// Control characters (ESC, BEL, ...) would reach the program's windows and
// whatever shows the texts again (inspect on a terminal); a message box's
// text may still break its lines.
bool IsRefusedControl(unsigned char c, bool lines) {
    if (lines && (c == '\n' || c == '\r' || c == '\t')) return false;
    return (c < 0x20 && c != 0) || c == 0x7F;
}

}  // namespace

Bytes EncodeTextBlock(const TextBlockStrings& strings) {
    Bytes block;
    for (const Slot& slot : kSlots) {
        const std::string& text = strings.*slot.member;
        if (text.find('\0') != std::string::npos)
            throw BuildError(std::string("the ") + slot.label + " contains a NUL character");
        for (const char c : text)
            if (IsRefusedControl(static_cast<unsigned char>(c), slot.lines))
                throw BuildError(std::string("the ") + slot.label + " contains the control character " +
                                 Showable(std::string(1, c)) +
                                 (slot.lines ? "; only line ends and tabs are allowed" : ""));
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
