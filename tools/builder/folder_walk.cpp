// Walking the folder: what is taken, under which name, and what is refused.
// Folders are told apart by their identity: the device and inode of what a
// path leads to (on Windows, its canonical path), so that a link back to a
// folder above it is seen whatever its text.
#include "builder/folder_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "builder/file_io.h"
#include "builder/name_clash.h"
#include "builder/showable.h"
#include "common/path_rule.h"

namespace quonda {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
using Identity = std::wstring;

std::optional<Identity> IdentityOf(const fs::path& path, bool follow = true) {
    std::error_code error;
    const fs::path canonical = follow ? fs::canonical(path, error) : fs::absolute(path, error).lexically_normal();
    if (error) return std::nullopt;
    return canonical.native();
}
#else
using Identity = std::pair<dev_t, ino_t>;

// What the path leads to; with follow false, the link itself.
std::optional<Identity> IdentityOf(const fs::path& path, bool follow = true) {
    struct stat info {};
    if ((follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) return std::nullopt;
    return Identity(info.st_dev, info.st_ino);
}
#endif

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Quoted(const fs::path& path) { return "'" + Showable(path.u8string()) + "'"; }

// True when `inner` (canonical) is `outer` (canonical) or below it.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

class Walk {
public:
    Walk(const fs::path& root, const FolderWalkOptions& options) : root_(root), options_(options) {
        std::error_code error;
        canonicalRoot_ = fs::canonical(root, error);
        if (!options.output.empty()) {
            const fs::path output = fs::u8path(options.output);
            output_ = IdentityOf(output);
            fs::path parent = output.parent_path();
            outputFolder_ = IdentityOf(parent.empty() ? fs::path(".") : parent);
            temporaryPrefix_ = output.filename().u8string() + kTemporaryNameMark + "-";
        }
        for (const std::string& path : options.leftOut)
            if (const std::optional<Identity> identity = IdentityOf(fs::u8path(path))) leftOut_.insert(*identity);
    }

    void Run() {
        const std::optional<Identity> root = IdentityOf(root_);
        std::vector<Identity> above;
        if (root) above.push_back(*root);
        Folder(root_, "", above);
    }

    std::vector<FolderItem> items;
    std::vector<std::string> problems;

private:
    void Note(const std::string& line) {
        if (options_.note) options_.note(line);
        else std::fprintf(stderr, "quonda-build: %s\n", line.c_str());
    }

    // The output, a temporary file beside it, or a file the builder is
    // writing (options_.leftOut): `folder` is the identity
    // of the folder the path is in.
    bool IsOutput(const fs::path& path, const std::optional<Identity>& identity, const Identity* folder) const {
        if (output_ && identity == output_) return true;
        if (identity && leftOut_.count(*identity)) return true;
        const std::string name = path.filename().u8string();
        return outputFolder_ && folder && *folder == *outputFolder_ &&
               name.compare(0, temporaryPrefix_.size(), temporaryPrefix_) == 0;
    }

    // A link: a note when it leads outside the folder, once for each link.
    void NoteOutside(const fs::path& path) {
        std::error_code error;
        const fs::path target = fs::canonical(path, error);
        if (error || canonicalRoot_.empty() || IsInside(target, canonicalRoot_)) return;
        const std::optional<Identity> link = IdentityOf(path, false);
        if (link && !notedOutside_.insert(*link).second) return;
        Note(Quoted(path) + " is a link to " + Quoted(target) + ", outside the folder; what it leads to is zipped");
    }

    // The entries of one folder, `name` its name in the archive ("" for the
    // root), `above` the identities of the folders from the root to it.
    void Folder(const fs::path& folder, const std::string& name, std::vector<Identity>& above) {
        std::error_code error;
        fs::directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            const std::string itemName = (name.empty() ? "" : name + "/") + path.filename().u8string();
            const bool link = it->is_symlink(error);
            const fs::file_status status = fs::status(path, error);
            if (link && (status.type() == fs::file_type::not_found || error)) {
                // A link to nothing, or a chain of links without end.
                std::error_code ignored;
                Note("skipped " + Quoted(path) + ": a link to " + Quoted(fs::read_symlink(path, ignored)) +
                     ", which leads nowhere");
                error.clear();
                continue;
            }
            if (error) {
                problems.push_back("cannot read " + Quoted(path) + ": " + error.message());
                error.clear();
                continue;
            }
            const std::optional<Identity> identity = IdentityOf(path);
            if (IsOutput(path, identity, above.empty() ? nullptr : &above.back())) continue;
            if (link) NoteOutside(path);
            // A name outside ASCII is stored as UTF-8 with bit 11, which the
            // program decodes; a host name in another encoding would stop it.
            const bool validName = IsAscii(itemName) || Utf8Units(itemName.c_str()) >= 0;
            if (!validName)
                problems.push_back("the name of " + Quoted(path) +
                                   " is not valid UTF-8; the archive stores names outside ASCII as UTF-8, so rename it");
            if (fs::is_directory(status)) {
                if (identity && std::find(above.begin(), above.end(), *identity) != above.end()) {
                    const std::optional<Identity> self = IdentityOf(path, false);
                    if (!self || notedLoops_.insert(*self).second)
                        Note("skipped " + Quoted(path) + ": it leads back to a folder it is inside, which is zipped once");
                    continue;
                }
                if (validName) items.push_back({itemName + "/", path});
                if (identity) above.push_back(*identity);
                Folder(path, itemName, above);
                if (identity) above.pop_back();
            } else if (fs::is_regular_file(status)) {
                if (validName) items.push_back({itemName, path});
            } else {
                problems.push_back(Quoted(path) + " is neither a file nor a folder (a device, a pipe or a socket)");
            }
        }
        if (error) problems.push_back("cannot read the folder " + Quoted(folder) + ": " + error.message());
    }

    fs::path root_;
    fs::path canonicalRoot_;
    const FolderWalkOptions& options_;
    std::optional<Identity> output_;
    std::optional<Identity> outputFolder_;
    std::string temporaryPrefix_;
    std::set<Identity> leftOut_;
    std::set<Identity> notedOutside_;  // links, by their own identity
    std::set<Identity> notedLoops_;
};

std::string ProblemText(const std::string& folder, const std::vector<std::string>& problems) {
    std::string text = "the folder '" + Showable(folder) + "' cannot be zipped as it is:";
    for (const std::string& problem : problems) text += "\n  " + problem;
    return text;
}

}  // namespace

FolderWalkError::FolderWalkError(const std::string& folder, std::vector<std::string> problems)
    : BuildError(ProblemText(folder, problems)), problems_(std::move(problems)) {}

std::vector<FolderItem> WalkFolder(const fs::path& root, const FolderWalkOptions& options) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        if (error) throw BuildError("cannot read the folder " + Quoted(root) + ": " + error.message());
        throw BuildError("'" + root.u8string() + "' is not a folder");
    }
    Walk walk(root, options);
    walk.Run();
    std::sort(walk.items.begin(), walk.items.end(),
              [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
    // Names the program would make into one file: case apart, they are one
    // on Windows.
    std::vector<NameToCompare> names;
    for (const FolderItem& item : walk.items) names.push_back({item.name, true});
    for (std::string& clash : NameClashes(names)) walk.problems.push_back(std::move(clash));
    if (!walk.problems.empty()) throw FolderWalkError(root.u8string(), std::move(walk.problems));
    if (walk.items.empty()) throw BuildError("the folder '" + root.u8string() + "' is empty");
    return walk.items;
}

}  // namespace quonda
