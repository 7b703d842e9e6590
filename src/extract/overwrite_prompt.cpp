// The question before an existing file is overwritten: whether to ask, and
// the question as the front end is to put it.
#include "base/guard.h"
#include "base/sfx_state.h"
#include "extract/entry_names.h"
#include "extract/output_path.h"
#include "extract/run_front.h"
#include "resources/message_table.h"

int ConfirmOverwrite(void) {
    char text[OVERWRITE_TEXT_CHARS];
    if (State.OverwriteAll || EntryPathIsMissing(State.EntryName)) return 1;
    ShowableName(State.EntryName, State.OutputName);
    wsprintfA(text, LookupMessage(MSG_OVERWRITE), State.OutputName);
    int answer = AskOverwrite(text);
    if (answer == IDCANCEL) UnwindToGuard(GUARD_CANCELLED);
    return answer == IDYES;
}
