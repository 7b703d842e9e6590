// Names that Windows takes for one file although they differ, and files
// where another name needs a folder: of two such entries the program can
// make only one. The archive check and the folder walk both refuse them.
#ifndef QUONDA_BUILDER_NAME_CLASH_H
#define QUONDA_BUILDER_NAME_CLASH_H

#include <string>
#include <vector>

namespace quonda {

struct NameToCompare {
    std::string name;   // as stored: "/" or "\" between folders; a folder's name ends in one
    bool utf8 = false;  // UTF-8 (bit 11), else code page 1252
};

// Every clash, one line each, in the order of the names: each set of file
// names that differ but are one file on Windows (which ignores case and the
// dots and blanks at the end of a name; see name_fold.h), and each file
// whose name another entry needs for a folder (named with the first such
// entry). Folder names that are one merge into one folder, as files do not.
std::vector<std::string> NameClashes(const std::vector<NameToCompare>& names);

}  // namespace quonda

#endif
