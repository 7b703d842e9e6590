// The quonda-build program itself, run as a person or a script runs it:
// what it refuses to read and to write over. Each case runs the program in
// a scratch folder with a synthetic stub; a run that would read without end
// is stopped after a while by `timeout`, so that a fault fails the test
// instead of hanging it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builder/plain_words.h"
#include "support/scratch_folder.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct BuilderRun {
    int exitCode;
    std::string output;  // standard output, then standard error
    std::string out;     // standard output alone
};

// Runs quonda-build with `arguments` (shell words) in `folder`, standard
// input from `input`; gives up after 20 seconds (exit code 124, or 137).
BuilderRun RunBuilder(const ScratchFolder& folder, const std::string& arguments, const std::string& input = "/dev/null") {
    const std::string out = folder / "run.out", err = folder / "run.err";
    const std::string command = "cd " + Quote(folder.Path()) + " && timeout -s KILL 20 " + Quote(QUONDA_BUILD_EXE) +
                                " " + arguments + " <" + input + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Text(out) + Text(err), Text(out)};
}

// A scratch folder with a stub (stub.exe), an archive (input.zip), a folder
// to zip (files/) and an existing program (old.exe).
struct Workshop {
    ScratchFolder folder{"cli"};
    Workshop() {
        WriteBytes(folder / "stub.exe", MakeSyntheticStub());
        WriteBytes(folder / "input.zip", MakeZip({TextEntry("readme.txt", "read me")}));
        fs::create_directory(folder / "files");
        std::ofstream(folder / "files/a.txt") << "a";
        std::ofstream(folder / "old.exe") << "old";
    }
};

TEST(BuilderCommandLine, OutputThatIsTheInputTheStubALinkOrADeviceIsRefused) {
    Workshop w;
    fs::create_hard_link(w.folder / "stub.exe", w.folder / "stub-too.exe");
    fs::create_symlink(w.folder / "old.exe", w.folder / "link.exe");
    ASSERT_EQ(mknod((w.folder / "null.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ||
                  mkfifo((w.folder / "null.exe").c_str(), 0666) == 0,
              true);
    const struct {
        const char* out;
        const char* message;  // nullptr: built, exit code 0
    } cases[] = {
        {"input.zip", "is the input"},
        {"stub.exe", "is the input"},
        {"stub-too.exe", "is the input"},  // the stub under another name
        {"link.exe", "symbolic link"},
        {"null.exe", "only a regular file is replaced"},
        {"old.exe", nullptr},
    };
    const std::string stub = Text(w.folder / "stub.exe");
    const std::string zip = Text(w.folder / "input.zip");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const BuilderRun run = RunBuilder(w.folder, "input.zip --stub stub.exe -o " + std::string(c.out));
        if (!c.message) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_GT(Text(w.folder / c.out).size(), stub.size());
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_EQ(Text(w.folder / "stub.exe"), stub);
    EXPECT_EQ(Text(w.folder / "input.zip"), zip);
    EXPECT_TRUE(fs::is_symlink(w.folder / "link.exe"));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(w.folder / "null.exe")));
}

TEST(BuilderCommandLine, EndlessOrSpecialInputsAreRefusedWithoutReadingThemWhole) {
    Workshop w;
    const struct {
        const char* name;
        std::string arguments;
        std::string input;  // standard input
        const char* message;
    } cases[] = {
        {"a device to check", "check /dev/zero", "/dev/null", "is a device"},
        {"a device to build from", "/dev/zero --stub stub.exe -o out.exe", "/dev/null", "is a device"},
        {"a device to inspect", "inspect /dev/zero", "/dev/null", "is a device"},
        {"a device as the stub", "input.zip --stub /dev/zero -o out.exe", "/dev/null", "is a device"},
        {"a device as the password file", "files --stub stub.exe -o out.exe --password-file /dev/zero", "/dev/null",
         "characters long"},
        {"a device as standard input for the password", "files --stub stub.exe -o out.exe --password-stdin",
         "/dev/zero", "characters long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BuilderRun run = RunBuilder(w.folder, c.arguments, c.input);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(w.folder / "out.exe"));
    }
}

// "--password secret" is answered with where a password is taken from,
// never with the password; and the switch alone is refused where nothing
// is encrypted, as the program would ask for a password it never uses.
TEST(BuilderCommandLine, PasswordMistakesAreExplained) {
    Workshop w;
    ZipEntrySpec encrypted = TextEntry("secret.txt", std::string(20, 'e'));  // a 12-byte header and data
    encrypted.flags = 1;
    WriteBytes(w.folder / "encrypted.zip", MakeZip({encrypted}));
    std::ofstream(w.folder / "pw") << "hunter3\n";
    const char* const onTheCommandLine = "--password-file FILE, --password-env NAME or --password-stdin";
    const char* const nothingEncrypted = "no entry of the archive is encrypted";
    const struct {
        std::string arguments;
        const char* message;  // nullptr: built
    } cases[] = {
        {"files --stub stub.exe -o out.exe --password hunter2", onTheCommandLine},
        {"--password hunter2 files --stub stub.exe -o out.exe", onTheCommandLine},
        {"--input files --password hunter2 --stub stub.exe -o out.exe", onTheCommandLine},
        {"files --password=hunter2 --stub stub.exe -o out.exe", onTheCommandLine},
        {"input.zip --stub stub.exe -o out.exe --password", nothingEncrypted},
        {"--password files --stub stub.exe -o out.exe", nothingEncrypted},
        {"input.zip --stub stub.exe -o out.exe --flags 100", nothingEncrypted},
        {"encrypted.zip --stub stub.exe -o out.exe --password", nullptr},
        {"files --stub stub.exe -o out.exe --password-file pw", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        fs::remove(w.folder / "out.exe");
        const BuilderRun run = RunBuilder(w.folder, c.arguments);
        EXPECT_EQ(run.output.find("hunter"), std::string::npos) << run.output;
        if (!c.message) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(fs::exists(w.folder / "out.exe"));
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(w.folder / "out.exe"));
    }
}

// A program built into the folder it is made from leaves itself out: built
// twice, it is the same program.
TEST(BuilderCommandLine, BuildingIntoTheInputFolderLeavesTheOutputOut) {
    Workshop w;
    ASSERT_EQ(RunBuilder(w.folder, "files --stub stub.exe -o files/setup.exe").exitCode, 0);
    const std::string first = Text(w.folder / "files/setup.exe");
    const BuilderRun again = RunBuilder(w.folder, "files --stub stub.exe -o ./files/../files/setup.exe");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Text(w.folder / "files/setup.exe"), first);
}

// check lists every problem of a folder, and says what it drops around an
// archive, as the build does on standard error.
TEST(BuilderCommandLine, CheckListsEveryProblemOfAFolderAndWhatItDrops) {
    Workshop w;
    std::ofstream(w.folder / "files/A.txt") << "x";
    ASSERT_EQ(mkfifo((w.folder / "files/pipe").c_str(), 0600), 0);
    fs::create_symlink("gone", w.folder / "files/dangling");
    BuilderRun run = RunBuilder(w.folder, "check files");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("files: 2 problems:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("'A.txt' and 'a.txt' are one file"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("pipe' is neither a file nor a folder"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("skipped 'files/dangling'"), std::string::npos) << run.output;

    Bytes padded(100, 'L');
    const Bytes zip = MakeZip({TextEntry("readme.txt", "read me")});
    padded.insert(padded.end(), zip.begin(), zip.end());
    padded.push_back('\n');
    WriteBytes(w.folder / "padded.zip", padded);
    run = RunBuilder(w.folder, "check padded.zip");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    run = RunBuilder(w.folder, "padded.zip --stub stub.exe -o out.exe");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("quonda-build: dropped 100 leading bytes"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("quonda-build: dropped 1 trailing byte"), std::string::npos) << run.output;
}

// A hostile archive's names reach the terminal only with their control
// characters escaped: check lists them, errors name them.
TEST(BuilderCommandLine, NamesFromArchivesReachTheTerminalEscaped) {
    Workshop w;
    WriteBytes(w.folder / "hostile.zip", MakeZip({TextEntry("\x1B[2J\x1B]0;owned\x07/CON", "x")}));
    const BuilderRun run = RunBuilder(w.folder, "check hostile.zip");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find('\x1B'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\\x1B[2J"), std::string::npos) << run.output;
}

// What the program says when all goes well, to a script as to a person:
// one line for a build, one line for a rewrite unless --verbose asks for
// every entry, and inspect in words unless --verbose asks for raw values.
TEST(BuilderCommandLine, SuccessIsReportedInAFewPlainLines) {
    Workshop w;
    WriteBytes(w.folder / "streamed.zip",
               MakeStreamedZip({{"a.txt", "first"}, {"b.txt", "second"}, {"c.txt", "third"}}, true));
    ASSERT_EQ(RunBuilder(w.folder, "input.zip --stub stub.exe -o built.exe").exitCode, 0);
    const std::string rewrote =
        "rewrote 3 entries that kept their sizes in data descriptors, so that the self-extractor reads them";
    const std::string listed = "\n  entry 'a.txt': sizes and CRC only in its data descriptor\n";
    const struct {
        std::string arguments;
        std::vector<std::string> present;  // in standard output and error
        std::vector<std::string> absent;
    } cases[] = {
        {"input.zip --stub stub.exe -o out.exe", {"quonda-build: out.exe: 1 entry, 7 bytes unpacked, "}, {"rewrote"}},
        {"streamed.zip --stub stub.exe -o out.exe",
         {"quonda-build: out.exe: 3 entries, 16 bytes unpacked, ", "quonda-build: " + rewrote + " (--verbose lists them)\n"},
         {"'a.txt'"}},
        {"streamed.zip --stub stub.exe -o out.exe --verbose", {"quonda-build: " + rewrote + ":" + listed}, {}},
        {"check streamed.zip", {"streamed.zip: will rewrite 3 entries that kept their sizes in data descriptors, so that the self-extractor "
          "reads them (--verbose lists them)\n"}, {"'a.txt'"}},
        {"check streamed.zip --verbose", {listed}, {}},
        {"input.zip --stub stub.exe -o disks --span-size 1457664",
         {"quonda-build: disks: 1 entry, 7 bytes unpacked, 1 disk, "}, {}},
        {"inspect built.exe",
         {"built.exe: a self-extractor of ", "\n  asks before overwriting  yes\n", "\n  checks itself            yes; the check holds now\n",
          "\n  entries                  1 entry, 7 bytes unpacked\n"},
         {"StubHeader", "SFXF_"}},
        {"inspect --verbose built.exe", {"StubHeader        at offset ", " SFXF_CRC_FROM_SECTIONS\n", "  stub CRC        0x"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const BuilderRun run = RunBuilder(w.folder, c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& part : c.present) EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
        for (const std::string& part : c.absent) EXPECT_EQ(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    }
    // The build's line goes to standard output, with the size of what was written.
    const BuilderRun built = RunBuilder(w.folder, "input.zip --stub stub.exe -o out.exe");
    EXPECT_EQ(built.out, "quonda-build: out.exe: 1 entry, 7 bytes unpacked, " + quonda::Grouped(Text(w.folder / "out.exe").size()) +
                             " bytes\n");
}

}  // namespace
}  // namespace quonda_test
