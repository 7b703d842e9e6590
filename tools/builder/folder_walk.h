// Which files and folders of a folder go into the archive the builder
// zips, under which names and in which order; the zipping itself is
// folder_zip.h's.
#ifndef QUONDA_BUILDER_FOLDER_WALK_H
#define QUONDA_BUILDER_FOLDER_WALK_H

#include <filesystem>
#include <string>
#include <vector>

namespace quonda {

struct FolderItem {
    std::string name;  // "/"-separated, UTF-8; folders end in "/"
    std::filesystem::path path;
};

// Every file and folder below `root` (empty folders too), in the byte order
// of their names. Throws BuildError for a folder that cannot be read, a
// link to a folder or a special file, a name that is not UTF-8, and an
// empty folder.
std::vector<FolderItem> WalkFolder(const std::filesystem::path& root);

}  // namespace quonda

#endif
