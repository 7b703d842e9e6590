// The program as a person meets it under Wine: the main dialog, its buttons
// and boxes, the password dialog, the Meter, the abort question, the start-up
// message and the command-line forms of unattended mode.
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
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

const int kIdHelp = 104;
const int kIdAbout = 112;
const int kIdRunArchiver = 113;
const int kIdBrowse = 115;
const int kIdPrompt = 101;
const int kIdOverwrite = 102;
const int kIdFolder = 106;
const int kIdStatus = 109;
const int kIdRunWhenDone = 111;
const int kIdMeter = 201;
const int kIdPasswordEdit = 402;
const int kVkReturn = 0x0D;
const char kPasswordCaption[] = "Quonda Self-Extractor - Password";
const char kArchiverKey[] = "HKCR\\quonda";

// One child window of a dialog as the driver reads it.
struct Control {
    std::string className;
    bool visible = false;
    bool enabled = false;
    unsigned long style = 0;
    int check = 0;
    std::string text;
};

std::map<int, Control> ParseControls(const DriverResult& result) {
    std::map<int, Control> controls;
    for (const std::string& line : result.Values("control")) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (int field = 0; field < 6; ++field) {
            size_t colon = line.find(':', start);
            parts.push_back(line.substr(start, colon - start));
            start = colon + 1;
        }
        Control c;
        c.className = parts[1];
        c.visible = parts[2] == "1";
        c.enabled = parts[3] == "1";
        c.style = std::stoul(parts[4], nullptr, 16);
        c.check = std::stoi(parts[5]);
        c.text = line.substr(start);
        controls[std::stoi(parts[0])] = c;
    }
    return controls;
}

bool IsDefaultButton(const Control& c) { return (c.style & 0x0F) == 1; }  // BS_DEFPUSHBUTTON

std::string Prompt(const std::string& name) {
    return "To unzip all files in " + name + " to the specified folder press the Unzip button.";
}

std::string HelpText(const std::string& name) {
    return "To unzip all files in " + name +
           " press the \"Unzip\" button. Files will be unzipped to the folder specified in the \"Unzip To "
           "Folder\" field. This folder will be created if it does not exist.\n\nYou can also unzip this file "
           "with a standard zip utility like Quonda or PKUNZIP.";
}

class DialogTest : public SfxTest {
protected:
    // The sample archive of the extraction tests.
    std::string SampleZip() {
        if (sampleZip_.empty()) sampleZip_ = MakeZip(SampleEntries());
        return sampleZip_;
    }

    std::string Title(const std::string& fileName) { return std::string(kCaption) + " - " + fileName; }

    std::map<int, Control> Controls(const std::string& caption) {
        DriverResult result = session->Driver({"controls", caption});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return ParseControls(result);
    }

    // Waits for the control to be visible without asking the program anything
    // (a slowed program is not kept waiting for it).
    bool WaitUntilVisible(const std::string& caption, int id, int timeoutMs) {
        return session->Driver({"visible", caption, std::to_string(id), std::to_string(timeoutMs)}).exitCode == 0;
    }

    // Sets the control's text; the driver takes "\\" for one backslash.
    void Type(const std::string& caption, int id, const std::string& text) {
        std::string escaped;
        for (char ch : text) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_EQ(session->Driver({"type", caption, std::to_string(id), escaped}).exitCode, 0);
    }

    // The box now shown: its text, icon, buttons and owner checked.
    void ExpectBox(const std::string& text, const std::string& icon, const std::vector<std::string>& buttons,
                   const std::string& owner, const std::string& screenshot = "") {
        DriverResult box = session->Driver({"msgbox", kCaption});
        ASSERT_EQ(box.exitCode, 0) << box.output;
        EXPECT_EQ(box.Value("text"), DriverText(text));
        EXPECT_EQ(box.Value("icon"), icon);
        EXPECT_EQ(box.Values("button"), buttons);
        EXPECT_EQ(box.Value("owner"), owner);
        if (!screenshot.empty()) {
            EXPECT_NE(session->Screenshot(kCaption, screenshot), "");
        }
    }

    // `wine reg ...`; its exit code (deleting a key that is not there fails).
    int WineReg(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"wine", "reg"};
        argv.insert(argv.end(), args.begin(), args.end());
        return session->Run(argv, 30000);
    }

    std::string sampleZip_;
};

TEST_F(DialogTest, DialogNamesTheFileAndUnzipsIntoTheFolderGiven) {
    const struct {
        const char* exeName;
        std::string prompt;
    } cases[] = {
        {"abcdefghijklmnopqrst.exe", Prompt("abcdefghijklmnopqrst.exe")},  // 24 characters: named
        {"abcdefghijklmnopqrstu.exe", Prompt("this self-extractor file")},  // 25: not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeName);
        const std::string target = folder + "/out-" + c.exeName;
        const std::string exe =
            Build(SampleZip(), folder + "/" + c.exeName, {"--folder", WineSession::WindowsPath(target)});
        Program sfx = session->StartProgram(exe);
        const std::string title = Title(c.exeName);
        const std::string dialog = MainDialog(c.exeName);

        auto controls = Controls(title);
        EXPECT_EQ(controls[kIdPrompt].text, DriverText(c.prompt));
        EXPECT_EQ(controls[kIdFolder].text, DriverText(WineSession::WindowsPath(target)));
        EXPECT_EQ(controls[kIdOverwrite].text, "&Overwrite files without prompting");
        EXPECT_EQ(controls[kIdOverwrite].check, 0);
        EXPECT_EQ(controls[kIdOk].text, "&Unzip");
        EXPECT_TRUE(IsDefaultButton(controls[kIdOk]));
        for (int id : {kIdOk, kIdCancel, kIdHelp, kIdAbout, kIdRunArchiver, kIdBrowse}) {
            EXPECT_TRUE(controls[id].visible && controls[id].enabled) << id;
        }
        EXPECT_FALSE(controls[kIdRunWhenDone].visible);
        EXPECT_FALSE(controls[kIdMeter].visible);
        EXPECT_TRUE(controls[kIdStatus].visible);
        EXPECT_EQ(controls[kIdStatus].text, "");
        EXPECT_NE(session->Screenshot(title, "dialog-before-unzip"), "");

        Press(kIdOk, title);
        ExpectBox("4 file(s) unzipped successfully", "none", {"1:OK"}, dialog, "dialog-files-unzipped");
        Press(kIdOk);
        ExpectFolderHolds(target, FilesOf(SampleEntries()), {"docs/", "logs/"});
        session->Driver({"gone", kCaption, "5000"});
        controls = Controls(title);
        EXPECT_EQ(controls[kIdStatus].text, "4 file(s) unzipped successfully");
        EXPECT_TRUE(controls[kIdStatus].visible);  // a quick run never shows the Meter
        EXPECT_TRUE(controls[kIdOk].enabled);
        EXPECT_TRUE(IsDefaultButton(controls[kIdCancel]));
        EXPECT_NE(session->Screenshot(title, "dialog-after-unzip"), "");

        Press(kIdCancel, title);
        EXPECT_EQ(session->Wait(sfx), 0);
    }
}

// Started under another form of its file name, the program names itself as
// the file system stores the name: in the title, the prompt and the Help text.
// Wine reports a module's file name as `wine` was given it (a program started
// by another program's CreateProcess gets the stored name), so the program
// is started by `wine` with that form.
TEST_F(DialogTest, StartedUnderAnotherFormOfItsNameTheProgramShowsTheStoredName) {
    const struct {
        const char* name;
        std::string stored;
        bool shortForm;          // started by the 8.3 form of its path, else by the name in capitals
        std::string promptName;  // what the prompt names
    } cases[] = {
        {"8.3 name", "Unpack My Files.exe", true, "Unpack My Files.exe"},
        {"name in capitals", "Unpack My Files.exe", false, "Unpack My Files.exe"},
        // 27 characters stored, 12 in the 8.3 form: the stored name decides.
        {"8.3 name of a name too long for the prompt", "Unpack The Photos Setup.exe", true,
         "this self-extractor file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exe = Build(SampleZip(), folder + "/" + c.stored, {});
        std::string started = WineSession::WindowsPath(folder) + "\\";
        if (c.shortForm) {
            DriverResult shortPath = session->Driver({"shortpath", WineSession::WindowsPath(exe)});
            ASSERT_EQ(shortPath.exitCode, 0) << shortPath.output;
            started = shortPath.Value("path");
            for (size_t at = started.find("\\\\"); at != std::string::npos; at = started.find("\\\\", at + 1))
                started.erase(at, 1);  // the driver doubles backslashes
            ASSERT_EQ(started.find(c.stored), std::string::npos) << started;
        } else {
            for (char ch : c.stored) started += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        Program sfx = session->StartProgram(started);
        const std::string title = Title(c.stored);
        DriverResult shown = session->Driver({"wait", title});
        if (shown.exitCode != 0) {
            ADD_FAILURE() << "no dialog titled \"" << title << "\"; the windows:\n" << session->Driver({"list"}).output;
            session->Wait(sfx, 1);  // ends it
            continue;
        }
        const std::string dialog = shown.Value("hwnd");
        EXPECT_EQ(Controls(title)[kIdPrompt].text, DriverText(Prompt(c.promptName)));
        Press(kIdHelp, title);
        ExpectBox(HelpText(c.stored), "none", {"1:OK"}, dialog);
        Press(kIdOk);
        session->Driver({"gone", kCaption, "5000"});
        Press(kIdCancel, title);
        EXPECT_EQ(session->Wait(sfx), kExitDeclined);
    }
}

TEST_F(DialogTest, TitleFromTheCaptionAndTheProgramsOwnFolder) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string title;
        std::string folderField;
    } cases[] = {
        {"title flag without a caption", {"--title-from-caption", "--folder", "."}, "Setup",
         WineSession::WindowsPath(folder)},
        {"title flag with a caption", {"--title-from-caption", "--caption", "Unpacking the Things"},
         "Unpacking the Things", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program sfx = session->StartProgram(Build(SampleZip(), folder + "/setup.exe", c.options));
        ASSERT_EQ(session->Driver({"wait", c.title}).exitCode, 0);
        if (!c.folderField.empty()) {
            EXPECT_EQ(Controls(c.title)[kIdFolder].text, DriverText(c.folderField));
        }
        Press(kIdCancel, c.title);
        EXPECT_EQ(session->Wait(sfx), kExitDeclined);
    }
}

TEST_F(DialogTest, EmptyFolderIsRefusedAndEnterThenMeansClose) {
    const std::string exe = Build(SampleZip(), folder + "/setup.exe", {});
    Program sfx = session->StartProgram(exe);
    const std::string title = Title("setup.exe");
    const std::string dialog = MainDialog("setup.exe");
    Type(title, kIdFolder, "");
    Press(kIdOk, title);
    ExpectBox("No folder specified.", "hand", {"1:OK"}, dialog);
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    auto controls = Controls(title);
    EXPECT_TRUE(controls[kIdOk].enabled);
    EXPECT_FALSE(IsDefaultButton(controls[kIdOk]));
    EXPECT_TRUE(IsDefaultButton(controls[kIdCancel]));
    // Enter in the folder field now closes the dialog instead of unzipping.
    Type(title, kIdFolder, WineSession::WindowsPath(folder + "/never"));
    session->Driver({"key", title, std::to_string(kIdFolder), std::to_string(kVkReturn)});
    EXPECT_EQ(session->Wait(sfx), kExitDeclined);
    EXPECT_FALSE(fs::exists(folder + "/never"));
}

// What Wine's traces show of the folder browser's item lists: the value each
// SHBrowseForFolder call returned (8 hex digits, "00000000" when nothing was
// chosen; a relay trace of that call) and whether the shell's allocator freed
// that item afterwards (its trace channel olemalloc).
struct BrowserTrace {
    std::vector<std::string> returned;
    std::set<std::string> freed;
};

BrowserTrace ReadBrowserTrace(const std::string& log) {
    BrowserTrace trace;
    std::istringstream lines(ReadText(log));
    std::set<std::string> outstanding;
    auto hex = [](std::string text) {
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    for (std::string line; std::getline(lines, line);) {
        const size_t ret = line.find("Ret  shell32.SHBrowseForFolder");
        const size_t retval = line.find("retval=");
        if (ret != std::string::npos && retval != std::string::npos) {
            trace.returned.push_back(hex(line.substr(retval + 7, 8)));
            outstanding.insert(trace.returned.back());
        }
        const std::string freeMark = "trace:olemalloc:allocator_Free ";
        const size_t free = line.find(freeMark);
        if (free != std::string::npos) {
            const std::string address = hex(line.substr(free + freeMark.size(), 8));
            if (outstanding.erase(address)) trace.freed.insert(address);
        }
    }
    return trace;
}

// The shell's folder browser: the folder chosen there goes into the folder
// field, and Unzip puts the files into it; Cancel leaves the field as it was,
// typed text and all. The item list the browser returned is freed: the
// program runs with Wine's traces of the browser call and of the shell's
// allocator in its log.
TEST_F(DialogTest, FolderBrowserPutsTheChosenFolderInTheFieldAndCancelLeavesItAlone) {
    const char kBrowserCaption[] = "Browse for Folder";
    const int kIdBrowserPrompt = 14146;  // the browser's text above its tree
    const char kDebugKey[] = "HKCU\\Software\\Wine\\Debug";
    const std::string chosen = folder + "/chosen";
    fs::create_directories(chosen);
    const struct {
        const char* name;
        std::string typed;  // typed into the field before Browse, "" for nothing
        int button;         // pressed in the browser once the folder is picked
        std::string target;
    } cases[] = {
        {"a folder chosen with OK", "", kIdOk, chosen},
        {"a folder picked, then Cancel", folder + "/typed", kIdCancel, folder + "/typed"},
    };
    ASSERT_EQ(WineReg({"add", kDebugKey, "/v", "RelayInclude", "/d",
                       "shell32.SHBrowseForFolder;shell32.SHBrowseForFolderA", "/f"}),
              0);
    const std::string exe =
        Build(SampleZip(), folder + "/setup.exe", {"--folder", WineSession::WindowsPath(folder + "/default")});
    const std::string title = Title("setup.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program sfx = session->StartProgram(exe, {}, {{"WINEDEBUG", "trace+olemalloc,+relay"}});
        const std::string dialog = MainDialog("setup.exe");
        if (!c.typed.empty()) Type(title, kIdFolder, WineSession::WindowsPath(c.typed));
        Press(kIdBrowse, title);
        DriverResult browser = session->Driver({"wait", kBrowserCaption});
        ASSERT_EQ(browser.exitCode, 0) << browser.output;
        EXPECT_EQ(browser.Value("owner"), dialog);
        EXPECT_EQ(Controls(kBrowserCaption)[kIdBrowserPrompt].text, "Unzip to Folder:");
        DriverResult picked = session->Driver({"choose", kBrowserCaption, WineSession::WindowsPath(chosen)});
        EXPECT_EQ(picked.Value("chosen"), "chosen") << picked.output;
        Press(c.button, kBrowserCaption);
        EXPECT_EQ(session->Driver({"gone", kBrowserCaption, "5000"}).exitCode, 0);
        // The field as the dialog shows it once the browser call has returned.
        const std::string expected = DriverText(WineSession::WindowsPath(c.target));
        std::string field;
        for (int i = 0; i < 20 && field != expected; ++i) field = Controls(title)[kIdFolder].text;
        EXPECT_EQ(field, expected);

        Press(kIdOk, title);
        ExpectBox("4 file(s) unzipped successfully", "none", {"1:OK"}, dialog);
        Press(kIdOk);
        session->Driver({"gone", kCaption, "5000"});
        Press(kIdCancel, title);
        EXPECT_EQ(session->Wait(sfx), 0);
        ExpectFolderHolds(c.target, FilesOf(SampleEntries()), {"docs/", "logs/"});

        const BrowserTrace trace = ReadBrowserTrace(sfx.logPath);
        ASSERT_EQ(trace.returned.size(), 1u) << "no trace of the browser call in " << sfx.logPath;
        if (c.button == kIdOk) {
            EXPECT_NE(trace.returned[0], "00000000");
            EXPECT_EQ(trace.freed.count(trace.returned[0]), 1u) << "the item list the browser returned was not freed";
        } else {
            EXPECT_EQ(trace.returned[0], "00000000");
        }
        if (!HasFailure()) fs::remove(sfx.logPath);  // megabytes of traces
    }
    WineReg({"delete", kDebugKey, "/v", "RelayInclude", "/f"});
}

TEST_F(DialogTest, HelpAndAboutShowTheirTextsAndChangeNothing) {
    const std::string exe = Build(SampleZip(), folder + "/SETUP.EXE", {});
    Program sfx = session->StartProgram(exe);
    const std::string title = Title("SETUP.EXE");
    const std::string dialog = MainDialog("SETUP.EXE");
    Press(kIdHelp, title);
    ExpectBox(HelpText("SETUP.EXE"), "none", {"1:OK"}, dialog, "dialog-help");
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    Press(kIdAbout, title);
    DriverResult about = session->Driver({"msgbox", kCaption});
    EXPECT_EQ(about.Value("text").rfind("This self-extracting Zip file was created by\\nQuonda Self-Extractor", 0), 0u)
        << about.Value("text");
    EXPECT_EQ(about.Value("icon"), "none");
    EXPECT_EQ(about.Values("button"), std::vector<std::string>{"1:OK"});
    EXPECT_EQ(about.Value("owner"), dialog);
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    EXPECT_TRUE(Controls(title)[kIdOk].enabled);
    Press(kIdCancel, title);
    EXPECT_EQ(session->Wait(sfx), kExitDeclined);
}

// The archiver is probe.exe, which writes how it was started to PROBE_RECORD.
TEST_F(DialogTest, RunArchiverStartsTheRegisteredProgramWithTheQuotedOwnPath) {
    const std::string programs = folder + "/Program Files";
    fs::create_directories(programs);
    fs::copy_file(PROBE_EXE, programs + "/probe.exe");
    const std::string probe = WineSession::WindowsPath(programs + "/probe.exe");
    const std::string plain = WineSession::WindowsPath(folder + "/probe.exe");
    fs::copy_file(PROBE_EXE, folder + "/probe.exe");
    const std::string exe = Build(SampleZip(), folder + "/setup.exe", {});
    const std::string own = WineSession::WindowsPath(exe);
    const std::string record = folder + "/record.txt";
    const struct {
        const char* name;
        std::string value;  // "" : not registered
        std::string started;
    } cases[] = {
        {"not registered", "", ""},
        {"a program path and a quoted placeholder", plain + " \"%1\"", plain + " \"" + own + "\""},
        {"a quoted program path with a blank", "\"" + probe + "\" \"%1\"", "\"" + probe + "\" \"" + own + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(record);
        if (c.value.empty()) {
            WineReg({"delete", kArchiverKey, "/f"});
        } else {
            ASSERT_EQ(WineReg({"add", std::string(kArchiverKey) + "\\shell\\open\\command", "/ve", "/d", c.value,
                               "/f"}),
                      0);
        }
        Program sfx = session->StartProgram(exe, {}, {{"PROBE_RECORD", WineSession::WindowsPath(record)}});
        const std::string title = Title("setup.exe");
        const std::string dialog = MainDialog("setup.exe");
        Press(kIdRunArchiver, title);
        if (c.started.empty()) {
            DriverResult box = session->Driver({"msgbox", kCaption});
            EXPECT_EQ(box.Value("text").rfind("Quonda not found on your system.\\n\\n", 0), 0u) << box.output;
            EXPECT_EQ(box.Value("icon"), "none");
            EXPECT_EQ(box.Value("owner"), dialog);
            Press(kIdOk);
            session->Driver({"gone", kCaption, "5000"});
            Press(kIdCancel, title);
            EXPECT_EQ(session->Wait(sfx), kExitDeclined);
            continue;
        }
        EXPECT_EQ(session->Wait(sfx), kExitDeclined);  // the dialog ends once the archiver is started
        for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ReadText(record), c.started);
    }
    WineReg({"delete", kArchiverKey, "/f"});
}

// An archiver is registered but its program cannot be started: Run Quonda
// does nothing a person can see. The dialog stays open and shows no box:
// the next box is the one Help opens, and none is left after it.
TEST_F(DialogTest, RunArchiverWhoseProgramIsMissingLeavesTheDialogOpenAndShowsNothing) {
    WriteBytes(folder + "/notes.exe", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    const std::string here = WineSession::WindowsPath(folder);
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"no program at the path", here + "\\gone.exe \"%1\""},
        {"a quoted path into a folder that is not there", "\"" + here + "\\No Such Folder\\quonda.exe\" \"%1\""},
        {"a file that is not a program", here + "\\notes.exe \"%1\""},
    };
    const std::string exe = Build(SampleZip(), folder + "/setup.exe", {});
    const std::string title = Title("setup.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WineReg({"add", std::string(kArchiverKey) + "\\shell\\open\\command", "/ve", "/d", c.value, "/f"}),
                  0);
        Program sfx = session->StartProgram(exe);
        const std::string dialog = MainDialog("setup.exe");
        Press(kIdRunArchiver, title);
        Press(kIdHelp, title);
        DriverResult box = session->Driver({"msgbox", kCaption});
        if (box.exitCode != 0) {
            ADD_FAILURE() << "no box after Help: Run Quonda ended the dialog";
            session->Wait(sfx, 1000);
            continue;
        }
        EXPECT_EQ(box.Value("text"), DriverText(HelpText("setup.exe"))) << "Run Quonda showed a box";
        EXPECT_EQ(box.Value("owner"), dialog);
        Press(kIdOk);
        if (session->Driver({"gone", kCaption, "5000"}).exitCode != 0) {
            DriverResult left = session->Driver({"msgbox", kCaption});
            ADD_FAILURE() << "a box is still open: " << left.Value("text");
            Press(kIdOk);
        }
        auto controls = Controls(title);
        EXPECT_TRUE(controls[kIdOk].enabled && controls[kIdRunArchiver].enabled);
        EXPECT_EQ(controls[kIdStatus].text, "");
        Press(kIdCancel, title);
        EXPECT_EQ(session->Wait(sfx), kExitDeclined);
    }
    WineReg({"delete", kArchiverKey, "/f"});
}

// Entries encrypted by Info-ZIP: readme.txt always; a plain entry added
// after it when `plainLast`, so that the last entry a run reads is not.
class PasswordTest : public DialogTest {
protected:
    std::string EncryptedZip(bool plainLast) {
        std::vector<Entry> entries = {SampleEntries()[0]};
        std::string zip = MakeZip(entries, "-P secret", plainLast ? "mixed.zip" : "encrypted.zip");
        if (plainLast) {
            std::ofstream(folder + "/source/plain.txt") << "not encrypted\n";
            EXPECT_EQ(session->Run({"sh", "-c", "cd '" + folder + "/source' && zip -q -X '" + zip + "' plain.txt"},
                                   60000),
                      0);
        }
        return zip;
    }

    void AnswerPassword(const std::string& password, int button) {
        ASSERT_EQ(session->Driver({"wait", kPasswordCaption}).exitCode, 0);
        Type(kPasswordCaption, kIdPasswordEdit, password);
        Press(button, kPasswordCaption);
    }
};

TEST_F(PasswordTest, WrongPasswordEndsTheRunAndEmptyOkDoesNothing) {
    const std::string target = folder + "/out";
    const std::string exe = Build(EncryptedZip(false), folder + "/setup.exe",
                                  {"--password", "--folder", WineSession::WindowsPath(target)});
    Program sfx = session->StartProgram(exe);
    const std::string title = Title("setup.exe");
    const std::string dialog = MainDialog("setup.exe");
    Press(kIdOk, title);
    ASSERT_EQ(session->Driver({"wait", kPasswordCaption}).exitCode, 0);
    auto controls = Controls(kPasswordCaption);
    EXPECT_EQ(controls[401].text, "This self-extracting Zip file is password protected.\\n\\nPlease type the &password:");
    EXPECT_NE(controls[kIdPasswordEdit].style & 0x20, 0u);  // ES_PASSWORD
    EXPECT_NE(session->Screenshot(kPasswordCaption, "password-dialog"), "");
    AnswerPassword("", kIdOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(session->Driver({"wait", kPasswordCaption, "1000"}).exitCode, 0) << "closed by OK on an empty field";
    AnswerPassword("wrong", kIdOk);
    ExpectBox("Incorrect password specified", "hand", {"1:OK"}, dialog);
    Press(kIdOk);
    EXPECT_EQ(session->Wait(sfx), kExitFailed);  // "Unzip Aborted", and the dialog ends
    EXPECT_TRUE(PathsUnder(target).empty());
}

TEST_F(PasswordTest, CancelStartsNothingAndASecondUnzipAsksOnlyAfterAnEncryptedLastEntry) {
    const Entry readme = SampleEntries()[0];
    const struct {
        const char* name;
        bool plainLast;
        bool asksAgain;
    } cases[] = {{"last entry encrypted", false, true}, {"last entry plain", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + (c.plainLast ? "/out-mixed" : "/out-encrypted");
        const std::string exe = Build(EncryptedZip(c.plainLast), folder + "/setup.exe",
                                      {"--password", "--overwrite", "--folder", WineSession::WindowsPath(target)});
        Program sfx = session->StartProgram(exe);
        const std::string title = Title("setup.exe");
        const std::string dialog = MainDialog("setup.exe");

        Press(kIdOk, title);
        AnswerPassword("secret", kIdCancel);
        session->Driver({"gone", kPasswordCaption, "5000"});
        EXPECT_TRUE(Controls(title)[kIdOk].enabled);
        EXPECT_FALSE(fs::exists(target));

        Press(kIdOk, title);
        AnswerPassword("secret", kIdOk);
        ExpectBox(c.plainLast ? "2 file(s) unzipped successfully" : "1 file(s) unzipped successfully", "none",
                  {"1:OK"}, dialog);
        Press(kIdOk);
        session->Driver({"gone", kCaption, "5000"});
        EXPECT_EQ(ReadBytes(target + "/readme.txt"), readme.content);

        Press(kIdOk, title);
        if (c.asksAgain) {
            AnswerPassword("secret", kIdOk);
        } else {
            EXPECT_NE(session->Driver({"wait", kPasswordCaption, "1000"}).exitCode, 0) << "asked again";
        }
        ExpectBox(c.plainLast ? "2 file(s) unzipped successfully" : "1 file(s) unzipped successfully", "none",
                  {"1:OK"}, dialog);
        Press(kIdOk);
        session->Driver({"gone", kCaption, "5000"});
        Press(kIdCancel, title);
        EXPECT_EQ(session->Wait(sfx), 0);
    }
}

// The builder zips and encrypts a folder itself; the program asks for the
// password and gives back the files as they were.
TEST_F(PasswordTest, FolderEncryptedByTheBuilderUnzipsWithItsPassword) {
    const std::vector<Entry> entries = SampleEntries();
    MakeZip(entries);  // writes the entries below <folder>/source with their times
    const std::string exe = folder + "/setup.exe";
    const std::string target = folder + "/out";
    const std::string log = folder + "/build.log";
    ASSERT_EQ(session->Run({"sh", "-c",
                            "QPASS='Open, Sesame!' '" + std::string(QUONDA_BUILD_EXE) + "' '" + folder +
                                "/source' -o '" + exe + "' --stub '" + SFX_STUB_EXE +
                                "' --password-env QPASS --target-folder '" + WineSession::WindowsPath(target) + "'"},
                           60000, log, log),
              0)
        << ReadText(log);
    Program sfx = session->StartProgram(exe);
    const std::string title = Title("setup.exe");
    const std::string dialog = MainDialog("setup.exe");
    Press(kIdOk, title);
    AnswerPassword("Open, Sesame!", kIdOk);
    ExpectBox("4 file(s) unzipped successfully", "none", {"1:OK"}, dialog);
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    Press(kIdCancel, title);
    EXPECT_EQ(session->Wait(sfx), 0);
    ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
}

TEST_F(DialogTest, UnattendedFormsOfTheCommandLine) {
    const std::string exeFolder = folder + "/bin";
    fs::create_directories(exeFolder);
    const std::string exe = Build(SampleZip(), exeFolder + "/setup.exe", {});
    const std::string withBlank = folder + "/My Files";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string target;  // where the files land
    } cases[] = {
        {"quoted folder with a blank, rest ignored",
         {"/auto", "\"" + WineSession::WindowsPath(withBlank) + "\"", "rest"}, withBlank},
        {"/AUTOMATIC: the folder MATIC beside the program", {"/AUTOMATIC"}, exeFolder + "/MATIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One command line, as a person would type it: no quoting added.
        std::string commandLine = WineSession::WindowsPath(exe);
        for (const std::string& a : c.arguments) commandLine += " " + a;
        DriverResult run = session->Driver({"run", std::to_string(kRunTimeoutMs), commandLine}, kRunTimeoutMs + 10000);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.Value("exit"), "0");
        ExpectFolderHolds(c.target, FilesOf(SampleEntries()), {"docs/", "logs/"});
    }
}

TEST_F(DialogTest, NoautoKeepsTheDialogOpenDespiteTheFlag) {
    const std::string target = folder + "/out";
    const std::string exe =
        Build(SampleZip(), folder + "/setup.exe", {"--auto", "--folder", WineSession::WindowsPath(target)});
    Program sfx = session->StartProgram(exe, {"-noauto"});
    const std::string title = Title("setup.exe");
    MainDialog("setup.exe");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(target));
    Press(kIdCancel, title);
    EXPECT_EQ(session->Wait(sfx), kExitDeclined);
}

TEST_F(DialogTest, StartupMessageButtonsAndCaption) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* caption;
        std::vector<std::string> buttons;
        int answer;
        bool dialogFollows;
    } cases[] = {
        {"OK only", {}, kCaption, {"1:OK"}, kIdOk, true},
        {"Yes and No, No ends", {"--ask", "--caption", "Setup of Things"}, "Setup of Things", {"6:&Yes", "7:&No"},
         kIdNo, false},
        {"OK and Cancel, OK goes on", {"--ask", "--okcancel"}, kCaption, {"1:OK", "2:Cancel"}, kIdOk, true},
        {"OK and Cancel, Cancel ends", {"--ask", "--okcancel"}, kCaption, {"1:OK", "2:Cancel"}, kIdCancel, false},
        {"the OK/Cancel flag without asking: OK only", {"--okcancel"}, kCaption, {"1:OK"}, kIdOk, true},
    };
    int built = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = {"--startup-message", "Ready to unzip the things?"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const std::string name = "start" + std::to_string(++built) + ".exe";
        Program sfx = session->StartProgram(Build(SampleZip(), folder + "/" + name, options));
        DriverResult box = session->Driver({"msgbox", c.caption});
        ASSERT_EQ(box.exitCode, 0) << box.output;
        EXPECT_EQ(box.Value("text"), "Ready to unzip the things?");
        EXPECT_EQ(box.Value("icon"), "none");
        EXPECT_EQ(box.Value("owner"), "0");
        EXPECT_EQ(box.Values("button"), c.buttons);
        Press(c.answer, c.caption);
        if (c.dialogFollows) {
            MainDialog(name);
            Press(kIdCancel, Title(name));
        }
        EXPECT_EQ(session->Wait(sfx), kExitDeclined);
    }
}

// Wine reports another Windows version to a program named in AppDefaults.
TEST_F(DialogTest, OldWindowsVersions) {
    const std::string exe31 = Build(SampleZip(), folder + "/win31.exe", {});
    const std::string exe351 = Build(SampleZip(), folder + "/nt351.exe", {});
    ASSERT_EQ(WineReg({"add", "HKCU\\Software\\Wine\\AppDefaults\\win31.exe", "/v", "Version", "/d", "win31", "/f"}), 0);
    ASSERT_EQ(WineReg({"add", "HKCU\\Software\\Wine\\AppDefaults\\nt351.exe", "/v", "Version", "/d", "nt351", "/f"}), 0);

    Program old = session->StartProgram(exe31);
    ExpectBox("This 32-bit self-extracting Zip file requires Windows 95, 98 or NT", "none", {"1:OK"}, "0");
    Press(kIdOk);
    EXPECT_EQ(session->Wait(old), kExitFailed);

    Program nt = session->StartProgram(exe351);
    MainDialog("nt351.exe");
    auto controls = Controls(Title("nt351.exe"));
    EXPECT_EQ(controls.count(kIdBrowse), 0u) << "a Browse button on NT 3.51";
    EXPECT_EQ(controls.count(kIdOk), 1u);
    Press(kIdCancel, Title("nt351.exe"));
    EXPECT_EQ(session->Wait(nt), kExitDeclined);
}

// Code page 932: 0x95 0x5C is one character whose second byte is "\".
TEST_F(DialogTest, DoubleByteFolderIsRefusedOnAJapaneseSystem) {
    const std::string target = WineSession::WindowsPath(folder) + "\\\x95\x5C";
    const std::string exe = Build(SampleZip(), folder + "/setup.exe", {"--folder", target, "--auto"});
    Program sfx = session->StartProgram(exe, {}, {{"LC_ALL", "ja_JP.UTF-8"}});
    const std::string dialog = MainDialog("setup.exe");
    ExpectBox("The selected folder contains unsupported\ncharacters, please choose a different folder.", "hand",
              {"1:OK"}, dialog, "dialog-dbcs-refusal");
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    // The prompt and the status line in the replacement font (a person looks).
    EXPECT_NE(session->Screenshot(Title("setup.exe"), "dialog-code-page-932"), "");
    Press(kIdCancel, Title("setup.exe"));
    EXPECT_EQ(session->Wait(sfx), kExitDeclined);
    EXPECT_EQ(PathsUnder(folder), (std::set<std::string>{"archive.zip", "setup.exe", "source/", "source/docs/",
                                                         "source/docs/empty.dat", "source/docs/guide/",
                                                         "source/docs/guide/manual.txt", "source/logs/",
                                                         "source/media/", "source/media/photo.jpg",
                                                         "source/readme.txt", "zip.log", "quonda-build.log"}));
}

class MeterTest : public DialogTest {};

// A large archive shows the Meter at once; a click on Close during the run
// asks whether to abort: No goes on to the end, Yes ends the run with the
// file cut short. The click is queued as soon as the run has begun, so the
// poll after the first block finds it.
TEST_F(MeterTest, LargeArchiveShowsTheMeterAndCloseAsksToAbort) {
    const std::vector<Entry> entries = {{"big.jpg", Noise(48 << 20, 9), quonda_test::UtcSeconds(2020, 1, 1, 0, 0, 0)}};
    const std::string zip = MakeZip(entries);
    const struct {
        const char* name;
        int answer;
    } cases[] = {{"No", kIdNo}, {"Yes", kIdYes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/out-" + c.name;
        const std::string exe = Build(zip, folder + "/setup.exe", {"--folder", WineSession::WindowsPath(target)});
        Program sfx = session->StartProgram(exe);
        const std::string title = Title("setup.exe");
        const std::string dialog = MainDialog("setup.exe");
        auto slow = std::make_unique<SlowRun>(sfx.pid);  // the run lasts until the click has come
        Press(kIdOk, title);
        ASSERT_TRUE(WaitUntilVisible(title, kIdMeter, 5000));
        session->Driver({"click", title, std::to_string(kIdCancel)});
        ExpectBox("Abort unzip operation?", "question", {"6:&Yes", "7:&No"}, dialog,
                  c.answer == kIdNo ? "dialog-abort-question" : "");
        EXPECT_FALSE(Controls(title)[kIdStatus].visible);
        Press(c.answer);
        FolderContents files = FilesOf(entries);
        if (c.answer == kIdNo) {
            EXPECT_NE(session->Screenshot(title, "dialog-during-unzip"), "");
            slow.reset();
            DriverResult done = NextBox(session->Driver({"msgbox", kCaption}).Value("hwnd"));
            EXPECT_EQ(done.Value("text"), "1 file(s) unzipped successfully") << "the click closed the dialog";
            Press(kIdOk);
            session->Driver({"gone", kCaption, "5000"});
            Press(kIdCancel, title);
        } else {
            files["big.jpg"].cutShort = true;
        }
        EXPECT_EQ(session->Wait(sfx), c.answer == kIdNo ? kExitDone : kExitDeclined);
        ExpectFolderHolds(target, files, {});
    }
}

// While a run is in progress the buttons do nothing, however their commands
// arrive (automation tools post them): the run is held at the overwrite
// question while Help, About, Run Quonda, Browse and Unzip are sent to the
// dialog.
TEST_F(MeterTest, DuringARunTheButtonsDoNothing) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string target = folder + "/out";
    fs::create_directories(target + "/media");
    WriteBytes(target + "/media/photo.jpg", {'o', 'l', 'd'});
    const std::string exe =
        Build(MakeZip(entries), folder + "/setup.exe", {"--folder", WineSession::WindowsPath(target)});
    Program sfx = session->StartProgram(exe);
    const std::string title = Title("setup.exe");
    const std::string dialog = MainDialog("setup.exe");
    Press(kIdOk, title);
    const std::string question =
        "File " + WineSession::WindowsPath(target + "/media/photo.jpg") + " already exists.  Overwrite file?";
    ExpectBox(question, "none", {"6:&Yes", "7:&No", "2:Cancel"}, dialog);
    for (int id : {kIdHelp, kIdAbout, kIdRunArchiver, kIdBrowse, kIdOk})
        EXPECT_EQ(session->Driver({"command", title, std::to_string(id)}).exitCode, 0);
    // Only the question the run stopped at is left: no box and no folder
    // browser came of the commands, and no second run started.
    ExpectBox(question, "none", {"6:&Yes", "7:&No", "2:Cancel"}, dialog);
    EXPECT_NE(session->Driver({"wait", "Browse for Folder", "500"}).exitCode, 0) << "the folder browser opened";
    Press(kIdYes);
    DriverResult done = NextBox(session->Driver({"msgbox", kCaption}).Value("hwnd"));
    EXPECT_EQ(done.Value("text"), std::to_string(FilesOf(entries).size()) + " file(s) unzipped successfully");
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    EXPECT_EQ(Controls(title)[kIdFolder].text, DriverText(WineSession::WindowsPath(target)));
    Press(kIdCancel, title);
    EXPECT_EQ(session->Wait(sfx), 0);
    ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
}

// Closing the window while the Meter runs (Alt+F4, the taskbar) asks
// whether to abort, as a click on Close does: No lets the run go on to its
// end with the dialog open, Yes ends the run with the file cut short, and
// then the dialog.
TEST_F(MeterTest, ClosingTheWindowDuringARunAsksWhetherToAbort) {
    const std::vector<Entry> entries = {{"big.jpg", Noise(48 << 20, 11), quonda_test::UtcSeconds(2020, 1, 1, 0, 0, 0)}};
    const std::string zip = MakeZip(entries);
    for (int answer : {kIdNo, kIdYes}) {
        SCOPED_TRACE(answer == kIdYes ? "Yes" : "No");
        const std::string target = folder + "/out" + std::to_string(answer);
        const std::string exe = Build(zip, folder + "/setup.exe", {"--folder", WineSession::WindowsPath(target)});
        Program sfx = session->StartProgram(exe);
        const std::string title = Title("setup.exe");
        const std::string dialog = MainDialog("setup.exe");
        auto slow = std::make_unique<SlowRun>(sfx.pid);  // the run lasts until the close request has come
        Press(kIdOk, title);
        ASSERT_TRUE(WaitUntilVisible(title, kIdMeter, 5000));
        EXPECT_EQ(session->Driver({"close", title}).exitCode, 0);
        ExpectBox("Abort unzip operation?", "question", {"6:&Yes", "7:&No"}, dialog);
        slow.reset();
        Press(answer);
        FolderContents files = FilesOf(entries);
        if (answer == kIdNo) {
            DriverResult done = NextBox(session->Driver({"msgbox", kCaption}).Value("hwnd"));
            EXPECT_EQ(done.Value("text"), "1 file(s) unzipped successfully") << "the close request ended the dialog";
            Press(kIdOk);
            session->Driver({"gone", kCaption, "5000"});
            Press(kIdCancel, title);
        } else {
            files["big.jpg"].cutShort = true;
        }
        EXPECT_EQ(session->Wait(sfx), answer == kIdNo ? kExitDone : kExitDeclined);
        ExpectFolderHolds(target, files, {});
    }
}

// Many small files: the end record stays below 512 KiB, so the Meter waits
// for the timer, and a run that is still going at its first tick shows it.
TEST_F(MeterTest, SmallSlowArchiveShowsTheMeterAfterTheTimer) {
    std::vector<Entry> entries;
    for (int i = 0; i < 1500; ++i)
        entries.push_back({"f/" + std::to_string(i) + ".txt", Prose(40, i), quonda_test::UtcSeconds(2021, 1, 1, 0, 0, 0)});
    const std::string target = folder + "/out";
    const std::string exe =
        Build(MakeZip(entries), folder + "/setup.exe", {"--folder", WineSession::WindowsPath(target)});
    ASSERT_LT(fs::file_size(exe), 0x80000u);
    Program sfx = session->StartProgram(exe);
    const std::string title = Title("setup.exe");
    const std::string dialog = MainDialog("setup.exe");
    auto slow = std::make_unique<SlowRun>(sfx.pid);  // still running at the first tick
    Press(kIdOk, title);
    EXPECT_TRUE(WaitUntilVisible(title, kIdMeter, 10000)) << "no Meter";
    slow.reset();
    ExpectBox("1500 file(s) unzipped successfully", "none", {"1:OK"}, dialog);
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    auto controls = Controls(title);
    EXPECT_FALSE(controls[kIdMeter].visible);
    EXPECT_FALSE(controls[kIdStatus].visible);  // hidden for the Meter, it stays hidden
    Press(kIdCancel, title);
    EXPECT_EQ(session->Wait(sfx), 0);
    ExpectFolderHolds(target, FilesOf(entries), {});
}

// A small archive's Meter is decided at the first timer tick that finds no
// box of the dialog open: ticks while the overwrite question waits change
// nothing, and the first tick after the answer shows the Meter only while
// less than a third of the output is written. The status line tells
// afterwards: hidden for the Meter, it stays hidden; a run without the Meter
// leaves its count there.
TEST_F(MeterTest, DelayedMeterWaitsForTheOpenQuestionAndStaysAwayOnceAThirdIsWritten) {
    const time_t when = quonda_test::UtcSeconds(2021, 1, 1, 0, 0, 0);
    std::vector<Entry> small;  // long enough for a tick after the question
    for (int i = 0; i < 1500; ++i) small.push_back({"f/" + std::to_string(i) + ".txt", Prose(40, i), when});
    const struct {
        const char* name;
        std::vector<Entry> before;  // the entries before the one asked about
        bool meter;
    } cases[] = {
        {"asked at the first file: the Meter after the answer", {}, true},
        // 120,000 of 180,100 bytes written when the question comes.
        {"asked once a third is written: no Meter", {{"big.txt", Prose(120000, 7), when}}, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> entries = c.before;
        entries.push_back({"asked.txt", Prose(100, 99), when});
        entries.insert(entries.end(), small.begin(), small.end());
        const std::string suffix = std::to_string(++number);
        const std::string target = folder + "/out" + suffix;
        fs::create_directories(target);
        WriteBytes(target + "/asked.txt", {'o', 'l', 'd'});
        const std::string exe = Build(MakeZip(entries, "", "archive" + suffix + ".zip"), folder + "/setup.exe",
                                      {"--folder", WineSession::WindowsPath(target)});
        ASSERT_LT(fs::file_size(exe), 0x80000u);  // the end record below 512 KiB: the Meter waits for the timer
        Program sfx = session->StartProgram(exe);
        const std::string title = Title("setup.exe");
        const std::string dialog = MainDialog("setup.exe");
        Press(kIdOk, title);
        const std::string question =
            "File " + WineSession::WindowsPath(target + "/asked.txt") + " already exists.  Overwrite file?";
        ExpectBox(question, "none", {"6:&Yes", "7:&No", "2:Cancel"}, dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // two ticks or more come and go
        EXPECT_FALSE(Controls(title)[kIdMeter].visible) << "the Meter came while the question was open";
        const std::string asked = session->Driver({"msgbox", kCaption}).Value("hwnd");
        {
            SlowRun slow(sfx.pid);  // the run goes on past the first ticks after the answer
            Press(kIdYes);
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        }
        DriverResult done = NextBox(asked);
        const std::string count = std::to_string(FilesOf(entries).size()) + " file(s) unzipped successfully";
        EXPECT_EQ(done.Value("text"), count);
        Press(kIdOk);
        session->Driver({"gone", kCaption, "5000"});
        auto controls = Controls(title);
        EXPECT_FALSE(controls[kIdMeter].visible);
        EXPECT_EQ(controls[kIdStatus].visible, !c.meter) << (c.meter ? "no Meter" : "the Meter came");
        if (!c.meter) {
            EXPECT_EQ(controls[kIdStatus].text, count);
        }
        Press(kIdCancel, title);
        EXPECT_EQ(session->Wait(sfx), 0);
        ExpectFolderHolds(target, FilesOf(entries), {});
    }
}

class SpannedMeterTest : public MeterTest {
protected:
    // The next test finds drive A: empty.
    void TearDown() override {
        if (session && session->Ready()) session->EjectDisk('A');
    }
};

// A set on floppy disks shows the Meter as soon as the run starts, however
// small the set: it is up at the first disk box, before any tick could show
// it (ticks while a box is open change nothing).
TEST_F(SpannedMeterTest, SmallSetOnFloppiesShowsTheMeterAtOnce) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string target = folder + "/out";
    const std::string disks = folder + "/disks";
    Build(MakeZip(entries), disks, {"--span-size", "80000", "--folder", WineSession::WindowsPath(target)});
    ASSERT_TRUE(fs::is_directory(disks + "/disk2"));
    ASSERT_TRUE(session->InsertDisk('A', disks + "/disk1"));
    Program sfx = session->StartProgram("A:\\SETUP.EXE");
    const std::string title = Title("SETUP.EXE");
    const std::string dialog = MainDialog("SETUP.EXE");
    Press(kIdOk, title);
    std::string previous;
    for (int disk = 2; fs::is_directory(disks + "/disk" + std::to_string(disk)); ++disk) {
        SCOPED_TRACE("disk " + std::to_string(disk));
        DriverResult box = NextBox(previous);
        previous = box.Value("hwnd");
        ASSERT_EQ(box.Value("text"), "Please insert disk " + std::to_string(disk) + " in drive A:.");
        auto controls = Controls(title);
        EXPECT_TRUE(controls[kIdMeter].visible) << "no Meter at the disk box";
        EXPECT_FALSE(controls[kIdStatus].visible);
        EXPECT_TRUE(session->InsertDisk('A', disks + "/disk" + std::to_string(disk)));
        Press(kIdOk);
    }
    DriverResult done = NextBox(previous);
    EXPECT_EQ(done.Value("text"), "4 file(s) unzipped successfully");
    Press(kIdOk);
    session->Driver({"gone", kCaption, "5000"});
    EXPECT_FALSE(Controls(title)[kIdStatus].visible);  // hidden for the Meter, it stays hidden
    Press(kIdCancel, title);
    EXPECT_EQ(session->Wait(sfx), 0);
    ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
}

}  // namespace
}  // namespace wine
