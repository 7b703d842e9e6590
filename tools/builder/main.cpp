// quonda-build: reads the stub and the archive, builds the self-extractor,
// writes it. Every failure ends here as one line on stderr and exit code 1.
#include <cstdio>
#include <exception>

#include "builder/command_line.h"
#include "builder/file_io.h"
#include "builder/sfx_builder.h"

int main(int argc, char** argv) {
    try {
        const quonda::CommandLine line =
            quonda::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.help) {
            std::fputs(quonda::UsageText(), stdout);
            return 0;
        }
        const quonda::Bytes stub = quonda::ReadWholeFile(line.stubPath);
        const quonda::Bytes zip = quonda::ReadWholeFile(line.zipPath);
        quonda::WriteWholeFile(line.outPath, quonda::BuildSelfExtractor(stub, zip, line.options));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quonda-build: %s\n", error.what());
        return 1;
    }
}
