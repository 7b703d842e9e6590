/*
 * Checks a --run command during the build. RunProgramName takes the command's first word, and
 * Folded turns that word and each archive entry name into forward slashes and one case.
 * CheckRunCommand throws BuildError unless the word is a relative path that equals some non-folder
 * entry.
 */
#include "builder/run_command.h"

#include <algorithm>

#include "builder/build_error.h"
#include "builder/name_fold.h"
#include "builder/showable.h"
#include "builder/zip_entries.h"

namespace quonda {

namespace {

// A name as Windows finds it: "\\" and "/" alike, characters in one case.
std::string Folded(std::string name, bool utf8) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return FoldedName(name, utf8);
}

}  // namespace

std::string RunProgramName(const std::string& command) {
    if (!command.empty() && command[0] == '"') {
        const size_t end = command.find('"', 1);
        // With no closing quote, the rest of the command becomes the name.
        return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return command.substr(0, command.find(' '));
}

void CheckRunCommand(const std::string& command, const ByteView& zip, const ZipLayout& layout) {
    if (command.size() > kRunCommandMax)
        throw BuildError("--run: the command is longer than " + std::to_string(kRunCommandMax) + " characters");
    const std::string program = RunProgramName(command);
    // The command is text of the ANSI code page, as every TextBlock string.
    const std::string wanted = Folded(program, false);
    // Wrapping the name in slashes lets one search catch '..' or '.' anywhere, including as the
    // first or last part: '../x' becomes '/../x/'.
    if (wanted.empty() || wanted[0] == '/' || wanted.find(':') != std::string::npos || wanted.back() == '/' ||
        ("/" + wanted + "/").find("/../") != std::string::npos || ("/" + wanted + "/").find("/./") != std::string::npos)
        throw BuildError("--run: '" + Showable(program) +
                         "' is not a path inside the target folder; name a program the archive unpacks, "
                         "such as setup.exe or bin/install.cmd");
    for (const ZipEntry& entry : ReadZipEntries(zip, layout))
        if (!entry.IsFolder() && Folded(entry.name, entry.central.flags & kZipFlagUtf8) == wanted) return;
    throw BuildError("--run: the archive has no file '" + Showable(program) +
                     "'; the program to run must be one the self-extractor unpacks");
}

}  // namespace quonda
