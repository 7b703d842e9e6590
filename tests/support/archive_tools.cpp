/*
 * Builds test archives by running an outside tool through the shell in a new scratch folder, then
 * reads the archive back from there. Paths pass through Quoted so each stays one shell word, while
 * options and members are spliced in as they are, so callers can pass several words or patterns.
 * Any nonzero shell status throws with the command's text.
 */
#include "support/archive_tools.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/entry_reader.h"
#include "support/scratch_folder.h"

namespace quonda_test {

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "'";
    // Each single quote becomes '\'' (close the quote, add an escaped quote, reopen), so it's
    // turns into 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void RunShell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::vector<uint8_t> InfoZip(const std::string& sourceFolder, const std::string& options,
                             const std::string& members) {
    ScratchFolder out("zip");
    std::string archive = out / "archive.zip";
    // TZ=UTC makes the tool turn file times into the same stored times on every host, and the
    // redirect from /dev/null means a prompt can never wait for input.
    RunShell("cd " + Quoted(sourceFolder) + " && TZ=UTC zip -q " + options + " " + Quoted(archive) +
             " " + members + " </dev/null >/dev/null");
    return ReadHostFile(archive);
}

std::vector<uint8_t> PythonZip(const std::string& sourceFolder, const std::string& script) {
    ScratchFolder out("pyzip");
    std::string scriptPath = out / "make.py";
    std::ofstream(scriptPath) << script;
    std::string archive = out / "archive.zip";
    RunShell("cd " + Quoted(sourceFolder) + " && TZ=UTC python3 " + Quoted(scriptPath) + " " +
             Quoted(archive) + " </dev/null");
    return ReadHostFile(archive);
}

}  // namespace quonda_test
