// The command line of quonda-build, parsed into paths and BuildOptions.
#ifndef QUONDA_BUILDER_COMMAND_LINE_H
#define QUONDA_BUILDER_COMMAND_LINE_H

#include <string>
#include <vector>

#include "builder/sfx_builder.h"

namespace quonda {

struct CommandLine {
    bool help = false;     // --help: print UsageText() and do nothing else
    std::string stubPath;
    std::string zipPath;
    std::string outPath;
    BuildOptions options;
};

// Parses the arguments after the program name. Throws BuildError for an
// unknown option, a missing value or a missing required path.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace quonda

#endif
