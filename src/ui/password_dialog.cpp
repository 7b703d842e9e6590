// The password dialog: asked before a run of an archive marked as protected.
// It does not check the password; the first encrypted entry does. The text
// is kept in one block of exactly its length and the terminator, and
// never leaves it: no copy outlives the dialog.
#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "resources/control_ids.h"
#include "resources/message_data.h"
#include "resources/message_table.h"
#include "ui/dialogs.h"

// Clears a password's bytes before its memory is given back.
static void WipeText(char* text, int length) {
    volatile char* p = text;
    while (length-- > 0) *p++ = 0;
}

static void FreePassword(void) {
    if (!State.PasswordText) return;
    WipeText(State.PasswordText, lstrlenA(State.PasswordText));
    LocalFree(State.PasswordText);
    State.PasswordText = 0;
}

// OK with an empty field, or with no memory for the copy, leaves the dialog
// open; an earlier password is replaced only by a new one.
static void OnPasswordOk(HWND dialog) {
    char typed[PASSWORD_CHARS];
    int length = (int)GetDlgItemTextA(dialog, IDC_PWD_EDIT, typed, PASSWORD_CHARS);
    if (length == 0) return;
    FreePassword();
    State.PasswordText = (char*)LocalAlloc(LPTR, (SIZE_T)length + 1);
    if (State.PasswordText) {
        lstrcpyA(State.PasswordText, typed);
        EndDialog(dialog, 1);
    }
    WipeText(typed, length);
}

INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    int fontInUse = State.UseDialogFont && State.DialogFont;
    switch (message) {
    case WM_INITDIALOG:
        if (fontInUse) SendMessageA(dialog, WM_SETFONT, (WPARAM)State.DialogFont, TRUE);
        CenterOnScreen(dialog);
        return TRUE;  // the focus goes to the password field
    case WM_SETFONT: {
        // Only the field takes the replacement font; during creation it does
        // not exist yet.
        HWND field = GetDlgItem(dialog, IDC_PWD_EDIT);
        if (fontInUse && field) SendMessageA(field, WM_SETFONT, (WPARAM)State.DialogFont, TRUE);
        break;
    }
    case WM_COMMAND:
        if (wParam == IDOK) OnPasswordOk(dialog);
        else if (wParam == IDCANCEL) EndDialog(dialog, 0);
        break;
    }
    return FALSE;
}

BYTE AskPassword(HWND owner) {
    if (!State.EntryEncrypted) return 1;
    // The template is decoded afresh for every dialog, into a block of its
    // own, aligned as a dialog template must be.
    void* decoded = LocalAlloc(LPTR, PASSWORD_BLOCK_SIZE);
    if (!decoded) RaiseFatalError(NoResourcesMemoryText);
    DecodeResource(PasswordDialogBlob, PASSWORD_BLOB_BYTES, decoded);
    EnterSystemLoop();
    // 1 after OK, 0 after Cancel; a dialog that cannot be made (-1) goes on.
    BYTE result = (BYTE)DialogBoxIndirectParamA(State.ModuleInstance, (LPCDLGTEMPLATEA)decoded, owner,
                                                PasswordDlgProc, 0);
    LeaveSystemLoop();
    LocalFree(decoded);
    return result;
}
