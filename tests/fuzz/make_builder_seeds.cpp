// Makes the seed corpus of builder_inspect_fuzzer: self-extractors built
// from the synthetic stub and, when the build has it, the real one, with
// every CRC mode, texts and a spanned set's first volume, and the stubs
// themselves. Usage: make_builder_seeds OUTPUT_FOLDER [REAL_STUB]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/stub_header.h"
#include "builder/build_error.h"
#include "builder/sfx_builder.h"
#include "builder/spanned_set.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace {

using quonda::Bytes;

// Any write failure is not checked, and the tool still returns 0.
void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Writes every seed into the output folder, returning 1 on a usage error or when any build throws
// BuildError. Files written before that failure stay on disk.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_builder_seeds OUTPUT_FOLDER [REAL_STUB]\n");
        return 1;
    }
    const std::string out = argv[1];
    // The synthetic stub is always used. A real stub is added only when its file reads as
    // non-empty, so an unreadable path is silently dropped.
    std::vector<std::pair<std::string, Bytes>> stubs = {{"synthetic", quonda_test::MakeSyntheticStub()}};
    if (argc > 2) {
        std::ifstream file(argv[2], std::ios::binary);
        Bytes real((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!real.empty()) stubs.push_back({"real", real});
    }
    // The last entry has a UTF-8 name, which gives the seeds a non-ASCII name to inspect.
    const Bytes zip = quonda_test::MakeZip(
        {quonda_test::TextEntry("readme.txt", "read me"), quonda_test::TextEntry("docs/", ""),
         quonda_test::TextEntry("docs/notes.txt", std::string(300, 'n'), quonda_test::ZipMethod::Deflated),
         quonda_test::Utf8Entry("caf\xC3\xA9.txt", "utf-8")});
    try {
        for (const auto& [name, stub] : stubs) {
            Write(out + "/stub-" + name, stub);
            const quonda::StubCrc modes[] = {quonda::StubCrc::None, quonda::StubCrc::WholeFile,
                                             quonda::StubCrc::FromSections};
            // Gives three programs per stub, sfx-NAME-0 to sfx-NAME-2. Only mode 2, with the
            // FromSections CRC, also carries the folder, caption, startup message, info and flags,
            // so the texts appear in one seed.
            for (int mode = 0; mode < 3; mode++) {
                quonda::BuildOptions options;
                options.crc = modes[mode];
                if (mode == 2) {
                    options.folder = "C:\\Target";
                    options.caption = "Caption";
                    options.startupMessage = "Start?";
                    options.info = "made for the fuzzer";
                    options.flags = SFXF_AUTO | SFXF_OVERWRITE;
                }
                Write(out + "/sfx-" + name + "-" + std::to_string(mode), quonda::BuildSelfExtractor(stub, zip, options));
            }
            quonda::SpanOptions span;
            // The disk size is 4096 bytes more than the stub's length, so it grows with each stub
            // and never falls below the stub's own size.
            span.diskSize = 4096 + stub.size();
            const std::vector<quonda::Disk> disks = quonda::BuildSpannedSet(stub, zip, quonda::BuildOptions{}, span);
            // Only the first file of the first disk becomes a seed.
            Write(out + "/span-" + name, disks.front().files.front().bytes);
        }
    } catch (const quonda::BuildError& error) {
        std::fprintf(stderr, "make_builder_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
