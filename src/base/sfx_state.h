// SfxState: the process-wide state of one run of the self-extractor.
//
// Every member lives until the process ends and is zero at process start
// unless a value is noted. Members are grouped by the part of the program
// that owns (writes) them.
#ifndef QUONDA_BASE_SFX_STATE_H
#define QUONDA_BASE_SFX_STATE_H

#include <stdint.h>

#include "base/stub_header.h"
#include "platform/windows_api.h"

#define PATH_CHARS       261   // a path of at most 260 characters and its terminator
#define PATH_WORK_CHARS  520   // joining paths and creating folders
#define NAME_CHARS       264   // entry and output names
#define LOCAL_HEADER_SIZE 26   // local file header after its signature
#define WINDOW_BLOCK     32776 // the DEFLATE window: 32768 bytes used
#define IO_BLOCK         2068  // input and output buffers: 2048 bytes used
#define CAPTION_BLOCK    65
#define INFO_BLOCK       512
#define STARTUP_BLOCK    514
#define MESSAGE_BLOCK    500
#define CRC_SLICES       3
#define UNZIPPING_TEXT_CHARS 292 // "Unzipping " and a file name

// The process's exit code, unless a program run after the extraction gives its own.
#define EXIT_DONE        0     // every entry unzipped (or -info shown)
#define EXIT_FAILED      1     // a fatal error or a refusal
#define EXIT_DECLINED    2     // the person declined, cancelled or gave up

typedef struct SfxState {
    // ---- Start-up and user interface ----
    HINSTANCE ModuleInstance;       // the program's instance
    int       UseDialogFont;        // 1: dialogs use DialogFont (East Asian and Thai code pages)
    HFONT     DialogFont;           // replacement dialog font, or null
    HCURSOR   WaitCursor;           // system IDC_WAIT cursor
    HCURSOR   ArrowCursor;          // system IDC_ARROW cursor
    HMODULE   Shell32Module;        // the shell library, or null
    FARPROC   BrowseForFolder;      // "SHBrowseForFolder", or null
    FARPROC   GetShellMalloc;       // "SHGetMalloc", or null
    FARPROC   PathFromIdList;       // "SHGetPathFromIDList", or null
    int       IsWindows4;           // 1 on Windows 4 or later
    char      OwnPath[PATH_CHARS];  // full path of the program's .exe
    int       OverwriteAll;         // overwrite existing files without asking
    int       EntryEncrypted;       // current entry encrypted; preset from SFXF_HAS_PASSWORD
    int       AutoMode;             // unattended mode
    char      TargetFolder[PATH_CHARS]; // folder to unzip to
    char*     CustomCaption;        // 65-byte block: TextBlock string 4
    char*     InfoText;             // 512-byte block: TextBlock string 5
    char*     StartupMessage;       // 514-byte block: TextBlock string 3, or null
    char*     MessageBuffer;        // 500-byte block for formatted error texts
    HWND      MainWindow;           // the main dialog; null until it initialises
    int       MeterShown;           // the Meter is visible
    UINT_PTR  MeterTimer;           // id of the delayed-meter timer
    HFONT     MeterFont;            // the Meter's font: made at its first paint, deleted
                                    // at its WM_DESTROY; null before and after
    WORD      MeterWords[2];        // the Meter's range and position
    char*     PasswordText;         // the password entered, or null
    int       ExtractRunning;       // an extraction run is in progress
    int       AbortConfirmed;       // Close asked for during the run and confirmed: the next poll ends it
    DWORD     NextPollTick;         // tick count from which the abort poll asks the queue again
    DWORD     NextPaintTick;        // tick count from which the run's progress may be painted again
    int       ProgressPending;      // BytesWritten has moved on since the Meter was last painted
    int       StatusPending;        // StatusText is not yet in the status line
    char      StatusText[UNZIPPING_TEXT_CHARS]; // "Unzipping <file name>" for the status line
    DWORD     ExitCode;             // EXIT_ code of the process, or the started program's
    int       Quiet;                // no window at all: SFXF_QUIET, /quiet, /noquiet
    HFILE     LogFile;              // /log FILE: one line per event; 0 = none
    char      RunCommand[PATH_CHARS]; // TextBlock string 2 with SFXF_RUN_COMMAND: program and arguments
    int       TempFolderMade;       // TargetFolder is this run's own folder under TEMP

    // ---- Container ----
    HFILE     ArchiveFile;          // the open archive (own file or current volume); 0 = closed
    int       Spanned;              // SFXF_SPANNED
    int       SpanExe;              // SFXF_SPAN_EXE
    uint32_t  CrcTable[256];        // CRC-32 table, built once at set-up
    uint32_t  CrcValue;             // running CRC-32 register
    uint32_t  CrcSlices[CRC_SLICES][256]; // CrcTable extended by 1..3 zero bytes, built with it
    uint32_t  CrcLaneSteps[4][256]; // byte k of a word followed by 31 - k zero bytes, built with it
    uint8_t*  Window;               // 32776-byte block: the DEFLATE window
    uint8_t*  InputBuffer;          // 2068-byte block: archive input
    uint8_t*  OutputBuffer;         // 2068-byte block: the OutputSink's staging buffer
    char      SigLocal[5];          // "PK" 3 4, assembled at set-up
    char      SigCentral[5];        // "PK" 1 2
    char      SigEnd[5];            // "PK" 5 6
    char      SigSpan[5];           // "PK" 7 8
    char      SigSpanOnce[5];       // "PK00"

    // ---- Extraction engine ----
    HFILE     OutputFile;           // the file being written; 0 = none
    char      OutputName[NAME_CHARS]; // its full path
    char      EntryName[NAME_CHARS];  // the current entry's name
    int       NameIsUtf8;           // general-purpose bit 11: the entry's name is UTF-8
    int       NamePrefix;           // bytes of ANSI text (target folder, separator) before the name in a path
    int       NoWideCalls;          // the system answered a wide file call "not implemented"
    uint8_t   LocalHeader[LOCAL_HEADER_SIZE]; // the current local file header
    uint32_t  CompressedLeft;       // entry bytes not yet read
    int       HasDescriptor;        // general-purpose bit 3 of the current entry
    uint8_t*  InputNext;            // next input byte
    int       InputAvail;           // input bytes available at InputNext
    uint8_t*  OutputNext;           // where the next decoded byte goes
    int       OutputCount;          // bytes in the sink since the last flush
    int       MemoryMode;           // 1: the sink writes into memory
    uint32_t  BytesWritten;         // output bytes written in full blocks this run
    uint32_t  LastMeterMark;        // BytesWritten at the last Meter update
    int       FileCount;            // files extracted this run
    uint16_t  CurrentDisk;          // disk of a spanned set in the drive; initially 1
    char      KnownFolder[PATH_WORK_CHARS];     // a folder this run made or found (folder_cache.cpp)
    char      KnownDrive;           // a drive letter this run found valid, or 0
} SfxState;

#ifdef __cplusplus
extern "C" {
#endif

extern SfxState State;

// Puts State into its process-start condition.
void ResetState(void);

#ifdef __cplusplus
}
#endif

#endif
