// Names are checked as the stub uses them: the local header's bytes, split
// at "/" and "\", joined under the target folder.
#include "builder/archive_check.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "builder/descriptor_rewrite.h"
#include "builder/name_clash.h"
#include "builder/showable.h"
#include "common/path_rule.h"

namespace quonda {

namespace {

// Both separators split a name, so "a\b" and "a/b" give the same two components, as they do for
// the stub.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Upper(std::string text) {
    // Each byte goes through unsigned char before toupper, because a negative char from a UTF-8
    // byte is not a valid argument to it.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Windows opens the device, not a file, for these names, with or without an
// extension and whatever trailing dots and blanks follow.
bool IsDeviceName(const std::string& component) {
    // The base is everything before the first dot, with trailing blanks dropped before the
    // comparison: "nul  .txt" gives "NUL" and matches, and "com1.log" gives "COM1" and matches.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    base = Upper(base);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : devices)
        if (base == device) return true;
    // Only COM and LPT with one digit from 1 to 9 match: "COM0" fails on the digit, and "COM10"
    // fails on the length.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// A component of dots and blanks with two dots in it acts as ".." on
// Windows, which drops trailing dots and blanks.
bool ActsAsParent(const std::string& component) {
    // "..", ". ." and "... " all count. "." has one dot and does not. An empty component also
    // passes the first test but has no dots, so it is never taken for a parent.
    const bool onlyDotsAndBlanks = component.find_first_not_of(". ") == std::string::npos;
    return onlyDotsAndBlanks && std::count(component.begin(), component.end(), '.') >= 2;
}

std::vector<std::string> Components(const std::string& name) {
    // It starts with one empty part, so a leading, doubled or trailing separator yields an empty
    // component. For example, "a//b" gives "a", "" and "b". Empty components pass every check in
    // EntryNameProblem.
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (IsSeparator(c)) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

std::string Quoted(const std::string& name) { return "'" + Showable(name) + "'"; }

// Problems are appended rather than returned, so one entry can add several lines, one per header
// fault.
void CheckHeaders(const ZipEntry& entry, std::vector<std::string>& problems) {
    const std::string what = "entry " + Quoted(entry.name) + ": ";
    const ZipHeaderFields& c = entry.central;
    const ZipHeaderFields& l = entry.local;
    if (entry.zip64Extra)
        problems.push_back(what + "uses ZIP64 records, which the self-extractor cannot read");
    // Encryption is tested first and the method test is an else branch, so an AES entry gets only
    // the encryption line. An unknown method is accepted when the local compressed size is 0,
    // since no data is unpacked then.
    if ((c.flags | l.flags) & kZipFlagStrongEncryption || c.method == kZipMethodAes || l.method == kZipMethodAes)
        problems.push_back(what + "uses strong or AES encryption; the self-extractor knows only the "
                                  "traditional ZIP password encryption");
    else if (l.method != kZipMethodStored && l.method != kZipMethodDeflated && l.compressedSize > 0)
        problems.push_back(what + "is compressed with " + MethodName(l.method) +
                           "; the self-extractor unpacks only stored and deflated entries");

    struct Field {
        const char* name;
        uint32_t local, central;
    };
    // Only the encryption bit of each flags word is compared; other flag differences are not
    // reported here. All values are widened to uint32_t so that one loop can compare and print
    // them.
    const Field fields[] = {
        {"compressed size", l.compressedSize, c.compressedSize},
        {"uncompressed size", l.uncompressedSize, c.uncompressedSize},
        {"CRC", l.crc, c.crc},
        {"method", l.method, c.method},
        {"encryption bit", uint32_t{l.flags} & kZipFlagEncrypted, uint32_t{c.flags} & kZipFlagEncrypted},
    };
    // Each differing field gives its own line with both values in decimal. For example, a local
    // CRC of 10 against a central CRC of 12 reads "(10 against 12)".
    for (const Field& field : fields)
        if (field.local != field.central)
            problems.push_back(what + "the local header does not give the " + field.name +
                               " its central header gives (" + std::to_string(field.local) + " against " +
                               std::to_string(field.central) + "); the self-extractor reads the local header");
    if (entry.localName != entry.name)
        problems.push_back(what + "the local header names it " + Quoted(entry.localName));
    // An encrypted entry's data begins with the encryption header, so a compressed size below
    // kZipEncryptionHeaderSize cannot hold even that.
    if ((l.flags & kZipFlagEncrypted) && l.compressedSize < kZipEncryptionHeaderSize)
        problems.push_back(what + "is encrypted but shorter than its 12-byte encryption header");
    if (entry.IsFolder() && l.uncompressedSize > 0)
        problems.push_back(what + "is a folder with data, which the self-extractor would take for records");
}

}  // namespace

std::optional<std::string> EntryNameProblem(const std::string& name, const std::string& folder, bool utf8) {
    if (name.empty()) return "it has no name";
    // This runs before CheckEntryPath, which gets the name through c_str() and so would stop at
    // the first NUL and measure a shorter name.
    if (name.find('\0') != std::string::npos) return "its name holds a NUL byte";
    // The path as the extraction forms and measures it (common/path_rule.h).
    int measured = 0;
    const std::string under = folder.empty() ? "its path" : "joined to the folder " + Quoted(folder) + " its path";
    // `measured` is filled by CheckEntryPath. It is a byte count for PATH_NAME_TOO_LONG and a
    // character count for the other cases, which the messages below reflect. The first failing
    // test wins, so one name gives at most one problem.
    switch (CheckEntryPath(folder.c_str(), name.c_str(), utf8 ? 1 : 0, &measured)) {
    case PATH_NAME_TOO_LONG:
        return "its name is " + std::to_string(measured) + " bytes long; the self-extractor takes at most " +
               std::to_string(kMaxEntryNameLength);
    case PATH_NOT_UTF8:
        return "its name is marked as UTF-8 (general-purpose bit 11) but is not valid UTF-8; the self-extractor "
               "stops at it";
    case PATH_JOINED_TOO_LONG:
        return under + " is " + std::to_string(measured) + " characters long; the self-extractor takes at most " +
               std::to_string(kMaxJoinedPathLength);
    case PATH_FILE_TOO_LONG:
        return under + " is " + std::to_string(measured) + " characters long; Windows creates files only up to " +
               std::to_string(MAX_FILE_PATH_CHARS);
    case PATH_FOLDER_TOO_LONG:
        return under + " needs a folder of " + std::to_string(measured) +
               " characters; Windows creates folders only up to " + std::to_string(MAX_FOLDER_PATH_CHARS);
    // Any other result passes the path-length rule, and the Windows name checks below still run.
    default:
        break;
    }
    // Only the second byte is tested. "C:x" and "C:\x" are refused, while a colon further on is
    // caught by the character test.
    if (name.size() >= 2 && name[1] == ':') return "it names a drive, outside the target folder";
    // The components are checked in order and the first bad one is reported. In "a/../b", ".." is
    // caught as a parent; in "doc/aux.txt", "aux.txt" is caught as a device name.
    for (const std::string& component : Components(name)) {
        if (ActsAsParent(component)) return "it reaches outside the target folder (" + Quoted(component) + ")";
        if (IsDeviceName(component)) return Quoted(component) + " is a Windows device name";
        for (char c : component) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Control bytes below 0x20 and the reserved characters are refused. Bytes of 0x80 and
            // above pass, so UTF-8 and code-page names get through.
            if (u < 0x20 || std::string("<>:\"|?*").find(c) != std::string::npos)
                return "its name holds a character Windows does not allow in file names";
        }
    }
    return std::nullopt;
}

// Problems come in a fixed order: name clashes, then the target folder, then each entry's header
// and name problems in archive order, then the total size.
std::vector<std::string> CheckArchive(const std::vector<ZipEntry>& entries, const std::string& folder) {
    std::vector<std::string> problems;
    uint64_t total = 0;
    // Names that are one on Windows: the extraction reads the local header's.
    std::vector<NameToCompare> names;
    // Clashes are judged on the local names and the local UTF-8 flags, the ones the extraction
    // uses.
    for (const ZipEntry& entry : entries) names.push_back({entry.localName, (entry.local.flags & kZipFlagUtf8) != 0});
    for (const std::string& clash : NameClashes(names)) problems.push_back(clash);
    // A run creates the target folder too when it is not there yet.
    size_t folderLength = folder.size();
    while (folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/')) folderLength--;
    // Trailing separators are dropped before measuring, so "C:\Out\\" counts as 6 characters.
    if (folderLength > MAX_FOLDER_PATH_CHARS)
        problems.push_back("the target folder " + Quoted(folder) + " has " + std::to_string(folderLength) +
                           " characters; Windows creates folders only up to " + std::to_string(MAX_FOLDER_PATH_CHARS));
    for (const ZipEntry& entry : entries) {
        CheckHeaders(entry, problems);
        // The extraction reads the local header's name and flags; a central
        // name that differs is checked too, with the central flags.
        if (const auto problem = EntryNameProblem(entry.localName, folder, entry.local.flags & kZipFlagUtf8))
            problems.push_back("entry " + Quoted(entry.localName) + ": " + *problem);
        // The central name is checked only when it differs, so that a name that is the same in
        // both headers gives one message and not two.
        if (entry.name != entry.localName)
            if (const auto problem = EntryNameProblem(entry.name, folder, entry.central.flags & kZipFlagUtf8))
                problems.push_back("entry " + Quoted(entry.name) + ": " + *problem);
        // The sum is kept in 64 bits so it cannot wrap. For example, two entries of 3,000,000,000
        // bytes give 6,000,000,000, which is over 4294967295 and is reported.
        total += entry.local.uncompressedSize;
    }
    if (total > UINT32_MAX)
        problems.push_back("the entries unpack to " + std::to_string(total) +
                           " bytes; the self-extractor's header holds at most 4294967295");
    return problems;
}

namespace {

std::string ByteCount(uint64_t count, const char* kind) {
    // "1 leading byte" and "3 trailing bytes" are typical results.
    return std::to_string(count) + " " + kind + (count == 1 ? " byte" : " bytes");
}

}  // namespace

PreparedSource PrepareArchive(const ArchiveSource& input, const std::string& folder) {
    PreparedSource prepared;
    TrimmedSource trimmed = TrimZip(input);
    if (trimmed.leading > 0)
        prepared.dropped.push_back("dropped " + ByteCount(trimmed.leading, "leading") + " in front of the archive's first entry");
    if (trimmed.trailing > 0)
        prepared.dropped.push_back("dropped " + ByteCount(trimmed.trailing, "trailing") + " after the archive's end record");
    const ArchiveSource& zip = trimmed.zip;
    ZipLayout layout = ReadZipLayout(zip);
    std::vector<ZipEntry> entries = ReadZipEntries(zip, layout);
    prepared.rewritten = RewriteReasons(zip, layout, entries);
    // The trimmed archive is moved only when it is used as it is. When the archive is rewritten,
    // `zip` still refers to it and RewriteForStub reads from it.
    if (prepared.rewritten.empty()) {
        prepared.zip = std::move(trimmed.zip);
    } else {
        prepared.zip = RewriteForStub(zip, layout, entries);
        // The rewrite gives new headers at new offsets, so the layout and entries are read again.
        // CheckArchive then sees the archive as the stub will read it.
        layout = ReadZipLayout(prepared.zip);
        entries = ReadZipEntries(prepared.zip, layout);
    }
    prepared.problems = CheckArchive(entries, folder);
    // The archive counts as encrypted when the local flags of any entry have the encryption bit
    // set.
    for (const ZipEntry& entry : entries) prepared.encrypted = prepared.encrypted || (entry.local.flags & kZipFlagEncrypted);
    return prepared;
}

PreparedArchive PrepareArchive(const Bytes& zip, const std::string& folder) {
    // The bytes are wrapped as a one-piece source, so this overload shares the streaming path.
    // ReadAll then joins the result, possibly rewritten pieces included, into one buffer.
    PreparedSource source = PrepareArchive(ArchiveSource(zip), folder);
    PreparedArchive prepared;
    prepared.zip = source.zip.ReadAll();
    prepared.dropped = std::move(source.dropped);
    prepared.rewritten = std::move(source.rewritten);
    prepared.problems = std::move(source.problems);
    prepared.encrypted = source.encrypted;
    return prepared;
}

}  // namespace quonda
