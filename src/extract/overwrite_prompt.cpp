// The question before an existing file is overwritten.
#include "container/sfx_state.h"
#include "extract/output_path.h"
#include "extract/output_sink.h"
#include "resources/fixed_texts.h"
#include "resources/message_table.h"
#include "ui/control_ids.h"
#include "ui/guard.h"
#include "ui/meter.h"

int ConfirmOverwrite(void) {
    char text[OVERWRITE_TEXT_CHARS];
    if (State.OverwriteAll || PathExists(State.EntryName)) return 1;
    // The Meter shows what has been written before the run stops to ask.
    if (State.MeterShown) {
        SendDlgItemMessageA(State.MainWindow, IDC_METER, MTR_SETPOS,
                            MeterPercent(State.BytesWritten, StubHeader.TotalSize), 0);
        InvalidateRect(GetDlgItem(State.MainWindow, IDC_METER), 0, FALSE);
        UpdateWindow(State.MainWindow);
    }
    lstrcpyA(State.OutputName, State.EntryName);
    wsprintfA(text, LookupMessage(MSG_OVERWRITE), State.OutputName);
    int answer = ShowMessageBox(State.MainWindow, text, MB_YESNOCANCEL);
    if (answer == IDCANCEL) UnwindToGuard(GUARD_CANCELLED);
    return answer == IDYES;
}
