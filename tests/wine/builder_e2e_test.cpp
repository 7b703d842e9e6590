// quonda-build as a person uses it: a folder or an archive from another
// writer in, a self-extractor out, run unattended under Wine, and the folder
// it unzips compared with what went in, byte for byte and time for time.
// Also: signing the result, inspecting it, the refusals and their one
// message with no output left behind, and the builder's Windows build.
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/utc_time.h"
#include "wine/sfx_e2e.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

// A folder's contents: files by "/"-separated path with bytes and time,
// and folders ending in "/".
struct Tree {
    // std::map keeps the files sorted by path; the time_t is the modification time in seconds.
    std::map<std::string, std::pair<Bytes, time_t>> files;
    std::vector<std::string> folders;
};

Tree SampleTree() {
    Tree tree;
    // Every seconds value is even, which the 2-second DOS time in a ZIP entry holds exactly.
    // 2004-02-29 is a leap day.
    tree.files["readme.txt"] = {Prose(3000, 1), quonda_test::UtcSeconds(1999, 12, 31, 23, 59, 58)};
    tree.files["empty.dat"] = {{}, quonda_test::UtcSeconds(2004, 2, 29, 12, 0, 0)};
    tree.files["media/noise.bin"] = {Noise(60000, 2), quonda_test::UtcSeconds(2010, 6, 15, 8, 30, 44)};
    tree.files["docs/guide/manual.txt"] = {Prose(120000, 3), quonda_test::UtcSeconds(2023, 11, 5, 17, 42, 10)};
    // Every folder is listed, parents included, because the recursive walk reports each one.
    // "logs/" holds nothing and checks that an empty folder comes back.
    tree.folders = {"docs/", "docs/guide/", "media/", "logs/"};
    return tree;
}

void WriteTree(const std::string& root, const Tree& tree) {
    // Folders are made first, so empty ones exist even when no file lies below them.
    for (const std::string& f : tree.folders) fs::create_directories(root + "/" + f);
    for (const auto& [name, file] : tree.files) {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        WriteBytes(root + "/" + name, file.first);
    }
    for (const auto& [name, file] : tree.files) {
        // Sets both access and modification time to the tree's time, with 0 microseconds. Only
        // files get times; folder times are never compared.
        const timeval times[2] = {{file.second, 0}, {file.second, 0}};
        utimes((root + "/" + name).c_str(), times);
    }
}

// The folder holds exactly the tree: the same paths, bytes and times.
void ExpectHoldsTree(const std::string& folder, const Tree& tree) {
    // Folders end in "/" on both sides, so a file and a folder of the same name cannot match each
    // other.
    std::vector<std::string> expected(tree.folders.begin(), tree.folders.end()), actual;
    for (const auto& item : tree.files) expected.push_back(item.first);
    // A missing folder leaves actual empty, so the test reports the whole missing list instead of
    // the iterator throwing.
    if (fs::is_directory(folder))
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            const std::string path = item.path().lexically_relative(folder).generic_string();
            actual.push_back(item.is_directory() ? path + "/" : path);
        }
    // The walk's order is unspecified, hence both lists are sorted before comparing.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected) << "in " << folder;
    for (const auto& [name, file] : tree.files) {
        const std::string path = folder + "/" + name;
        // A missing file is already reported by the path comparison, so its bytes and time are
        // skipped.
        if (!fs::is_regular_file(path)) continue;
        EXPECT_TRUE(ReadBytes(path) == file.first) << name;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // Only whole seconds of the modification time are compared.
        EXPECT_EQ(info.st_mtime, file.second) << name;
    }
}

// The Windows configuration's folder, from where its stub lies.
std::string Win32Dir() { return fs::path(SFX_STUB_EXE).parent_path().parent_path().parent_path().string(); }

class BuilderTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        ASSERT_TRUE(fs::exists(SFX_STUB_EXE)) << "the stub is not built: " << SFX_STUB_EXE;
        // Each test gets a work folder named after itself.
        folder = session->WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        source = folder + "/source";
        WriteTree(source, tree);
    }

    struct Result {
        int exitCode;
        std::string out, err;
    };

    // Runs quonda-build with these arguments (the stub named unless `withStub` is false).
    Result Builder(std::vector<std::string> args, bool withStub = true, const std::string& shellPrefix = "") {
        // The stub option goes after the caller's arguments.
        if (withStub) args.insert(args.end(), {"--stub", SFX_STUB_EXE});
        // shellPrefix goes before the program, so a case can pipe to its standard input, set a
        // variable for it alone, or run "ulimit" first. Every argument is single-quoted.
        std::string command = shellPrefix + " '" + std::string(QUONDA_BUILD_EXE) + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        const std::string out = folder + "/builder.out", err = folder + "/builder.err";
        // Both streams go to files in the work folder and are read back after the run. The timeout
        // is 60000 ms.
        const int code = session->Run({"sh", "-c", command}, 60000, out, err);
        return {code, ReadText(out), ReadText(err)};
    }

    // Runs a shell command in the source folder; fails the test when it fails.
    void Shell(const std::string& command) {
        const std::string log = folder + "/shell.log";
        // Both streams go to one log, which is printed when the command fails.
        ASSERT_EQ(session->Run({"sh", "-c", "cd '" + source + "' && " + command}, 60000, log, log), 0)
            << command << "\n"
            << ReadText(log);
    }

    // Runs the self-extractor unattended into <folder>/<name>; returns that folder.
    std::string RunUnattended(const std::string& exe, const std::string& name) {
        const std::string target = folder + "/" + name;
        // "/auto" with a Windows path runs the extractor with no questions into that folder.
        Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
        // A nonzero result covers both a failure and a program left waiting on a dialog until the
        // timeout.
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0) << exe << " did not end by itself (a box?)";
        return target;
    }

    Tree tree = SampleTree();
    std::string folder, source;
};

// "@source" and "@exe" in each case's options are replaced with this test's paths before running.
TEST_F(BuilderTest, FolderRoundTripGivesBackEveryByteFolderAndTime) {
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"input given alone", {"@source", "-o", "@exe"}},
        {"--input and --out, CRC over the whole file", {"--input", "@source", "--out", "@exe", "--crc", "file"}},
        {"build command and --folder preset", {"build", "--zip", "@source", "--out", "@exe", "--target-folder", "X"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbering the outputs keeps every case's program and folder apart; setup1.exe is reused
        // below.
        const std::string exe = folder + "/setup" + std::to_string(++n) + ".exe";
        std::vector<std::string> args = c.options;
        for (std::string& a : args) a = a == "@source" ? source : a == "@exe" ? exe : a;
        const Result built = Builder(args);
        ASSERT_EQ(built.exitCode, 0) << built.err;
        ExpectHoldsTree(RunUnattended(exe, "out" + std::to_string(n)), tree);
    }
    // The same folder, the same bytes.
    const Bytes first = ReadBytes(folder + "/setup1.exe");
    // The same folder and the same options as the first case must give identical bytes, so the
    // build depends only on its input.
    ASSERT_EQ(Builder({source, "-o", folder + "/again.exe"}).exitCode, 0);
    EXPECT_TRUE(ReadBytes(folder + "/again.exe") == first);
}

TEST_F(BuilderTest, ArchivesFromOtherWritersExtractAfterBuilding) {
    // Entries are written in sorted walk order; [2:] drops the leading "./" from each path.
    const std::string pythonFile =
        "import os, sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "for root, dirs, names in sorted(os.walk('.')):\n"
        "    for d in sorted(dirs): z.write(os.path.join(root, d)[2:])\n"
        "    for n in sorted(names): z.write(os.path.join(root, n)[2:])\n"
        "z.close()\n";
    // Without tell() or seek(), zipfile writes sizes into descriptors.
    const std::string pythonStream =
        "import os, sys, zipfile\n"
        "class Stream:\n"
        "    def __init__(self, f): self.f = f\n"
        "    def write(self, b): return self.f.write(b)\n"
        "    def flush(self): self.f.flush()\n"
        "out = open(sys.argv[1], 'wb')\n"
        "z = zipfile.ZipFile(Stream(out), 'w', zipfile.ZIP_DEFLATED)\n"
        "for root, dirs, names in sorted(os.walk('.')):\n"
        "    for d in sorted(dirs): z.write(os.path.join(root, d)[2:])\n"
        "    for n in sorted(names): z.write(os.path.join(root, n)[2:])\n"
        "z.close()\n"
        "out.close()\n";
    // Each ofstream is a temporary, so the script is flushed and closed at the end of its
    // statement, before Shell runs it.
    std::ofstream(folder + "/file.py") << pythonFile;
    std::ofstream(folder + "/stream.py") << pythonStream;
    const std::string zip = folder + "/archive.zip";
    // The cases expected to be rewritten are those whose archive came from a stream, or from
    // Info-ZIP told with -fd to write descriptors.
    const struct {
        const char* name;
        std::string command;  // run in the source folder, writes zip
        bool rewritten;
    } cases[] = {
        {"Info-ZIP", "zip -q -r -X '" + zip + "' .", false},
        {"Info-ZIP -fd", "zip -q -r -X -fd '" + zip + "' .", true},
        {"Info-ZIP to a pipe", "zip -q -r -X - . | cat > '" + zip + "'", true},
        {"Python zipfile to a file", "python3 '" + folder + "/file.py' '" + zip + "'", false},
        {"Python zipfile to a stream", "python3 '" + folder + "/stream.py' '" + zip + "'", true},
        {"7z -tzip", "7z a -tzip -bd '" + zip + "' . > /dev/null", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // zip adds to an archive that already exists, so the previous case's file is removed
        // first.
        fs::remove(zip);
        Shell(c.command);
        const std::string exe = folder + "/setup" + std::to_string(++n) + ".exe";
        const Result built = Builder({zip, "-o", exe});
        ASSERT_EQ(built.exitCode, 0) << built.err;
        // The builder announces on stderr exactly when it rewrote the archive, and only for the
        // rewritten cases.
        EXPECT_EQ(built.err.find("quonda-build: rewrote ") != std::string::npos, c.rewritten) << built.err;
        ExpectHoldsTree(RunUnattended(exe, "out" + std::to_string(n)), tree);
    }
}

// The program asks for the password before it unzips; until it can, the
// encryption is checked with Python's zipfile, entry by entry.
TEST_F(BuilderTest, PasswordFromStandardInputOrTheEnvironmentEncryptsEveryFile) {
    // For every file entry the script checks the encryption bit, that a wrong password does not
    // give back the original (unless it is empty), and that the right password does. argv[3] is
    // "." because Shell runs in the source folder.
    std::ofstream(folder + "/verify.py") << "import sys, zipfile\n"
                                            "z = zipfile.ZipFile(sys.argv[1])\n"
                                            "for i in z.infolist():\n"
                                            "    if i.is_dir(): continue\n"
                                            "    assert i.flag_bits & 1, i.filename\n"
                                            "    original = open(sys.argv[3] + '/' + i.filename, 'rb').read()\n"
                                            "    # One wrong password in 256 passes the check byte; the data\n"
                                            "    # then fails to inflate or its CRC.\n"
                                            "    try: wrong = z.read(i, pwd=b'not it')\n"
                                            "    except Exception: wrong = None\n"
                                            "    assert not original or wrong != original, i.filename\n"
                                            "    assert z.read(i, pwd=sys.argv[2].encode()) == original, i.filename\n";
    // printf feeds the password with its newline to standard input; the environment case sets the
    // variable for the builder's command alone.
    const struct {
        const char* name;
        std::string prefix;
        std::vector<std::string> options;
    } cases[] = {
        {"standard input", "printf 'open sesame\\n' |", {"--password-stdin"}},
        {"environment", "QUONDA_SECRET='open sesame'", {"--password-env", "QUONDA_SECRET"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = folder + "/setup" + std::to_string(++n) + ".exe";
        std::vector<std::string> args = {source, "-o", exe};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result built = Builder(args, true, c.prefix);
        ASSERT_EQ(built.exitCode, 0) << built.err;
        // The password must appear neither in the builder's messages nor anywhere in the file it
        // wrote.
        EXPECT_EQ(built.err.find("open sesame"), std::string::npos) << "never echoed";
        EXPECT_EQ(ReadText(exe).find("open sesame"), std::string::npos) << "never stored";
        Shell("python3 '" + folder + "/verify.py' '" + exe + "' 'open sesame' .");
        // inspect needs no stub, hence withStub is false.
        const Result inspected = Builder({"inspect", exe}, false);
        EXPECT_NE(inspected.out.find("\n  password asked first     yes\n"), std::string::npos) << inspected.out;
        EXPECT_NE(inspected.out.find("  (encrypted)\n"), std::string::npos) << inspected.out;
    }
}

TEST_F(BuilderTest, EncryptedArchiveMakesTheProgramAskForThePassword) {
    // zip -P encrypts every entry with the given password.
    Shell("zip -q -r -X -P secret '" + folder + "/secret.zip' .");
    const std::string exe = folder + "/setup.exe";
    const Result built = Builder({folder + "/secret.zip", "-o", exe});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.err.find("the program asks for the password"), std::string::npos) << built.err;
    const Result inspected = Builder({"inspect", exe}, false);
    EXPECT_NE(inspected.out.find("\n  password asked first     yes\n"), std::string::npos) << inspected.out;
}

TEST_F(BuilderTest, SetOfFloppiesFromAFolderUnzipsDiskByDisk) {
    // A self-signed certificate and key, valid for two days, used only to sign below.
    Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + folder + "/key.pem' -out '" + folder +
          "/cert.pem' -days 2 -subj '/CN=Quonda test signer'");
    const struct {
        const char* form;
        bool signProgram;  // sign disk 1's SETUP.EXE in place after building
    } cases[] = {
        {"exe", false},
        // The program of a set with .ZIP volumes ends with its TextBlock, so a
        // signature appended to it is never read as archive data.
        {"zip", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " volumes");
        const std::string disks = folder + "/disks-" + c.form;
        // At most 45000 bytes per disk. The sample must need more than one disk and fewer than
        // four.
        const Result built = Builder({source, "-o", disks, "--span-size", "45000", "--span-form", c.form});
        ASSERT_EQ(built.exitCode, 0) << built.err;
        ASSERT_TRUE(fs::is_directory(disks + "/disk2"));
        ASSERT_FALSE(fs::exists(disks + "/disk4"));
        if (c.signProgram) {
            const std::string program = disks + "/disk1/SETUP.EXE";
            Shell("osslsigncode sign -certs '" + folder + "/cert.pem' -key '" + folder + "/key.pem' -in '" + program +
                  "' -out '" + program + ".signed' > /dev/null && mv '" + program + ".signed' '" + program + "'");
            const Result inspected = Builder({"inspect", program}, false);
            EXPECT_EQ(inspected.exitCode, 0) << inspected.out;
            EXPECT_NE(inspected.out.find("\n  signed                   yes (Authenticode)\n"), std::string::npos)
                << inspected.out;
        }
        const std::string target = folder + "/out-" + c.form;
        // The folder of disk 1 is mounted as drive A:, and the program is started from it.
        ASSERT_TRUE(session->InsertDisk('A', disks + "/disk1"));
        Program sfx = session->StartProgram("A:\\SETUP.EXE", {"/auto", WineSession::WindowsPath(target)});
        std::string previous;
        // One pass per further disk folder: wait for the box asking for it, insert it, press OK.
        for (int disk = 2; fs::is_directory(disks + "/disk" + std::to_string(disk)); disk++) {
            DriverResult box;
            // Polls up to 100 times for a box whose handle differs from the previous disk's, so an
            // old box is not answered twice.
            for (int tries = 0; tries < 100; tries++) {
                box = session->Driver({"msgbox", kCaption});
                if (box.exitCode == 0 && box.Value("hwnd") != previous) break;
            }
            previous = box.Value("hwnd");
            EXPECT_EQ(box.Value("text"), "Please insert disk " + std::to_string(disk) + " in drive A:.");
            EXPECT_TRUE(session->InsertDisk('A', disks + "/disk" + std::to_string(disk)));
            EXPECT_EQ(session->Driver({"press", kCaption, std::to_string(kIdOk)}).exitCode, 0);
        }
        // The program ends by itself only once the last disk has been read.
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
        session->EjectDisk('A');
        ExpectHoldsTree(target, tree);
    }
}

TEST_F(BuilderTest, SignedSelfExtractorStillChecksItselfAndExtracts) {
    Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + folder + "/key.pem' -out '" + folder +
          "/cert.pem' -days 2 -subj '/CN=Quonda test signer'");
    const struct {
        const char* name;
        std::vector<std::string> options;
        // survives tells whether the stub's self-check still holds once signing has added to the
        // file.
        bool survives;
    } cases[] = {
        {"default CRC from the section table", {}, true},
        {"no stub CRC", {"--crc", "none"}, true},
        {"CRC over the whole file", {"--crc", "file"}, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = folder + "/setup" + std::to_string(++n) + ".exe";
        const std::string signedExe = folder + "/signed" + std::to_string(n) + ".exe";
        std::vector<std::string> args = {source, "-o", exe};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(Builder(args).exitCode, 0);
        // Signs into a separate file, then verifies the signature with the certificate as its own
        // authority.
        Shell("osslsigncode sign -certs '" + folder + "/cert.pem' -key '" + folder + "/key.pem' -n 'Quonda test' -in '" +
              exe + "' -out '" + signedExe + "' > /dev/null && osslsigncode verify -CAfile '" + folder +
              "/cert.pem' -in '" + signedExe + "' > /dev/null");

        const Result inspected = Builder({"inspect", "--verbose", signedExe}, false);
        EXPECT_NE(inspected.out.find("signature         Authenticode"), std::string::npos) << inspected.out;
        // inspect exits with 2 when a check fails and 0 when all hold.
        EXPECT_EQ(inspected.exitCode, c.survives ? 0 : 2) << inspected.out;
        if (c.survives) {
            ExpectHoldsTree(RunUnattended(signedExe, "out" + std::to_string(n)), tree);
            continue;
        }
        // The whole-file CRC covers the headers signing changes: the program refuses itself.
        EXPECT_NE(inspected.out.find("stub CRC        "), std::string::npos);
        EXPECT_NE(inspected.out.find("(FAILS;"), std::string::npos) << inspected.out;
        Program sfx = session->StartProgram(signedExe, {"/auto", WineSession::WindowsPath(folder + "/refused")});
        DriverResult box;
        // Polls up to 100 times for a box with the program's caption.
        for (int tries = 0; tries < 100 && box.exitCode != 0; tries++) box = session->Driver({"msgbox", kCaption});
        EXPECT_NE(box.Value("text").find("header corrupt"), std::string::npos) << box.output;
        EXPECT_EQ(session->Driver({"press", kCaption, std::to_string(kIdOk)}).exitCode, 0);
        // The refusal ends the program with kExitFailed and before the target folder is made.
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), kExitFailed);
        EXPECT_FALSE(fs::exists(folder + "/refused"));
    }
}

TEST_F(BuilderTest, InspectMatchesTheOptionsAndSeesLaterChanges) {
    const std::string exe = folder + "/setup.exe";
    // Each option set here must come back in inspect's JSON output below.
    ASSERT_EQ(Builder({source, "-o", exe, "--target-folder", "C:\\Quonda", "--caption", "Quonda Setup", "--overwrite",
                       "--auto", "--info", "Packed for the test"})
                  .exitCode,
              0);
    Result inspected = Builder({"inspect", "--json", exe}, false);
    ASSERT_EQ(inspected.exitCode, 0) << inspected.out << inspected.err;
    // The flag names come out in this order. The payload section's name and one entry's size and
    // time are checked along with them.
    for (const char* part :
         {"\"flagNames\": [\"SFXF_OVERWRITE\", \"SFXF_CUSTOM_CAPTION\", \"SFXF_AUTO\", \"SFXF_CRC_FROM_SECTIONS\"]",
          "\"folder\": \"C:\\\\Quonda\"", "\"caption\": \"Quonda Setup\"", "\"info\": \"Packed for the test\"",
          "\"stubCrc\": \"holds\"", "\"ownFile\": \"holds\"", "\"endRecord\": \"holds\"", "\"signature\": null",
          "{\"name\": \"docs/guide/manual.txt\", \"size\": 120000", "\"time\": \"2023-11-05 17:42:10\"",
          "\"payloadSection\": {\"name\": \"_quonda_\""})
        EXPECT_NE(inspected.out.find(part), std::string::npos) << part << "\n" << inspected.out;

    // One byte of the caption changed after building.
    Bytes file = ReadBytes(exe);
    // Lower-casing the caption's first letter changes exactly one byte, which the stub's CRC
    // covers.
    const std::string caption = "Quonda Setup";
    auto at = std::search(file.begin(), file.end(), caption.begin(), caption.end());
    ASSERT_NE(at, file.end());
    *at = 'q';
    WriteBytes(exe, file);
    inspected = Builder({"inspect", exe}, false);
    // After the change, inspect reports the failed self-check and exits with 2.
    EXPECT_EQ(inspected.exitCode, 2);
    EXPECT_NE(inspected.out.find("\n  checks itself            yes; the check FAILS now"), std::string::npos)
        << inspected.out;
    inspected = Builder({"inspect", "--verbose", exe}, false);
    EXPECT_EQ(inspected.exitCode, 2);
    EXPECT_NE(inspected.out.find("stub CRC        "), std::string::npos);
    EXPECT_NE(inspected.out.find("(FAILS; the file gives"), std::string::npos) << inspected.out;
}

TEST_F(BuilderTest, FailuresGiveOneMessageAndLeaveNoOutput) {
    const std::string exe = folder + "/setup.exe";
    // A ZIP64 archive: Info-ZIP writes ZIP64 records when told to (-fz).
    Shell("zip -q -fz '" + folder + "/zip64.zip' readme.txt");
    // -0 stores the noise without compression, so the archive stays near 60000 bytes. That is over
    // "ulimit -f 40" with either 512- or 1024-byte blocks.
    Shell("zip -q -0 '" + folder + "/noise.zip' media/noise.bin");
    const std::string withPipe = folder + "/with-pipe";
    fs::create_directories(withPipe);
    WriteBytes(withPipe + "/file.txt", Prose(10, 1));
    // A named pipe is neither a regular file nor a folder, so the builder refuses the folder that
    // holds it.
    Shell("mkfifo '" + withPipe + "/pipe'");
    // withStub is false where the case names its own stub or must show the builder looking beside
    // itself.
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool withStub;
        std::string prefix;
        std::string message;
    } cases[] = {
        {"a missing stub", {source, "-o", exe, "--stub", folder + "/none.exe"}, false, "", "cannot open"},
        {"no stub beside the builder", {source, "-o", exe}, false, "", "cannot find the stub quonda-sfx.exe"},
        {"a missing input", {folder + "/none.zip", "-o", exe}, true, "", "cannot open '" + folder + "/none.zip'"},
        {"a folder holding a pipe", {withPipe, "-o", exe}, true, "", "is neither a file nor a folder"},
        {"a ZIP64 archive", {folder + "/zip64.zip", "-o", exe}, true, "", "ZIP64"},
        {"a full disk (a file-size limit)", {folder + "/noise.zip", "-o", exe}, true, "ulimit -f 40;", "cannot write"},
        {"a full disk under a set of floppies",
         {folder + "/noise.zip", "-o", exe, "--span-size", "50000"}, true, "ulimit -f 40;", "cannot write"},
        {"an unknown option", {source, "-o", exe, "--colour"}, true, "", "unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Builder(c.args, c.withStub, c.prefix);
        // Every refusal exits with 1 and writes nothing to standard output.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // rfind from position 0 only matches at the start, so this checks that the message begins
        // with the program's name.
        EXPECT_EQ(result.err.rfind("quonda-build: ", 0), 0u) << result.err;
        EXPECT_FALSE(fs::exists(exe)) << "nothing, not even an empty folder of disks";
        // Not even the part file written before the output's final name may be left behind.
        EXPECT_FALSE(fs::exists(exe + ".quonda-part"));
    }
}

// The script writes one good entry and three bad ones: one climbs out with "..", one ends in a
// device name, and one name is 201 characters, over the limit of 200.
TEST_F(BuilderTest, CheckListsEveryProblemAndWritesNothing) {
    // Entry names Windows cannot take, made with Python.
    std::ofstream(folder + "/bad.py") << "import sys, zipfile\n"
                                         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                         "z.writestr('ok.txt', 'fine')\n"
                                         "z.writestr('../evil.txt', 'out')\n"
                                         "z.writestr('docs/CON', 'device')\n"
                                         "z.writestr('x' * 201, 'long')\n"
                                         "z.close()\n";
    Shell("python3 '" + folder + "/bad.py' '" + folder + "/bad.zip'");
    // check exits with 1 when it finds problems and lists all three of them.
    const Result checked = Builder({"check", folder + "/bad.zip"}, false);
    EXPECT_EQ(checked.exitCode, 1);
    for (const char* part : {"3 problems", "'../evil.txt': it reaches outside the target folder",
                             "'docs/CON': 'CON' is a Windows device name", "at most 200"})
        EXPECT_NE(checked.out.find(part), std::string::npos) << part << "\n" << checked.out;

    // Building from the same archive is refused, and no output file is written.
    const Result built = Builder({folder + "/bad.zip", "-o", folder + "/bad.exe"});
    EXPECT_EQ(built.exitCode, 1);
    EXPECT_NE(built.err.find("nothing was written"), std::string::npos) << built.err;
    EXPECT_FALSE(fs::exists(folder + "/bad.exe"));

    // "--check" as an option behaves like the check command; a clean folder exits with 0.
    const Result good = Builder({"--check", source}, false);
    EXPECT_EQ(good.exitCode, 0) << good.out;
    EXPECT_NE(good.out.find("can extract every entry"), std::string::npos) << good.out;
}

TEST_F(BuilderTest, InstalledBuilderFindsItsInstalledStub) {
    const std::string prefix = folder + "/prefix";
    // The layout is the one of any configuration; this one has sanitizers.
    Shell("QUONDA_INSTALL_SANITIZED=1 cmake --install '" + std::string(WINE_TEST_DIR) + "' --prefix '" + prefix +
          "' > /dev/null");
    // The installed layout puts the builder in bin and the stub in share/quonda.
    ASSERT_TRUE(fs::exists(prefix + "/bin/quonda-build"));
    ASSERT_TRUE(fs::exists(prefix + "/share/quonda/quonda-sfx.exe"));
    const std::string exe = folder + "/setup.exe";
    // Shell runs in the source folder, so "." is the source, and the installed builder finds its
    // stub with no --stub.
    Shell("'" + prefix + "/bin/quonda-build' . -o '" + exe + "'");
    ExpectHoldsTree(RunUnattended(exe, "out"), tree);
}

TEST_F(BuilderTest, WindowsBuildOfTheBuilderMakesAWorkingSelfExtractor) {
    // Win32Dir goes up three levels from the stub's path to the Windows configuration's folder.
    const std::string windowsBuilder = Win32Dir() + "/tools/builder/quonda-build.exe";
    ASSERT_TRUE(fs::exists(windowsBuilder)) << "the builder's Windows build is missing: " << windowsBuilder;
    // It finds its stub beside itself.
    fs::copy_file(windowsBuilder, folder + "/quonda-build.exe");
    // Under the name quonda-sfx.exe, beside the builder, the stub is found with no option.
    fs::copy_file(SFX_STUB_EXE, folder + "/quonda-sfx.exe");
    const std::string exe = folder + "/setup.exe";
    Program build = session->StartProgram(folder + "/quonda-build.exe",
                                          {WineSession::WindowsPath(source), "-o", WineSession::WindowsPath(exe)});
    ASSERT_EQ(session->Wait(build, 60000), 0);
    // Again over the file it made: replaced whole.
    build = session->StartProgram(folder + "/quonda-build.exe",
                                  {WineSession::WindowsPath(source), "-o", WineSession::WindowsPath(exe)});
    // The second run writes over the file the first one made.
    ASSERT_EQ(session->Wait(build, 60000), 0);
    ExpectHoldsTree(RunUnattended(exe, "out"), tree);
    // The same bytes as the native build makes.
    ASSERT_EQ(Builder({source, "-o", folder + "/native.exe"}).exitCode, 0);
    // The Windows and native builds must write identical bytes from the same folder.
    EXPECT_TRUE(ReadBytes(folder + "/native.exe") == ReadBytes(exe));
}

}  // namespace
}  // namespace wine
