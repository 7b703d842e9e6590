// The main dialog: the one window of the program. It names the file, takes
// the target folder and the overwrite choice, runs the extraction with the
// Meter or the status line showing progress, and reports the outcome.
//
// During a run the Unzip handler is still on the stack while the abort poll
// dispatches queued messages, so this procedure is re-entered for WM_TIMER
// and painting; the disabled Unzip button keeps a second run from starting.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "common/base_name.h"
#include "extract/extract_run.h"
#include "resources/control_ids.h"
#include "resources/message_table.h"
#include "ui/abort_poll.h"
#include "ui/dialogs.h"
#include "ui/folder_defaults.h"
#include "ui/installer.h"
#include "ui/meter.h"
#include "ui/run_display.h"

#define PROMPT_CHARS 128  // message 22 with a name of at most 24 characters
#define TITLE_CHARS  300  // the caption, " - " and a file name
#define STATUS_CHARS 64   // message 21 with a count

typedef HRESULT(WINAPI* GetMallocCall)(IMalloc** allocator);
typedef LPITEMIDLIST(WINAPI* BrowseCall)(BROWSEINFOA* info);
typedef BOOL(WINAPI* PathFromIdListCall)(LPCITEMIDLIST item, LPSTR path);

static int DialogFontInUse(void) { return State.UseDialogFont && State.DialogFont; }

static void SetControlFont(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control) SendMessageA(control, WM_SETFONT, (WPARAM)State.DialogFont, TRUE);
}

// The template asks for its own font; the two texts that name files take the
// replacement font on East Asian and Thai systems.
static void OnSetFont(HWND dialog) {
    if (!DialogFontInUse()) return;
    SetControlFont(dialog, IDC_PROMPT);
    SetControlFont(dialog, IDC_STATUS);
}

static void SetPrompt(HWND dialog) {
    char prompt[PROMPT_CHARS];
    const char* name = BaseName(State.OwnPath);
    if (lstrlenA(name) > PROMPT_NAME_CHARS) name = LookupMessage(MSG_THIS_FILE);
    wsprintfA(prompt, LookupMessage(MSG_PROMPT_UNZIP), name);
    SetDlgItemTextA(dialog, IDC_PROMPT, prompt);
}

static void SetTitle(HWND dialog) {
    char title[TITLE_CHARS];
    wsprintfA(title, TitlePattern, SfxCaption, BaseName(State.OwnPath));
    SetWindowTextA(dialog, title);
    if (StubHeader.Flags & SFXF_TITLE_FROM_CAPTION)
        SetWindowTextA(dialog, State.CustomCaption[0] ? State.CustomCaption : LookupMessage(MSG_SETUP));
}

// The checkbox that lets the person skip the program run after the run
// (SFXF_RUN_OPTIONAL): "When done unzipping open: <program>", ticked.
// Hidden otherwise.
static void ShowRunChoice(HWND dialog) {
    HWND choice = GetDlgItem(dialog, IDC_RUN_WHEN_DONE);
    if (!HasRunCommand() || !(StubHeader.Flags & SFXF_RUN_OPTIONAL)) {
        ShowWindow(choice, SW_HIDE);
        return;
    }
    char label[PATH_WORK_CHARS];
    int length = lstrlenA(lstrcpyA(label, LookupMessage(MSG_WHEN_DONE)));
    RunProgramName(label + length);
    SetWindowTextA(choice, label);
    SendMessageA(choice, BM_SETCHECK, BST_CHECKED, 0);
}

// 1 when a full run is to be followed by the program.
static int RunProgramChosen(HWND dialog) {
    if (!HasRunCommand()) return 0;
    return !(StubHeader.Flags & SFXF_RUN_OPTIONAL) ||
           SendDlgItemMessageA(dialog, IDC_RUN_WHEN_DONE, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

static BOOL OnInitDialog(HWND dialog) {
    if (DialogFontInUse()) SendMessageA(dialog, WM_SETFONT, (WPARAM)State.DialogFont, TRUE);
    CenterOnScreen(dialog);
    if (!State.IsWindows4) DestroyWindow(GetDlgItem(dialog, IDC_BROWSE));
    SendDlgItemMessageA(dialog, IDC_OVERWRITE, BM_SETCHECK, (WPARAM)State.OverwriteAll, 0);
    ShowWindow(GetDlgItem(dialog, IDC_METER), SW_HIDE);
    State.ExtractRunning = 0;
    SetPrompt(dialog);
    SetTitle(dialog);
    SendDlgItemMessageA(dialog, IDC_FOLDER, EM_LIMITTEXT, PATH_CHARS - 1, 0);
    ResolveTargetFolder();
    SetDlgItemTextA(dialog, IDC_FOLDER, State.TargetFolder);
    State.MainWindow = dialog;
    ShowRunChoice(dialog);
    SetDlgItemTextA(dialog, IDC_STATUS, "");
    if (State.AutoMode) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    return TRUE;
}

// The Meter takes the status line's place for the rest of the run.
static void ShowMeter(HWND dialog, HWND meter) {
    HWND status = GetDlgItem(dialog, IDC_STATUS);
    if (status) ShowWindow(status, SW_HIDE);
    State.MeterShown = 1;
    ShowWindow(meter, SW_SHOW);
    InvalidateRect(meter, 0, FALSE);
}

static void RepaintMainWindow(void) {
    InvalidateRect(State.MainWindow, 0, FALSE);
    UpdateWindow(State.MainWindow);
}

// A large or spanned archive shows the Meter at once; a small one only when
// its run is still going after the timer's first tick.
static void PrepareMeter(HWND dialog) {
    State.MeterShown = 0;
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (!meter) return;
    SendMessageA(meter, MTR_SETPOS, 0, 0);
    SendMessageA(meter, MTR_SETRANGE, 100, 0);
    State.MeterTimer = 0;
    if (StubHeader.EndRecordOffset < DELAYED_METER_LIMIT && !(StubHeader.Flags & SFXF_SPANNED))
        State.MeterTimer = SetTimer(dialog, METER_TIMER_ID, METER_TIMER_MS, 0);
    if (!State.MeterTimer) ShowMeter(dialog, meter);
}

static void StopMeter(HWND dialog) {
    if (State.MeterTimer) KillTimer(dialog, METER_TIMER_ID);
    State.MeterTimer = 0;
    SendDlgItemMessageA(dialog, IDC_METER, MTR_SETPOS, 100, 0);
    RepaintMainWindow();
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (meter && State.MeterShown) {
        // The status line stays hidden: it is not shown again.
        ShowWindow(meter, SW_HIDE);
        RepaintMainWindow();
    }
}

// 1 when the folder in the field can be unzipped to; else says why.
static int AcceptFolder(HWND dialog) {
    GetDlgItemTextA(dialog, IDC_FOLDER, State.TargetFolder, PATH_CHARS);
    if (!State.TargetFolder[0]) {
        ShowMessageBox(dialog, LookupMessage(MSG_NO_FOLDER), MB_ICONERROR);
        return 0;
    }
    if (HasDbcsSeparator(State.TargetFolder)) {
        ShowMessageBox(dialog, FolderRefusalText, MB_ICONERROR);
        return 0;
    }
    return 1;
}

static void ReportOutcome(HWND dialog, int code) {
    char status[STATUS_CHARS];
    SetDlgItemTextA(dialog, IDC_STATUS, "");
    if (code) {
        SetDlgItemTextA(dialog, IDC_STATUS, LookupMessage(MSG_ABORTED));
        EndDialog(dialog, 1);
        return;
    }
    wsprintfA(status, LookupMessage(MSG_FILES_UNZIPPED), State.FileCount);
    SetDlgItemTextA(dialog, IDC_STATUS, status);
    if (RunProgramChosen(dialog)) {
        // The program takes over: the dialog goes out of its way and ends
        // when the program has been started (and, by default, has ended).
        ShowWindow(dialog, SW_HIDE);
        RunProgram();
        EndDialog(dialog, 1);
        return;
    }
    if (State.AutoMode) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    else ShowMessageBox(State.MainWindow, status, MB_OK);
}

static void OnUnzip(HWND dialog) {
    HWND unzip = GetDlgItem(dialog, IDOK);
    // From now on Enter means Close.
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    SendMessageA(unzip, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EnableWindow(unzip, FALSE);
    State.OverwriteAll = SendDlgItemMessageA(dialog, IDC_OVERWRITE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (AcceptFolder(dialog)) {
        SetDlgItemTextA(dialog, IDC_STATUS, "");
        if (AskPassword(dialog)) {
            PrepareMeter(dialog);
            int code = RunWithProgress();
            StopMeter(dialog);
            ReportOutcome(dialog, code);
        }
    }
    EnableWindow(unzip, TRUE);
}

// The shell library and the three calls of its folder browser, loaded at the
// first click on Browse rather than at start-up (under Wine the library
// takes some 20 ms to load, a run of a small archive's the whole of it).
// 1 when all three are there; every shell of Windows 95 and NT 4 has them.
static int LoadShell(void) {
    if (!State.Shell32Module) {
        State.Shell32Module = LoadLibraryA("Shell32.dll");
        if (!State.Shell32Module) return 0;
        State.BrowseForFolder = GetProcAddress(State.Shell32Module, "SHBrowseForFolder");
        State.GetShellMalloc = GetProcAddress(State.Shell32Module, "SHGetMalloc");
        State.PathFromIdList = GetProcAddress(State.Shell32Module, "SHGetPathFromIDList");
    }
    return State.BrowseForFolder && State.GetShellMalloc && State.PathFromIdList;
}

// The shell's folder browser; the choice goes into the field, unchecked. A
// shell without it takes the button away.
static void OnBrowse(HWND dialog) {
    IMalloc* allocator;
    char displayName[MAX_PATH];
    if (!LoadShell()) {
        DestroyWindow(GetDlgItem(dialog, IDC_BROWSE));
        return;
    }
    if (((GetMallocCall)(void*)State.GetShellMalloc)(&allocator) != S_OK) return;
    BROWSEINFOA info;
    memset(&info, 0, sizeof info);
    info.hwndOwner = dialog;
    info.pszDisplayName = displayName;
    info.lpszTitle = LookupMessage(MSG_UNZIP_TO_LABEL);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    EnterSystemLoop();
    LPITEMIDLIST item = ((BrowseCall)(void*)State.BrowseForFolder)(&info);
    LeaveSystemLoop();
    if (item) {
        if (((PathFromIdListCall)(void*)State.PathFromIdList)(item, State.TargetFolder))
            SetDlgItemTextA(dialog, IDC_FOLDER, State.TargetFolder);
        allocator->Free(item);
    }
    allocator->Release();
}

static void OnCommand(HWND dialog, WPARAM command) {
    // During a run the abort poll and the loops of the run's boxes deliver
    // what is posted or sent to the dialog, clicks of automation tools among
    // them. The buttons do nothing then; a close request (Alt+F4, the system
    // menu, the taskbar) asks as a click on Close does, and a Yes ends the
    // run at its next poll, which then ends the dialog.
    if (State.ExtractRunning) {
        if (command == IDCANCEL && ConfirmAbort()) State.AbortConfirmed = 1;
        return;
    }
    switch (command) {
    case IDOK: OnUnzip(dialog); break;
    case IDCANCEL: EndDialog(dialog, 1); break;
    case IDC_HELP: ShowHelp(); break;
    case IDC_ABOUT: ShowAbout(dialog); break;
    case IDC_RUN_ARCHIVER:
        if (RunArchiver()) EndDialog(dialog, 1);
        break;
    case IDC_BROWSE: OnBrowse(dialog); break;
    }
}

// The delayed Meter: considered once per run, at the first tick that finds
// no box or other popup of the dialog open, and shown only while less than
// a third of the output is written.
static void OnTimer(HWND dialog, WPARAM id) {
    if (id != METER_TIMER_ID || GetLastActivePopup(dialog) != dialog) return;
    if (State.MeterTimer) KillTimer(dialog, METER_TIMER_ID);
    State.MeterTimer = 0;
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (!meter || !State.ExtractRunning || State.BytesWritten >= StubHeader.TotalSize / 3) return;
    ShowMeter(dialog, meter);
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_SETFONT: OnSetFont(dialog); break;
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: OnCommand(dialog, wParam); break;
    case WM_TIMER: OnTimer(dialog, wParam); break;
    // A box of the run is open (an error, for one): what is pending of the
    // run's progress is painted behind it.
    case WM_ENTERIDLE:
        if (State.ExtractRunning) FlushRunDisplay(0);
        break;
    }
    return FALSE;
}
