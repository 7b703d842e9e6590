// Fuzz target: the builder's ZIP layout reader on arbitrary bytes. The first
// byte is skipped, so the extraction target's seeds (an option byte, then
// the archive) serve here as they are.
//
// It aborts (a finding) unless, for every input:
//  - ReadZipLayout throws BuildError or returns a layout whose every header
//    lies inside the file: the end record in its last bytes; each central
//    header with its name, extra field and comment between the directory's
//    start and the end record; each local header with its name and extra
//    field before the directory; no two local headers sharing a byte;
//  - ReadZipEntries reads every entry of an accepted layout without a throw;
//  - ReadZipFile, reading the same bytes from a file by their structure,
//    gives them back whole when the layout is accepted (it may refuse only
//    what ReadZipLayout refuses too).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/build_error.h"
#include "builder/zip_archive.h"
#include "builder/zip_entries.h"

namespace {

using quonda::Bytes;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "zip layout fuzzer: %s\n", what.c_str());
    std::abort();
}

uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

const std::string& ScratchFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/quonda-layout-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) Fail("cannot make a scratch file under /tmp");
        close(fd);
        std::atexit([] { std::remove(ScratchFile().c_str()); });
        return std::string(pattern);
    }();
    return path;
}

void CheckLayout(const Bytes& zip, const quonda::ZipLayout& layout) {
    const uint64_t end = layout.endRecordOffset;
    if (end + quonda::kZipEndRecordSize > zip.size()) Fail("the end record passes the file's end");
    if (uint64_t{layout.centralOffset} + layout.centralSize != end) Fail("the directory does not end at the end record");
    std::vector<std::pair<uint64_t, uint64_t>> locals;
    for (const quonda::ZipCentralEntry& entry : layout.entries) {
        const uint64_t at = entry.headerOffset;
        if (at < layout.centralOffset || at + quonda::kZipCentralHeaderSize > end)
            Fail("a central header outside the directory");
        const uint64_t headerEnd = at + quonda::kZipCentralHeaderSize + U16(zip, at + 28) + U16(zip, at + 30) +
                                   U16(zip, at + 32);
        if (headerEnd > end) Fail("a central header's name, extra field or comment passes the directory");
        const uint64_t local = entry.localHeaderOffset;
        if (local + quonda::kZipLocalHeaderSize > layout.centralOffset) Fail("a local header inside the directory");
        const uint64_t localEnd = local + quonda::kZipLocalHeaderSize + U16(zip, local + 26) + U16(zip, local + 28);
        if (localEnd > layout.centralOffset) Fail("a local header's name or extra field passes into the directory");
        locals.emplace_back(local, localEnd);
    }
    std::sort(locals.begin(), locals.end());
    for (size_t i = 1; i < locals.size(); i++)
        if (locals[i].first < locals[i - 1].second) Fail("two local headers share bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Bytes zip(data + 1, data + size);
    bool accepted = false;
    try {
        const quonda::ZipLayout layout = quonda::ReadZipLayout(zip);
        accepted = true;
        CheckLayout(zip, layout);
        try {
            const std::vector<quonda::ZipEntry> entries = quonda::ReadZipEntries(zip, layout);
            if (entries.size() != layout.entries.size()) Fail("entries lost on the way");
        } catch (const quonda::BuildError& error) {
            Fail(std::string("ReadZipEntries refused an accepted layout: ") + error.what());
        }
    } catch (const quonda::BuildError&) {
    }

    {
        std::ofstream file(ScratchFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
        if (!file) Fail("cannot write the scratch file");
    }
    try {
        if (quonda::ReadZipFile(ScratchFile()) != zip) Fail("ReadZipFile gave other bytes");
    } catch (const quonda::BuildError& error) {
        if (accepted) Fail(std::string("ReadZipFile refused an accepted archive: ") + error.what());
    }
    return 0;
}
