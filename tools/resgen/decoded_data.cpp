/*
 * Lays out the bytes the stub's decoder must reproduce and checks them against the stub's block
 * sizes. BuildMessageData writes the texts back to back as NUL-terminated strings, records where
 * each starts, then appends the main dialog template and the trailing zeros. BuildPasswordData
 * writes the same tail without texts.
 */
#include "resgen/decoded_data.h"

#include "resgen/resgen_error.h"

namespace resgen {

DecodedMessages BuildMessageData(const std::vector<std::string>& texts, const DialogTemplate& mainDialog) {
    if (texts.size() != kMessageTexts)
        throw ResgenError("the MessageTable needs " + std::to_string(kMessageTexts) + " texts, not " +
                          std::to_string(texts.size()));
    DecodedMessages data;
    for (size_t i = 0; i < texts.size(); i++) {
        // A NUL inside a text could not be told apart from the terminator that ends it.
        if (texts[i].find('\0') != std::string::npos)
            throw ResgenError("message " + std::to_string(i) + " contains a NUL byte");
        // Each offset is recorded before its text is written. For texts "ab" and "c", the offsets
        // are 0 and 3, the bytes are "ab\0c\0", and textBytes is 5.
        data.offsets.push_back(static_cast<uint32_t>(data.bytes.size()));
        data.bytes.insert(data.bytes.end(), texts[i].begin(), texts[i].end());
        data.bytes.push_back(0);
    }
    data.textBytes = static_cast<uint32_t>(data.bytes.size());
    // This extra offset makes one more than the text count: the entry for the main dialog
    // template, which starts where the texts end.
    data.offsets.push_back(data.textBytes);
    const Bytes dialog = SerializeDialog(mainDialog);
    data.bytes.insert(data.bytes.end(), dialog.begin(), dialog.end());
    data.bytes.insert(data.bytes.end(), kTrailingZeros, 0);
    // The check comes after the zeros are appended, so the zeros count against the stub's block.
    if (data.bytes.size() > kMessageDataLimit)
        throw ResgenError("the decoded MessageTable takes " + std::to_string(data.bytes.size()) +
                          " bytes (" + std::to_string(data.textBytes) + " of texts, " +
                          std::to_string(dialog.size()) + " of the main dialog template, " +
                          std::to_string(kTrailingZeros) + " zeros); the stub's block holds " +
                          std::to_string(kMessageDataLimit));
    return data;
}

Bytes BuildPasswordData(const DialogTemplate& passwordDialog) {
    Bytes data = SerializeDialog(passwordDialog);
    data.insert(data.end(), kTrailingZeros, 0);
    if (data.size() > kPasswordDataLimit)
        throw ResgenError("the decoded password dialog template takes " + std::to_string(data.size()) +
                          " bytes with its zeros; the stub's block holds " +
                          std::to_string(kPasswordDataLimit));
    return data;
}

}  // namespace resgen
