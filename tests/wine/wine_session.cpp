/*
 * Runs Unix and Wine programs for the tests inside one shared session: a private Xvfb display, a
 * cached Wine prefix that only one run at a time may use, and a wineserver that stays up.
 * WineSession::Get makes the session once per process and starts it. Start runs StartDisplay,
 * PrepareWinePrefix and StartWineServer in that order, and stops at the first failure with error_
 * set. Every child goes through Spawn, which applies env_ and sends output to files, and through
 * Wait or WaitPid, which reap it or kill it after a timeout. Driver runs the driver program under
 * Wine and reads back its key=value output; Stop, called by a gtest environment at the end, ejects
 * disks and shuts down the server and the display.
 */
#include "wine/wine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace wine {
namespace {

namespace fs = std::filesystem;

// Bumped when the way the prefix is made changes, so that a cached one is remade.
const char kPrefixStamp[] = "quonda wine prefix 1: wineboot -i, virtual desktop 1024x768\n";

// Timeouts in milliseconds for Run; kPrefixTimeoutMs also bounds the session's first Wine program.
const int kPrefixTimeoutMs = 180000;  // wineboot -i takes 10-15 s; generous for slow machines
const int kToolTimeoutMs = 60000;     // wine reg, wineserver, convert

// A missing or unreadable file gives an empty string, which the stamp check then treats as a
// prefix that is not ready.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// For a forked child whose exec or set-up failed: _exit skips the exit handlers and stream flushes
// copied from the test process, and 127 is the code that Wait then reports.
void ExitChild() { _exit(127); }

// The last test binary's session, stopped by the test environment at the end.
WineSession* g_session = nullptr;

// TearDown runs after all tests, so the session's display and server do not outlive the test
// binary.
class WineEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (g_session) g_session->Stop();
    }
};

// Registered during static initialisation; gtest takes ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new WineEnvironment);

}  // namespace

// ---- driver output ------------------------------------------------------------------

std::vector<std::string> DriverResult::Values(const std::string& key) const {
    // Collects every line of the form key=value in output order, with the carriage return that
    // Wine output may carry removed.
    std::vector<std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The character after the key must be '=': for key "button", "button=1:OK" gives "1:OK"
        // while "buttons=2" is skipped.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
            values.push_back(line.substr(key.size() + 1));
    }
    return values;
}

// An absent key and an empty value both give ""; Has tells them apart.
std::string DriverResult::Value(const std::string& key) const {
    std::vector<std::string> values = Values(key);
    return values.empty() ? "" : values.front();
}

bool DriverResult::Has(const std::string& key) const { return !Values(key).empty(); }

// ---- the session --------------------------------------------------------------------

WineSession& WineSession::Get() {
    // A function-local static: the first call creates and starts the session, and later calls
    // return the same object even when starting failed. g_session lets the environment stop it;
    // the object is never deleted.
    static WineSession* session = [] {
        WineSession* s = new WineSession;
        g_session = s;
        s->Start();
        return s;
    }();
    return *session;
}

void WineSession::Start() {
    baseDir_ = WINE_TEST_DIR;
    prefix_ = baseDir_ + "/wine-prefix";
    fs::create_directories(baseDir_ + "/wine-work");
    fs::create_directories(baseDir_ + "/wine-screenshots");
    if (!fs::exists(QDRIVER_EXE)) {
        error_ = std::string("the driver is not built: ") + QDRIVER_EXE;
        return;
    }
    // Only one run at a time may use the prefix; the lock goes with the process.
    int lock = open((baseDir_ + "/wine-prefix.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    // flock blocks until any other holder lets go. The descriptor is never closed, so the lock
    // lasts until this process exits.
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        error_ = "cannot lock " + baseDir_ + "/wine-prefix.lock";
        return;
    }
    // Given to every spawned child: WINEDEBUG=-all silences Wine's debug output, the empty
    // override disables mscoree and mshtml, and TZ=UTC fixes the time zone.
    env_ = {{"WINEPREFIX", prefix_},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"TZ", "UTC"}};
    // DISPLAY joins env_ in StartDisplay, before any Wine program runs.
    if (StartDisplay() && PrepareWinePrefix()) StartWineServer();
}

bool WineSession::StartDisplay() {
    // Xvfb picks a free display itself and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return false;
    }
    // The child gets the pipe's write end as -displayfd and its standard streams on /dev/null.
    xvfb_ = fork();
    if (xvfb_ == 0) {
        close(fds[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when execlp fails; the pipe then closes without a number.
        ExitChild();
    }
    close(fds[1]);
    // The number is read up to the newline, waiting at most 20 s for each byte. A failed fork, a
    // closed pipe or a timeout leaves it empty.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (xvfb_ < 0 || number.empty()) {
        error_ = "Xvfb did not start (is it installed?)";
        return false;
    }
    display_ = ":" + number;
    env_["DISPLAY"] = display_;
    return true;
}

bool WineSession::PrepareWinePrefix() {
    // A server left over from an interrupted run would still hold its old display.
    Run({"wineserver", "-k"}, kToolTimeoutMs);
    Run({"wineserver", "-w"}, kToolTimeoutMs);
    const std::string stampFile = prefix_ + "/.quonda-prefix-ready";
    // The prefix is reused only when its stamp file holds exactly kPrefixStamp; otherwise it is
    // wiped and built again.
    if (fs::exists(stampFile) && ReadFile(stampFile) == kPrefixStamp) return true;

    fs::remove_all(prefix_);
    std::string log = baseDir_ + "/wine-work/wineboot.log";
    if (Run({"wineboot", "-i"}, kPrefixTimeoutMs, log, log) != 0) {
        error_ = "wineboot -i failed, see " + log;
        return false;
    }
    // A virtual desktop: closing a window costs ~5 ms instead of 2 s, and Wine draws frames.
    const std::vector<std::vector<std::string>> keys = {
        {"wine", "reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d", "Default", "/f"},
        {"wine", "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default", "/d", "1024x768", "/f"},
    };
    for (const auto& key : keys) {
        if (Run(key, kToolTimeoutMs, log, log) != 0) {
            error_ = "wine reg add failed, see " + log;
            return false;
        }
    }
    // The stamp is written last, after the set-up server has stopped, so a set-up that fails or is
    // interrupted leaves no stamp and is redone.
    Run({"wineserver", "-k"}, kToolTimeoutMs);
    Run({"wineserver", "-w"}, kToolTimeoutMs);
    std::ofstream(stampFile) << kPrefixStamp;
    return true;
}

bool WineSession::StartWineServer() {
    // -p keeps the server alive with no Wine program left, so each later program finds it running.
    if (Run({"wineserver", "-p"}, kToolTimeoutMs) != 0) {
        error_ = "wineserver -p failed";
        return false;
    }
    // Set before the first program runs, so that Stop kills the server even when that program
    // fails.
    serverUp_ = true;
    // The hang trap: the services started with the first process inherit its
    // output and never exit, so that process's output must go nowhere.
    if (Run({"wine", QDRIVER_EXE, "hello"}, kPrefixTimeoutMs) != 0) {
        error_ = "the first Wine program of the session failed";
        return false;
    }
    return true;
}

void WineSession::Stop() {
    // A disk left in would still be in the drive in the next run's prefix.
    for (char letter : std::set<char>(disksInserted_)) EjectDisk(letter);
    if (serverUp_) {
        Run({"wineserver", "-k"}, kToolTimeoutMs);
        Run({"wineserver", "-w"}, kToolTimeoutMs);
        serverUp_ = false;
    }
    if (xvfb_ > 0) {
        kill(xvfb_, SIGTERM);
        // Xvfb gets 10 s to exit after SIGTERM before SIGKILL; WaitPid also reaps it.
        if (WaitPid(xvfb_, 10000) == kTimedOut) kill(xvfb_, SIGKILL);
        xvfb_ = -1;
    }
}

// ---- processes ----------------------------------------------------------------------

pid_t WineSession::Spawn(const std::vector<std::string>& argv, const std::string& outFile,
                         const std::string& errFile, const std::map<std::string, std::string>& environment) {
    // The parent returns the child's pid, or -1 if fork failed; everything below runs only in the
    // child.
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The session's own prefix, server and display, whatever the user's
    // environment names: WINEPREFIX and DISPLAY are set below; these would
    // still lead elsewhere.
    for (const char* name : {"WINESERVER", "WINELOADER", "WINEDLLPATH", "WINEARCH", "WAYLAND_DISPLAY"}) unsetenv(name);
    // A variable named both in env_ and in the caller's map takes the caller's value.
    for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // One file for both streams shares one descriptor, so their output interleaves instead of each
    // stream overwriting the other from offset 0.
    int err = errFile == outFile ? out : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ExitChild();
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH for argv[0] and returns only on failure.
    execvp(args[0], args.data());
    ExitChild();
    return -1;
}

// Polls every 5 ms with WNOHANG. It returns the exit status, or 128 plus the signal for a child
// ended by a signal (SIGKILL gives 137). It returns -1 when waitpid fails, as for a pid already
// reaped, and kTimedOut at the deadline, with the child still running.
int WineSession::WaitPid(pid_t pid, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) return kTimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int WineSession::Run(const std::vector<std::string>& argv, int timeoutMs, const std::string& outFile,
                     const std::string& errFile) {
    Program p{Spawn(argv, outFile, errFile), argv.front(), outFile};
    return Wait(p, timeoutMs);
}

Program WineSession::StartProgram(const std::string& exePath, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv = {"wine", exePath};
    argv.insert(argv.end(), args.begin(), args.end());
    // The file name of a Unix or a Windows path ("A:\\SETUP.EXE").
    std::string name = exePath.substr(exePath.find_last_of("/\\:") + 1);
    // Output and errors share one log named after the file; starting the same name again truncates
    // it.
    std::string log = baseDir_ + "/wine-work/" + name + ".log";
    return Program{Spawn(argv, log, log, environment), exePath, log};
}

// A program already waited for has pid -1 and gives -1.
int WineSession::Wait(Program& program, int timeoutMs) {
    if (program.pid <= 0) return -1;
    int code = WaitPid(program.pid, timeoutMs);
    if (code == kTimedOut) {
        // On timeout the program is killed and reaped so that no zombie remains; the caller still
        // gets kTimedOut.
        kill(program.pid, SIGKILL);
        waitpid(program.pid, nullptr, 0);
    }
    // A second Wait then never waits on a pid that was reaped and may have been reused.
    program.pid = -1;
    return code;
}

DriverResult WineSession::Driver(const std::vector<std::string>& args, int timeoutMs) {
    // Each call writes a fresh numbered file that is removed after reading, so the outputs of
    // successive calls never mix.
    std::string outFile = baseDir_ + "/wine-work/driver-" + std::to_string(++driverRuns_) + ".out";
    std::vector<std::string> argv = {"wine", QDRIVER_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    DriverResult result;
    result.exitCode = Run(argv, timeoutMs, outFile);
    result.output = ReadFile(outFile);
    fs::remove(outFile);
    return result;
}

// Driver for commands that only succeed or fail; a failure prints the command, its exit code and
// its output to stderr.
bool WineSession::DriveCommand(const std::vector<std::string>& args) {
    DriverResult result = Driver(args);
    if (result.exitCode == 0) return true;
    std::string command = "qdriver";
    for (const std::string& a : args) command += " " + a;
    std::fprintf(stderr, "%s: exit code %d\n%s", command.c_str(), result.exitCode, result.output.c_str());
    return false;
}

bool WineSession::InsertDisk(char letter, const std::string& unixFolder) {
    // The mount manager takes a missing folder too, and shows it as an empty drive.
    std::error_code error;
    if (!fs::is_directory(unixFolder, error)) {
        std::fprintf(stderr, "InsertDisk: no folder %s\n", unixFolder.c_str());
        return false;
    }
    // Absolute and normalised, so the drive does not depend on the current folder.
    std::string folder = fs::absolute(unixFolder).lexically_normal().string();
    if (!DriveCommand({"mount", std::string(1, letter), folder})) return false;
    // Letters are kept upper-case, so 'a' and 'A' name the same drive for insert, eject and Stop.
    disksInserted_.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return true;
}

bool WineSession::EjectDisk(char letter) {
    if (!DriveCommand({"eject", std::string(1, letter)})) return false;
    disksInserted_.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return true;
}

// The driver writes a BMP through its Windows path and convert turns it into a PNG; "" means
// either step failed.
std::string WineSession::Screenshot(const std::string& caption, const std::string& name) {
    std::string bmp = baseDir_ + "/wine-screenshots/" + name + ".bmp";
    std::string png = baseDir_ + "/wine-screenshots/" + name + ".png";
    // An old PNG of this name is removed first, so a failed shot cannot pass it off as new.
    fs::remove(png);
    if (Driver({"screenshot", caption, WindowsPath(bmp)}).exitCode != 0) return "";
    bool converted = Run({"convert", bmp, png}, kToolTimeoutMs) == 0;
    fs::remove(bmp);
    return converted ? png : "";
}

std::string WineSession::WorkFolder(const std::string& name) {
    // Wiped and created again, so each test starts with an empty folder.
    std::string folder = baseDir_ + "/wine-work/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string WineSession::WindowsPath(const std::string& unixPath) {
    // In Wine's default set-up Z: maps to the Unix root: /tmp/a/x.bmp becomes Z:\tmp\a\x.bmp.
    std::string path = "Z:" + fs::absolute(unixPath).lexically_normal().string();
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace wine
