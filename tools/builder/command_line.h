// The command line of quonda-build, parsed into what to do, paths and
// BuildOptions. The command comes first ("build", "check", "inspect"); an
// option in its place means "build", as it always has.
#ifndef QUONDA_BUILDER_COMMAND_LINE_H
#define QUONDA_BUILDER_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "builder/password_source.h"
#include "builder/sfx_builder.h"
#include "builder/spanned_set.h"

namespace quonda {

enum class Command {
    Build,    // write a self-extractor or a spanned set
    Check,    // list the input's problems, write nothing
    Inspect,  // describe a self-extractor
    Help,     // print UsageText()
    Version,  // print VersionText()
};

struct CommandLine {
    Command command = Command::Build;
    bool help = false;       // the same as command == Command::Help
    std::string stubPath;    // empty: the stub installed with the builder
    std::string zipPath;     // the input: a ZIP archive or a folder (--input, --zip)
    std::string outPath;     // the self-extractor, or with span the folder of the disks
    BuildOptions options;
    std::optional<SpanOptions> span;          // set by --span-size: build a spanned set
    std::optional<PasswordSource> password;   // encrypt a folder's files with this password
    bool skipChecks = false; // --skip-checks: build even what the stub will refuse
    bool json = false;       // inspect --json
    bool verbose = false;    // --verbose: inspect shows raw values; build and check list every rewritten entry
};

// Parses the arguments after the program name. Throws BuildError for an
// unknown option, a missing value or a missing required path.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();
const char* VersionText();

}  // namespace quonda

#endif
