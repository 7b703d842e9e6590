// Giving back what set-up took, at the normal end of the program.
#include "base/sfx_state.h"
#include "container/set_up.h"

void TearDownExtractor(void) {
    if (State.Window) LocalFree(State.Window);
    if (State.InputBuffer) LocalFree(State.InputBuffer);
    if (State.OutputBuffer) LocalFree(State.OutputBuffer);
    State.Window = State.InputBuffer = State.OutputBuffer = 0;
    if (State.ArchiveFile) {
        _lclose(State.ArchiveFile);
        State.ArchiveFile = 0;
    }
    if (State.OutputFile) {
        _lclose(State.OutputFile);
        State.OutputFile = 0;
    }
}
