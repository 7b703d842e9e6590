// Fuzz target: the builder's whole preparation of an archive from another
// writer, and the promise it makes. The first byte sets the default target
// folder's length (C:\target, then a "\" and up to 255 more letters), so
// that paths reach the limits; the rest is the archive.
//
// PrepareArchive (the layout, the rewrite of data descriptors, the checks)
// may refuse the archive or list problems. When it lists none, the target
// aborts (a finding) unless:
//  - the self-extractor built from it with the real stub (the synthetic one
//    when the build has no Windows stub) inspects as sound, and lists the
//    entries of the prepared archive, in their order, with their names;
//  - the stub's own extraction core, run natively on the prepared archive
//    with that target folder (as archive_walk_fuzzer runs it), extracts
//    every entry: the run ends without an error, with one file for every
//    file entry; or it stops at an entry's data, which the checks do not
//    decode: a bad CRC, or an encrypted entry whose password check fails.
//    It never stops at a header, a name, a path or a folder.
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "builder/archive_check.h"
#include "builder/build_error.h"
#include "builder/inspect.h"
#include "builder/sfx_builder.h"
#include "builder/zip_entries.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "container/set_up.h"
#include "extract/extract_run.h"
#include "extract/input_buffer.h"
#include "extract/output_sink.h"
#include "platform/posix/test_control.h"
#include "resources/message_table.h"
#include "support/synthetic_pe.h"

namespace {

namespace fs = std::filesystem;
using quonda::Bytes;

char Password[] = "secret";

void PrintBoxes() {
    for (const auto& box : platform::MessageBoxes()) std::fprintf(stderr, "  box: %s\n", box.text.c_str());
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "builder prepare fuzzer: %s\n", what.c_str());
    PrintBoxes();
    std::abort();
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const Bytes& Stub() {
    static const Bytes stub = [] {
        const std::string path = QUONDA_FUZZ_STUB;
        if (!path.empty()) {
            Bytes real = ReadFile(path);
            if (!real.empty()) return real;
        }
        return quonda_test::MakeSyntheticStub();
    }();
    return stub;
}

// Drive C: of the runs: a scratch folder of this process.
const fs::path& Drive() {
    static const fs::path drive = [] {
        char pattern[] = "/tmp/quonda-prepare-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) Fail("cannot make a scratch folder under /tmp");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Drive(), ignored);
        });
        return fs::path(pattern);
    }();
    return drive;
}

uint8_t* ExactBlock(size_t size) {
    auto* block = static_cast<uint8_t*>(LocalAlloc(LPTR, size));
    if (!block) Fail("no memory for a buffer");
    return block;
}

void LoadMessages() {
    static const Bytes decoded = [] {
        LoadMessageTable();
        return Bytes(MessageBase, MessageBase + MESSAGE_BLOCK_SIZE);
    }();
    MessageBase = static_cast<char*>(GlobalLock(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, MESSAGE_BLOCK_SIZE)));
    if (!MessageBase) Fail("no memory for the MessageTable");
    memcpy(MessageBase, decoded.data(), decoded.size());
}

// One extraction run of the archive from C:\SETUP.EXE into `folder`, every
// file overwritten without a question; RunExtraction's result.
int Extract(const Bytes& zip, const std::string& folder) {
    platform::Reset();
    platform::UnmapDrive('Z');
    ResetState();
    SystemLoopDepth = 0;
    memset(&StubHeader, 0, sizeof StubHeader);
    std::error_code ignored;
    fs::remove_all(Drive(), ignored);
    fs::create_directories(Drive());
    platform::MapDrive('C', Drive().string(), DRIVE_FIXED);
    if (!SetCurrentDirectoryA("C:\\")) Fail("cannot make C:\\ the current folder");
    {
        std::ofstream file(Drive() / "SETUP.EXE", std::ios::binary);
        file.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
        if (!file) Fail("cannot write the own file");
    }
    AssembleSignatures();
    BuildCrcTable();
    State.Window = ExactBlock(WINDOW_SIZE);
    State.InputBuffer = ExactBlock(INPUT_BLOCK);
    State.OutputBuffer = ExactBlock(OUTPUT_BLOCK);
    State.MessageBuffer = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_BLOCK));
    if (!State.MessageBuffer) Fail("no memory for the message buffer");
    LoadMessages();
    lstrcpyA(State.OwnPath, "C:\\SETUP.EXE");
    State.ArchiveFile = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_WRITE);
    if (State.ArchiveFile == HFILE_ERROR) Fail("cannot open the own file");
    lstrcpyA(State.TargetFolder, folder.c_str());
    State.MainWindow = reinterpret_cast<HWND>(0x4D00);
    State.OverwriteAll = 1;
    State.PasswordText = Password;
    return RunExtraction();
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string folder = "C:\\target";
    if (data[0]) folder += "\\" + std::string(data[0], 'f');
    const Bytes zip(data + 1, data + size);

    quonda::PreparedArchive prepared;
    try {
        prepared = quonda::PrepareArchive(zip, folder);
    } catch (const quonda::BuildError&) {
        return 0;
    }
    if (!prepared.problems.empty()) return 0;
    const std::vector<quonda::ZipEntry> entries =
        quonda::ReadZipEntries(prepared.zip, quonda::ReadZipLayout(prepared.zip));

    // The program, and what inspect makes of it.
    quonda::BuildOptions options;
    options.folder = folder;
    options.crc = quonda::StubCrc::FromSections;
    Bytes program;
    try {
        program = quonda::BuildSelfExtractor(Stub(), prepared.zip, options);
    } catch (const quonda::BuildError& error) {
        Fail(std::string("a checked archive did not build: ") + error.what());
    }
    const quonda::Inspection inspection = quonda::InspectSelfExtractor(program);
    if (!inspection.Sound()) Fail("the program inspects as unsound:\n" + quonda::FormatInspectionDetails(inspection, "x"));
    if (inspection.entries.size() != entries.size()) Fail("inspect lists another number of entries");
    size_t files = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        if (inspection.entries[i].name != entries[i].localName) Fail("inspect lists another name");
        const std::string& name = entries[i].localName;
        if (name.find('\0') == std::string::npos && name.back() != '/' && name.back() != '\\') files++;
    }

    // The stub's own extraction of the same archive.
    const int code = Extract(prepared.zip, folder);
    static const bool verbose = getenv("BUILDER_PREPARE_VERBOSE") != nullptr;
    if (verbose) {
        std::fprintf(stderr, "builder prepare fuzzer: RunExtraction %d, %d of %zu file(s)\n", code, State.FileCount,
                     files);
        PrintBoxes();
    }
    if (State.OutputFile != 0) Fail("an output file was left open");
    const auto& boxes = platform::MessageBoxes();
    if (code == 0) {
        if (!boxes.empty()) Fail("a complete run showed a box");
        if (static_cast<size_t>(State.FileCount) != files) Fail("a complete run made another number of files");
        return 0;
    }
    if (code != GUARD_FAILED || boxes.size() != 1) Fail("RunExtraction returned " + std::to_string(code));
    const std::string& text = boxes[0].text;
    const bool entryData = StartsWith(text, "ZIP damaged: file ") || text == LookupMessage(MSG_WRONG_PASSWORD);
    if (!entryData) Fail("the stub refused an archive the checks accepted");
    return 0;
}
