// Extraction runs over spanned sets made by the builder: three and more
// floppy disks in drive A:, swapped as the prompts ask, in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <cstdlib>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "builder/spanned_set.h"
#include "platform/posix/test_control.h"
#include "support/archive_tools.h"
#include "support/entry_reader.h"
#include "support/extraction_rig.h"
#include "support/inflate_driver.h"
#include "support/own_file_fixture.h"
#include "support/synthetic_pe.h"

namespace quonda_test {
namespace {

namespace fs = std::filesystem;
using quonda::SpanForm;

// The disk a prompt asks for, or 0 for any other box.
int DiskAskedFor(const std::string& text) {
    int disk = 0;
    char drive = 0;
    if (std::sscanf(text.c_str(), "Please insert disk %d in drive %c:.", &disk, &drive) == 2 && drive == 'A')
        return disk;
    const std::string missing = "missing or has an incorrect label.\nInsert disk number ";
    size_t at = text.find(missing);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + missing.size());
}

int64_t Stamp(int n) { return UtcSeconds(2019, 1 + n, 10 + n, 8 + n, 30, 2 * n); }

// Files that straddle small volumes: stored noise, deflated text, an empty
// file, folders with and without their own entries.
Tree SetTree() {
    Tree tree;
    tree["intro.txt"] = FileItem(TextBytes(700, 1), Stamp(1));
    tree["media"].folder = true;
    tree["media/noise.bin"] = FileItem(RandomBytes(5000, 2), Stamp(2));
    tree["media/empty.dat"] = FileItem(Bytes(), Stamp(3));
    tree["docs"].folder = true;
    tree["docs/deep"].folder = true;
    tree["docs/deep/manual.txt"] = FileItem(TextBytes(40000, 3), Stamp(4));
    tree["z-last.bin"] = FileItem(RandomBytes(2500, 4), Stamp(5));
    return tree;
}

class SpannedExtraction : public ExtractionTest {
protected:
    // Builds the set, writes its disks under C:\disks, puts disk 1 in drive
    // A: and leaves the process as set-up leaves it for a spanned set: the
    // program's StubHeader loaded, OwnPath A:\SETUP.EXE, volume 1 open.
    void InstallSet(const Bytes& zip, SpanForm form, uint64_t diskSize) {
        quonda::SpanOptions span;
        span.diskSize = diskSize;
        span.form = form;
        disks_ = quonda::BuildSpannedSet(MakeSyntheticStub(), zip, quonda::BuildOptions{}, span);
        WriteDisks();
        LoadStubHeader(ReadHostFile(DiskFolder(1) + "/SETUP.EXE"));
        State.Spanned = 1;
        State.SpanExe = form == SpanForm::ExeVolumes;
        lstrcpyA(State.OwnPath, "A:\\SETUP.EXE");
        Insert(1);
        State.ArchiveFile = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_WRITE);
        ASSERT_NE(State.ArchiveFile, HFILE_ERROR);
    }

    void WriteDisks() {
        fs::remove_all(DriveHost("disks"));
        quonda::WriteSpannedSet(disks_, DriveHost("disks"));
    }

    std::string DiskFolder(int n) const { return DriveHost("disks/disk" + std::to_string(n)); }
    std::string VolumeOf(int n) const {
        return DiskFolder(n) + (State.SpanExe ? "/SETUP.EXE" : "/SETUP.ZIP");
    }
    void Insert(int n, bool labelled = true) {
        platform::SwapDisk('A', DiskFolder(n), labelled ? disks_[n - 1].label : "");
    }

    // Answers each disk prompt by putting in the disk it asks for: OK, or
    // Retry after "no disk of the set".
    void InsertDisksWhenAsked() {
        platform::OnMessageBox([this](const platform::MessageBoxCall& box) {
            int disk = DiskAskedFor(box.text);
            if (disk == 0) return;
            Insert(disk);
            if (box.style & MB_ABORTRETRYIGNORE) platform::QueueAnswer(IDRETRY);
        });
    }

    std::vector<quonda::Disk> disks_;
};

struct SetCase {
    const char* name;
    SpanForm form;
    uint64_t diskSize;
    const char* zipOptions;
};

// Printed by its name in test listings and failures, not as a byte dump.
void PrintTo(const SetCase& c, std::ostream* out) { *out << c.name; }

class SpannedSets : public SpannedExtraction, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SpannedSets, ExtractLikeTheArchiveOnOneFile) {
    const SetCase& c = GetParam();
    ScratchFolder source("source");
    Tree tree = SetTree();
    WriteTree(source.Path(), tree);
    Bytes zip = InfoZip(source.Path(), c.zipOptions, "intro.txt media docs z-last.bin");
    InstallSet(zip, c.form, c.diskSize);
    ASSERT_GE(disks_.size(), 3u);
    char password[] = "secret";
    State.PasswordText = password;
    InsertDisksWhenAsked();

    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    ExpectSameTree(tree, ReadTree(TargetHost()));
    EXPECT_EQ(State.FileCount, 5);
    // One request for each later disk, answered once.
    std::vector<std::string> expected;
    for (size_t n = 2; n <= disks_.size(); n++)
        expected.push_back("Please insert disk " + std::to_string(n) + " in drive A:.");
    EXPECT_EQ(BoxTexts(), expected);
    EXPECT_EQ(State.CurrentDisk, disks_.size());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SpannedSets,
    ::testing::Values(SetCase{"ExeVolumes", SpanForm::ExeVolumes, 5000, "-r -X"},
                      SetCase{"ZipVolumes", SpanForm::ZipVolumes, 4500, "-r -X"},
                      SetCase{"ExeVolumesStored", SpanForm::ExeVolumes, 12000, "-r -0"},
                      SetCase{"ZipVolumesSmall", SpanForm::ZipVolumes, 3500, "-r -X"},
                      SetCase{"ZipVolumesEncrypted", SpanForm::ZipVolumes, 4000, "-r -X -P secret"}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer that does not keep a record whole leaves its start at the end of
// one volume: the walk reads the signature or the local header again in full
// from the next volume.
TEST_F(SpannedExtraction, RecordCutAtAVolumeEndIsReadAgainOnTheNext) {
    ScratchFolder source("source");
    Tree tree = SetTree();
    WriteTree(source.Path(), tree);
    Bytes zip = InfoZip(source.Path(), "-r -X", "intro.txt media docs z-last.bin");
    for (const char* cut : {"half a signature", "signature and part of the header"}) {
        SCOPED_TRACE(cut);
        // A disk size at which a later volume starts with a local header.
        int found = 0;
        for (uint64_t diskSize = 3500; diskSize < 6000 && !found; diskSize += 37) {
            SetUp();
            InstallSet(zip, SpanForm::ZipVolumes, diskSize);
            for (int n = 2; n <= static_cast<int>(disks_.size()) && !found; n++) {
                Bytes volume = ReadHostFile(VolumeOf(n));
                if (volume.size() > 30 && volume[0] == 'P' && volume[1] == 'K' && volume[2] == 3 &&
                    volume[3] == 4)
                    found = n;
            }
        }
        ASSERT_NE(found, 0) << "no volume starts with a local header";
        Bytes next = ReadHostFile(VolumeOf(found));
        Bytes before = ReadHostFile(VolumeOf(found - 1));
        if (std::string(cut) == "half a signature") {
            before.insert(before.end(), next.begin(), next.begin() + 2);
        } else {
            before.insert(before.end(), next.begin(), next.begin() + 4 + 10);
            next.erase(next.begin(), next.begin() + 4);
        }
        WriteHostFile(VolumeOf(found - 1), before);
        WriteHostFile(VolumeOf(found), next);
        InsertDisksWhenAsked();
        ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
        ExpectSameTree(tree, ReadTree(TargetHost()));
    }
}

// A read that fails is a read error, in a spanned set too: it used to count
// as the end of the volume, and the walk asked for the next disk and went on
// there, past the records it could not read.
TEST_F(SpannedExtraction, ReadErrorInARecordIsNoVolumeEnd) {
    ScratchFolder source("source");
    Tree tree = SetTree();
    WriteTree(source.Path(), tree);
    Bytes zip = InfoZip(source.Path(), "-r -X", "intro.txt media docs z-last.bin");
    struct Case {
        const char* name;
        UINT count;    // the read that fails: the signature's or the local header's
        size_t skip;   // bytes from the second local header's start to that read
        int code;
    } cases[] = {{"signature", 4, 0, 8}, {"local header", 26, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        InstallSet(zip, SpanForm::ZipVolumes, 20000);
        // The second local header on volume 1 (behind the spanning marker and the first).
        Bytes volume = ReadHostFile(VolumeOf(1));
        const uint8_t signature[] = {'P', 'K', 3, 4};
        auto first = std::search(volume.begin(), volume.end(), signature, signature + 4);
        auto second = std::search(first + 4, volume.end(), signature, signature + 4);
        ASSERT_NE(second, volume.end());
        const LONG at = static_cast<LONG>(second - volume.begin() + c.skip);
        platform::FailReads([&](HFILE, LONG position, UINT count) { return position == at && count == c.count; });
        // No disk is to be asked for; if one is, giving up ends the run.
        platform::OnMessageBox([](const platform::MessageBoxCall& box) {
            if (DiskAskedFor(box.text)) platform::QueueAnswer(box.style & MB_ABORTRETRYIGNORE ? IDABORT : IDCANCEL);
        });
        EXPECT_EQ(Run(), GUARD_FAILED);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error reading A:\\SETUP.EXE.  Possible cause: bad disk or "
                                                       "file transfer error. <" + std::to_string(c.code) + ">"});
        EXPECT_EQ(State.CurrentDisk, 1);
        EXPECT_EQ(ReadTree(TargetHost()).size(), 1u);  // intro.txt only
        TearDown();
    }
}

TEST_F(SpannedExtraction, SkippedEntryIsSteppedOverAcrossTheVolumes) {
    ScratchFolder source("source");
    Tree tree = SetTree();
    WriteTree(source.Path(), tree);
    Bytes zip = InfoZip(source.Path(), "-r -X -0", "intro.txt media docs z-last.bin");
    // The stored noise runs over at least one volume end, wherever it falls;
    // the answer No leaves the file that is there.
    for (uint64_t diskSize : {4000, 4001, 4002, 4003}) {
        SCOPED_TRACE(diskSize);
        SetUp();
        InstallSet(zip, SpanForm::ZipVolumes, diskSize);
        fs::create_directories(TargetHost("media"));
        WriteHostFile(TargetHost("media/noise.bin"), Bytes{'o', 'l', 'd'});
        InsertDisksWhenAsked();
        platform::QueueAnswer(IDNO);
        ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
        Tree expected = tree;
        expected["media/noise.bin"] = FileItem(Bytes{'o', 'l', 'd'}, ReadTree(TargetHost())["media/noise.bin"].mtime);
        ExpectSameTree(expected, ReadTree(TargetHost()));
        EXPECT_EQ(State.FileCount, 4);
    }
}

TEST_F(SpannedExtraction, UnlabelledDisksGoOnWithIgnore) {
    ScratchFolder source("source");
    Tree tree = SetTree();
    WriteTree(source.Path(), tree);
    InstallSet(InfoZip(source.Path(), "-r -X", "intro.txt media docs z-last.bin"), SpanForm::ExeVolumes, 9000);
    // Copies of the disks without labels: every request is answered with
    // Ignore once the right copy is in.
    platform::OnMessageBox([this](const platform::MessageBoxCall& box) {
        int disk = DiskAskedFor(box.text);
        if (disk == 0) return;
        Insert(disk, false);
        if (box.style & MB_ABORTRETRYIGNORE) platform::QueueAnswer(IDIGNORE);
    });
    ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    ExpectSameTree(tree, ReadTree(TargetHost()));
    ASSERT_GE(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[0], "Please insert disk 2 in drive A:.");
    EXPECT_EQ(BoxTexts()[1], "The disk in the drive appears to be\nmissing or has an incorrect label.\n"
                             "Insert disk number 2.");
    EXPECT_EQ(BoxTexts().back(), "The disk in the drive appears to be\nmissing or has an incorrect label.\n"
                                 "Insert disk number " + std::to_string(disks_.size()) + ".");
}

TEST_F(SpannedExtraction, GivingUpAtAPromptEndsTheRunAndKeepsWhatCameBefore) {
    ScratchFolder source("source");
    Tree tree = SetTree();
    WriteTree(source.Path(), tree);
    Bytes zip = InfoZip(source.Path(), "-r -X -0", "intro.txt media docs z-last.bin");
    struct Case {
        const char* name;
        bool emptyDrive;  // the disk is taken out: "no disk of the set", Abort
        int answer;
    } cases[] = {{"Abort with the drive empty", true, IDABORT}, {"Cancel at the wrong disk", false, IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Disk 1 holds the program and intro.txt whole, and the start of the noise.
        InstallSet(zip, SpanForm::ZipVolumes, 4000);
        if (c.emptyDrive) {
            platform::OnMessageBox([](const platform::MessageBoxCall& box) {
                if (box.style == MB_OKCANCEL) platform::SwapDisk('A', "", "");
            });
        }
        platform::QueueAnswer(IDOK);
        platform::QueueAnswer(c.answer);
        platform::QueueAnswer(c.answer);
        EXPECT_EQ(Run(), GUARD_FAILED);
        EXPECT_EQ(State.OutputFile, 0);
        EXPECT_EQ(State.ArchiveFile, 0);
        // intro.txt came whole from disk 1; the noise stopped where disk 1 ended.
        Tree target = ReadTree(TargetHost());
        EXPECT_EQ(target["intro.txt"].bytes, tree["intro.txt"].bytes);
        const Bytes& noise = target["media/noise.bin"].bytes;
        ASSERT_LT(noise.size(), tree["media/noise.bin"].bytes.size());
        EXPECT_TRUE(std::equal(noise.begin(), noise.end(), tree["media/noise.bin"].bytes.begin()));
        EXPECT_FALSE(target.count("z-last.bin"));
        // Only the prompts: giving up shows nothing more.
        for (const auto& box : platform::MessageBoxes()) EXPECT_NE(box.style, static_cast<UINT>(MB_ICONERROR));
    }
}

}  // namespace
}  // namespace quonda_test
