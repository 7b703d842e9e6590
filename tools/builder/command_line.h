// The command line of quonda-build, parsed into paths and BuildOptions.
#ifndef QUONDA_BUILDER_COMMAND_LINE_H
#define QUONDA_BUILDER_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

#include "builder/sfx_builder.h"
#include "builder/spanned_set.h"

namespace quonda {

struct CommandLine {
    bool help = false;     // --help: print UsageText() and do nothing else
    std::string stubPath;
    std::string zipPath;
    std::string outPath;     // the self-extractor, or with span the folder of the disks
    BuildOptions options;
    std::optional<SpanOptions> span;  // set by --span-size: build a spanned set
};

// Parses the arguments after the program name. Throws BuildError for an
// unknown option, a missing value or a missing required path.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace quonda

#endif
