// Spanned sets are not followed yet: disk 1 is the program's own file, which
// set-up has already opened, so a request for it has nothing to do.
#include "extract/multi_volume.h"

void RequestDisk(uint16_t disk, int exe) {
    (void)disk;
    (void)exe;
}
