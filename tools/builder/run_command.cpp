#include "builder/run_command.h"

#include <algorithm>
#include <cctype>

#include "builder/build_error.h"
#include "builder/showable.h"

namespace quonda {

namespace {

constexpr size_t kCentralNameLength = 28;
constexpr size_t kCentralName = 46;

// A name as Windows compares it: "\" and "/" alike, ASCII letters in one case.
std::string Folded(std::string name) {
    for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

std::string RunProgramName(const std::string& command) {
    if (!command.empty() && command[0] == '"') {
        const size_t end = command.find('"', 1);
        return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return command.substr(0, command.find(' '));
}

void CheckRunCommand(const std::string& command, const ByteView& zip, const ZipLayout& layout) {
    if (command.size() > kRunCommandMax)
        throw BuildError("--run: the command is longer than " + std::to_string(kRunCommandMax) + " characters");
    const std::string program = RunProgramName(command);
    const std::string wanted = Folded(program);
    if (wanted.empty() || wanted[0] == '/' || wanted.find(':') != std::string::npos || wanted.back() == '/' ||
        ("/" + wanted + "/").find("/../") != std::string::npos || ("/" + wanted + "/").find("/./") != std::string::npos)
        throw BuildError("--run: '" + Showable(program) +
                         "' is not a path inside the target folder; name a program the archive unpacks, "
                         "such as setup.exe or bin/install.cmd");
    for (const ZipCentralEntry& entry : layout.entries) {
        const size_t header = entry.headerOffset;
        if (header + kCentralName > zip.size()) continue;
        const size_t length = GetU16(zip, header + kCentralNameLength);
        if (header + kCentralName + length > zip.size()) continue;
        const Bytes bytes = zip.Slice(header + kCentralName, length);
        const std::string name(bytes.begin(), bytes.end());
        if (Folded(name) == wanted) return;
    }
    throw BuildError("--run: the archive has no file '" + Showable(program) +
                     "'; the program to run must be one the self-extractor unpacks");
}

}  // namespace quonda
