// The stub as an installer under Wine: the exit code of every way a run can
// end, the program run from the target folder after a full run, the folder
// of its own under TEMP, the quiet run without any window and its log, and
// a default folder made of environment variables.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/utc_time.h"
#include "wine/sfx_e2e.h"
#include "wine/slow_run.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

const int kIdRunWhenDone = 111;
const int kIdFolder = 106;
const char kSetupTitle[] = "Quonda Self-Extractor - setup.exe";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// One control of the main dialog as the driver reads it:
// "ID:CLASS:VISIBLE:ENABLED:STYLE:CHECK:TEXT".
std::string ControlLine(WineSession& session, int id) {
    const std::string prefix = std::to_string(id) + ":";
    for (const std::string& line : session.Driver({"controls", kSetupTitle}).Values("control"))
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    return "";
}

class InstallerTest : public SfxTest {
protected:
    void SetUp() override {
        SfxTest::SetUp();
        where = folder + "/where.txt";
    }

    // The archive of an installer: the probe as "probe.exe" and a text file.
    std::string ProbeZip() {
        entries = {{"probe.exe", ReadBytes(PROBE_EXE), quonda_test::UtcSeconds(2022, 1, 1, 0, 0, 0)},
                   {"readme.txt", Prose(3000, 5), quonda_test::UtcSeconds(2022, 1, 1, 0, 0, 0)}};
        return MakeZip(entries);
    }
    // The environment under which the probe tells from where it was started.
    std::map<std::string, std::string> ProbeTells() { return {{"PROBE_WHERE", WineSession::WindowsPath(where)}}; }

    std::vector<Entry> entries;
    std::string where;  // what the probe wrote: its command line and its current folder
};

// How each way of ending shows in the exit code: 0 when every entry was
// unzipped, 1 after an error or a refusal, 2 when the person declined or
// gave up, else the exit code of the program run afterwards.
TEST_F(InstallerTest, TheExitCodeTellsHowTheRunEnded) {
    const std::string zip = ProbeZip();
    const std::string target = folder + "/out";
    const std::string targetWin = WineSession::WindowsPath(target);
    setenv("QUONDA_TEST_PW", "right", 1);
    const struct {
        const char* name;
        std::vector<std::string> build;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        std::function<void()> prepare;  // before the start
        std::function<void()> answer;   // while it runs
        int code;
    } cases[] = {
        {"every entry unzipped", {}, {"/quiet", "/auto", targetWin}, {}, nullptr, nullptr, 0},
        {"header corrupt", {"--info", "Made for the exit codes"}, {"/quiet", "/auto", targetWin}, {},
         [&] {
             Bytes exe = ReadBytes(folder + "/setup.exe");
             const std::string info = "Made for the exit codes";
             auto at = std::search(exe.begin(), exe.end(), info.begin(), info.end());
             ASSERT_NE(at, exe.end());
             *at = 'm';  // the stub CRC covers the TextBlock
             WriteBytes(folder + "/setup.exe", exe);
         },
         nullptr, 1},
        {"write error: the folder is a file", {}, {"/quiet", "/auto", targetWin}, {},
         [&] { WriteBytes(target, {'x'}); }, nullptr, 1},
        {"right password from the environment", {"--password-env", "QUONDA_TEST_PW"}, {"/quiet", "/auto", targetWin},
         {{"QUONDA_PASSWORD", "right"}}, nullptr, nullptr, 0},
        {"wrong password", {"--password-env", "QUONDA_TEST_PW"}, {"/quiet", "/auto", targetWin},
         {{"QUONDA_PASSWORD", "wrong"}}, nullptr, nullptr, 1},
        {"no password", {"--password-env", "QUONDA_TEST_PW"}, {"/quiet", "/auto", targetWin}, {}, nullptr, nullptr, 1},
        {"start-up message declined", {"--startup-message", "Install?", "--ask"}, {"/auto", targetWin}, {}, nullptr,
         [&] {
             EXPECT_EQ(NextBox().Value("text"), "Install?");
             Press(kIdNo);
         },
         2},
        {"overwrite question cancelled", {}, {"/auto", targetWin}, {},
         [&] {
             fs::create_directories(target);
             WriteBytes(target + "/probe.exe", {'o', 'l', 'd'});
         },
         [&] {
             EXPECT_NE(NextBox().Value("text").find("already exists"), std::string::npos);
             Press(kIdCancel);
         },
         2},
        {"the program's own exit code", {"--run", "probe.exe -code 7"}, {"/auto", targetWin}, ProbeTells(), nullptr,
         nullptr, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target);
        std::vector<std::string> build = c.build;
        if (build.size() >= 2 && build[0] == "--password-env") {
            // The builder encrypts a folder's files: the archive's own folder.
            Build(folder + "/source", folder + "/setup.exe", build);
        } else {
            Build(zip, folder + "/setup.exe", build);
        }
        if (c.prepare) c.prepare();
        Program sfx = session->StartProgram(folder + "/setup.exe", c.args, c.environment);
        if (c.answer) c.answer();
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), c.code);
    }
    unsetenv("QUONDA_TEST_PW");
}

// A click on Close during the run and Yes: the person gave up.
TEST_F(InstallerTest, AnAbortedRunEndsWithTheCodeOfGivingUp) {
    const std::string zip = MakeZip({{"big.jpg", Noise(48 << 20, 3), quonda_test::UtcSeconds(2020, 1, 1, 0, 0, 0)}});
    const std::string exe = Build(zip, folder + "/setup.exe", {"--folder", WineSession::WindowsPath(folder + "/out")});
    Program sfx = session->StartProgram(exe);
    session->Driver({"wait", kSetupTitle});
    SlowRun slow(sfx.pid);
    Press(kIdOk, kSetupTitle);
    ASSERT_EQ(session->Driver({"visible", kSetupTitle, "201", "5000"}).exitCode, 0);
    session->Driver({"click", kSetupTitle, std::to_string(kIdCancel)});
    EXPECT_EQ(NextBox().Value("text"), "Abort unzip operation?");
    Press(kIdYes);
    EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 2);
}

// The program starts from the target folder by its full path there, with
// its arguments, and its exit code becomes the self-extractor's; a program
// of the same name beside the self-extractor never runs. With the box
// unticked nothing is started and the run ends as any other.
TEST_F(InstallerTest, TheProgramRunsFromTheTargetFolderUnlessTheBoxIsUnticked) {
    const std::string zip = ProbeZip();
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        const std::string target = folder + (ticked ? "/ticked" : "/unticked");
        const std::string exe = Build(zip, folder + "/setup.exe",
                                      {"--folder", WineSession::WindowsPath(target), "--run", "probe.exe -code 3",
                                       "--run-optional"});
        // Planted beside the download: the same probe, which would tell.
        fs::copy_file(PROBE_EXE, folder + "/probe.exe", fs::copy_options::overwrite_existing);
        fs::remove(where);
        Program sfx = session->StartProgram(exe, {}, ProbeTells());
        session->Driver({"wait", kSetupTitle});
        const std::string choice = ControlLine(*session, kIdRunWhenDone);
        EXPECT_EQ(choice.substr(choice.find(':') + 1), "Button:1:1:50010003:1:When &done unzipping open: probe.exe");
        if (!ticked) Press(kIdRunWhenDone, kSetupTitle);
        Press(kIdOk, kSetupTitle);
        if (ticked) {
            EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 3);
            const std::vector<std::string> told = Lines(ReadText(where));
            ASSERT_EQ(told.size(), 2u);
            EXPECT_EQ(told[0], "\"" + WineSession::WindowsPath(target) + "\\probe.exe\" -code 3");
            EXPECT_EQ(told[1], WineSession::WindowsPath(target));
        } else {
            EXPECT_EQ(NextBox().Value("text"), "2 file(s) unzipped successfully");
            Press(kIdOk);
            session->Driver({"gone", kCaption, "5000"});
            Press(kIdCancel, kSetupTitle);
            EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
            EXPECT_FALSE(fs::exists(where)) << "the program ran";
        }
        ExpectFolderHolds(target, FilesOf(entries), {});
    }
}

// A program that cannot be started (here a file that is no program) is
// reported with its path, and the run counts as failed.
TEST_F(InstallerTest, AProgramThatCannotStartIsReported) {
    const std::string zip = MakeZip({{"setup.exe", Prose(200, 1), quonda_test::UtcSeconds(2022, 1, 1, 0, 0, 0)}});
    const std::string target = folder + "/out";
    const std::string exe = Build(zip, folder + "/setup.exe", {"--run", "setup.exe"});
    Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
    const std::string text = NextBox().Value("text");
    EXPECT_EQ(text.substr(0, 6), "Error ");
    const std::string tail = " running command " + DriverText(WineSession::WindowsPath(target) + "\\setup.exe");
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail) << text;
    Press(kIdOk);
    EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 1);
}

// --temp: a new folder under TEMP, the run at once, the program there, and
// afterwards nothing left of the folder, also when the program failed.
// (Wine takes TEMP from its own registry, so the folder is found by the
// program's report and looked for from inside Wine.)
TEST_F(InstallerTest, TheTempFolderIsGoneAfterTheProgramWhateverItsCode) {
    const std::string zip = ProbeZip();
    for (int code : {0, 9}) {
        SCOPED_TRACE(code);
        const std::string exe =
            Build(zip, folder + "/setup.exe", {"--temp", "--run", "probe.exe -code " + std::to_string(code)});
        Program sfx = session->StartProgram(exe, {}, ProbeTells());
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), code);
        const std::vector<std::string> told = Lines(ReadText(where));
        ASSERT_EQ(told.size(), 2u);
        EXPECT_NE(told[1].find("\\QSX"), std::string::npos) << told[1];
        EXPECT_EQ(told[0], "\"" + told[1] + "\\probe.exe\" -code " + std::to_string(code));
        EXPECT_NE(session->Driver({"shortpath", told[1]}).exitCode, 0) << "still there: " << told[1];
    }
}

// Quiet: no window at any time, not even for the question an existing file
// would raise; the file stays as it was, the run ends with 1, and the log
// says why. Built to overwrite, the same run unzips everything.
TEST_F(InstallerTest, AQuietRunShowsNoWindowOverwritesNothingUnaskedAndLogs) {
    const std::string zip = ProbeZip();
    const std::string target = folder + "/out";
    const std::string log = folder + "/run.log";
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "built to overwrite" : "asks before overwriting");
        fs::remove_all(target);
        fs::create_directories(target);
        WriteBytes(target + "/readme.txt", {'o', 'l', 'd'});
        std::vector<std::string> options = {"--quiet", "--folder", WineSession::WindowsPath(target)};
        if (overwrite) options.push_back("--overwrite");
        const std::string exe = Build(zip, folder + "/setup.exe", options);
        // The watch starts first and waits for the program to appear.
        DriverResult watched;
        std::thread watch([&] { watched = session->Driver({"watch", "setup.exe", "20000"}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Program sfx = session->StartProgram(exe, {"/log", WineSession::WindowsPath(log)});
        const int code = session->Wait(sfx, kRunTimeoutMs);
        watch.join();
        EXPECT_EQ(watched.Value("windows"), "0") << watched.output;
        const std::vector<std::string> lines = Lines(ReadText(log));
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "start " + WineSession::WindowsPath(folder) + "\\setup.exe");
        EXPECT_EQ(lines[1], "folder " + WineSession::WindowsPath(target));
        EXPECT_EQ(lines[2], "file " + WineSession::WindowsPath(target) + "\\probe.exe");
        if (overwrite) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(lines[3], "file " + WineSession::WindowsPath(target) + "\\readme.txt");
            ExpectFolderHolds(target, FilesOf(entries), {});
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(lines[3], "message File " + WineSession::WindowsPath(target) +
                                    "\\readme.txt already exists.  Overwrite file?");
            EXPECT_EQ(ReadBytes(target + "/readme.txt"), Bytes({'o', 'l', 'd'}));
        }
        EXPECT_EQ(lines.back(), "exit " + std::to_string(code));
    }
}

// A default folder with variables: expanded where they are set, left as
// written where not (the person sees it), refused when it grows too long.
TEST_F(InstallerTest, TheDefaultFolderTakesEnvironmentVariables) {
    const std::string zip = ProbeZip();
    const std::string exe = Build(zip, folder + "/setup.exe", {"--quiet", "--folder", "%QTEST_ROOT%\\out"});
    Program quiet = session->StartProgram(exe, {}, {{"QTEST_ROOT", WineSession::WindowsPath(folder)}});
    EXPECT_EQ(session->Wait(quiet, kRunTimeoutMs), 0);
    ExpectFolderHolds(folder + "/out", FilesOf(entries), {});

    Program unset = session->StartProgram(exe, {"/noquiet"});
    session->Driver({"wait", kSetupTitle});
    const std::string field = ControlLine(*session, kIdFolder);
    EXPECT_EQ(field.substr(field.rfind(':') + 1), "%QTEST_ROOT%\\\\out");
    Press(kIdCancel, kSetupTitle);
    EXPECT_EQ(session->Wait(unset, kRunTimeoutMs), 2);

    Program tooLong = session->StartProgram(exe, {"/noquiet"}, {{"QTEST_ROOT", "C:\\" + std::string(255, 'x')}});
    EXPECT_EQ(NextBox().Value("text"), "The folder %QTEST_ROOT%\\\\out is longer than 260 characters once expanded.");
    Press(kIdOk);
    EXPECT_EQ(session->Wait(tooLong, kRunTimeoutMs), 1);
}

}  // namespace
}  // namespace wine
