// quonda-build: zips a folder or reads a ZIP archive, makes it readable for
// the stub and checks it, then builds the self-extractor or the spanned set
// and writes it; or checks an input, or inspects a self-extractor. Every
// failure ends here as a message on stderr and exit code 1.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include "base/stub_header.h"
#include "builder/archive_check.h"
#include "builder/command_line.h"
#include "builder/descriptor_rewrite.h"
#include "builder/file_io.h"
#include "builder/folder_zip.h"
#include "builder/inspect.h"
#include "builder/output_stream.h"
#include "builder/plain_words.h"
#include "builder/sfx_builder.h"
#include "builder/showable.h"
#include "builder/spanned_set.h"
#include "builder/stub_location.h"
#include "builder/zip_archive.h"

namespace {

using namespace quonda;

// Exit codes: 0 done, 1 failed, 2 (inspect) the file fails a check of its own.
constexpr int kExitFailed = 1;
constexpr int kExitChecksFail = 2;

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

// The archive: the ZIP file, checked by its structure and read as it is
// used, or the folder zipped into a temporary file of a name beginning
// `scratch` (failures name it `shownAs`). Anything else (a device, a pipe) is
// refused before it is read.
struct Input {
    std::unique_ptr<ZippedFolder> folder;
    ArchiveSource zip;
};

Input OpenInput(const CommandLine& line, const std::string& scratch, const std::string& shownAs) {
    Input input;
    if (!IsFolder(line.zipPath)) {
        if (line.password)
            throw BuildError("the password options encrypt the files of a folder; a ZIP archive keeps the "
                             "encryption it was made with");
        input.zip = OpenZipFile(line.zipPath);
        return input;
    }
    FolderZipOptions options;
    if (line.password) options.password = ReadPassword(*line.password);
    // A build into the folder itself must not pack its own output.
    if (line.command == Command::Build) options.walk.output = line.outPath;
    const bool terminal = isatty(STDERR_FILENO);
    if (terminal) {
        options.progress = [](size_t done, size_t total) {
            std::fprintf(stderr, "\rquonda-build: zipping file %zu of %zu", done, total);
            if (done == total) std::fputs("\n", stderr);
        };
    }
    input.folder = std::make_unique<ZippedFolder>(line.zipPath, options, scratch, shownAs);
    input.zip = input.folder->Zip();
    return input;
}

// Where a zipped folder is kept while there is no output beside which to keep it.
std::string TemporaryZipBase() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return ((error ? std::filesystem::path(".") : folder) / "quonda-build.zip").u8string();
}

std::string Listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

std::string Counted(size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// Text for standard output or standard error: names and texts from files
// were escaped where they were put into messages; this catches whatever
// control character is left, line ends apart.
void Print(std::FILE* stream, const std::string& text) { std::fputs(ShowableLines(text).c_str(), stream); }

// The line every successful build ends with, on standard output.
void PrintSummary(const std::string& output, const ByteView& zip, uint64_t written, size_t disks = 0) {
    const ZipLayout layout = ReadZipLayout(zip);
    Print(stdout, "quonda-build: " + BuildSummary(output, layout.entries.size(), layout.totalUncompressed, written, disks) +
                      "\n");
}

int Check(const CommandLine& line) {
    const std::string input = Showable(line.zipPath);
    Input zip;
    try {
        zip = OpenInput(line, TemporaryZipBase(), TemporaryZipBase());
    } catch (const ZipLayoutError& error) {
        // A file that cannot be read is an error, not a problem of it; one
        // that is no archive the stub can hold is a problem.
        Print(stdout, input + ": " + error.what() + "\n");
        return kExitFailed;
    } catch (const FolderWalkError& error) {
        Print(stdout, input + ": " + Counted(error.Problems().size(), "problem") + ":" + Listed(error.Problems()) + "\n");
        return kExitFailed;
    }
    PreparedSource prepared;
    try {
        prepared = PrepareArchive(zip.zip, line.options.folder);
    } catch (const BuildError& error) {
        Print(stdout, input + ": " + error.what() + "\n");
        return kExitFailed;
    }
    for (const std::string& dropped : prepared.dropped) Print(stdout, input + ": " + dropped + "\n");
    if (!prepared.rewritten.empty())
        Print(stdout, input + ": " + RewriteSummary(prepared.rewritten, false) +
                          (line.verbose ? ":" + Listed(prepared.rewritten) : std::string(" (--verbose lists them)")) + "\n");
    if (prepared.problems.empty()) {
        Print(stdout, input + ": the self-extractor can extract every entry\n");
        return 0;
    }
    Print(stdout, input + ": " + Counted(prepared.problems.size(), "problem") + ":" + Listed(prepared.problems) + "\n");
    return kExitFailed;
}

int Inspect(const CommandLine& line) {
    const Inspection inspection = InspectSelfExtractor(ReadWholeFile(line.zipPath));
    const std::string text = line.json      ? FormatInspectionJson(inspection, line.zipPath)
                             : line.verbose ? FormatInspectionDetails(inspection, line.zipPath)
                                            : FormatInspection(inspection, line.zipPath);
    if (line.json) std::fputs(text.c_str(), stdout);  // escaped as JSON
    else Print(stdout, text);
    return inspection.Sound() ? 0 : kExitChecksFail;
}

int Build(const CommandLine& line, const char* argv0) {
    const std::string stubPath = line.stubPath.empty() ? FindDefaultStub(OwnExecutablePath(argv0)) : line.stubPath;
    // Refused before any work: an output that is the input or the stub, or
    // that is there and is not a regular file. Writing checks it again.
    const std::vector<std::string> inputs = {line.zipPath, stubPath};
    if (!line.span) CheckOutputPath(line.outPath, inputs);
    const Bytes stub = ReadWholeFile(stubPath);
    // --skip-checks puts the archive behind the program exactly as given, so
    // that tests can see what the program itself does with a hostile one.
    // A folder is zipped beside the output, where there is room for it, under
    // a temporary name of the output (one that a later walk leaves out too).
    const std::string scratch = line.span ? TemporaryZipBase() : line.outPath + kTemporaryNameMark;
    const Input input = OpenInput(line, scratch, line.span ? scratch : line.outPath);
    PreparedSource prepared;
    if (line.skipChecks) prepared.zip = input.zip;
    else prepared = PrepareArchive(input.zip, line.options.folder);
    if (!prepared.problems.empty())
        throw BuildError("the self-extractor could not extract this archive, so nothing was written:" +
                         Listed(prepared.problems) + "\n(quonda-build check lists them without building)");
    for (const std::string& dropped : prepared.dropped) Print(stderr, "quonda-build: " + dropped + "\n");
    if (!prepared.rewritten.empty())
        Print(stderr, "quonda-build: " + RewriteSummary(prepared.rewritten, true) +
                          (line.verbose ? ":" + Listed(prepared.rewritten) : std::string(" (--verbose lists them)")) + "\n");
    // Without the flag the program asks for no password and stops at the
    // first encrypted entry; with it and nothing encrypted, it asks for a
    // password that opens nothing.
    BuildOptions options = line.options;
    if ((options.flags & SFXF_HAS_PASSWORD) && !prepared.encrypted && !line.skipChecks)
        throw BuildError(std::string("the program would ask for a password, but no entry of the archive is "
                                     "encrypted, so nothing would use it; ") +
                         (line.password ? "the folder holds no file to encrypt"
                                        : "leave out --password (and the flag 0x100), or give a folder with "
                                          "--password-file, --password-env or --password-stdin to encrypt its files"));
    if (prepared.encrypted && !(options.flags & SFXF_HAS_PASSWORD)) {
        options.flags |= SFXF_HAS_PASSWORD;
        std::fputs("quonda-build: the archive has encrypted entries, so the program asks for the password\n",
                   stderr);
    }
    if (line.span) {
        const std::vector<Disk> disks = BuildSpannedSet(stub, prepared.zip.ReadAll(), options, *line.span);
        WriteSpannedSet(disks, line.outPath, inputs);
        uint64_t written = 0;
        for (const Disk& disk : disks)
            for (const DiskFile& file : disk.files) written += file.bytes.size();
        PrintSummary(line.outPath, prepared.zip, written, disks.size());
        return 0;
    }
    WriteSelfExtractor(LayOutSelfExtractor(stub, prepared.zip, options), line.outPath, inputs);
    std::error_code error;
    const uint64_t written = std::filesystem::file_size(std::filesystem::u8path(line.outPath), error);
    if (!error) PrintSummary(line.outPath, prepared.zip, written);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file-size limit a write fails with a reason to report, instead
    // of the signal ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        switch (line.command) {
        case Command::Help: std::fputs(UsageText(), stdout); return 0;
        case Command::Version: std::fputs(VersionText(), stdout); return 0;
        case Command::Check: return Check(line);
        case Command::Inspect: return Inspect(line);
        case Command::Build: return Build(line, argv[0]);
        }
        return kExitFailed;
    } catch (const std::exception& error) {
        Print(stderr, std::string("quonda-build: ") + error.what() + "\n");
        return kExitFailed;
    }
}
