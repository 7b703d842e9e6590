// The stub quonda-sfx.exe under Wine: build a self-extractor with quonda-build,
// maybe damage it, start it, and see what it shows and how it ends.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/stub_header.h"
#include "builder/stub_header_io.h"
#include "wine/sfx_e2e.h"

namespace wine {
namespace {

namespace fs = std::filesystem;
const char kHeaderCorrupt[] =
    "Quonda Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char kIncomplete[] = "This is an incomplete self-extractor;\\nplease re-create the file and try again.";
const char kDamaged[] =
    "Zip file is damaged, truncated, or has been changed since it was created.   "
    "If you downloaded this file, try downloading again.";

// Where the StubHeader starts: found by its marker, as the tools find it.
size_t StubHeaderOffset(const Bytes& file) { return quonda::ReadStubHeader(file).fileOffset; }

// A byte of the stub's code section that never runs: the last byte of its file
// data when that is alignment padding (raw size over virtual size), else its
// middle byte. Never-run keeps the test about the check, not about what a
// changed instruction would do before it.
size_t UnusedCodeByte(const Bytes& file) {
    const uint32_t pe = quonda::GetU32(file, PE_OFFSET_FIELD);
    const unsigned sections = file[pe + 6] | file[pe + 7] << 8;
    for (unsigned i = 0; i < sections; ++i) {
        const size_t entry = pe + PE_HEADERS_SPAN + 40 * i;  // 40-byte section headers
        if (std::memcmp(&file[entry], ".text", 6) != 0) continue;
        const uint32_t virtualSize = quonda::GetU32(file, entry + 8);
        const uint32_t rawSize = quonda::GetU32(file, entry + 16);
        const uint32_t rawStart = quonda::GetU32(file, entry + 20);
        return virtualSize < rawSize ? rawStart + rawSize - 1 : rawStart + rawSize / 2;
    }
    ADD_FAILURE() << "no .text section";
    return 0;
}

// One altered byte inside the stub's code section: the stub CRC no longer matches.
void AlterOneCodeByte(Bytes& file) { file[UnusedCodeByte(file)] ^= 0x5A; }

// The CompleteMarker set back to 0, as if the builder had stopped half-way.
void ClearCompleteMarker(Bytes& file) {
    const size_t at = StubHeaderOffset(file) + STUB_OFF_COMPLETE;
    file[at] = file[at + 1] = 0;
}

// The recorded entry point no longer matches the image's, as after a packer
// rewrote the file: the own-file check refuses it.
void ChangeEntryPointField(Bytes& file) { file[StubHeaderOffset(file) + STUB_OFF_ENTRY_POINT] ^= 0x10; }

// The end-record offset points 4 bytes before the end record: set-up finds no
// end-record signature there and refuses the file with the MessageTable's text.
void MoveEndRecordOffset(Bytes& file) {
    const size_t at = StubHeaderOffset(file) + STUB_OFF_END_RECORD;
    quonda::PutU32(file, at, quonda::GetU32(file, at) - 4);
}

class StubTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        ASSERT_TRUE(fs::exists(SFX_STUB_EXE)) << "the stub is not built: " << SFX_STUB_EXE;
        folder = session->WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // An archive to put behind the stub: the shared sample, or one made here with
    // `zip` holding one small text file while the sample is not in the tree.
    std::string Archive() {
        if (fs::exists(SAMPLE_ZIP)) return SAMPLE_ZIP;
        const std::string zip = folder + "/made.zip";
        std::ofstream(folder + "/readme.txt") << "A file inside the archive.\n";
        EXPECT_EQ(session->Run({"sh", "-c", "cd '" + folder + "' && zip -q -X made.zip readme.txt"}, 60000), 0);
        return zip;
    }

    // Runs quonda-build on the stub and the archive with these extra options;
    // returns the self-extractor's path.
    std::string BuildSelfExtractor(const std::vector<std::string>& options) {
        const std::string out = folder + "/quonda-test.exe";
        const std::string log = folder + "/quonda-build.log";
        std::vector<std::string> argv = {QUONDA_BUILD_EXE, "--stub", SFX_STUB_EXE, "--zip", Archive(), "--out", out};
        argv.insert(argv.end(), options.begin(), options.end());
        EXPECT_EQ(session->Run(argv, 60000, log, log), 0) << std::ifstream(log).rdbuf();
        return out;
    }

    std::string folder;
};

TEST_F(StubTest, IntactFileShowsItsCreationInfoAndExitsOnOk) {
    const char kInfo[] = "Made by the Wine tests, build 42";
    Program sfx = session->StartProgram(BuildSelfExtractor({"--info", kInfo}), {"-info"});

    DriverResult box = session->Driver({"msgbox", kCaption});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    EXPECT_EQ(box.Value("text"), kInfo);
    EXPECT_EQ(box.Value("icon"), "none");
    EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});

    session->Driver({"press", kCaption, std::to_string(kIdOk)});
    EXPECT_EQ(session->Wait(sfx), 0);
}

TEST_F(StubTest, IntactFileWithoutArgumentsOpensTheDialogAndCloseEndsIt) {
    Program sfx = session->StartProgram(BuildSelfExtractor({}));
    const std::string title = std::string(kCaption) + " - quonda-test.exe";
    ASSERT_EQ(session->Driver({"wait", title}).exitCode, 0);
    session->Driver({"press", title, "2"});
    EXPECT_EQ(session->Wait(sfx), kExitDeclined);
}

// A damaged file ends in one ownerless error box with one OK button; pressing OK exits 0.
struct DamageCase {
    const char* name;             // also the screenshot's name
    std::vector<std::string> options;
    void (*damage)(Bytes& file);
    const char* text;             // the box's text as the driver prints it
};

TEST_F(StubTest, DamagedFileShowsOneErrorBoxAndExitsOnOk) {
    const DamageCase cases[] = {
        {"altered-stub-byte", {}, AlterOneCodeByte, kHeaderCorrupt},
        {"cleared-complete-marker", {"--crc", "none"}, ClearCompleteMarker, kIncomplete},
        {"changed-entry-point-field", {"--crc", "none"}, ChangeEntryPointField, kDamaged},
        {"moved-end-record-offset", {"--crc", "none"}, MoveEndRecordOffset, kDamaged},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = BuildSelfExtractor(c.options);
        Bytes file = ReadBytes(path);
        c.damage(file);
        WriteBytes(path, file);

        Program sfx = session->StartProgram(path);
        DriverResult box = session->Driver({"msgbox", kCaption});
        ASSERT_EQ(box.exitCode, 0) << box.output;
        EXPECT_EQ(box.Value("text"), c.text);
        EXPECT_EQ(box.Value("owner"), "0");
        EXPECT_EQ(box.Value("icon"), "hand");
        EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});
        EXPECT_NE(session->Screenshot(kCaption, std::string("stub-") + c.name), "");

        session->Driver({"press", kCaption, std::to_string(kIdOk)});
        EXPECT_EQ(session->Wait(sfx), kExitFailed);
    }
}

// -info is answered after the program has set itself up and checked its own
// file, and before it looks at the Windows version or the complete marker: a
// file the builder never finished still shows its creation info, while a file
// that fails set-up or the check shows why instead.
TEST_F(StubTest, InfoIsAnsweredAfterTheOwnFileCheckAndBeforeTheCompleteMarker) {
    const char kInfo[] = "Made by the Wine tests, build 43";
    const struct {
        const char* name;
        std::vector<std::string> options;
        void (*damage)(Bytes& file);
        const char* text;  // the one box's text as the driver prints it
        const char* icon;
    } cases[] = {
        {"complete marker 0: the info", {"--crc", "none"}, ClearCompleteMarker, kInfo, "none"},
        {"set-up fails: its error", {}, AlterOneCodeByte, kHeaderCorrupt, "hand"},
        {"own-file check fails: damaged", {"--crc", "none"}, ChangeEntryPointField, kDamaged, "hand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = {"--info", kInfo};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const std::string path = BuildSelfExtractor(options);
        Bytes file = ReadBytes(path);
        c.damage(file);
        WriteBytes(path, file);

        Program sfx = session->StartProgram(path, {"-info"});
        DriverResult box = session->Driver({"msgbox", kCaption});
        ASSERT_EQ(box.exitCode, 0) << box.output;
        EXPECT_EQ(box.Value("text"), c.text);
        EXPECT_EQ(box.Value("icon"), c.icon);
        EXPECT_EQ(box.Value("owner"), "0");
        EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});
        session->Driver({"press", kCaption, std::to_string(kIdOk)});
        // One box and the program ends: the incomplete file's refusal never follows the info.
        EXPECT_EQ(session->Wait(sfx), c.text == kInfo ? kExitDone : kExitFailed);
    }
}

}  // namespace
}  // namespace wine
