// What the stub's decoder must produce: the MessageTable data (52 texts back
// to back, the main dialog template, 8 zero bytes) with the entry offsets,
// and the password dialog data (its template, 8 zero bytes). Both are held
// to the size of the block the stub decodes them into.
#ifndef QUONDA_RESGEN_DECODED_DATA_H
#define QUONDA_RESGEN_DECODED_DATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "resgen/dialog_template.h"
#include "resources/message_table.h"

namespace resgen {

constexpr size_t kMessageTexts = MESSAGE_ENTRIES - 1;
constexpr size_t kMessageDataLimit = MESSAGE_GUARD_POS;  // the guard bytes follow
constexpr size_t kPasswordDataLimit = PASSWORD_BLOCK_SIZE;
constexpr size_t kTrailingZeros = 8;

struct DecodedMessages {
    Bytes bytes;                    // the decoded data
    std::vector<uint32_t> offsets;  // where each of the 53 entries starts in it
    uint32_t textBytes = 0;         // the texts' part: the main template's offset
};

// Throws ResgenError for a count other than 52, a text with a NUL, or data
// over the limit.
DecodedMessages BuildMessageData(const std::vector<std::string>& texts, const DialogTemplate& mainDialog);
// Throws ResgenError for data over the limit.
Bytes BuildPasswordData(const DialogTemplate& passwordDialog);

}  // namespace resgen

#endif
