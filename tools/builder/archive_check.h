// The checks that keep the builder from writing a self-extractor that will
// not extract: every entry the stub would refuse, misread or write to the
// wrong place is listed with the reason, in the words a person needs to fix
// the archive.
#ifndef QUONDA_BUILDER_ARCHIVE_CHECK_H
#define QUONDA_BUILDER_ARCHIVE_CHECK_H

#include <optional>
#include <string>
#include <vector>

#include "builder/archive_source.h"
#include "builder/byte_buffer.h"
#include "builder/zip_entries.h"
#include "common/path_rule.h"

namespace quonda {

// The stub's limits on names, from the rule it follows (common/path_rule.h).
constexpr size_t kMaxEntryNameLength = MAX_NAME_LENGTH;   // bytes of a stored name
constexpr size_t kMaxJoinedPathLength = MAX_JOINED_PATH;  // target folder, separator and name

// Why the stub cannot use this name, or nothing. `folder` is the default
// target folder written into the self-extractor ("" when none); `utf8`: the
// entry's general-purpose bit 11 is set. The output path is measured as the
// stub forms it and against the limits of Windows' file and folder calls.
std::optional<std::string> EntryNameProblem(const std::string& name, const std::string& folder, bool utf8 = false);

// Every problem of an archive already in the stub's form (see
// descriptor_rewrite.h), one line each; empty when the stub reads it whole.
std::vector<std::string> CheckArchive(const std::vector<ZipEntry>& entries, const std::string& folder);

// The archive as the stub will read it, with what was done to get there.
struct PreparedArchive {
    Bytes zip;
    std::vector<std::string> dropped;    // bytes around the archive left out (TrimZip), one line each
    std::vector<std::string> rewritten;  // why it was rewritten; empty: used as given
    std::vector<std::string> problems;   // what the stub would still refuse
    bool encrypted = false;              // some entry is encrypted: the program must ask for the password
};

// Takes the archive out of what surrounds it (TrimZip), reads the layout
// (throws BuildError for an archive that is not a ZIP the stub can hold at
// all, ZIP64 among them), rewrites it when entries need it, and checks the
// result.
PreparedArchive PrepareArchive(const Bytes& input, const std::string& folder);

// The same for an archive not held in memory; a rewritten archive takes the
// entries' data from `zip`, which must stay readable while it is used.
struct PreparedSource {
    ArchiveSource zip;
    std::vector<std::string> dropped;
    std::vector<std::string> rewritten;
    std::vector<std::string> problems;
    bool encrypted = false;
};
PreparedSource PrepareArchive(const ArchiveSource& zip, const std::string& folder);

}  // namespace quonda

#endif
