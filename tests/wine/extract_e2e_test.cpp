// The stub unzipping for real under Wine: archives made with Info-ZIP at test
// time, built into self-extractors with quonda-build and run unattended; what
// lands in the target folder, and the boxes for a damaged entry, a file that
// is already there and a set spread over floppy disks.
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/utc_time.h"
#include "wine/wine_session.h"

namespace wine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char kCaption[] = "Quonda Self-Extractor";
const int kIdOk = 1;
const int kIdCancel = 2;
const int kIdAbort = 3;
const int kIdRetry = 4;
const int kIdYes = 6;
const int kIdNo = 7;
const int kRunTimeoutMs = 20000;  // a run that shows no box ends well within this

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string ReadText(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

uint32_t Crc32(const Bytes& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// A text as the driver prints it: backslashes doubled, line feeds as "\n".
std::string DriverText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// 16 random bits: the high half of the state (its low bits repeat after short periods).
uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

// Words in random order: deflates into blocks with their own codes and
// matches reaching far back into the window.
Bytes Prose(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"archive ", "floppy ",  "extract ", "window ", "folder ",
                                         "the ",     "of ",      "disk ",    "Quonda ", "unzip\r\n",
                                         "stub ",    "header ",  "and ",     "byte ",   "label, "};
    Bytes out;
    while (out.size() < size) {
        const char* word = kWords[NextRandom(seed) % std::size(kWords)];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
    }
    out.resize(size);
    return out;
}

// Bytes that no coder shrinks.
Bytes Noise(size_t size, uint32_t seed) {
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(NextRandom(seed) >> 8);
    return out;
}

// A file or, with a name ending in "/", a folder of an archive.
struct Entry {
    std::string name;
    Bytes content;
    time_t mtime = 0;  // even seconds: a ZIP entry's time counts in steps of two
};

bool IsFolder(const std::string& name) { return !name.empty() && name.back() == '/'; }

// Folders listed and folders made only on the way to a file; a file between
// them, so that runs ended early leave files before it and none after it.
// Info-ZIP stores "media/photo.jpg" (zip -n .jpg) and deflates the others.
std::vector<Entry> SampleEntries() {
    return {
        {"readme.txt", Prose(1500, 1), quonda_test::UtcSeconds(1999, 12, 31, 23, 59, 58)},
        {"docs/", {}, 0},
        {"docs/empty.dat", {}, quonda_test::UtcSeconds(2004, 2, 29, 12, 0, 0)},
        {"media/photo.jpg", Noise(70000, 2), quonda_test::UtcSeconds(2010, 6, 15, 8, 30, 44)},
        {"docs/guide/manual.txt", Prose(150000, 3), quonda_test::UtcSeconds(2023, 11, 5, 17, 42, 10)},
        {"logs/", {}, 0},
    };
}

const Entry& Find(const std::vector<Entry>& entries, const std::string& name) {
    return *std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
}

// What a file in the target folder holds.
struct FileState {
    Bytes content;
    time_t mtime = 0;
    bool cutShort = false;  // written as far as a run got: a shorter start of content, any time
};
using FolderContents = std::map<std::string, FileState>;  // by path relative to the folder, "/" between parts

FolderContents FilesOf(const std::vector<Entry>& entries) {
    FolderContents files;
    for (const Entry& e : entries)
        if (!IsFolder(e.name)) files[e.name] = {e.content, e.mtime};
    return files;
}

// Every path below the folder, folders ending in "/".
std::set<std::string> PathsUnder(const std::string& folder) {
    std::set<std::string> paths;
    if (!fs::is_directory(folder)) return paths;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        std::string path = item.path().lexically_relative(folder).generic_string();
        paths.insert(item.is_directory() ? path + "/" : path);
    }
    return paths;
}

// "" when equal, else where they part.
std::string Difference(const Bytes& actual, const Bytes& expected) {
    if (actual == expected) return "";
    const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size()) +
           ", first difference at offset " + std::to_string(parted.first - actual.begin());
}

// The folder holds exactly these files and folders (those on the files' paths
// implied), each file with these bytes and this modification time, or cut short.
void ExpectFolderHolds(const std::string& folder, const FolderContents& files,
                       const std::vector<std::string>& folders) {
    std::set<std::string> expected(folders.begin(), folders.end());
    for (const auto& [name, state] : files) {
        expected.insert(name);
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            expected.insert(name.substr(0, slash + 1));
    }
    EXPECT_EQ(PathsUnder(folder), expected) << "in " << folder;
    for (const auto& [name, state] : files) {
        const std::string path = folder + "/" + name;
        if (!fs::is_regular_file(path)) continue;
        const Bytes actual = ReadBytes(path);
        if (state.cutShort) {
            EXPECT_LT(actual.size(), state.content.size()) << name;
            EXPECT_TRUE(std::equal(actual.begin(), actual.end(), state.content.begin())) << name;
            continue;
        }
        EXPECT_EQ(Difference(actual, state.content), "") << name;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mtime, state.mtime) << name;
    }
}

void SetFileTime(const std::string& path, time_t mtime) {
    const timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// The compression method of each entry, from the local headers in file order.
std::map<std::string, int> EntryMethods(const Bytes& zip) {
    std::map<std::string, int> methods;
    auto u16 = [&](size_t at) { return zip[at] | zip[at + 1] << 8; };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    for (size_t at = 0; at + 30 <= zip.size() && u32(at) == 0x04034B50;) {
        const size_t nameLength = u16(at + 26), extraLength = u16(at + 28);
        methods[std::string(zip.begin() + at + 30, zip.begin() + at + 30 + nameLength)] = u16(at + 8);
        at += 30 + nameLength + extraLength + u32(at + 18);
    }
    return methods;
}

class ExtractTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        ASSERT_TRUE(fs::exists(SFX_STUB_EXE)) << "the stub is not built: " << SFX_STUB_EXE;
        folder = session->WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Writes the entries below <folder>/source with their times and zips them
    // with Info-ZIP in this order; returns the archive's path.
    std::string MakeZip(const std::vector<Entry>& entries) {
        const std::string source = folder + "/source";
        std::string names;
        for (const Entry& e : entries) {
            const std::string path = source + "/" + e.name;
            fs::create_directories(IsFolder(e.name) ? fs::path(path) : fs::path(path).parent_path());
            if (!IsFolder(e.name)) WriteBytes(path, e.content);
            names += " '" + e.name + "'";
        }
        // After all writes: a later write would move the time again.
        for (const Entry& e : entries)
            if (!IsFolder(e.name)) SetFileTime(source + "/" + e.name, e.mtime);
        const std::string zip = folder + "/archive.zip";
        const std::string log = folder + "/zip.log";
        // -X: no Unix extra fields; the local time zone is UTC for every run of the session.
        EXPECT_EQ(session->Run({"sh", "-c", "cd '" + source + "' && zip -q -X -n .jpg '" + zip + "'" + names},
                               60000, log, log),
                  0)
            << ReadText(log);
        return zip;
    }

    // quonda-build with these options; returns its --out path.
    std::string Build(const std::string& zip, const std::string& out, const std::vector<std::string>& options) {
        const std::string log = folder + "/quonda-build.log";
        std::vector<std::string> argv = {QUONDA_BUILD_EXE, "--stub", SFX_STUB_EXE, "--zip", zip, "--out", out};
        argv.insert(argv.end(), options.begin(), options.end());
        EXPECT_EQ(session->Run(argv, 60000, log, log), 0) << ReadText(log);
        return out;
    }

    // The next message box of the stub: the first one that is not `previous`
    // (a box just answered can still be found for a moment).
    DriverResult NextBox(const std::string& previous = "") {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        DriverResult box;
        do {
            box = session->Driver({"msgbox", kCaption});
        } while (box.exitCode == 0 && box.Value("hwnd") == previous &&
                 std::chrono::steady_clock::now() < deadline);
        return box;
    }

    void Press(int id) { EXPECT_EQ(session->Driver({"press", kCaption, std::to_string(id)}).exitCode, 0); }

    std::string folder;
};

TEST_F(ExtractTest, UnattendedRunUnzipsEveryFileWithItsTimeAndShowsNothing) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string zip = MakeZip(entries);
    // The archive holds what the cases rely on: a stored entry and deflated ones.
    ASSERT_EQ(EntryMethods(ReadBytes(zip)), (std::map<std::string, int>{{"readme.txt", 8},
                                                                         {"docs/", 0},
                                                                         {"docs/empty.dat", 0},
                                                                         {"media/photo.jpg", 0},
                                                                         {"docs/guide/manual.txt", 8},
                                                                         {"logs/", 0}}));
    const struct {
        const char* name;
        const char* target;      // below the test's folder
        bool targetExists;
        std::vector<std::string> buildOptions;  // "@": the target's Windows path
        std::vector<std::string> arguments;     // "@": the target's Windows path
    } cases[] = {
        {"/auto and an existing folder", "out", true, {}, {"/auto", "@"}},
        {"/AUTO and a new quoted folder with a blank", "new out/inner", false, {}, {"/AUTO", "@"}},
        {"the builder's folder and flag 0x200", "preset", false, {"--folder", "@", "--flags", "200"}, {}},
    };
    int built = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/" + c.target;
        if (c.targetExists) fs::create_directories(target);
        auto withTarget = [&](std::vector<std::string> args) {
            for (std::string& a : args)
                if (a == "@") a = WineSession::WindowsPath(target);
            return args;
        };
        const std::string exe =
            Build(zip, folder + "/setup" + std::to_string(++built) + ".exe", withTarget(c.buildOptions));

        Program sfx = session->StartProgram(exe, withTarget(c.arguments));
        // A box would wait for an answer and keep it running.
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
        ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
    }
}

TEST_F(ExtractTest, DamagedStoredEntryStopsTheRunWithItsCrcAndStaysOnDisk) {
    const std::vector<Entry> entries = SampleEntries();
    const Entry& photo = Find(entries, "media/photo.jpg");
    // No stub CRC: the program must get as far as the entry's own check.
    const std::string exe = Build(MakeZip(entries), folder + "/setup.exe", {"--crc", "none"});

    // The entry is stored, so its bytes stand in the built file as they are.
    Bytes file = ReadBytes(exe);
    const size_t kDamageAt = 40000;
    const auto found = std::search(file.begin(), file.end(), photo.content.begin() + kDamageAt,
                                   photo.content.begin() + kDamageAt + 64);
    ASSERT_NE(found, file.end());
    *found ^= 0x01;
    WriteBytes(exe, file);
    Bytes damaged = photo.content;
    damaged[kDamageAt] ^= 0x01;

    const std::string target = folder + "/out";
    Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
    DriverResult box = session->Driver({"msgbox", kCaption});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    const std::string path = WineSession::WindowsPath(target + "/media/photo.jpg");
    EXPECT_EQ(box.Value("text"), DriverText("ZIP damaged: file " + path + ": Bad CRC " + Hex8(Crc32(damaged)) +
                                            " (should be " + Hex8(Crc32(photo.content)) +
                                            ").  Possible cause: file transfer error."));
    EXPECT_EQ(box.Value("icon"), "hand");
    EXPECT_EQ(box.Value("owner"), "0");
    EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});
    EXPECT_NE(session->Screenshot(kCaption, "extract-bad-crc"), "");

    Press(kIdOk);
    EXPECT_EQ(session->Wait(sfx), 0);
    // The damaged file is written whole, with its time; the entries after it are not reached.
    FolderContents files = FilesOf(entries);
    files["media/photo.jpg"].content = damaged;
    files.erase("docs/guide/manual.txt");
    ExpectFolderHolds(target, files, {"docs/"});
}

TEST_F(ExtractTest, FileAlreadyThereIsReplacedOnlyWhenTheAnswerSaysSo) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string zip = MakeZip(entries);
    const Bytes kOld = {'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'p', 'h', 'o', 't', 'o', '\n'};
    const time_t kOldTime = quonda_test::UtcSeconds(1990, 1, 2, 3, 4, 6);
    const struct {
        const char* name;
        std::vector<std::string> buildOptions;
        int answer;  // 0: no question
        bool replaced;
        bool runGoesOn;
    } cases[] = {
        {"Yes", {}, kIdYes, true, true},
        {"No", {}, kIdNo, false, true},
        {"Cancel", {}, kIdCancel, false, false},
        {"built with --overwrite", {"--overwrite"}, 0, true, true},
    };
    int built = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/out" + std::to_string(++built);
        fs::create_directories(target + "/media");
        WriteBytes(target + "/media/photo.jpg", kOld);
        SetFileTime(target + "/media/photo.jpg", kOldTime);
        const std::string exe =
            Build(zip, folder + "/setup" + std::to_string(built) + ".exe", c.buildOptions);

        Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
        if (c.answer) {
            DriverResult box = session->Driver({"msgbox", kCaption});
            ASSERT_EQ(box.exitCode, 0) << box.output;
            const std::string path = WineSession::WindowsPath(target + "/media/photo.jpg");
            EXPECT_EQ(box.Value("text"), DriverText("File " + path + " already exists.  Overwrite file?"));
            EXPECT_EQ(box.Value("icon"), "none");
            EXPECT_EQ(box.Value("owner"), "0");
            EXPECT_EQ(box.Values("button"), (std::vector<std::string>{"6:&Yes", "7:&No", "2:Cancel"}));
            if (c.answer == kIdYes) {
                EXPECT_NE(session->Screenshot(kCaption, "extract-overwrite"), "");
            }
            Press(c.answer);
        }
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);

        FolderContents files = FilesOf(entries);
        if (!c.replaced) files["media/photo.jpg"] = {kOld, kOldTime};
        std::vector<std::string> folders = {"docs/", "logs/"};
        if (!c.runGoesOn) {
            files.erase("docs/guide/manual.txt");
            folders.pop_back();
        }
        ExpectFolderHolds(target, files, folders);
    }
}

// One box of a run from floppy disks, and what the person at the drive does.
struct DiskStep {
    std::string text;
    const char* icon;
    std::vector<std::string> buttons;
    int insert;  // the disk put into the drive, 0: the drive emptied
    int press;
};

std::string InsertDiskText(int disk) { return "Please insert disk " + std::to_string(disk) + " in drive A:."; }
std::string MissingDiskText(int disk) {
    return "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number " +
           std::to_string(disk) + ".";
}
const std::vector<std::string> kOkCancel = {"1:OK", "2:Cancel"};
const std::vector<std::string> kAbortRetryIgnore = {"3:&Abort", "4:&Retry", "5:&Ignore"};

class SpannedExtractTest : public ExtractTest {
protected:
    // The next test finds drive A: empty, as after a run by hand.
    void TearDown() override {
        if (session && session->Ready()) session->EjectDisk('A');
    }

    // The disk folders <out>/disk1, ... of a set built with these options.
    std::vector<std::string> BuildSet(const std::string& zip, const std::string& out,
                                      const std::vector<std::string>& options) {
        Build(zip, out, options);
        std::vector<std::string> disks;
        while (fs::is_directory(out + "/disk" + std::to_string(disks.size() + 1)))
            disks.push_back(out + "/disk" + std::to_string(disks.size() + 1));
        return disks;
    }

    // Starts A:\SETUP.EXE from disk 1 of the set, unattended into target, and
    // answers the disk boxes as the steps say.
    Program RunFromDrive(const std::vector<std::string>& disks, const std::string& target,
                         const std::vector<DiskStep>& steps, const std::string& screenshotPrefix = "") {
        EXPECT_TRUE(session->InsertDisk('A', disks.front()));
        Program sfx = session->StartProgram("A:\\SETUP.EXE", {"/auto", WineSession::WindowsPath(target)});
        std::string previous;
        int number = 0;
        for (const DiskStep& step : steps) {
            SCOPED_TRACE("box " + std::to_string(++number));
            DriverResult box = NextBox(previous);
            if (box.exitCode != 0 || box.Value("hwnd") == previous) {
                ADD_FAILURE() << "no new box:\n" << box.output;
                break;
            }
            previous = box.Value("hwnd");
            EXPECT_EQ(box.Value("text"), DriverText(step.text));
            EXPECT_EQ(box.Value("icon"), step.icon);
            EXPECT_EQ(box.Value("owner"), "0");
            EXPECT_EQ(box.Values("button"), step.buttons);
            if (!screenshotPrefix.empty()) {
                EXPECT_NE(session->Screenshot(kCaption, screenshotPrefix + std::to_string(number)), "");
            }
            EXPECT_TRUE(step.insert ? session->InsertDisk('A', disks[step.insert - 1])
                                    : session->EjectDisk('A'));
            Press(step.press);
        }
        return sfx;
    }
};

TEST_F(SpannedExtractTest, SetOnThreeFloppiesUnzipsAsEachDiskIsInserted) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string zip = MakeZip(entries);
    // Disk 2 is asked for while disk 1 is still in; the drive is emptied first,
    // then disk 2 goes in at the second box; disk 3 goes in at once.
    const std::vector<DiskStep> steps = {
        {InsertDiskText(2), "none", kOkCancel, 0, kIdOk},
        {MissingDiskText(2), "question", kAbortRetryIgnore, 2, kIdRetry},
        {InsertDiskText(3), "none", kOkCancel, 3, kIdOk},
    };
    const struct {
        const char* form;
        std::vector<std::string> firstDiskFiles;
        std::string volume;  // the volume file on every other disk
    } cases[] = {
        {"exe", {".windows-label", "SETUP.EXE"}, "SETUP.EXE"},
        {"zip", {".windows-label", "SETUP.EXE", "SETUP.ZIP"}, "SETUP.ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " volumes");
        // 45,000-byte disks: the 93 KB archive and the stub take three.
        const std::vector<std::string> disks =
            BuildSet(zip, folder + "/disks-" + c.form, {"--span-size", "45000", "--span-form", c.form});
        ASSERT_EQ(disks.size(), 3u);
        EXPECT_EQ(PathsUnder(disks[0]),
                  std::set<std::string>(c.firstDiskFiles.begin(), c.firstDiskFiles.end()));
        EXPECT_EQ(PathsUnder(disks[2]), (std::set<std::string>{".windows-label", c.volume}));

        const std::string target = folder + "/out-" + c.form;
        const std::string screenshots = c.form == std::string("exe") ? "extract-disk-box-" : "";
        Program sfx = RunFromDrive(disks, target, steps, screenshots);
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
        ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
    }
}

TEST_F(SpannedExtractTest, AbortWhileNoDiskIsInEndsTheRunAndKeepsWhatCameFromDiskOne) {
    const std::vector<Entry> entries = SampleEntries();
    const Bytes& photo = Find(entries, "media/photo.jpg").content;
    const std::vector<std::string> disks =
        BuildSet(MakeZip(entries), folder + "/disks", {"--span-size", "45000", "--span-form", "exe"});
    ASSERT_EQ(disks.size(), 3u);
    // The stored photo starts on disk 1 and goes on to disk 2.
    const Bytes volume = ReadBytes(disks[0] + "/SETUP.EXE");
    ASSERT_NE(std::search(volume.begin(), volume.end(), photo.begin(), photo.begin() + 64), volume.end());
    ASSERT_EQ(std::search(volume.begin(), volume.end(), photo.end() - 64, photo.end()), volume.end());

    const std::string target = folder + "/out";
    Program sfx = RunFromDrive(disks, target,
                               {
                                   {InsertDiskText(2), "none", kOkCancel, 0, kIdOk},
                                   {MissingDiskText(2), "question", kAbortRetryIgnore, 0, kIdAbort},
                               });
    EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
    FolderContents files = FilesOf(entries);
    files["media/photo.jpg"].cutShort = true;
    files.erase("docs/guide/manual.txt");
    ExpectFolderHolds(target, files, {"docs/"});
}

}  // namespace
}  // namespace wine
