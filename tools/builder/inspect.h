// Reading a self-extractor back: its StubHeader and flags, the TextBlock,
// the payload section, whether the checks the stub makes at start-up hold on
// these bytes, whether it carries an Authenticode signature, and its entries
// as the stub walks them (the first volume of a spanned set holds only the
// entries that start on it).
#ifndef QUONDA_BUILDER_INSPECT_H
#define QUONDA_BUILDER_INSPECT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"
#include "builder/pe_image.h"
#include "builder/stub_header_io.h"
#include "builder/text_block.h"
#include "builder/zip_entries.h"

namespace quonda {

enum class CheckResult { Holds, Fails, Off };

struct InspectedEntry {
    std::string name;
    ZipHeaderFields fields;  // from the local header, as the stub reads it
};

struct Inspection {
    uint64_t fileSize = 0;
    StubHeaderRecord header;
    std::vector<std::string> flagNames;  // SFXF_ names of the bits set, "0x..." for the others
    std::optional<TextBlockStrings> texts;
    std::string textBlockError;          // why the TextBlock could not be read
    std::optional<PeSection> payloadSection;
    CheckResult complete = CheckResult::Fails;
    CheckResult stubCrc = CheckResult::Off;
    uint32_t computedStubCrc = 0;
    CheckResult ownFile = CheckResult::Fails;  // entry point against the StubHeader's copy
    uint32_t imageEntryPoint = 0;
    CheckResult endRecord = CheckResult::Off;
    bool signed_ = false;
    uint32_t signatureOffset = 0, signatureSize = 0;
    std::vector<InspectedEntry> entries;
    std::string entriesNote;  // how the walk ended when not at the central directory
    bool entriesInZipVolumes = false;  // a spanned set whose entries are all in its .ZIP volumes

    // True when every check that is on holds.
    bool Sound() const;
};

// Throws BuildError when the bytes are not a PE image or hold no StubHeader.
Inspection InspectSelfExtractor(const Bytes& file);

// For a person: what the program does when run, in words, whether its
// checks hold, and its entries.
std::string FormatInspection(const Inspection& inspection, const std::string& path);
// Every field with its raw value, offset and inner name (inspect --verbose).
std::string FormatInspectionDetails(const Inspection& inspection, const std::string& path);
// The raw values as JSON (inspect --json).
std::string FormatInspectionJson(const Inspection& inspection, const std::string& path);

// The SFXF_ names of a flag word's bits.
std::vector<std::string> FlagNames(uint32_t flags);

}  // namespace quonda

#endif
