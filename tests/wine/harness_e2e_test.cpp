// The harness and the driver, proved on probe.exe, a program whose windows are known.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "wine/wine_session.h"

namespace wine {
namespace {

using HarnessTest = WineTest;

// Starts the probe with no arguments, so it shows an error box captioned "Probe caption". The test
// checks the box's text, icon, missing owner and single OK button, then presses OK. It expects
// exit code 0 and the window gone within 5000 ms.
TEST_F(HarnessTest, ReadsAnErrorBoxPressesOkAndSeesTheExitCode) {
    Program probe = session->StartProgram(PROBE_EXE);

    // Waiting for the window first keeps the msgbox read below from running before the program has
    // shown anything; class "#32770" is the standard dialog class message boxes use.
    DriverResult shown = session->Driver({"wait", "Probe caption"});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    EXPECT_EQ(shown.Value("class"), "#32770");

    DriverResult box = session->Driver({"msgbox", "Probe caption"});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    // The driver reports a line break as a backslash followed by n, so the expected text spells it
    // that way.
    EXPECT_EQ(box.Value("text"), "Probe text\\nline 2");
    EXPECT_EQ(box.Value("owner"), "0");
    EXPECT_EQ(box.Value("icon"), "hand");
    EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});

    std::string png = session->Screenshot("Probe caption", "probe-error-box");
    EXPECT_TRUE(std::filesystem::exists(png)) << "no screenshot";

    // The argument "1" is the button id, matching the "1:OK" the driver listed for the box.
    EXPECT_EQ(session->Driver({"press", "Probe caption", "1"}).exitCode, 0);
    EXPECT_EQ(session->Wait(probe), 0);
    EXPECT_EQ(session->Driver({"gone", "Probe caption", "5000"}).exitCode, 0);
}

TEST_F(HarnessTest, TellsTheQuestionIconAndPassesTheButtonPressedOn) {
    // With -ask the probe asks a Yes/No question and exits with the id of the button pressed, so
    // pressing 7 must come back as exit code 7.
    Program probe = session->StartProgram(PROBE_EXE, {"-ask"});

    DriverResult box = session->Driver({"msgbox", "Probe question"});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    EXPECT_EQ(box.Value("icon"), "question");
    EXPECT_EQ(box.Values("button"), (std::vector<std::string>{"6:&Yes", "7:&No"}));

    session->Driver({"press", "Probe question", "7"});
    EXPECT_EQ(session->Wait(probe), 7);  // IDNO
}

TEST_F(HarnessTest, TypesIntoAnEditControlAndReadsItBack) {
    // Control 100 is the form's edit and starts as "start". Typing replaces its whole text, and
    // clicking control 1 exits with the text's length: "typed here" is 10 characters.
    Program probe = session->StartProgram(PROBE_EXE, {"-form"});

    EXPECT_EQ(session->Driver({"gettext", "Probe form", "100"}).Value("text"), "start");
    ASSERT_EQ(session->Driver({"type", "Probe form", "100", "typed here"}).exitCode, 0);
    EXPECT_EQ(session->Driver({"gettext", "Probe form", "100"}).Value("text"), "typed here");

    session->Driver({"click", "Probe form", "1"});
    EXPECT_EQ(session->Wait(probe), 10);  // Done exits with the length of the edit's text
}

TEST_F(HarnessTest, PassesAProgramsExitCodeWithoutAnyWindow) {
    Program probe = session->StartProgram(PROBE_EXE, {"-seven"});
    EXPECT_EQ(session->Wait(probe), 7);
}

// A 200 ms limit on a caption that never appears makes wait return 1 with an error field rather
// than block.
TEST_F(HarnessTest, WaitGivesUpWhenNoWindowComes) {
    DriverResult r = session->Driver({"wait", "No such window", "200"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.Has("error")) << r.output;
}

// A floppy disk as a host folder: its label and its files.
std::string MakeDisk(WineSession& session, const std::string& name, const std::string& label,
                     const std::map<std::string, std::string>& files) {
    // The .windows-label file holds the label the drive reports, as the volume checks below show.
    // Files are written in binary so each disk holds its content byte for byte.
    std::string folder = session.WorkFolder(name);
    std::ofstream(folder + "/.windows-label") << label << "\n";
    for (const auto& [file, content] : files) std::ofstream(folder + "/" + file, std::ios::binary) << content;
    return folder;
}

// Insert, swap, eject and reinsert in turn, each checked by a fresh volume query. After the eject
// the label and file list are empty, but the type stays removable.
TEST_F(HarnessTest, InsertsSwapsAndEjectsDisksInDriveA) {
    const std::string first = MakeDisk(*session, "disk-1", "PKBACK# 001", {{"DISK.TXT", "1"}, {"PART1.DAT", "x"}});
    const std::string second = MakeDisk(*session, "disk-2", "PKBACK# 002", {{"DISK.TXT", "2"}, {"PART2.DAT", "y"}});
    const struct {
        std::string disk;  // "": eject
        std::string label;
        std::vector<std::string> files;
    } steps[] = {
        {first, "PKBACK# 001", {".windows-label", "DISK.TXT", "PART1.DAT"}},
        {second, "PKBACK# 002", {".windows-label", "DISK.TXT", "PART2.DAT"}},
        {"", "", {}},
        {first, "PKBACK# 001", {".windows-label", "DISK.TXT", "PART1.DAT"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.disk.empty() ? "ejected" : step.disk);
        ASSERT_TRUE(step.disk.empty() ? session->EjectDisk('A') : session->InsertDisk('A', step.disk));
        DriverResult volume = session->Driver({"volume", "A"});
        ASSERT_EQ(volume.exitCode, 0) << volume.output;
        EXPECT_EQ(volume.Value("type"), "2") << volume.output;  // DRIVE_REMOVABLE, also with no disk
        EXPECT_EQ(volume.Value("label"), step.label) << volume.output;
        EXPECT_EQ(volume.Values("files"), step.files) << volume.output;
    }
}

// The box with this caption that replaced the one with handle `previous` (a
// closed box may still be found for a moment).
DriverResult NextBox(WineSession& session, const std::string& caption, const std::string& previous) {
    // Polls for up to 10 seconds. The loop stops on a driver failure, on a box with another
    // handle, or at the deadline, so callers still compare the handle themselves, as the test
    // below does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    DriverResult box;
    do {
        box = session.Driver({"msgbox", caption});
    } while (box.exitCode == 0 && box.Value("hwnd") == previous && std::chrono::steady_clock::now() < deadline);
    return box;
}

TEST_F(HarnessTest, ARunningProgramSeesEachDiskSwappedIn) {
    // The program runs from the first disk, as a self-extractor spread over disks does.
    const std::string first = MakeDisk(*session, "running-1", "PKBACK# 001", {{"DISK.TXT", "first disk"}});
    // The probe is copied onto the first disk and started from A:, so the running program's own
    // file sits on the medium being swapped.
    std::filesystem::copy_file(PROBE_EXE, first + "/SETUP.EXE");
    const std::string second = MakeDisk(*session, "running-2", "PKBACK# 002", {{"DISK.TXT", "second disk"}});
    const struct {
        std::string disk;  // "": eject
        std::string text;
    } swaps[] = {
        {second, "Disk: PKBACK# 002\\nFile: second disk"},
        {"", "Disk: \\nFile: error 2"},  // Wine: no label and no file (ERROR_FILE_NOT_FOUND)
        {first, "Disk: PKBACK# 001\\nFile: first disk"},
    };

    ASSERT_TRUE(session->InsertDisk('A', first));
    // With -disk A the probe shows drive A's label and the content of DISK.TXT. Each OK makes it
    // look again in a new box; Cancel ends it with 0.
    Program probe = session->StartProgram("A:\\SETUP.EXE", {"-disk", "A"});
    DriverResult box = session->Driver({"msgbox", "Probe disk"});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    EXPECT_EQ(box.Value("text"), "Disk: PKBACK# 001\\nFile: first disk");

    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.disk.empty() ? "ejected" : swap.disk);
        ASSERT_TRUE(swap.disk.empty() ? session->EjectDisk('A') : session->InsertDisk('A', swap.disk));
        // The disk is changed before OK is pressed, so the probe's next look reads the new drive
        // state.
        ASSERT_EQ(session->Driver({"press", "Probe disk", "1"}).exitCode, 0);  // OK: look again
        DriverResult next = NextBox(*session, "Probe disk", box.Value("hwnd"));
        ASSERT_NE(next.Value("hwnd"), box.Value("hwnd")) << "no new box after OK:\n" << next.output;
        EXPECT_EQ(next.Value("text"), swap.text);
        // Keeping the newest box's handle lets the next NextBox call tell a fresh box from the one
        // just closed.
        box = next;
    }

    // Cancel is id 2, and the probe ends with exit code 0 after it.
    session->Driver({"press", "Probe disk", "2"});  // Cancel
    EXPECT_EQ(session->Wait(probe), 0);
}

}  // namespace
}  // namespace wine
