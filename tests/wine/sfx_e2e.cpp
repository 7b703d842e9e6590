/*
 * Shared helpers for the Wine tests of the self-extractor: file bytes and text, a CRC-32, escaping
 * for the driver's text, seeded sample data, and checks of what a folder holds. SfxTest builds on
 * WineTest: SetUp gives each test a work folder named after it, MakeZip writes the entries under
 * its "source" folder with their times and zips them with the zip tool, and Build runs the builder
 * on that archive with the stub. NextBox and Press then read and answer the message boxes through
 * the session's driver. MakeZip and Build both need the folder that SetUp sets.
 */
#include "wine/sfx_e2e.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/utc_time.h"

namespace wine {

namespace fs = std::filesystem;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are on disk when this
// returns.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Text as read: the "\r" of Windows line ends stays in, which is why callers strip it.
std::string ReadText(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

// The reflected CRC-32 of ZIP, bit by bit without a table, starting from all ones and inverted at
// the end.
uint32_t Crc32(const Bytes& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Eight lowercase hex digits, zero padded: 0x1A gives "0000001a"; the ninth char holds the
// terminating NUL.
std::string Hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// Each backslash is doubled and a newline becomes backslash-n, so the path C:\a compares as
// "C:\\a" against what the driver reports.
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
static uint32_t NextRandom(uint32_t& state) {
    // Linear congruential step modulo 2^32 through unsigned wrap-around; the same seed always
    // gives the same sequence.
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

// Words are appended until at least size bytes exist, then the tail is cut, so the last word may
// end mid-way; the result compresses well.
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

Bytes Noise(size_t size, uint32_t seed) {
    Bytes out(size);
    // Each byte is the top eight bits of the state, so the data hardly compress.
    for (uint8_t& b : out) b = static_cast<uint8_t>(NextRandom(seed) >> 8);
    return out;
}

// As in ZIP entry names, a trailing '/' marks a folder.
bool IsFolder(const std::string& name) { return !name.empty() && name.back() == '/'; }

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

// The name must be among the entries: the result is dereferenced without a check.
const Entry& Find(const std::vector<Entry>& entries, const std::string& name) {
    return *std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
}

// Folder entries are dropped; each file keeps its content and time for ExpectFolderHolds.
FolderContents FilesOf(const std::vector<Entry>& entries) {
    FolderContents files;
    for (const Entry& e : entries)
        if (!IsFolder(e.name)) files[e.name] = {e.content, e.mtime};
    return files;
}

// Paths are relative with '/' separators and folders end in '/', the form of entry names; a
// missing folder gives an empty set.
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
static std::string Difference(const Bytes& actual, const Bytes& expected) {
    if (actual == expected) return "";
    // The four-iterator mismatch stops at the shorter range: 5 equal bytes against 8 give "5 bytes
    // instead of 8, first difference at offset 5".
    const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size()) +
           ", first difference at offset " + std::to_string(parted.first - actual.begin());
}

void ExpectFolderHolds(const std::string& folder, const FolderContents& files,
                       const std::vector<std::string>& folders) {
    std::set<std::string> expected(folders.begin(), folders.end());
    for (const auto& [name, state] : files) {
        expected.insert(name);
        // Every parent folder of a file is expected as well: "docs/guide/manual.txt" adds "docs/"
        // and "docs/guide/".
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            expected.insert(name.substr(0, slash + 1));
    }
    EXPECT_EQ(PathsUnder(folder), expected) << "in " << folder;
    for (const auto& [name, state] : files) {
        const std::string path = folder + "/" + name;
        // A missing file was already reported by the set comparison above.
        if (!fs::is_regular_file(path)) continue;
        const Bytes actual = ReadBytes(path);
        // A cut-short file must be a strict prefix of its content; its time is not compared.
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
    // utimes takes the access time, then the modification time; both get mtime.
    const timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

std::map<std::string, int> EntryMethods(const Bytes& zip) {
    std::map<std::string, int> methods;
    auto u16 = [&](size_t at) { return zip[at] | zip[at + 1] << 8; };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    // Walks local headers from offset 0, stepping over each header of 30 bytes, its name, extra
    // field and compressed size (offset 18); it stops at the first other signature, such as the
    // central directory's.
    for (size_t at = 0; at + 30 <= zip.size() && u32(at) == 0x04034B50;) {
        const size_t nameLength = u16(at + 26), extraLength = u16(at + 28);
        methods[std::string(zip.begin() + at + 30, zip.begin() + at + 30 + nameLength)] = u16(at + 8);
        at += 30 + nameLength + extraLength + u32(at + 18);
    }
    return methods;
}

void SfxTest::SetUp() {
    WineTest::SetUp();
    ASSERT_TRUE(fs::exists(SFX_STUB_EXE)) << "the stub is not built: " << SFX_STUB_EXE;
    folder = session->WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

std::string SfxTest::MakeZip(const std::vector<Entry>& entries, const std::string& zipOptions,
                             const std::string& zipName) {
    // The same "source" folder serves every call; only the listed names are handed to zip, though
    // files of an earlier call may remain there.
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
    const std::string zip = folder + "/" + zipName;
    const std::string log = folder + "/zip.log";
    // -X: no Unix extra fields; the local time zone is UTC for every run of the session.
    EXPECT_EQ(session->Run({"sh", "-c", "cd '" + source + "' && zip -q -X -n .jpg " + zipOptions + " '" + zip +
                                            "'" + names},
                           60000, log, log),
              0)
        << ReadText(log);
    return zip;
}

std::string SfxTest::Build(const std::string& zip, const std::string& out, const std::vector<std::string>& options) {
    const std::string log = folder + "/quonda-build.log";
    // Test options follow the fixed ones, in their given order.
    std::vector<std::string> argv = {QUONDA_BUILD_EXE, "--stub", SFX_STUB_EXE, "--zip", zip, "--out", out};
    argv.insert(argv.end(), options.begin(), options.end());
    EXPECT_EQ(session->Run(argv, 60000, log, log), 0) << ReadText(log);
    return out;
}

DriverResult SfxTest::NextBox(const std::string& previous) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    DriverResult box;
    do {
        box = session->Driver({"msgbox", kCaption});
    } while (box.exitCode == 0 && box.Value("hwnd") == previous && std::chrono::steady_clock::now() < deadline);
    return box;
}

void SfxTest::Press(int id, const std::string& caption) {
    EXPECT_EQ(session->Driver({"press", caption, std::to_string(id)}).exitCode, 0);
}

std::string SfxTest::MainDialog(const std::string& fileName) {
    // The main dialog's title is the caption, " - " and the program's file name.
    DriverResult dialog = session->Driver({"wait", std::string(kCaption) + " - " + fileName});
    EXPECT_EQ(dialog.exitCode, 0) << dialog.output;
    return dialog.Value("hwnd");
}

}  // namespace wine
