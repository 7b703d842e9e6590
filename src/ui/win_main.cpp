// The program's life: prepare, check, configure, run the dialog (or the
// quiet run), shut down. Every early end returns its exit code at once; the
// system reclaims what is left.
#include <string.h>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/run_log.h"
#include "base/sfx_state.h"
#include "container/set_up.h"
#include "resources/message_table.h"
#include "ui/dialogs.h"
#include "ui/installer.h"
#include "ui/start_up.h"

// Code pages whose dialogs need the replacement font: Thai, Japanese,
// Simplified Chinese, Korean, Traditional Chinese.
static int NeedsDialogFont(UINT codePage) {
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
           codePage == 950;
}

static HFONT CreateDialogFont(void) {
    LOGFONTA font;
    char* p = (char*)&font;
    for (unsigned i = 0; i < sizeof font; i++) p[i] = 0;
    font.lfHeight = 14;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS | CLIP_LH_ANGLES;
    font.lfQuality = PROOF_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH;
    lstrcpyA(font.lfFaceName, "Helv");
    return CreateFontIndirectA(&font);
}

// Makes the program's own folder the current directory.
static void EnterOwnFolder(void) {
    char path[512];
    if (!GetModuleFileNameA(0, path, sizeof path)) return;
    char* lastSeparator = 0;
    for (char* p = path; *p; p++)
        if (*p == '\\') lastSeparator = p;
    if (lastSeparator) *lastSeparator = 0;
    SetCurrentDirectoryA(path);
}

static char* AllocateText(SIZE_T size) { return (char*)LocalAlloc(LPTR, size); }

// Shows a start-up box without owner and returns the answer (in quiet mode
// only logs its text, and the answer is IDOK).
static int StartUpBox(const char* text, const char* caption, UINT style) {
    LogLine("message", text);
    if (State.Quiet) return IDOK;
    return MessageBoxA(0, text, caption, style);
}

// Expands the environment variables of the default folder
// (SFXF_EXPAND_FOLDER); an unset one stays as written. 0 when the result
// is longer than a folder may be.
static int ExpandDefaultFolder(void) {
    char expanded[PATH_WORK_CHARS];
    if (!(StubHeader.Flags & SFXF_EXPAND_FOLDER)) return 1;
    DWORD length = ExpandEnvironmentStringsA(State.TargetFolder, expanded, PATH_WORK_CHARS);
    if (length == 0 || length > PATH_CHARS) return 0;
    lstrcpyA(State.TargetFolder, expanded);
    return 1;
}

// 1 when the user accepts the start-up message (or there is none).
static int ShowStartupMessage(void) {
    if (!State.StartupMessage || State.Quiet) return 1;
    const char* caption = SfxCaption;
    if ((StubHeader.Flags & SFXF_CUSTOM_CAPTION) && State.CustomCaption[0])
        caption = State.CustomCaption;
    UINT buttons = MB_OK;
    if (StubHeader.Flags & SFXF_STARTUP_ASK)
        buttons = (StubHeader.Flags & SFXF_STARTUP_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
    int answer = StartUpBox(State.StartupMessage, caption, buttons | MB_TASKMODAL);
    if (answer == IDNO || answer == IDCANCEL) return 0;
    LocalFree(State.StartupMessage);
    State.StartupMessage = 0;
    return 1;
}

// The main dialog from its template, copied with the zeros behind it into a
// block of its own (the template's place in the table is not aligned as a
// dialog template must be). Its modal loop is the program's message loop.
static void RunMainDialog(void) {
    void* copy = LocalAlloc(LPTR, TEMPLATE_COPY_BYTES);
    if (copy) {
        memcpy(copy, LookupMessage(MSG_MAIN_DIALOG), TEMPLATE_COPY_BYTES);
        EnterSystemLoop();
        DialogBoxIndirectParamA(State.ModuleInstance, (LPCDLGTEMPLATEA)copy, 0, MainDialogProc, 0);
        LeaveSystemLoop();
        LocalFree(copy);
    }
}

static void ShutDown(void) {
    TearDownExtractor();
    LocalFree(State.CustomCaption);
    LocalFree(State.InfoText);
    LocalFree(State.MessageBuffer);
    LocalFree(MessageBase);
    if (State.Shell32Module) FreeLibrary(State.Shell32Module);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show) {
    (void)previous;
    (void)show;
    ResetState();
    State.Quiet = (StubHeader.Flags & SFXF_QUIET) != 0;
    ReadQuietOptions(tail);

    // Preparation.
    State.UseDialogFont = NeedsDialogFont(GetACP());
    if (State.UseDialogFont) State.DialogFont = CreateDialogFont();
    State.WaitCursor = LoadCursorA(0, IDC_WAIT);
    State.ArrowCursor = LoadCursorA(0, IDC_ARROW);
    EnterOwnFolder();
    State.ModuleInstance = instance;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    DWORD version = GetVersion();
    State.CustomCaption = AllocateText(CAPTION_BLOCK);
    State.InfoText = AllocateText(INFO_BLOCK);
    State.MessageBuffer = AllocateText(MESSAGE_BLOCK);
    if (!State.CustomCaption || !State.InfoText || !State.MessageBuffer) {
        StartUpBox(NotEnoughMemoryText, SfxCaption, MB_ICONERROR);
        return EXIT_FAILED;
    }
    GetModuleFileNameA(0, State.OwnPath, PATH_CHARS);
    ExpandOwnFileName(State.OwnPath);
    LogLine("start", State.OwnPath);

    // Guarded set-up and checks.
    if (InstallGuard()) return EXIT_FAILED;
    SetUpExtractor();
    if (!CheckOwnFile()) {
        StartUpBox(LookupMessage(MSG_DAMAGED), SfxCaption, MB_ICONERROR);
        return EXIT_FAILED;
    }
    if (HasInfoOption(tail)) {
        StartUpBox(State.InfoText, SfxCaption, MB_OK);
        return EXIT_DONE;
    }
    int major = (int)(version & 0xFF);
    if (version & 0x80000000u) {
        // Windows 95 and its family.
        if (major < 4) {
            StartUpBox(LookupMessage(MSG_NEEDS_WINDOWS4), SfxCaption, MB_OK);
            return EXIT_FAILED;
        }
        State.IsWindows4 = 1;
    } else {
        State.IsWindows4 = major >= 4;
    }
    if (StubHeader.CompleteMarker == 0) {
        StartUpBox(LookupMessage(MSG_INCOMPLETE), SfxCaption, MB_ICONERROR);
        return EXIT_FAILED;
    }
    if (!ExpandDefaultFolder()) {
        wsprintfA(State.MessageBuffer, FolderTooLongPattern, State.TargetFolder);
        StartUpBox(State.MessageBuffer, SfxCaption, MB_ICONERROR);
        return EXIT_FAILED;
    }

    // Configuration.
    State.OverwriteAll = (StubHeader.Flags & SFXF_OVERWRITE) != 0;
    State.EntryEncrypted = (StubHeader.Flags & SFXF_HAS_PASSWORD) != 0;
    RegisterMeterClass(State.ModuleInstance);
    if (!ShowStartupMessage()) return EXIT_DECLINED;
    if (StubHeader.Flags & SFXF_AUTO) State.AutoMode = 1;
    ParseOptions(tail);
    // A folder of its own under TEMP replaces every other, and the run
    // starts without waiting for the Unzip button.
    if (StubHeader.Flags & SFXF_TEMP_FOLDER) {
        if (!MakeTempFolder()) {
            StartUpBox(LookupMessage(MSG_NO_FOLDER), SfxCaption, MB_ICONERROR);
            return EXIT_FAILED;
        }
        State.AutoMode = 1;
    }

    // Closing the dialog without a full run is giving up.
    State.ExitCode = EXIT_DECLINED;
    if (State.Quiet) RunQuietly();
    else RunMainDialog();
    ShutDown();
    RemoveTempFolder();
    return (int)State.ExitCode;
}

extern "C" void __stdcall StubEntry(void) {
    EndProcess((DWORD)WinMain(GetModuleHandleA(0), 0, CommandTail(GetCommandLineA()), 0));
}
