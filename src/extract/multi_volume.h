// Spanned sets: moving between the volumes of a set.
#ifndef QUONDA_EXTRACT_MULTI_VOLUME_H
#define QUONDA_EXTRACT_MULTI_VOLUME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Makes sure disk `disk` is in the drive and opens its volume (".EXE" when exe
// is non-zero, else ".ZIP") as State.ArchiveFile at offset 0.
void RequestDisk(uint16_t disk, int exe);

#ifdef __cplusplus
}
#endif

#endif
