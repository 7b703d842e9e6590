// One extraction run under its own guard: a fatal error, a prompt given up
// or a confirmed abort ends the run, not the program.
#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/inflate.h"
#include "extract/extract_run.h"
#include "extract/folder_cache.h"
#include "extract/multi_volume.h"
#include "resources/message_table.h"

int RunExtraction(void) {
    State.ExtractRunning = 1;
    ForgetFolders();
    ExtractGuard startUpGuard = Guard;
    int code = InstallGuard();
    SetCursor(State.WaitCursor);
    if (code == 0) {
        if (State.Spanned) RequestDisk(1, State.SpanExe);
        // ".ZIP" volumes begin with the ZIP data; the program's own file and
        // ".EXE" volume 1 hold it behind the stub.
        if (!State.Spanned || State.SpanExe) {
            // An offset of 2 GiB or more is negative as a LONG, and -1 would
            // pass for the failed seek's own result.
            LONG offset = (LONG)StubHeader.ZipDataOffset;
            if (offset < 0 || _llseek(State.ArchiveFile, offset, FILE_BEGIN) != offset)
                RaiseFatalMessage(MSG_IO_ERROR);
        }
        WalkArchive();
    } else {
        // An unwinding from inside a deflated block leaves that block's
        // decoding tables where this call finds them (codec/inflate.cpp).
        ReleaseBlockTables();
        if (State.OutputFile) {
            // The file being written stays on disk as far as it got.
            _lclose(State.OutputFile);
            State.OutputFile = 0;
        }
    }
    SetCursor(State.ArrowCursor);
    State.ExtractRunning = 0;
    Guard = startUpGuard;
    return code;
}
