/*
 * Tests the drive and volume reports the platform layer builds from its drive map. These are the
 * type of each mapped drive, the label, serial and file system name, disk swaps on a removable
 * drive, and drives that have no disk or no mapping. The fixture maps C to the scratch folder with
 * the label SCRATCH, so tests can unmap or remap it.
 */
#include <string>

#include "platform_test_folder.h"

namespace {

using PlatformVolumes = PlatformTest;

// Failure returns "(failed)" so that it cannot be confused with an empty label. The preset text
// would show if a successful call wrote nothing.
std::string Label(const char* root) {
    char label[32] = "unchanged";
    if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) {
        return "(failed)";
    }
    return label;
}

TEST_F(PlatformVolumes, ReportsTheTypeOfMappedDrives) {
    // An empty host folder gives a drive that exists but holds no disk.
    platform::MapDrive('A', "", DRIVE_REMOVABLE);
    platform::MapDrive('D', root_, DRIVE_CDROM);
    struct Case {
        const char* root;
        UINT type;
    } cases[] = {
        {"A:\\", DRIVE_REMOVABLE},  // empty, but there
        {"c:\\", DRIVE_FIXED},
        {"C:/", DRIVE_FIXED},
        {"D:", DRIVE_CDROM},
        {"Z:\\", DRIVE_FIXED},
        {"Q:\\", DRIVE_NO_ROOT_DIR},
        {"C:\\sub\\", DRIVE_NO_ROOT_DIR},  // not a root
        {nullptr, DRIVE_FIXED},            // the current drive, Z:
    };
    for (const auto& c : cases) {
        // Lower case, a forward slash and a missing slash are all accepted as roots. A folder
        // below the root and an unmapped letter give DRIVE_NO_ROOT_DIR, and null means the current
        // drive.
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "(null)");
    }
    platform::UnmapDrive('D');
    EXPECT_EQ(GetDriveTypeA("D:\\"), (UINT)DRIVE_NO_ROOT_DIR);
}

TEST_F(PlatformVolumes, SwappedDiskBringsItsLabelSerialAndFiles) {
    MakeHostFolder("disk1");
    MakeHostFolder("disk2");
    WriteHostFile("disk2/part2", "x");
    platform::MapDrive('A', Host("disk1"), DRIVE_REMOVABLE, "DISK1");

    char fileSystem[16];
    DWORD serial1 = 0;
    ASSERT_TRUE(GetVolumeInformationA("A:\\", nullptr, 0, &serial1, nullptr, nullptr, fileSystem,
                                      sizeof fileSystem));
    EXPECT_STREQ(fileSystem, "FAT");
    EXPECT_EQ(Label("A:\\"), "DISK1");
    EXPECT_EQ(GetFileAttributesA("A:\\part2"), INVALID_FILE_ATTRIBUTES);

    // The swap changes the folder and label, gives the volume a new serial, and keeps the drive
    // type.
    platform::SwapDisk('A', Host("disk2"), "DISK2");
    DWORD serial2 = 0;
    ASSERT_TRUE(GetVolumeInformationA("A:\\", nullptr, 0, &serial2, nullptr, nullptr, nullptr, 0));
    EXPECT_NE(serial2, serial1);
    EXPECT_EQ(Label("A:\\"), "DISK2");
    EXPECT_EQ(GetFileAttributesA("A:\\part2"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetDriveTypeA("A:\\"), (UINT)DRIVE_REMOVABLE);
}

TEST_F(PlatformVolumes, EmptyDriveHasAVolumeButNoFiles) {
    platform::MapDrive('A', "", DRIVE_REMOVABLE, "IGNORED");
    // With no disk the label is empty rather than a failure, but paths on the drive are not found
    // and the drive cannot become current.
    platform::SwapDisk('A', "", "");
    EXPECT_EQ(Label("A:\\"), "");
    EXPECT_EQ(_lopen("A:\\file", OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(SetCurrentDirectoryA("A:\\"));
}

TEST_F(PlatformVolumes, UnmappedDriveHasNoVolume) {
    EXPECT_EQ(Label("C:\\"), "SCRATCH");
    platform::UnmapDrive('C');
    EXPECT_EQ(Label("C:\\"), "(failed)");
    // Asking about an unmapped drive fails with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Label("Q:\\"), "(failed)");
}

TEST_F(PlatformVolumes, LabelMustFitItsBuffer) {
    char label[7];  // "SCRATCH" needs 8
    // SCRATCH has 7 characters and the terminator needs one more byte, so a 7-byte buffer makes
    // the call fail instead of truncating.
    EXPECT_FALSE(GetVolumeInformationA("C:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    char fits[8];
    EXPECT_TRUE(GetVolumeInformationA("C:\\", fits, sizeof fits, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(fits, "SCRATCH");
}

}  // namespace
