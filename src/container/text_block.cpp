// The TextBlock: five NUL-terminated strings between the stub image and the
// ZIP data (the second one read only as the program to run after a run). A block that is too long, whose strings are not all terminated
// inside it, or whose strings do not fit where they are copied, is refused
// as a corrupt header rather than cut or overrun.
#include <string.h>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "container/set_up.h"
#include "extract/multi_volume.h"

// Length of the string at text (terminated inside end), or -1.
static int TerminatedLength(const char* text, const char* end) {
    for (const char* p = text; p < end; p++)
        if (*p == 0) return (int)(p - text);
    return -1;
}

void ReadTextBlock(void) {
    char area[TEXT_BLOCK_MAX];
    uint32_t offset = StubHeader.TextBlockOffset;
    if (offset == 0) return;
    if (StubHeader.ZipDataOffset < offset || StubHeader.ZipDataOffset - offset > TEXT_BLOCK_MAX)
        RaiseHeaderCorrupt();
    uint32_t length = StubHeader.ZipDataOffset - offset;
    if (State.Spanned) RequestDisk(1, 1);
    if (_llseek(State.ArchiveFile, (LONG)offset, FILE_BEGIN) != (LONG)offset) RaiseHeaderCorrupt();
    if (_lread(State.ArchiveFile, area, length) != length) RaiseHeaderCorrupt();

    // Where each string goes and how long it may be; null: stepped over.
    // (Filled one by one: an initialised array of addresses would be a
    // writable template in the image.)
    static const int limits[5] = {PATH_CHARS - 1, PATH_CHARS - 1, STARTUP_BLOCK - 1, CAPTION_BLOCK - 1,
                                  INFO_BLOCK - 1};
    char* targets[5];
    targets[0] = State.TargetFolder;
    // String 2 is a command only when the flag says so: other builders
    // write text of their own there.
    targets[1] = StubHeader.Flags & SFXF_RUN_COMMAND ? State.RunCommand : 0;
    targets[2] = 0;
    targets[3] = StubHeader.Flags & SFXF_CUSTOM_CAPTION ? State.CustomCaption : 0;
    targets[4] = State.InfoText;

    const char* text = area;
    const char* end = area + length;
    for (int i = 0; i < 5; i++) {
        int len = TerminatedLength(text, end);
        if (len < 0) RaiseHeaderCorrupt();
        if (i == 2 && len > 0) {
            targets[2] = (char*)LocalAlloc(LPTR, STARTUP_BLOCK);
            if (!targets[2]) RaiseHeaderCorrupt();
            State.StartupMessage = targets[2];
        }
        if (targets[i]) {
            if (len > limits[i]) RaiseHeaderCorrupt();
            memcpy(targets[i], text, (size_t)len + 1);
        }
        text += len + 1;
    }
}
