// The quiet run (SFXF_QUIET, /quiet): no window at all. The folder follows
// the dialog's rules without the dialog, the password comes from the
// environment (never the command line, which other users can read), every
// question gets the answer that changes nothing, and the exit code and the
// log tell how it ended.
#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/run_log.h"
#include "base/sfx_state.h"
#include "resources/message_table.h"
#include "ui/dialogs.h"
#include "ui/folder_defaults.h"
#include "ui/installer.h"
#include "ui/run_display.h"

// The password of QUONDA_PASSWORD, when set; else the run meets the first
// encrypted entry without one and ends there.
static void TakeEnvironmentPassword(void) {
    char* password = (char*)LocalAlloc(LPTR, PASSWORD_CHARS);
    if (!password) return;
    DWORD length = GetEnvironmentVariableA("QUONDA_PASSWORD", password, PASSWORD_CHARS);
    if (length == 0 || length >= PASSWORD_CHARS) {
        LocalFree(password);
        return;
    }
    State.PasswordText = password;
}

void RunQuietly(void) {
    ResolveTargetFolder();
    LogLine("folder", State.TargetFolder);
    State.ExitCode = EXIT_FAILED;
    if (!State.TargetFolder[0]) {
        LogLine("message", LookupMessage(MSG_NO_FOLDER));
        return;
    }
    if (HasDbcsSeparator(State.TargetFolder)) {
        LogLine("message", FolderRefusalText);
        return;
    }
    if (State.EntryEncrypted) TakeEnvironmentPassword();
    if (RunWithProgress() == 0 && HasRunCommand()) RunProgram();
}
