// The output goes out in the archive's pieces; nothing is held but the head.
#include "builder/output_stream.h"

#include <filesystem>

namespace quonda {

void WriteSelfExtractor(const SelfExtractorParts& parts, const std::string& path,
                        const std::vector<std::string>& inputs) {
    CheckOutputPath(path, inputs);
    TemporaryFile out(path + kTemporaryNameMark, path);
    out.Append(parts.head.data(), parts.head.size());
    parts.zip.WriteTo([&out](const uint8_t* data, size_t length) { out.Append(data, length); });
    const Bytes zeros(static_cast<size_t>(parts.padding));
    out.Append(zeros.data(), zeros.size());
    out.MoveTo(path);
}

ZippedFolder::ZippedFolder(const std::string& folder, const FolderZipOptions& options, const std::string& base,
                           const std::string& shownAs)
    : file_(std::make_unique<TemporaryFile>(base, shownAs)) {
    // Records that wait for their turn go on beside the archive, too.
    FolderZipOptions spilling = options;
    // The zip being written is not walked, wherever it lies: in the folder
    // itself when the output is built there. The spill files come only
    // after the walk, and have no name (or lose it at once).
    spilling.walk.leftOut.push_back(file_->Name());
    if (spilling.limits.spillFolder.empty()) {
        const std::filesystem::path parent = std::filesystem::u8path(base).parent_path();
        spilling.limits.spillFolder = parent.empty() ? "." : parent.u8string();
    }
    ZipFolderTo(folder, spilling, *file_);
    file_->Close();
    // The archive may pass the limit of inputs read from the user; what it
    // may be is the builder's checks' to say.
    zip_ = ArchiveSource::OfFile(file_->Name(), UINT64_MAX);
}

}  // namespace quonda
