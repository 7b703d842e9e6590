// The own-file check: the image's entry point must still be the one the
// builder recorded. A file rebuilt or packed after it was completed fails.
#include "base/sfx_state.h"
#include "common/little_endian.h"
#include "container/set_up.h"

#define DOS_HEADER_SIZE     64
#define ENTRY_POINT_FIELD   40   // in the PE signature, file and optional headers

int CheckOwnFile(void) {
    uint8_t* work = (uint8_t*)LocalAlloc(LPTR, PE_HEADERS_SPAN);
    if (!work) return 0;
    int result = 0;
    HFILE file = _lopen(State.OwnPath, OF_READ | OF_SHARE_DENY_NONE);
    if (file != HFILE_ERROR) {
        if (_lread(file, work, DOS_HEADER_SIZE) == DOS_HEADER_SIZE) {
            uint32_t peOffset = ReadU32(work + PE_OFFSET_FIELD);
            if (_llseek(file, (LONG)peOffset, FILE_BEGIN) == (LONG)peOffset &&
                _lread(file, work, PE_HEADERS_SPAN) == PE_HEADERS_SPAN) {
                result = ReadU32(work + ENTRY_POINT_FIELD) == StubHeader.EntryPoint;
            }
        }
        _lclose(file);
    }
    LocalFree(work);
    return result;
}
