// The stub unzipping for real under Wine: archives made with Info-ZIP at test
// time, built into self-extractors with quonda-build and run unattended; what
// lands in the target folder, and the boxes for a damaged entry, a file that
// is already there and a set spread over floppy disks.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/utc_time.h"
#include "wine/sfx_e2e.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

using ExtractTest = SfxTest;

TEST_F(ExtractTest, UnattendedRunUnzipsEveryFileWithItsTimeAndShowsNothing) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string zip = MakeZip(entries);
    // The archive holds what the cases rely on: a stored entry and deflated ones.
    ASSERT_EQ(EntryMethods(ReadBytes(zip)), (std::map<std::string, int>{{"readme.txt", 8},
                                                                         {"docs/", 0},
                                                                         {"docs/empty.dat", 0},
                                                                         {"media/photo.jpg", 0},
                                                                         {"docs/guide/manual.txt", 8},
                                                                         {"logs/", 0}}));
    const struct {
        const char* name;
        const char* target;      // below the test's folder
        bool targetExists;
        std::vector<std::string> buildOptions;  // "@": the target's Windows path
        std::vector<std::string> arguments;     // "@": the target's Windows path
    } cases[] = {
        {"/auto and an existing folder", "out", true, {}, {"/auto", "@"}},
        {"/AUTO and a new quoted folder with a blank", "new out/inner", false, {}, {"/AUTO", "@"}},
        {"the builder's folder and flag 0x200", "preset", false, {"--folder", "@", "--flags", "200"}, {}},
    };
    int built = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/" + c.target;
        if (c.targetExists) fs::create_directories(target);
        auto withTarget = [&](std::vector<std::string> args) {
            for (std::string& a : args)
                if (a == "@") a = WineSession::WindowsPath(target);
            return args;
        };
        const std::string exe =
            Build(zip, folder + "/setup" + std::to_string(++built) + ".exe", withTarget(c.buildOptions));

        Program sfx = session->StartProgram(exe, withTarget(c.arguments));
        // A box would wait for an answer and keep it running.
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
        ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
    }
}

TEST_F(ExtractTest, DamagedStoredEntryStopsTheRunWithItsCrcAndStaysOnDisk) {
    const std::vector<Entry> entries = SampleEntries();
    const Entry& photo = Find(entries, "media/photo.jpg");
    // No stub CRC: the program must get as far as the entry's own check.
    const std::string exe = Build(MakeZip(entries), folder + "/setup.exe", {"--crc", "none"});

    // The entry is stored, so its bytes stand in the built file as they are.
    Bytes file = ReadBytes(exe);
    const size_t kDamageAt = 40000;
    const auto found = std::search(file.begin(), file.end(), photo.content.begin() + kDamageAt,
                                   photo.content.begin() + kDamageAt + 64);
    ASSERT_NE(found, file.end());
    *found ^= 0x01;
    WriteBytes(exe, file);
    Bytes damaged = photo.content;
    damaged[kDamageAt] ^= 0x01;

    const std::string target = folder + "/out";
    Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
    DriverResult box = session->Driver({"msgbox", kCaption});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    const std::string path = WineSession::WindowsPath(target + "/media/photo.jpg");
    EXPECT_EQ(box.Value("text"), DriverText("ZIP damaged: file " + path + ": Bad CRC " + Hex8(Crc32(damaged)) +
                                            " (should be " + Hex8(Crc32(photo.content)) +
                                            ").  Possible cause: file transfer error."));
    EXPECT_EQ(box.Value("icon"), "hand");
    EXPECT_EQ(box.Value("owner"), MainDialog("setup.exe"));
    EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});
    EXPECT_NE(session->Screenshot(kCaption, "extract-bad-crc"), "");

    Press(kIdOk);
    EXPECT_EQ(session->Wait(sfx), kExitFailed);
    // The damaged file is written whole, with its time; the entries after it are not reached.
    FolderContents files = FilesOf(entries);
    files["media/photo.jpg"].content = damaged;
    files.erase("docs/guide/manual.txt");
    ExpectFolderHolds(target, files, {"docs/"});
}

TEST_F(ExtractTest, FileAlreadyThereIsReplacedOnlyWhenTheAnswerSaysSo) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string zip = MakeZip(entries);
    const Bytes kOld = {'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'p', 'h', 'o', 't', 'o', '\n'};
    const time_t kOldTime = quonda_test::UtcSeconds(1990, 1, 2, 3, 4, 6);
    const struct {
        const char* name;
        std::vector<std::string> buildOptions;
        int answer;  // 0: no question
        bool replaced;
        bool runGoesOn;
    } cases[] = {
        {"Yes", {}, kIdYes, true, true},
        {"No", {}, kIdNo, false, true},
        {"Cancel", {}, kIdCancel, false, false},
        {"built with --overwrite", {"--overwrite"}, 0, true, true},
    };
    int built = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/out" + std::to_string(++built);
        fs::create_directories(target + "/media");
        WriteBytes(target + "/media/photo.jpg", kOld);
        SetFileTime(target + "/media/photo.jpg", kOldTime);
        const std::string exe =
            Build(zip, folder + "/setup" + std::to_string(built) + ".exe", c.buildOptions);

        Program sfx = session->StartProgram(exe, {"/auto", WineSession::WindowsPath(target)});
        if (c.answer) {
            DriverResult box = session->Driver({"msgbox", kCaption});
            ASSERT_EQ(box.exitCode, 0) << box.output;
            const std::string path = WineSession::WindowsPath(target + "/media/photo.jpg");
            EXPECT_EQ(box.Value("text"), DriverText("File " + path + " already exists.  Overwrite file?"));
            EXPECT_EQ(box.Value("icon"), "none");
            EXPECT_EQ(box.Value("owner"), MainDialog("setup" + std::to_string(built) + ".exe"));
            EXPECT_EQ(box.Values("button"), (std::vector<std::string>{"6:&Yes", "7:&No", "2:Cancel"}));
            if (c.answer == kIdYes) {
                EXPECT_NE(session->Screenshot(kCaption, "extract-overwrite"), "");
            }
            Press(c.answer);
        }
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), c.runGoesOn ? kExitDone : kExitDeclined);

        FolderContents files = FilesOf(entries);
        if (!c.replaced) files["media/photo.jpg"] = {kOld, kOldTime};
        std::vector<std::string> folders = {"docs/", "logs/"};
        if (!c.runGoesOn) {
            files.erase("docs/guide/manual.txt");
            folders.pop_back();
        }
        ExpectFolderHolds(target, files, folders);
    }
}

// One box of a run from floppy disks, and what the person at the drive does.
struct DiskStep {
    std::string text;
    const char* icon;
    std::vector<std::string> buttons;
    int insert;  // the disk put into the drive, 0: the drive emptied
    int press;
};

std::string InsertDiskText(int disk) { return "Please insert disk " + std::to_string(disk) + " in drive A:."; }
std::string MissingDiskText(int disk) {
    return "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number " +
           std::to_string(disk) + ".";
}
const std::vector<std::string> kOkCancel = {"1:OK", "2:Cancel"};
const std::vector<std::string> kAbortRetryIgnore = {"3:&Abort", "4:&Retry", "5:&Ignore"};

class SpannedExtractTest : public ExtractTest {
protected:
    // The next test finds drive A: empty, as after a run by hand.
    void TearDown() override {
        if (session && session->Ready()) session->EjectDisk('A');
    }

    // The disk folders <out>/disk1, ... of a set built with these options.
    std::vector<std::string> BuildSet(const std::string& zip, const std::string& out,
                                      const std::vector<std::string>& options) {
        Build(zip, out, options);
        std::vector<std::string> disks;
        while (fs::is_directory(out + "/disk" + std::to_string(disks.size() + 1)))
            disks.push_back(out + "/disk" + std::to_string(disks.size() + 1));
        return disks;
    }

    // Starts A:\SETUP.EXE from disk 1 of the set, unattended into target, and
    // answers the disk boxes as the steps say.
    Program RunFromDrive(const std::vector<std::string>& disks, const std::string& target,
                         const std::vector<DiskStep>& steps, const std::string& screenshotPrefix = "") {
        EXPECT_TRUE(session->InsertDisk('A', disks.front()));
        Program sfx = session->StartProgram("A:\\SETUP.EXE", {"/auto", WineSession::WindowsPath(target)});
        const std::string dialog = MainDialog("SETUP.EXE");
        std::string previous;
        int number = 0;
        for (const DiskStep& step : steps) {
            SCOPED_TRACE("box " + std::to_string(++number));
            DriverResult box = NextBox(previous);
            if (box.exitCode != 0 || box.Value("hwnd") == previous) {
                ADD_FAILURE() << "no new box:\n" << box.output;
                break;
            }
            previous = box.Value("hwnd");
            EXPECT_EQ(box.Value("text"), DriverText(step.text));
            EXPECT_EQ(box.Value("icon"), step.icon);
            EXPECT_EQ(box.Value("owner"), dialog);
            EXPECT_EQ(box.Values("button"), step.buttons);
            if (!screenshotPrefix.empty()) {
                EXPECT_NE(session->Screenshot(kCaption, screenshotPrefix + std::to_string(number)), "");
            }
            EXPECT_TRUE(step.insert ? session->InsertDisk('A', disks[step.insert - 1])
                                    : session->EjectDisk('A'));
            Press(step.press);
        }
        return sfx;
    }
};

TEST_F(SpannedExtractTest, SetOnThreeFloppiesUnzipsAsEachDiskIsInserted) {
    const std::vector<Entry> entries = SampleEntries();
    const std::string zip = MakeZip(entries);
    // Disk 2 is asked for while disk 1 is still in; the drive is emptied first,
    // then disk 2 goes in at the second box; disk 3 goes in at once.
    const std::vector<DiskStep> steps = {
        {InsertDiskText(2), "none", kOkCancel, 0, kIdOk},
        {MissingDiskText(2), "question", kAbortRetryIgnore, 2, kIdRetry},
        {InsertDiskText(3), "none", kOkCancel, 3, kIdOk},
    };
    const struct {
        const char* form;
        std::vector<std::string> firstDiskFiles;
        std::string volume;  // the volume file on every other disk
    } cases[] = {
        {"exe", {".windows-label", "SETUP.EXE"}, "SETUP.EXE"},
        {"zip", {".windows-label", "SETUP.EXE", "SETUP.ZIP"}, "SETUP.ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " volumes");
        // 45,000-byte disks: the 93 KB archive and the stub take three.
        const std::vector<std::string> disks =
            BuildSet(zip, folder + "/disks-" + c.form, {"--span-size", "45000", "--span-form", c.form});
        ASSERT_EQ(disks.size(), 3u);
        EXPECT_EQ(PathsUnder(disks[0]),
                  std::set<std::string>(c.firstDiskFiles.begin(), c.firstDiskFiles.end()));
        EXPECT_EQ(PathsUnder(disks[2]), (std::set<std::string>{".windows-label", c.volume}));

        const std::string target = folder + "/out-" + c.form;
        const std::string screenshots = c.form == std::string("exe") ? "extract-disk-box-" : "";
        Program sfx = RunFromDrive(disks, target, steps, screenshots);
        EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), 0);
        ExpectFolderHolds(target, FilesOf(entries), {"docs/", "logs/"});
    }
}

TEST_F(SpannedExtractTest, AbortWhileNoDiskIsInEndsTheRunAndKeepsWhatCameFromDiskOne) {
    const std::vector<Entry> entries = SampleEntries();
    const Bytes& photo = Find(entries, "media/photo.jpg").content;
    const std::vector<std::string> disks =
        BuildSet(MakeZip(entries), folder + "/disks", {"--span-size", "45000", "--span-form", "exe"});
    ASSERT_EQ(disks.size(), 3u);
    // The stored photo starts on disk 1 and goes on to disk 2.
    const Bytes volume = ReadBytes(disks[0] + "/SETUP.EXE");
    ASSERT_NE(std::search(volume.begin(), volume.end(), photo.begin(), photo.begin() + 64), volume.end());
    ASSERT_EQ(std::search(volume.begin(), volume.end(), photo.end() - 64, photo.end()), volume.end());

    const std::string target = folder + "/out";
    Program sfx = RunFromDrive(disks, target,
                               {
                                   {InsertDiskText(2), "none", kOkCancel, 0, kIdOk},
                                   {MissingDiskText(2), "question", kAbortRetryIgnore, 0, kIdAbort},
                               });
    EXPECT_EQ(session->Wait(sfx, kRunTimeoutMs), kExitFailed);
    FolderContents files = FilesOf(entries);
    files["media/photo.jpg"].cutShort = true;
    files.erase("docs/guide/manual.txt");
    ExpectFolderHolds(target, files, {"docs/"});
}

}  // namespace
}  // namespace wine
