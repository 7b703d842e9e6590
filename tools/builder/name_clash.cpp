// Every name as Windows compares it: its components with trailing dots and
// blanks dropped and folded, joined with "\".
#include "builder/name_clash.h"

#include <map>
#include <set>

#include "builder/name_fold.h"
#include "builder/showable.h"

namespace quonda {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Quoted(const std::string& name) { return "'" + Showable(name) + "'"; }

// A component as Windows compares it: trailing blanks and dots dropped (a
// component of dots keeps them), the characters upper-cased.
std::string ComparedComponent(std::string component, bool utf8) {
    if (component.find_first_not_of('.') != std::string::npos)
        while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.pop_back();
    return FoldedName(component, utf8);
}

struct Compared {
    std::string path;                  // the whole name
    std::vector<std::string> folders;  // the folders on it, its own among them for a folder
    bool folder = false;
};

Compared Compare(const NameToCompare& entry) {
    Compared compared;
    std::vector<std::string> parts(1);
    for (char c : entry.name) {
        if (IsSeparator(c)) parts.emplace_back();
        else parts.back() += c;
    }
    compared.folder = !entry.name.empty() && IsSeparator(entry.name.back());
    bool first = true;
    for (size_t i = 0; i < parts.size(); i++) {
        if (parts[i].empty()) continue;
        if (!first) compared.folders.push_back(compared.path);
        compared.path += (first ? "" : "\\") + ComparedComponent(parts[i], entry.utf8);
        first = false;
    }
    if (compared.folder && !compared.path.empty()) compared.folders.push_back(compared.path);
    return compared;
}

}  // namespace

std::vector<std::string> NameClashes(const std::vector<NameToCompare>& names) {
    std::vector<Compared> compared;
    compared.reserve(names.size());
    for (const NameToCompare& name : names) compared.push_back(Compare(name));

    std::map<std::string, const std::string*> folders;  // compared folder -> the first name that needs it
    std::map<std::string, std::vector<const std::string*>> files;  // compared file -> its distinct names
    std::vector<const std::vector<const std::string*>*> fileOrder;
    for (size_t i = 0; i < names.size(); i++) {
        for (const std::string& folder : compared[i].folders) folders.emplace(folder, &names[i].name);
        if (compared[i].folder || compared[i].path.empty()) continue;
        std::vector<const std::string*>& same = files[compared[i].path];
        if (same.empty()) fileOrder.push_back(&same);
        bool known = false;
        for (const std::string* name : same) known = known || *name == names[i].name;
        if (!known) same.push_back(&names[i].name);
    }

    std::vector<std::string> clashes;
    for (const std::vector<const std::string*>* same : fileOrder) {
        if (same->size() < 2) continue;
        std::string line;
        for (size_t i = 0; i < same->size(); i++)
            line += (i == 0 ? "" : i + 1 == same->size() ? " and " : ", ") + Quoted(*(*same)[i]);
        clashes.push_back(line + " are one file on Windows, which ignores case and the dots and blanks at the "
                                 "end of a name");
    }
    std::set<std::string> listed;
    for (size_t i = 0; i < names.size(); i++) {
        if (compared[i].folder || compared[i].path.empty()) continue;
        const auto folder = folders.find(compared[i].path);
        if (folder != folders.end() && listed.insert(names[i].name).second)
            clashes.push_back(Quoted(names[i].name) + " is a file, and " + Quoted(*folder->second) +
                              " needs a folder of the same name, so one of them cannot be made");
    }
    return clashes;
}

}  // namespace quonda
