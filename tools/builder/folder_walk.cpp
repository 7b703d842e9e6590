// Walking the folder: what is taken, under which name, and what is refused.
#include "builder/folder_walk.h"

#include <algorithm>
#include <system_error>

#include "builder/build_error.h"
#include "builder/showable.h"
#include "common/path_rule.h"

namespace quonda {

namespace fs = std::filesystem;

namespace {

std::string NameOf(const fs::path& path, const fs::path& root) {
    return path.lexically_relative(root).generic_u8string();
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[noreturn]] void Fail(const std::string& what, const fs::path& path, const std::error_code& error) {
    throw BuildError("cannot " + what + " '" + Showable(path.u8string()) + "': " + error.message());
}

}  // namespace

std::vector<FolderItem> WalkFolder(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        if (error) Fail("read the folder", root, error);
        throw BuildError("'" + root.u8string() + "' is not a folder");
    }
    std::vector<FolderItem> items;
    fs::recursive_directory_iterator it(root, error), end;
    if (error) Fail("read the folder", root, error);
    for (; it != end; it.increment(error)) {
        if (error) Fail("read the folder", root, error);
        const fs::path& path = it->path();
        const fs::file_status status = fs::status(path, error);
        if (error) Fail("read", path, error);
        const std::string name = NameOf(path, root);
        // A name outside ASCII is stored as UTF-8 with bit 11, which the
        // program decodes; a host name in another encoding would stop it.
        if (!IsAscii(name) && Utf8Units(name.c_str()) < 0)
            throw BuildError("the name of '" + Showable(path.u8string()) +
                             "' is not valid UTF-8; the archive stores names outside ASCII as UTF-8, so rename it");
        if (fs::is_directory(status)) {
            if (it->is_symlink())
                throw BuildError("'" + Showable(path.u8string()) + "' is a link to a folder; the archive cannot hold links");
            items.push_back({name + "/", path});
        } else if (fs::is_regular_file(status)) {
            items.push_back({name, path});
        } else {
            throw BuildError("'" + Showable(path.u8string()) + "' is neither a file nor a folder");
        }
    }
    std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
    if (items.empty()) throw BuildError("the folder '" + root.u8string() + "' is empty");
    return items;
}

}  // namespace quonda
