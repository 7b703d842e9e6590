// Writing a self-extractor without holding it in memory, and the zipped
// folder it may be made from, in a temporary file.
#ifndef QUONDA_BUILDER_OUTPUT_STREAM_H
#define QUONDA_BUILDER_OUTPUT_STREAM_H

#include <memory>
#include <string>
#include <vector>

#include "builder/archive_source.h"
#include "builder/file_io.h"
#include "builder/folder_zip.h"
#include "builder/sfx_builder.h"

namespace quonda {

// Writes the parts to `path` through a temporary file beside it, which
// replaces `path` only once complete (as WriteWholeFile does). `inputs` as
// for CheckOutputPath.
void WriteSelfExtractor(const SelfExtractorParts& parts, const std::string& path,
                        const std::vector<std::string>& inputs = {});

// A folder zipped into a temporary file of a new name beginning `base`,
// removed again with this object; failures name it as `shownAs`.
class ZippedFolder {
public:
    ZippedFolder(const std::string& folder, const FolderZipOptions& options, const std::string& base,
                 const std::string& shownAs);
    const ArchiveSource& Zip() const { return zip_; }

private:
    std::unique_ptr<TemporaryFile> file_;
    ArchiveSource zip_;  // reads file_: declared after it, so it goes first
};

}  // namespace quonda

#endif
