// The program's windows: the main dialog, the Meter in it, the password
// dialog, and the boxes behind the main dialog's other buttons. The core
// reaches them through messages, not calls. Only the Meter builds natively
// too; the rest is Windows only.
#ifndef QUONDA_UI_DIALOGS_H
#define QUONDA_UI_DIALOGS_H

#include "platform/windows_api.h"

#define METER_TIMER_ID      69      // the delayed Meter's timer
#define METER_TIMER_MS      500
#define DELAYED_METER_LIMIT 0x80000 // end-record offsets from here show the Meter at once
#define PROMPT_NAME_CHARS   24      // longest file name the prompt names
#define TEMPLATE_COPY_BYTES 1024    // the main template and the zeros behind it
#define PASSWORD_CHARS      255     // 254 characters and the terminator

#ifdef __cplusplus
extern "C" {
#endif

// The "Meter" window class: a two-tone progress bar with the file name.
ATOM RegisterMeterClass(HINSTANCE instance);
LRESULT CALLBACK MeterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam);

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks for the password when the archive is marked as protected: 0 to give
// the run up, anything else to go on.
BYTE AskPassword(HWND owner);
INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Hands the own file to the registered archiver: non-zero when it started.
int  RunArchiver(void);
void ShowHelp(void);
void ShowAbout(HWND dialog);

// Moves a window to the middle of the screen, leaving its size and activation.
void CenterOnScreen(HWND window);

#ifdef __cplusplus
}
#endif

#endif
