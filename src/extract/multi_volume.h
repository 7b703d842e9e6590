// Spanned sets: moving between the volumes of a set, one floppy disk each.
#ifndef QUONDA_EXTRACT_MULTI_VOLUME_H
#define QUONDA_EXTRACT_MULTI_VOLUME_H

#include <stdint.h>

#define NO_DISK_NUMBER 0xFFFF  // the disk in the drive has no label of the set

#ifdef __cplusplus
extern "C" {
#endif

// Makes sure disk `disk` is in the drive, asking the user until it is, and
// opens its volume (".EXE" when exe is non-zero, else ".ZIP") as
// State.ArchiveFile at offset 0.
void RequestDisk(uint16_t disk, int exe);
// The number in the label "PKBACK# n" of the disk in drive "X:", or
// NO_DISK_NUMBER.
uint16_t ReadDiskNumber(const char* drive);

#ifdef __cplusplus
}
#endif

#endif
