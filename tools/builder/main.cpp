// quonda-build: reads the stub and the archive, builds the self-extractor or
// the spanned set, writes it. Every failure ends here as one line on stderr
// and exit code 1.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "builder/command_line.h"
#include "builder/file_io.h"
#include "builder/sfx_builder.h"
#include "builder/spanned_set.h"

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
        if (line.span) {
            const std::vector<quonda::Disk> disks =
                quonda::BuildSpannedSet(stub, zip, line.options, *line.span);
            quonda::WriteSpannedSet(disks, line.outPath);
            std::printf("quonda-build: %zu disk%s in %s\n", disks.size(), disks.size() == 1 ? "" : "s",
                        line.outPath.c_str());
            return 0;
        }
        quonda::WriteWholeFile(line.outPath, quonda::BuildSelfExtractor(stub, zip, line.options));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quonda-build: %s\n", error.what());
        return 1;
    }
}
