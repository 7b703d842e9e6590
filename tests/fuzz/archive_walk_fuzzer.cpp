// Fuzz target: one complete extraction run per input. The first byte chooses
// how the run is set up and how the user answers (see RunOptions); the rest
// is the archive, the program's own file with its ZIP data at offset 0.
//
// Drive C: is a scratch folder of this process (emptied before every input,
// removed at a normal exit, left for a look after a crash); C:\ is the
// current folder and the target folder is C:\target. The single-volume run
// reads C:\SETUP.EXE; the spanned run reads A:\SETUP.EXE from a removable
// disk labelled "PKBACK# 001", and whichever later disk it asks for never
// comes: the drive is emptied at the first "insert disk" prompt, so the run
// ends at the "wrong disk" prompt with its first button, Abort. Drive Z: (the
// host's root in a fresh layer) is unmapped, so a path that escaped the
// scratch folder would fail to open instead of writing into the host.
//
// After the run it aborts (a finding) unless:
//  - RunExtraction returned 0, 1 or 2, with no output file left open and
//    ExtractRunning cleared;
//  - nothing but "target/" and the own file (unchanged) is on drive C: or A:;
//  - every box has the program's caption, at most one is an error, an error
//    ends the run with GUARD_FAILED, Cancel at the overwrite question with
//    GUARD_CANCELLED, and a complete run shows no error at all;
//  - every memory block the run allocated was freed and no host file
//    descriptor is open that was not open before.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "container/set_up.h"
#include "extract/extract_run.h"
#include "extract/input_buffer.h"
#include "extract/output_sink.h"
#include "platform/posix/test_control.h"
#include "resources/message_table.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

const HWND MainWindow = reinterpret_cast<HWND>(0x4D00);
char Password[] = "secret";  // the password of tests/fixtures/encrypted
const char* const OwnFileName = "SETUP.EXE";
const char* const TargetName = "target";
const UINT ButtonSetMask = 0x0000000F;

// The first input byte.
const uint8_t ANSWER_MASK = 0x03;      // the overwrite question: Yes, No, Cancel; 3 = OverwriteAll
const uint8_t OPTION_PASSWORD = 0x04;  // State.PasswordText = Password
const uint8_t OPTION_SPANNED = 0x08;   // the own file is volume 1 of a spanned set on A:
const uint8_t OPTION_METER = 0x10;     // the Meter is shown, TotalSize = the archive's size

struct RunOptions {
    int overwriteAnswer;
    bool overwriteAll;
    bool password;
    bool spanned;
    bool meter;
};

RunOptions OptionsOf(uint8_t byte) {
    static const int answers[] = {IDYES, IDNO, IDCANCEL, IDYES};
    RunOptions options;
    options.overwriteAnswer = answers[byte & ANSWER_MASK];
    options.overwriteAll = (byte & ANSWER_MASK) == 3;
    options.password = (byte & OPTION_PASSWORD) != 0;
    options.spanned = (byte & OPTION_SPANNED) != 0;
    options.meter = (byte & OPTION_METER) != 0;
    return options;
}

void PrintBoxes() {
    for (const auto& box : platform::MessageBoxes())
        std::fprintf(stderr, "  box (style 0x%x, caption \"%s\"): %s\n", box.style, box.caption.c_str(),
                     box.text.c_str());
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "archive walk fuzzer: %s\n", what.c_str());
    PrintBoxes();
    std::abort();
}

// The process's scratch folder: drive C: in c/, drive A:'s disk in a/.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/quonda-walk-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) Fail("cannot make a scratch folder under /tmp");
        root_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path Drive() const { return root_ / "c"; }
    fs::path Floppy() const { return root_ / "a"; }

private:
    fs::path root_;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// Removes what a folder holds but not the folder, which is cheaper to keep.
void EmptyFolder(const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& item : fs::directory_iterator(folder)) fs::remove_all(item.path());
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) Fail("cannot write " + path.string());
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

uint8_t* ExactBlock(size_t size) {
    auto* block = static_cast<uint8_t*>(LocalAlloc(LPTR, size));
    if (!block) Fail("no memory for a buffer");
    return block;
}

// Host descriptors open in this process, the one that lists them not counted.
int OpenDescriptors() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return 0;
    int count = 0;
    while (readdir(folder)) count++;
    closedir(folder);
    return count - 3;  // ".", ".." and the listing's own
}

// The MessageTable as LoadMessageTable leaves it: decoded once, then copied
// into a fresh block for every input (decoding it each time took most of
// the time of a short run).
void LoadMessages() {
    static const Bytes decoded = [] {
        LoadMessageTable();
        return Bytes(MessageBase, MessageBase + MESSAGE_BLOCK_SIZE);
    }();
    MessageBase = static_cast<char*>(GlobalLock(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, MESSAGE_BLOCK_SIZE)));
    if (!MessageBase) Fail("no memory for the MessageTable");
    memcpy(MessageBase, decoded.data(), decoded.size());
}

// The process as set-up leaves it before the main dialog starts a run, the
// buffers at exactly the sizes used, so that ASan sees any overrun.
void PrepareProcess(const RunOptions& options, const uint8_t* archive, size_t size) {
    Scratch& scratch = TheScratch();
    platform::Reset();
    platform::UnmapDrive('Z');
    ResetState();
    SystemLoopDepth = 0;
    memset(&StubHeader, 0, sizeof StubHeader);

    EmptyFolder(scratch.Drive() / TargetName);
    for (const auto& item : fs::directory_iterator(scratch.Drive()))
        if (item.path().filename() != TargetName) fs::remove_all(item.path());
    EmptyFolder(scratch.Floppy());
    platform::MapDrive('C', scratch.Drive().string(), DRIVE_FIXED);
    // The program's own folder, as the stub makes it the current folder at start.
    if (!SetCurrentDirectoryA("C:\\")) Fail("cannot make C:\\ the current folder");

    AssembleSignatures();
    BuildCrcTable();
    State.Window = ExactBlock(WINDOW_SIZE);
    State.InputBuffer = ExactBlock(INPUT_BLOCK);
    State.OutputBuffer = ExactBlock(OUTPUT_BLOCK);
    State.MessageBuffer = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_BLOCK));
    if (!State.MessageBuffer) Fail("no memory for the message buffer");
    LoadMessages();

    if (options.spanned) {
        WriteFile(scratch.Floppy() / OwnFileName, archive, size);
        platform::MapDrive('A', scratch.Floppy().string(), DRIVE_REMOVABLE, "PKBACK# 001");
        lstrcpyA(State.OwnPath, "A:\\SETUP.EXE");
        State.Spanned = 1;
        State.SpanExe = 1;
    } else {
        WriteFile(scratch.Drive() / OwnFileName, archive, size);
        lstrcpyA(State.OwnPath, "C:\\SETUP.EXE");
    }
    State.ArchiveFile = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_WRITE);
    if (State.ArchiveFile == HFILE_ERROR) Fail("cannot open the own file");

    lstrcpyA(State.TargetFolder, "C:\\target");
    State.MainWindow = MainWindow;
    State.OverwriteAll = options.overwriteAll;
    State.PasswordText = options.password ? Password : nullptr;
    State.MeterShown = options.meter;
    StubHeader.TotalSize = options.meter ? static_cast<uint32_t>(size) : 0;

    platform::OnMessageBox([options](const platform::MessageBoxCall& box) {
        switch (box.style & ButtonSetMask) {
        case MB_YESNOCANCEL:
            platform::QueueAnswer(options.overwriteAnswer);
            break;
        case MB_OKCANCEL:
            // "Insert disk n": the drive is left empty instead.
            if (options.spanned) platform::SwapDisk('A', "", "");
            break;
        default:
            break;
        }
    });
}

bool IsQuestion(const platform::MessageBoxCall& box, const RunOptions& options) {
    UINT buttons = box.style & ButtonSetMask;
    if (buttons == MB_YESNOCANCEL) return true;
    return options.spanned && (buttons == MB_OKCANCEL || buttons == MB_ABORTRETRYIGNORE);
}

void CheckBoxes(int code, const RunOptions& options) {
    const auto& boxes = platform::MessageBoxes();
    int errors = 0;
    for (size_t i = 0; i < boxes.size(); i++) {
        if (boxes[i].caption != SfxCaption) Fail("a box without the program's caption");
        if (IsQuestion(boxes[i], options)) continue;
        if (boxes[i].style != MB_ICONERROR) Fail("a box that is neither a question nor an error");
        if (++errors > 1) Fail("more than one error box in one run");
        if (i + 1 != boxes.size()) Fail("the run went on after an error box");
    }
    const platform::MessageBoxCall* last = boxes.empty() ? nullptr : &boxes.back();
    switch (code) {
    case 0:
        if (errors) Fail("a complete run showed an error");
        break;
    case GUARD_CANCELLED:
        if (!last || (last->style & ButtonSetMask) != MB_YESNOCANCEL || options.overwriteAnswer != IDCANCEL)
            Fail("a cancelled run without Cancel at the overwrite question");
        break;
    case GUARD_FAILED:
        if (!last || (!errors && (last->style & ButtonSetMask) != MB_ABORTRETRYIGNORE))
            Fail("a failed run without an error box or an aborted disk prompt");
        break;
    default:
        Fail("RunExtraction returned " + std::to_string(code));
    }
}

// Drive C: holds the target folder and, in a single-volume run, the own
// file; the disk in A: only the own file of a spanned run.
void CheckDrives(const RunOptions& options, const uint8_t* archive, size_t size) {
    const Scratch& scratch = TheScratch();
    const Bytes original(archive, archive + size);
    for (const fs::path& folder : {scratch.Drive(), scratch.Floppy()}) {
        bool ownFileHere = (folder == scratch.Floppy()) == options.spanned;
        for (const auto& item : fs::directory_iterator(folder)) {
            std::string name = item.path().filename().string();
            if (folder == scratch.Drive() && name == TargetName && item.is_directory()) continue;
            if (ownFileHere && name == OwnFileName) {
                if (ReadFile(item.path()) != original) Fail("the own file was changed");
                continue;
            }
            Fail("the run wrote outside the target folder: " + item.path().string());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const RunOptions options = OptionsOf(data[0]);
    const uint8_t* archive = data + 1;
    const size_t archiveSize = size - 1;

    PrepareProcess(options, archive, archiveSize);
    const size_t blocks = platform::LiveMemoryBlocks();
    const int descriptors = OpenDescriptors();

    int code = RunExtraction();
    // For replaying inputs by hand: what each run ended with.
    static const bool verbose = getenv("ARCHIVE_WALK_VERBOSE") != nullptr;
    if (verbose) {
        std::fprintf(stderr, "archive walk fuzzer: options 0x%02x, RunExtraction %d, %d file(s)\n", data[0], code,
                     State.FileCount);
        PrintBoxes();
    }

    if (State.OutputFile != 0) Fail("an output file was left open");
    if (State.ExtractRunning != 0) Fail("ExtractRunning was left set");
    CheckBoxes(code, options);
    CheckDrives(options, archive, archiveSize);
    if (platform::LiveMemoryBlocks() != blocks)
        Fail("the run left " + std::to_string(platform::LiveMemoryBlocks() - blocks) +
             " memory block(s) allocated");
    if (OpenDescriptors() > descriptors) Fail("the run left a file open");
    return 0;
}
