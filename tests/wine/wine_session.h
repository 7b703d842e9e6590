// The Wine session the end-to-end tests run in: one Xvfb display, one Wine
// prefix (made once and kept in the build folder), one persistent wineserver,
// all started at the first use in a test-binary run and stopped at its end.
//
// Windows programs are started with `wine`, always with </dev/null; the first
// program of the server session is a throw-away run of the driver with all its
// output to /dev/null, so that the services Wine starts then never hold a pipe
// or file the tests read. Every run has TZ=UTC and WINEDEBUG=-all.
#ifndef QUONDA_TESTS_WINE_WINE_SESSION_H
#define QUONDA_TESTS_WINE_WINE_SESSION_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace wine {

// What qdriver.exe printed: one "key=value" per line.
struct DriverResult {
    int exitCode = -1;
    std::string output;

    // The value of the first line with this key, or "" when there is none.
    std::string Value(const std::string& key) const;
    // The values of every line with this key, in order.
    std::vector<std::string> Values(const std::string& key) const;
    bool Has(const std::string& key) const;
};

// A started Windows program; Wait() collects its exit code.
struct Program {
    pid_t pid = -1;
    std::string exePath;
    std::string logPath;  // what it and Wine wrote to stdout and stderr
};

class WineSession {
public:
    // Wait() returns this when the program was still running at the deadline
    // (it is killed then).
    static constexpr int kTimedOut = -1000;

    // The session for this test-binary run, started at the first call.
    static WineSession& Get();

    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // Starts `wine exePath args...` without waiting; its output goes to a log in
    // the work folder named after the file (Program::logPath). `environment` adds
    // to or replaces the session's variables for this program only (LC_ALL for
    // another code page, WINEDEBUG for Wine's traces of its calls, say).
    Program StartProgram(const std::string& exePath, const std::vector<std::string>& args = {},
                         const std::map<std::string, std::string>& environment = {});
    // The program's exit code, or kTimedOut after killing it at the deadline.
    int Wait(Program& program, int timeoutMs = 30000);

    // Runs one qdriver.exe command and returns what it printed.
    DriverResult Driver(const std::vector<std::string>& args, int timeoutMs = 30000);

    // Screenshot of the window with this caption ("-": the whole screen), saved as
    // <build>/wine-screenshots/<name>.png; returns the PNG's path, "" on failure.
    std::string Screenshot(const std::string& caption, const std::string& name);

    // Puts the Unix folder as the disk into removable drive `letter` ('A'..'Z'),
    // replacing the disk there, through Wine's mount manager: a program that is
    // already running sees the new disk at its next call (label from the folder's
    // `.windows-label`, files). No set-up is needed, the mount makes the drive
    // removable. The drive and disk stay in the prefix until ejected; Stop()
    // ejects what is still inserted. False when the folder does not exist or the
    // mount failed (the driver's output goes to stderr).
    bool InsertDisk(char letter, const std::string& unixFolder);
    // Leaves removable drive `letter` with no disk. Under Wine its label then reads
    // "" and file calls fail with "not found".
    bool EjectDisk(char letter);

    // A fresh empty folder <build>/wine-work/<name> for one test's files.
    std::string WorkFolder(const std::string& name);

    // "Z:\dir\file" for a Unix path (Z: is the Unix root under Wine).
    static std::string WindowsPath(const std::string& unixPath);

    // Runs a Unix command with this session's environment, stdin from /dev/null and
    // stdout/stderr to the given files; returns its exit code or kTimedOut.
    int Run(const std::vector<std::string>& argv, int timeoutMs, const std::string& outFile = "/dev/null",
            const std::string& errFile = "/dev/null");

    // Stops the wineserver and Xvfb. Called once at the end of the run.
    void Stop();

private:
    WineSession() = default;
    void Start();
    bool StartDisplay();
    bool PrepareWinePrefix();
    bool StartWineServer();
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile,
                const std::map<std::string, std::string>& environment = {});
    int WaitPid(pid_t pid, int timeoutMs);
    bool DriveCommand(const std::vector<std::string>& args);

    std::string error_;
    std::string baseDir_;   // the build folder that holds the prefix, work files and screenshots
    std::string prefix_;    // WINEPREFIX
    std::string display_;   // ":N"
    pid_t xvfb_ = -1;
    bool serverUp_ = false;
    int driverRuns_ = 0;
    std::set<char> disksInserted_;  // drive letters, upper case
    std::map<std::string, std::string> env_;  // added to / replacing the inherited environment
};

// Base for the Wine tests: makes sure the session is up before each test.
class WineTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = &WineSession::Get();
        ASSERT_TRUE(session->Ready()) << "Wine session: " << session->Error();
    }
    WineSession* session = nullptr;
};

}  // namespace wine

#endif
