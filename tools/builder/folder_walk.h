// Which files and folders of a folder go into the archive the builder
// zips, under which names and in which order; the zipping itself is
// folder_zip.h's.
//
// The walk follows symbolic links as `zip -r` does: a link to a file gives
// that file's bytes, a link to a folder that folder's contents, wherever
// they are (a note says when that is outside the folder). A link that
// leads nowhere is skipped with a note, and so is a link back to a folder
// the walk is already inside, which would repeat it without end.
#ifndef QUONDA_BUILDER_FOLDER_WALK_H
#define QUONDA_BUILDER_FOLDER_WALK_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/build_error.h"

namespace quonda {

struct FolderItem {
    std::string name;  // "/"-separated, UTF-8; folders end in "/"
    std::filesystem::path path;
};

struct FolderWalkOptions {
    // The file being built (or the folder of its disks), "" for none: when
    // it lies inside the folder it is left out, known by its identity
    // (device and inode) whatever the path names it, and so are the
    // temporary files written beside it (file_io.h), which an earlier run
    // may have left.
    std::string output;
    // Files the builder writes while it walks (the folder's own zip in a
    // temporary file), left out by their identity wherever they lie.
    std::vector<std::string> leftOut;
    // Gets each note on a link, one line without a line end; unset: the
    // notes go to standard error.
    std::function<void(const std::string&)> note;
};

// Every problem that keeps a folder from being zipped, found in one walk.
class FolderWalkError : public BuildError {
public:
    FolderWalkError(const std::string& folder, std::vector<std::string> problems);
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
};

// Every file and folder below `root` (empty folders too), in the byte order
// of their names. Throws BuildError for a root that is no folder or is
// empty, and FolderWalkError listing every special file (a device, a pipe,
// a socket), name that is not UTF-8, folder that cannot be read, and every
// set of names Windows would take for one file (name_clash.h).
std::vector<FolderItem> WalkFolder(const std::filesystem::path& root, const FolderWalkOptions& options = {});

}  // namespace quonda

#endif
