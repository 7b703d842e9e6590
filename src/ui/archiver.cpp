// The buttons that lead out of the dialog: Run archiver, Help and About.
#include "base/guard.h"
#include "base/sfx_state.h"
#include "common/base_name.h"
#include "resources/message_table.h"
#include "ui/archiver_command.h"
#include "ui/dialogs.h"

#define HELP_TEXT_CHARS 520  // message 38 with a file name of up to 259 characters

int RunArchiver(void) {
    char command[ARCHIVER_COMMAND_CHARS];
    // Shift held down asks for the description instead of the archiver.
    if (GetKeyState(VK_SHIFT) >= 0 && ReadArchiverCommand(command))
        return WinExec(command, SW_SHOWNORMAL) > 31;
    ShowMessageBox(State.MainWindow, LookupMessage(MSG_NO_ARCHIVER), MB_OK);
    return 0;
}

void ShowHelp(void) {
    char text[HELP_TEXT_CHARS];
    wsprintfA(text, LookupMessage(MSG_HELP), BaseName(State.OwnPath));
    ShowMessageBox(State.MainWindow, text, MB_OK);
}

void ShowAbout(HWND dialog) { ShowMessageBox(dialog, LookupMessage(MSG_ABOUT), MB_OK); }
