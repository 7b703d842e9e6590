// Self-extractors built from hostile archives, run unattended under Wine:
// each ends with one message box (no hang), writes no file or device for a
// device name, gives no file a garbage date and writes nothing outside the
// target folder; an archive whose names say they are UTF-8 unzips under the
// real names.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "wine/sfx_e2e.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

const std::string kBadHeader = "Invalid ZIP header.  Possible cause: file transfer error.";

void Put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A stored entry as a hostile writer may make it: any flags, any date, any
// compressed size in the local header.
struct RawEntry {
    std::string name;
    std::string data;
    uint16_t flags = 0;
    uint16_t dosDate = (2020 - 1980) << 9 | 6 << 5 | 15;  // 2020-06-15
    uint16_t dosTime = 12 << 11;                          // 12:00:00
    int64_t compressedSize = -1;                          // -1: the data's size
};

// Local headers and data, the central directory and the end record.
Bytes RawZip(const std::vector<RawEntry>& entries) {
    Bytes out, central;
    for (const RawEntry& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = Crc32(Bytes(e.data.begin(), e.data.end()));
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        const uint32_t stored = e.compressedSize < 0 ? size : static_cast<uint32_t>(e.compressedSize);
        Put32(out, 0x04034B50);
        for (uint32_t field : {10u, uint32_t(e.flags), 0u, uint32_t(e.dosTime), uint32_t(e.dosDate)}) Put16(out, field);
        for (uint32_t field : {crc, stored, size}) Put32(out, field);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());

        Put32(central, 0x02014B50);
        for (uint32_t field : {20u, 10u, uint32_t(e.flags), 0u, uint32_t(e.dosTime), uint32_t(e.dosDate)})
            Put16(central, field);
        for (uint32_t field : {crc, stored, size}) Put32(central, field);
        for (uint32_t field : {uint32_t(e.name.size()), 0u, 0u, 0u, 0u}) Put16(central, field);
        Put32(central, e.name.back() == '/' ? 0x10 : 0x20);
        Put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054B50);
    for (uint32_t field : {0u, 0u, uint32_t(entries.size()), uint32_t(entries.size())}) Put16(out, field);
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

const RawEntry kFirst = {"first.txt", "finished before the trouble\r\n"};

class RobustnessTest : public SfxTest {
protected:
    // A self-extractor of the entries; returns its path.
    std::string Build(const std::vector<RawEntry>& entries, const std::string& name) {
        const std::string zip = folder + "/" + name + ".zip";
        WriteBytes(zip, RawZip(entries));
        // The builder refuses what the program must refuse itself: its checks are skipped.
        return SfxTest::Build(zip, folder + "/" + name + ".exe", {"--skip-checks"});
    }

    // Runs the self-extractor unattended into <folder>/<name>; `box`: the
    // text of the one error box it must show ("" for none), pressed OK.
    std::string RunUnattended(const std::string& exe, const std::string& name, const std::string& box) {
        const std::string target = folder + "/" + name;
        fs::create_directories(target);
        const std::set<std::string> before = PathsUnder(folder);
        Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
        if (!box.empty()) {
            DriverResult shown = session->Driver({"msgbox", kCaption});
            EXPECT_EQ(shown.exitCode, 0) << "no box: " << shown.output;
            EXPECT_EQ(shown.Value("text"), DriverText(box));
            EXPECT_EQ(shown.Value("icon"), "hand");
            EXPECT_EQ(session->Driver({"press", kCaption, std::to_string(kIdOk)}).exitCode, 0);
        }
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), box.empty() ? kExitDone : kExitFailed) << "the run did not end";
        // Nothing new outside the target folder.
        for (const std::string& path : PathsUnder(folder)) {
            EXPECT_TRUE(before.count(path) || path.rfind(name + "/", 0) == 0) << path << " is outside the target";
        }
        return target;
    }
};

TEST_F(RobustnessTest, HostileArchivesEndWithOneBoxAndWriteNothingForTheBadEntry) {
    RawEntry ownSignature = {"d/", ""};
    ownSignature.compressedSize = 0xFFFFFFE0;  // 2^32 - 32: the seek would land on the entry's own signature
    RawEntry shortEncrypted = {"short.bin", "abcde"};
    shortEncrypted.flags = 0x0001;  // shorter than the 12-byte encryption header
    const struct {
        const char* name;
        RawEntry entry;
        std::string box;
        std::set<std::string> made;  // besides first.txt
    } cases[] = {
        // The folder is made before its data are stepped over.
        {"size-wraps", ownSignature, kBadHeader, {"d/"}},
        {"short-encrypted", shortEncrypted, kBadHeader, {}},
        {"aux", {"sub/aux.c", "to a device"}, "Zip contains an unsafe file name: sub/aux.c - unzip operation cancelled.", {}},
        {"nul", {"nul.txt", "to a device"}, "Zip contains an unsafe file name: nul.txt - unzip operation cancelled.", {}},
        {"com1", {"com1.log", "to a port"}, "Zip contains an unsafe file name: com1.log - unzip operation cancelled.", {}},
        {"con-folder", {"con/x", "in a device"}, "Zip contains an unsafe file name: con/x - unzip operation cancelled.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not the case's name alone: a program named aux.exe is a device too.
        const std::string name = std::string("hostile-") + c.name;
        const std::string target = RunUnattended(Build({kFirst, c.entry}, name), name, c.box);
        std::set<std::string> expected = c.made;
        expected.insert("first.txt");
        EXPECT_EQ(PathsUnder(target), expected);
    }
}

TEST_F(RobustnessTest, ImpossibleDatesLeaveTheFileTheTimeOfItsWriting) {
    RawEntry february = {"february.txt", "31 February"};
    february.dosDate = (2023 - 1980) << 9 | 2 << 5 | 31;
    RawEntry april = {"april.txt", "31 April"};
    april.dosDate = (2020 - 1980) << 9 | 4 << 5 | 31;
    RawEntry leap = {"leap.txt", "29 February 2004"};
    leap.dosDate = (2004 - 1980) << 9 | 2 << 5 | 29;
    const std::string exe = Build({february, april, leap}, "dates");
    const time_t before = time(nullptr);
    const std::string target = RunUnattended(exe, "dates", "");
    const time_t after = time(nullptr);
    for (const char* file : {"february.txt", "april.txt"}) {
        struct stat info {};
        ASSERT_EQ(stat((target + "/" + file).c_str(), &info), 0) << file;
        EXPECT_GE(info.st_mtime, before - 5) << file;
        EXPECT_LE(info.st_mtime, after + 5) << file;
    }
    struct stat info {};
    ASSERT_EQ(stat((target + "/leap.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1078056000);  // 2004-02-29 12:00:00 UTC
}

TEST_F(RobustnessTest, Utf8NamesUnzipUnderTheirRealNames) {
    std::vector<RawEntry> entries = {
        {u8"R\u00e9sum\u00e9.txt", "latin"},
        {u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/", ""},
        {u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt", "greek"},
        {u8"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt", "japanese"},
        {u8"smile \U0001F600.txt", "outside the plane"},
    };
    for (RawEntry& e : entries) e.flags = 0x0800;
    const std::string exe = Build(entries, "utf8");
    const std::string target = RunUnattended(exe, "utf8", "");
    EXPECT_EQ(PathsUnder(target),
              (std::set<std::string>{u8"R\u00e9sum\u00e9.txt", u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/",
                                     u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac/\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt",
                                     u8"\u65e5\u672c\u8a9e/", u8"\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt",
                                     u8"smile \U0001F600.txt"}));
    EXPECT_EQ(ReadText(target + u8"/\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt"), "japanese");
    EXPECT_EQ(ReadText(target + u8"/smile \U0001F600.txt"), "outside the plane");

    // A file of that name is there: the question shows the name in the ANSI
    // code page (1252 here), and Yes replaces the file.
    const std::string again = folder + "/again";
    fs::create_directories(again);
    std::ofstream(again + u8"/R\u00e9sum\u00e9.txt") << "older";
    Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(again)});
    DriverResult box = session->Driver({"msgbox", kCaption});
    EXPECT_EQ(box.exitCode, 0) << box.output;
    EXPECT_EQ(box.Value("text"),
              DriverText("File " + WineSession::WindowsPath(again) + "\\R\xe9sum\xe9.txt already exists.  Overwrite file?"));
    EXPECT_EQ(session->Driver({"press", kCaption, "6"}).exitCode, 0);
    EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
    EXPECT_EQ(ReadText(again + u8"/R\u00e9sum\u00e9.txt"), "latin");

    // The same names without bit 11 are bytes of code page 1252, as before.
    entries.resize(1);
    entries[0].flags = 0;
    const std::string ansi = RunUnattended(Build(entries, "ansi"), "ansi", "");
    EXPECT_EQ(PathsUnder(ansi), std::set<std::string>{u8"R\u00c3\u00a9sum\u00c3\u00a9.txt"});
}

}  // namespace
}  // namespace wine
