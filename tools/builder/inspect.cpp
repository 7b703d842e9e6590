// Inspection reads only: every offset taken from the file is range-checked
// before use, so a damaged file is described, not trusted.
#include "builder/inspect.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/stub_header.h"
#include "builder/plain_words.h"
#include "builder/showable.h"
#include "builder/stub_crc.h"
#include "builder/zip_archive.h"

namespace quonda {

namespace {

// The security entry of the optional header's data directories: where an
// Authenticode signature (the certificate table) lies in the file.
constexpr size_t kOptionalSecurityDirectory = 96 + 4 * 8;
// Either marker is accepted only as the first four bytes at the ZIP data offset, where WalkEntries
// steps over it. Anywhere else it ends the walk as an unknown record.
constexpr uint32_t kSpanMarker = 0x08074B50;
constexpr uint32_t kSpanOnceMarker = 0x30304B50;

// FlagNames reports names in this order, and the bits together form the known mask
// FormatInspection tests for other settings.
const struct {
    uint32_t bit;
    const char* name;
} kFlagNames[] = {
    {SFXF_OVERWRITE, "SFXF_OVERWRITE"},
    {SFXF_CUSTOM_CAPTION, "SFXF_CUSTOM_CAPTION"},
    {SFXF_HAS_PASSWORD, "SFXF_HAS_PASSWORD"},
    {SFXF_AUTO, "SFXF_AUTO"},
    {SFXF_CRC_FROM_SECTIONS, "SFXF_CRC_FROM_SECTIONS"},
    {SFXF_SPANNED, "SFXF_SPANNED"},
    {SFXF_SPAN_EXE, "SFXF_SPAN_EXE"},
    {SFXF_TITLE_FROM_CAPTION, "SFXF_TITLE_FROM_CAPTION"},
    {SFXF_STARTUP_ASK, "SFXF_STARTUP_ASK"},
    {SFXF_STARTUP_OKCANCEL, "SFXF_STARTUP_OKCANCEL"},
    {SFXF_RUN_COMMAND, "SFXF_RUN_COMMAND"},
    {SFXF_RUN_OPTIONAL, "SFXF_RUN_OPTIONAL"},
    {SFXF_RUN_NO_WAIT, "SFXF_RUN_NO_WAIT"},
    {SFXF_TEMP_FOLDER, "SFXF_TEMP_FOLDER"},
    {SFXF_QUIET, "SFXF_QUIET"},
    {SFXF_EXPAND_FOLDER, "SFXF_EXPAND_FOLDER"},
};

// The local headers from the ZIP data offset on, as the stub walks them,
// until a central header, the end record, something else or the file's end.
void WalkEntries(const Bytes& file, uint32_t start, Inspection& out) {
    // Kept in 64 bits because each step adds a 32-bit size read from the file, and a 32-bit sum
    // could wrap back to an earlier offset.
    uint64_t at = start;
    bool first = true;
    while (true) {
        // Running out of bytes here is how a volume of a spanned set ends; InspectSelfExtractor
        // drops this note for spanned files by matching its opening words.
        if (!InRange(file.size(), at, 4)) {
            out.entriesNote = "the file ends before the central directory (a volume of a spanned set)";
            return;
        }
        const uint32_t signature = GetU32(file, static_cast<size_t>(at));
        // A span marker is skipped only at the very first position; first turns false after the
        // first record of any kind.
        if (first && (signature == kSpanMarker || signature == kSpanOnceMarker)) {
            at += 4;
            first = false;
            continue;
        }
        first = false;
        // Reaching the central directory or the end record is the normal end and leaves
        // entriesNote empty.
        if (signature == kZipCentralHeaderSignature || signature == kZipEndRecordSignature) return;
        if (signature != kZipLocalHeaderSignature) {
            out.entriesNote = "no ZIP record at offset " + std::to_string(at);
            return;
        }
        // The fixed part must lie inside the file before any of its fields is read.
        if (!InRange(file.size(), at, kZipLocalHeaderSize)) {
            out.entriesNote = "a local header at offset " + std::to_string(at) + " is cut off";
            return;
        }
        const size_t h = static_cast<size_t>(at);
        InspectedEntry entry;
        entry.fields.flags = GetU16(file, h + 6);
        entry.fields.method = GetU16(file, h + 8);
        entry.fields.time = GetU16(file, h + 10);
        entry.fields.date = GetU16(file, h + 12);
        entry.fields.crc = GetU32(file, h + 14);
        entry.fields.compressedSize = GetU32(file, h + 18);
        entry.fields.uncompressedSize = GetU32(file, h + 22);
        const size_t nameLength = GetU16(file, h + 26), extraLength = GetU16(file, h + 28);
        // Only the name is range-checked because only the name is read. The extra field and the
        // data are skipped by offset, and the check at the top of the next turn catches a skip
        // past the end.
        if (!InRange(file.size(), at + kZipLocalHeaderSize, nameLength)) {
            out.entriesNote = "the name of a local header at offset " + std::to_string(at) + " is cut off";
            return;
        }
        entry.name.assign(file.begin() + static_cast<std::ptrdiff_t>(h + kZipLocalHeaderSize),
                          file.begin() + static_cast<std::ptrdiff_t>(h + kZipLocalHeaderSize + nameLength));
        out.entries.push_back(entry);
        // Steps to the next local header. With a 5-byte name, no extra field and 100 compressed
        // bytes, that header is kZipLocalHeaderSize + 105 bytes on, plus kZipDescriptorSize when
        // the descriptor flag is set.
        at += kZipLocalHeaderSize + nameLength + extraLength + entry.fields.compressedSize +
              ((entry.fields.flags & kZipFlagDescriptor) ? kZipDescriptorSize : 0);
    }
}

// Fails is written in capitals here, unlike the lowercase JSON names; the final return is reached
// only for a value outside the three.
const char* ResultName(CheckResult result) {
    switch (result) {
    case CheckResult::Holds: return "holds";
    case CheckResult::Fails: return "FAILS";
    case CheckResult::Off: return "off";
    }
    return "";
}

// "YYYY-MM-DD hh:mm:ss" of a DOS date and time, as stored.
std::string DosTimeText(uint16_t date, uint16_t time) {
    // The year counts from 1980 in the top seven bits, with month and day below it; the time holds
    // hours, minutes and halved seconds, so time 29654 gives 14:30:44. Every field fits two digits
    // (four for the year), so the text is 19 characters and fits the 24-byte buffer.
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

// Where the values of the plain view start, after the names of the settings.
constexpr size_t kPlainColumn = 25;

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    // The separator goes only between parts: {a, b, c} with ", " gives "a, b, c", and no parts
    // give the empty string.
    for (size_t i = 0; i < parts.size(); i++) out += (i ? separator : "") + parts[i];
    return out;
}

}  // namespace

// Off counts as passing. Besides the four checks, the TextBlock must have decoded, and the entry
// walk must have ended at the central directory or end record, or at the file's end for a spanned
// file.
bool Inspection::Sound() const {
    for (CheckResult result : {complete, stubCrc, ownFile, endRecord})
        if (result == CheckResult::Fails) return false;
    return texts.has_value() && entriesNote.empty();
}

// Table names come first, in table order, then each remaining set bit from the lowest up as Hex32.
// A word with one named bit and an unnamed top bit gives that name, then Hex32(0x80000000).
std::vector<std::string> FlagNames(uint32_t flags) {
    std::vector<std::string> names;
    for (const auto& flag : kFlagNames)
        if (flags & flag.bit) names.push_back(flag.name);
    uint32_t rest = flags;
    // Clearing every named bit leaves only the unknown ones.
    for (const auto& flag : kFlagNames) rest &= ~flag.bit;
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if (rest & bit) names.push_back(Hex32(bit));
    return names;
}

Inspection InspectSelfExtractor(const Bytes& file) {
    Inspection out;
    out.fileSize = file.size();
    // Each later check either catches BuildError or range-checks first, so it records an outcome
    // rather than stopping the inspection.
    const PeImage image = ParsePeImage(file);
    out.header = ReadStubHeader(file);
    const StubHeaderValues& v = out.header.values;
    out.flagNames = FlagNames(v.flags);
    // If several sections carry the name, the last one is kept.
    for (const PeSection& section : image.sections)
        if (section.name == "_quonda_") out.payloadSection = section;

    // A zero completion marker means the build never finished writing the file.
    out.complete = out.header.completeMarker != 0 ? CheckResult::Holds : CheckResult::Fails;
    out.imageEntryPoint = image.entryPoint;
    // The entry point the stub stored must equal the one in the PE header; a different value means
    // the image was rewritten after the build.
    out.ownFile = image.entryPoint == v.entryPoint ? CheckResult::Holds : CheckResult::Fails;
    // A stored CRC of zero turns the check off, and stubCrc stays Off. The computation gets the
    // flags, the ZIP data offset and the file offset of the stored CRC field; a BuildError from it
    // counts as a failed check.
    if (v.stubCrc != 0) {
        try {
            out.computedStubCrc =
                ComputeStubCrc(file, v.flags, v.zipDataOffset, out.header.fileOffset + STUB_OFF_STUB_CRC);
            out.stubCrc = out.computedStubCrc == v.stubCrc ? CheckResult::Holds : CheckResult::Fails;
        } catch (const BuildError&) {
            out.stubCrc = CheckResult::Fails;
        }
    }
    const bool spanned = (v.flags & SFXF_SPANNED) != 0;
    // Checked only when an offset is recorded and the file is not spanned; otherwise endRecord
    // stays Off. The range test comes first, and && keeps GetU32 from reading past the end.
    if (v.endRecordOffset != 0 && !spanned)
        out.endRecord = InRange(file.size(), v.endRecordOffset, 4) &&
                                GetU32(file, v.endRecordOffset) == kZipEndRecordSignature
                            ? CheckResult::Holds
                            : CheckResult::Fails;

    if (v.textBlockOffset != 0) {
        // The block runs from its offset up to the ZIP data. The order test comes first because
        // the subtraction would wrap when the ZIP data lies before the block.
        if (v.zipDataOffset < v.textBlockOffset || !InRange(file.size(), v.textBlockOffset,
                                                           v.zipDataOffset - v.textBlockOffset)) {
            out.textBlockError = "its offsets lie outside the file";
        } else {
            try {
                out.texts = DecodeTextBlock(file.data() + v.textBlockOffset, v.zipDataOffset - v.textBlockOffset);
            } catch (const BuildError& error) {
                out.textBlockError = error.what();
            }
        }
    } else {
        // No TextBlock means empty texts, and those count as readable for Sound.
        out.texts = TextBlockStrings{};
    }

    // The optional header's offset comes from the file, so the directory entry is range-checked
    // before it is read; a file too short to hold it is reported as unsigned.
    const size_t security = image.optionalHeaderOffset + kOptionalSecurityDirectory;
    if (InRange(file.size(), security, 8)) {
        out.signatureOffset = GetU32(file, security);
        out.signatureSize = GetU32(file, security + 4);
        // Signed only when the table has both an offset and a size.
        out.signed_ = out.signatureOffset != 0 && out.signatureSize != 0;
    }

    // A volume of a spanned set ends wherever the disk was full.
    out.entriesInZipVolumes = spanned && !(v.flags & SFXF_SPAN_EXE);
    // In a spanned set whose archive lives in the .ZIP volumes, this file holds no entries, so
    // none are walked.
    if (!out.entriesInZipVolumes) WalkEntries(file, v.zipDataOffset, out);
    // The prefix test matches the note WalkEntries writes when bytes run out; that is the expected
    // end of a spanned volume, so it is not reported.
    if (spanned && out.entriesNote.rfind("the file ends", 0) == 0) out.entriesNote.clear();
    return out;
}

std::string FormatInspection(const Inspection& in, const std::string& path) {
    const StubHeaderValues& v = in.header.values;
    const uint32_t flags = v.flags;
    std::ostringstream o;
    // One setting a line: what it is, then its value, in a column.
    const auto line = [&o](const char* what, const std::string& value) {
        // Pads the label out to kPlainColumn; the subtraction needs every label passed here to be
        // shorter than 25 characters, which each one is.
        o << "  " << what << std::string(kPlainColumn - std::strlen(what), ' ') << value << "\n";
    };
    // A text that may hold line ends: each of its lines keeps the column.
    const auto lines = [&line](const char* what, const std::string& text, const std::string& after) {
        // Splits the text at each '\n': the first piece gets the label, later pieces an empty one,
        // and after is added to the last piece only. "Hi\r\nyou" with " (x)" gives "Hi" beside the
        // label, then "you (x)" below it; an empty text still gives one line.
        for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1, what = "") {
            end = text.find('\n', start);
            std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty() && part.back() == '\r') part.pop_back();
            line(what, Showable(part) + (end == std::string::npos ? after : ""));
        }
    };
    const auto yesNo = [](bool yes) { return std::string(yes ? "yes" : "no"); };
    // Texts that cannot be read are shown as such, not as empty ones.
    TextBlockStrings texts;
    if (in.texts) texts = *in.texts;
    else texts.folder = texts.command = texts.startupMessage = texts.caption = texts.info = "(unreadable)";

    o << Showable(path) << ": a self-extractor of " << CountOf(in.fileSize, "byte", "bytes") << "\n";
    if (flags & SFXF_TEMP_FOLDER)
        line("unzips into", "a new folder under TEMP, removed at the end");
    else if (texts.folder.empty())
        line("folder offered", "none; the person chooses one");
    else
        line("folder offered", Showable(texts.folder) +
                                   ((flags & SFXF_EXPAND_FOLDER) ? " (%VARIABLES% filled in on the person's machine)" : ""));
    // A quiet run has nobody to ask: it answers every question with "stop".
    const bool quiet = flags & SFXF_QUIET;
    // With SFXF_OVERWRITE set nothing is asked; otherwise a quiet run cannot ask, so it stops at
    // the first file that exists.
    line("asks before overwriting", (flags & SFXF_OVERWRITE) ? "no" : quiet ? "no; stops at a file that exists" : "yes");
    // Any one of the three flags makes the run go without a person's input.
    line("unattended", yesNo(flags & (SFXF_AUTO | SFXF_TEMP_FOLDER | SFXF_QUIET)));
    line("password asked first", !(flags & SFXF_HAS_PASSWORD) ? "no" : quiet ? "yes; taken from QUONDA_PASSWORD" : "yes");
    line("windows", quiet ? "none (a quiet run)" : "shown");
    if (flags & SFXF_RUN_COMMAND)
        line("runs after unzipping", Showable(texts.command) +
                                         ((flags & SFXF_RUN_OPTIONAL) ? " (a ticked box the person may untick; "
                                                                      : " (") +
                                         ((flags & SFXF_RUN_NO_WAIT) ? "starts it only)" : "waits for it)"));
    else
        line("runs after unzipping", "nothing");
    // Without SFXF_STARTUP_ASK the message has only OK; with it, SFXF_STARTUP_OKCANCEL picks
    // OK/Cancel over Yes/No.
    if (texts.startupMessage.empty())
        line("start-up message", "none");
    else
        lines("start-up message", texts.startupMessage,
              !(flags & SFXF_STARTUP_ASK)       ? " (with an OK button)"
              : (flags & SFXF_STARTUP_OKCANCEL) ? " (asks OK or Cancel)"
                                                : " (asks Yes or No)");
    // A caption is shown only when its flag is set and its text is not empty; if either is
    // missing, the line names the program's own caption.
    if ((flags & SFXF_CUSTOM_CAPTION) && !texts.caption.empty())
        line("caption", Showable(texts.caption) + ((flags & SFXF_TITLE_FROM_CAPTION) ? " (also the window's title)" : ""));
    else
        line("caption", "the program's own");
    lines("creation information", texts.info.empty() ? "none" : texts.info, "");
    if (flags & SFXF_SPANNED)
        line("set of floppy disks", (flags & SFXF_SPAN_EXE) ? "yes; the archive goes on in the .EXE files of the next disks"
                                                           : "yes; the archive is in the .ZIP files of the disks");
    // Every bit named in kFlagNames; any bit outside it is shown as unknown.
    const uint32_t known = [] {
        uint32_t bits = 0;
        for (const auto& flag : kFlagNames) bits |= flag.bit;
        return bits;
    }();
    if (flags & ~known) line("other settings", Hex32(flags & ~known) + " (unknown to this version)");

    // Whether it will start: its CRC, and the checks it always makes.
    if (in.stubCrc == CheckResult::Off) line("checks itself", "no");
    else if (in.stubCrc == CheckResult::Holds) line("checks itself", "yes; the check holds now");
    else line("checks itself", "yes; the check FAILS now: the file changed after it was built");
    // Each failed check becomes one PROBLEM line, in this order, before the verdict on whether the
    // program starts.
    std::vector<std::string> problems;
    if (in.complete == CheckResult::Fails) problems.push_back("the build did not finish writing it");
    if (in.ownFile == CheckResult::Fails)
        problems.push_back("its entry point is not the one it was built with: another tool rewrote it");
    if (in.endRecord == CheckResult::Fails)
        problems.push_back("the archive does not end where the program expects: it was moved or cut");
    if (!in.texts) problems.push_back("its texts cannot be read: " + Showable(in.textBlockError));
    if (!in.entriesNote.empty()) problems.push_back("its entries end early: " + Showable(in.entriesNote));
    for (const std::string& problem : problems) line("PROBLEM", problem);
    // Sound also fails on a failed stub CRC, which is reported on the "checks itself" line
    // instead, so "starts" can say no with no PROBLEM line.
    if (!in.Sound()) line("starts", "no: it stops with an error message (inspect --verbose shows the values)");
    line("signed", in.signed_ ? "yes (Authenticode)" : "no");

    // Nothing was walked, so only the unpacked total from the header is shown and the listing ends
    // here.
    if (in.entriesInZipVolumes) {
        line("entries", CountOf(v.totalSize, "byte", "bytes") + " unpacked, all in the .ZIP files of the disks");
        return o.str();
    }
    // For a spanned file the count covers only the entries that start on this disk, while
    // totalSize covers the whole set.
    line("entries", CountOf(in.entries.size(), "entry", "entries") + ((flags & SFXF_SPANNED) ? " start on this disk; " : ", ") +
                        CountOf(v.totalSize, "byte", "bytes") + " unpacked" + ((flags & SFXF_SPANNED) ? " in all" : ""));
    for (const InspectedEntry& e : in.entries) {
        char size[32];
        // The size is grouped and right-aligned in 13 columns; the time is cut to 16 characters,
        // which drops the seconds.
        std::snprintf(size, sizeof size, "%13s", Grouped(e.fields.uncompressedSize).c_str());
        o << "  " << size << "  " << DosTimeText(e.fields.date, e.fields.time).substr(0, 16) << "  " << Showable(e.name)
          << ((e.fields.flags & kZipFlagEncrypted) ? "  (encrypted)" : "") << "\n";
    }
    return o.str();
}

std::string FormatInspectionDetails(const Inspection& in, const std::string& path) {
    const StubHeaderValues& v = in.header.values;
    std::ostringstream o;
    o << "file              " << Showable(path) << " (" << in.fileSize << " bytes)\n";
    o << "StubHeader        at offset " << in.header.fileOffset << "\n";
    o << "  complete marker " << Hex32(in.header.completeMarker) << " (" << ResultName(in.complete) << ")\n";
    // With the check off the computed value is not shown, since it was never computed.
    o << "  stub CRC        " << Hex32(v.stubCrc);
    if (in.stubCrc == CheckResult::Off) o << " (no check)\n";
    else o << " (" << ResultName(in.stubCrc) << "; the file gives " << Hex32(in.computedStubCrc) << ")\n";
    o << "  ZIP data        offset " << v.zipDataOffset << "\n";
    o << "  TextBlock       offset " << v.textBlockOffset << "\n";
    o << "  end record      offset " << v.endRecordOffset << " (" << ResultName(in.endRecord) << ")\n";
    o << "  total size      " << v.totalSize << " bytes\n";
    // The space before the names appears only when there are names, so a zero flag word prints
    // just its hex.
    o << "  flags           " << Hex32(v.flags) << (in.flagNames.empty() ? "" : " ") << Join(in.flagNames, " ")
      << "\n";
    o << "  entry point     " << Hex32(v.entryPoint) << " (own-file check " << ResultName(in.ownFile)
      << "; the image gives " << Hex32(in.imageEntryPoint) << ")\n";
    if (in.texts) {
        o << "TextBlock\n";
        o << "  folder          \"" << Showable(in.texts->folder) << "\"\n";
        if (v.flags & SFXF_RUN_COMMAND)
            o << "  command to run  \"" << Showable(in.texts->command) << "\"\n";
        o << "  start-up text   \"" << Showable(in.texts->startupMessage) << "\"\n";
        o << "  caption         \"" << Showable(in.texts->caption) << "\"\n";
        o << "  information     \"" << Showable(in.texts->info) << "\"\n";
    } else {
        o << "TextBlock         unreadable: " << Showable(in.textBlockError) << "\n";
    }
    if (in.payloadSection)
        o << "payload section   _quonda_ at offset " << in.payloadSection->rawOffset << ", "
          << in.payloadSection->rawSize << " bytes (" << in.payloadSection->virtualSize << " used)\n";
    else
        o << "payload section   none\n";
    if (in.signed_)
        o << "signature         Authenticode, " << in.signatureSize << " bytes at offset " << in.signatureOffset << "\n";
    else
        o << "signature         none\n";
    o << "entries           " << in.entries.size() << "\n";
    for (const InspectedEntry& e : in.entries) {
        char line[96];
        // Prints both sizes, the method name, the encryption mark and the full time with seconds;
        // the name goes to the stream after the buffer, so its length is not limited by the
        // buffer.
        std::snprintf(line, sizeof line, "  %10u %10u  %-9s %-10s %s  ", e.fields.uncompressedSize,
                      e.fields.compressedSize, MethodName(e.fields.method).c_str(),
                      (e.fields.flags & kZipFlagEncrypted) ? "encrypted" : "-",
                      DosTimeText(e.fields.date, e.fields.time).c_str());
        o << line << Showable(e.name) << "\n";
    }
    if (in.entriesInZipVolumes) o << "  (the entries are in the set's .ZIP volumes)\n";
    // Printed when the walk stopped early; a spanned file's end-of-bytes note has already been
    // cleared by this point.
    if (!in.entriesNote.empty()) o << "  (" << Showable(in.entriesNote) << ")\n";
    return o.str();
}

std::string FormatInspectionJson(const Inspection& in, const std::string& path) {
    const StubHeaderValues& v = in.header.values;
    std::ostringstream o;
    auto result = [](CheckResult r) {
        return JsonString(r == CheckResult::Holds ? "holds" : r == CheckResult::Fails ? "fails" : "off");
    };
    std::vector<std::string> flagNames;
    for (const std::string& name : in.flagNames) flagNames.push_back(JsonString(name));
    o << "{\n  \"file\": " << JsonString(path) << ",\n  \"size\": " << in.fileSize << ",\n";
    // Raw values as stored, in decimal, including the flags and the stored CRC.
    o << "  \"header\": {\"offset\": " << in.header.fileOffset << ", \"stubCrc\": " << v.stubCrc
      << ", \"zipDataOffset\": " << v.zipDataOffset << ", \"textBlockOffset\": " << v.textBlockOffset
      << ", \"endRecordOffset\": " << v.endRecordOffset << ", \"totalSize\": " << v.totalSize
      << ", \"flags\": " << v.flags << ", \"flagNames\": [" << Join(flagNames, ", ")
      << "], \"completeMarker\": " << in.header.completeMarker << ", \"entryPoint\": " << v.entryPoint << "},\n";
    // computedStubCrc stays 0 when the check is off, since it is set only when a CRC is stored.
    o << "  \"checks\": {\"complete\": " << result(in.complete) << ", \"stubCrc\": " << result(in.stubCrc)
      << ", \"computedStubCrc\": " << in.computedStubCrc << ", \"ownFile\": " << result(in.ownFile)
      << ", \"endRecord\": " << result(in.endRecord) << "},\n";
    // The texts are encoded as TextEncoding::CodePage; textBlock is null when the TextBlock did
    // not decode.
    if (in.texts)
        o << "  \"textBlock\": {\"folder\": " << JsonString(in.texts->folder, TextEncoding::CodePage)
          << ", \"startupMessage\": " << JsonString(in.texts->startupMessage, TextEncoding::CodePage)
          << ", \"caption\": " << JsonString(in.texts->caption, TextEncoding::CodePage) << ", \"info\": " << JsonString(in.texts->info, TextEncoding::CodePage)
          << ", \"command\": " << JsonString(in.texts->command, TextEncoding::CodePage)
          << "},\n";
    else
        o << "  \"textBlock\": null,\n";
    if (in.payloadSection)
        o << "  \"payloadSection\": {\"name\": \"_quonda_\", \"offset\": " << in.payloadSection->rawOffset
          << ", \"rawSize\": " << in.payloadSection->rawSize << ", \"virtualSize\": " << in.payloadSection->virtualSize
          << "},\n";
    else
        o << "  \"payloadSection\": null,\n";
    o << "  \"signature\": " << (in.signed_ ? "{\"offset\": " + std::to_string(in.signatureOffset) +
                                                  ", \"size\": " + std::to_string(in.signatureSize) + "}"
                                            : std::string("null"))
      << ",\n";
    o << "  \"entries\": [";
    for (size_t i = 0; i < in.entries.size(); i++) {
        const InspectedEntry& e = in.entries[i];
        // Names with bit 11 set are encoded as UTF-8 and the rest as code page; the time keeps its
        // seconds here.
        o << (i ? ",\n" : "\n") << "    {\"name\": "
          << JsonString(e.name, (e.fields.flags & kZipFlagUtf8) ? TextEncoding::Utf8 : TextEncoding::CodePage) << ", \"size\": " << e.fields.uncompressedSize
          << ", \"compressedSize\": " << e.fields.compressedSize << ", \"method\": " << e.fields.method
          << ", \"encrypted\": " << ((e.fields.flags & kZipFlagEncrypted) ? "true" : "false")
          << ", \"time\": " << JsonString(DosTimeText(e.fields.date, e.fields.time)) << "}";
    }
    // An empty list closes on the same line as its opening bracket.
    o << (in.entries.empty() ? "]" : "\n  ]") << ",\n";
    o << "  \"entriesInZipVolumes\": " << (in.entriesInZipVolumes ? "true" : "false") << ",\n";
    o << "  \"entriesNote\": " << JsonString(in.entriesNote) << ",\n";
    // The same verdict as the "starts" line of the plain view.
    o << "  \"sound\": " << (in.Sound() ? "true" : "false") << "\n}\n";
    return o.str();
}

}  // namespace quonda
