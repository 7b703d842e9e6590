// Declarations of the Windows calls that the core makes, for the native
// (Linux) build. The implementations in this folder work over POSIX:
//  - paths: "X:\dir\file" with a drive letter mapped to a host folder (Z: is
//    the host root, as under Wine; tests map more), "\" and "/" both separate;
//    a path without a drive is relative to the process's current folder;
//  - the user interface is scripted: message boxes are recorded and answered
//    from a queue the test fills, the message queue is a list the test fills.
// Only the behaviour the core relies on is provided; see test_control.h for
// what tests can set and inspect.
#ifndef QUONDA_PLATFORM_POSIX_WIN_API_H
#define QUONDA_PLATFORM_POSIX_WIN_API_H

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Types -----------------------------------------------------------------
typedef int            BOOL;
typedef unsigned char  BYTE;
typedef uint16_t       WORD;
typedef uint32_t       DWORD;     // 32 bits, as on Windows, whatever `long` is
typedef int32_t        LONG;
typedef uint32_t       UINT;
typedef int            INT;
typedef char           CHAR;
typedef char*          LPSTR;
typedef uint16_t       WCHAR;     // a UTF-16 unit, as on Windows (wchar_t is wider here)
typedef WCHAR*         LPWSTR;
typedef const WCHAR*   LPCWSTR;
typedef const char*    LPCSTR;
typedef void*          LPVOID;
typedef DWORD*         LPDWORD;
typedef intptr_t       INT_PTR;
typedef uintptr_t      UINT_PTR;
typedef intptr_t       LONG_PTR;
typedef uintptr_t      WPARAM;
typedef intptr_t       LPARAM;
typedef intptr_t       LRESULT;
typedef void*          HANDLE;
typedef void*          HWND;
typedef void*          HINSTANCE;
typedef void*          HMODULE;
typedef void*          HCURSOR;
typedef void*          HGLOBAL;
typedef void*          HLOCAL;
typedef int            HFILE;
typedef void*          HFONT;
typedef intptr_t (*FARPROC)(void);

#define TRUE  1
#define FALSE 0
#define MAX_PATH 260
#define WINAPI

// ---- Files (the handle-based calls) ----------------------------------------
#define HFILE_ERROR          ((HFILE)-1)
#define OF_READ              0x0000
#define OF_WRITE             0x0001
#define OF_READWRITE         0x0002
#define OF_SHARE_COMPAT      0x0000
#define OF_SHARE_EXCLUSIVE   0x0010
#define OF_SHARE_DENY_WRITE  0x0020
#define OF_SHARE_DENY_READ   0x0030
#define OF_SHARE_DENY_NONE   0x0040
#define FILE_BEGIN   0
#define FILE_CURRENT 1
#define FILE_END     2

HFILE _lopen(LPCSTR path, int mode);             // -1 on failure; honours the share modes among our own handles
HFILE _lcreat(LPCSTR path, int attribute);       // create or truncate, open for writing
UINT  _lread(HFILE file, LPVOID buffer, UINT count);        // bytes read; (UINT)-1 on error
UINT  _lwrite(HFILE file, const char* buffer, UINT count);  // bytes written; (UINT)-1 on error
LONG  _llseek(HFILE file, LONG offset, int origin);         // new position; -1 on error
HFILE _lclose(HFILE file);                                  // 0, or -1 on error

// The wide form: the name is UTF-16; host names are its UTF-8. Only what the
// core uses: a new or truncated file (CREATE_ALWAYS) opened for reading and
// writing, shared for both. The handle works with the calls above.
#define GENERIC_READ      0x80000000u
#define GENERIC_WRITE     0x40000000u
#define FILE_SHARE_READ   0x00000001
#define FILE_SHARE_WRITE  0x00000002
#define CREATE_ALWAYS     2
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, struct SECURITY_ATTRIBUTES* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);

DWORD GetLastError(void);
void  SetLastError(DWORD code);

// The error codes this layer reports.
#define ERROR_SUCCESS            0
#define NO_ERROR                 0
#define ERROR_FILE_NOT_FOUND     2
#define ERROR_PATH_NOT_FOUND     3
#define ERROR_ACCESS_DENIED      5
#define ERROR_INVALID_HANDLE     6
#define ERROR_NOT_ENOUGH_MEMORY  8
#define ERROR_NO_MORE_FILES      18
#define ERROR_WRITE_PROTECT      19
#define ERROR_CRC                23
#define ERROR_SHARING_VIOLATION  32
#define ERROR_BAD_NETPATH        53
#define ERROR_INVALID_PARAMETER  87
#define ERROR_CALL_NOT_IMPLEMENTED 120
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME       123
#define ERROR_DISK_FULL          112
#define ERROR_NEGATIVE_SEEK      131
#define ERROR_NOT_LOCKED         158
#define ERROR_ALREADY_EXISTS     183
#define ERROR_ENVVAR_NOT_FOUND   203
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_DIRECTORY          267
#define ERROR_NOACCESS           998

// ---- Folders and file search ----------------------------------------------
#define FILE_ATTRIBUTE_READONLY  0x01
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE   0x20
#define FILE_ATTRIBUTE_NORMAL    0x80
#define INVALID_HANDLE_VALUE     ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_ATTRIBUTES  ((DWORD)0xFFFFFFFF)

typedef struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME;

typedef struct WIN32_FIND_DATAA {
    DWORD    dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD    nFileSizeHigh;
    DWORD    nFileSizeLow;
    DWORD    dwReserved0;
    DWORD    dwReserved1;
    CHAR     cFileName[MAX_PATH];
    CHAR     cAlternateFileName[14];
} WIN32_FIND_DATAA;

typedef struct SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;

BOOL   CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security);
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found);   // wildcards * and ? in the last component
BOOL   FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);     // FALSE with ERROR_NO_MORE_FILES at the end
BOOL   FindClose(HANDLE search);
DWORD  GetCurrentDirectoryA(DWORD size, LPSTR buffer);            // "X:\..." form
BOOL   SetCurrentDirectoryA(LPCSTR path);
DWORD  GetFileAttributesA(LPCSTR path);                           // 0xFFFFFFFF when missing
BOOL   CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
DWORD  GetFileAttributesW(LPCWSTR path);

// ---- File times -------------------------------------------------------------
BOOL DosDateTimeToFileTime(WORD date, WORD time, FILETIME* result);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* result);  // the zone of TZ
BOOL SetFileTime(HANDLE file, const FILETIME* created, const FILETIME* accessed, const FILETIME* written);

// ---- Drives and volumes -------------------------------------------------------
#define DRIVE_UNKNOWN     0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE   2
#define DRIVE_FIXED       3
#define DRIVE_REMOTE      4
#define DRIVE_CDROM       5

UINT GetDriveTypeA(LPCSTR root);
BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, LPDWORD serial,
                           LPDWORD maxComponent, LPDWORD fsFlags, LPSTR fsName, DWORD fsNameSize);

// ---- Environment and system ---------------------------------------------------
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
UINT  GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT  SetErrorMode(UINT mode);
UINT  GetACP(void);
__attribute__((noreturn)) void ExitProcess(UINT code);   // ends the test process (with _exit)

// ---- Memory -------------------------------------------------------------------
#define GMEM_FIXED     0x0000
#define GMEM_MOVEABLE  0x0002
#define GMEM_ZEROINIT  0x0040
#define GPTR           (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND           (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED     0x0000
#define LMEM_MOVEABLE  0x0002
#define LMEM_ZEROINIT  0x0040
#define LPTR           (LMEM_FIXED | LMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID  GlobalLock(HGLOBAL block);
BOOL    GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);          // null on success
HGLOBAL GlobalHandle(const void* address);  // the block whose locked address this is
HLOCAL  LocalAlloc(UINT flags, size_t bytes);
HLOCAL  LocalFree(HLOCAL block);            // null on success

// ---- Strings ------------------------------------------------------------------
LPSTR lstrcpyA(LPSTR to, LPCSTR from);
LPSTR lstrcpynA(LPSTR to, LPCSTR from, int size);  // at most size - 1 characters, always terminated
LPSTR lstrcatA(LPSTR to, LPCSTR from);
int   lstrlenA(LPCSTR text);
int   lstrcmpA(LPCSTR a, LPCSTR b);
int   lstrcmpiA(LPCSTR a, LPCSTR b);
int   wsprintfA(LPSTR out, LPCSTR format, ...);  // Windows rules: at most 1024 bytes, %l is 32-bit
LPSTR CharNextA(LPCSTR p);                        // the next character (two bytes after a lead byte of 932, 936, 949, 950), or p at the NUL
LPSTR CharPrevA(LPCSTR start, LPCSTR p);
BOOL  OemToCharBuffA(LPCSTR from, LPSTR to, DWORD length);  // code page 437 to 1252
// Between the ANSI code page (CP_ACP, taken as 1252 whatever GetACP says)
// and UTF-16; a length of -1 includes the terminator. Characters 1252 lacks
// become the default character ('?' when none is given) and set *usedDefault.
#define CP_ACP 0
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR from, int fromLength, LPWSTR to, int toLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR from, int fromLength, LPSTR to, int toLength,
                        LPCSTR defaultChar, BOOL* usedDefault);

// ---- User interface (scripted) ----------------------------------------------
#define MB_OK              0x00000000
#define MB_OKCANCEL        0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL     0x00000003
#define MB_YESNO           0x00000004
#define MB_RETRYCANCEL     0x00000005
#define MB_ICONHAND        0x00000010
#define MB_ICONERROR       MB_ICONHAND
#define MB_ICONQUESTION    0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONINFORMATION 0x00000040
#define MB_DEFBUTTON2      0x00000100
#define MB_TASKMODAL       0x00002000
#define IDOK     1
#define IDCANCEL 2
#define IDABORT  3
#define IDRETRY  4
#define IDIGNORE 5
#define IDYES    6
#define IDNO     7

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);  // recorded; answered from the queue

typedef struct POINT { LONG x; LONG y; } POINT;
typedef struct MSG {
    HWND   hwnd;
    UINT   message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD  time;
    POINT  pt;
} MSG;
// Window messages the core handles or sends.
#define WM_CREATE          0x0001
#define WM_PAINT           0x000F
#define WM_SETCURSOR       0x0020
#define WM_VKEYTOITEM      0x002E
#define WM_NCMOUSEMOVE     0x00A0
#define WM_NCLBUTTONDOWN   0x00A1
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYDOWN         0x0100
#define WM_KEYUP           0x0101
#define WM_CHAR            0x0102
#define WM_SYSKEYDOWN      0x0104
#define WM_COMMAND         0x0111
#define WM_SYSCOMMAND      0x0112
#define WM_TIMER           0x0113
#define WM_MOUSEMOVE       0x0200
#define WM_LBUTTONDOWN     0x0201
#define WM_LBUTTONUP       0x0202
#define WM_LBUTTONDBLCLK   0x0203
#define WM_RBUTTONDOWN     0x0204
#define PM_NOREMOVE 0x0000
#define PM_REMOVE   0x0001
#define WM_USER     0x0400

BOOL    PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);  // from the scripted queue
BOOL    TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);   // recorded
HWND    GetParent(HWND window);             // from the scripted window tree
HCURSOR SetCursor(HCURSOR cursor);          // recorded; returns the previous one

typedef struct RECT { LONG left; LONG top; LONG right; LONG bottom; } RECT;
// Controls of scripted windows: GetDlgItem yields a handle that stands for
// (window, id); the calls below are recorded in order.
HWND    GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL    InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL    UpdateWindow(HWND window);
BOOL    SetDlgItemTextA(HWND dialog, int id, LPCSTR text);

// ---- Clock (clock.cpp) ------------------------------------------------------
DWORD   GetTickCount(void);  // milliseconds; paced by the tests (test_control.h)

// ---- Registry (read only; registry.cpp) ------------------------------------
typedef void* HKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define ERROR_MORE_DATA   234
// The default value of a key, as stored: a value stored without its
// terminator comes back without one.
LONG    RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);

// ---- Window classes, window procedures and painting (window_classes.cpp) --
// A window of a registered class is made by the test (CreateTestWindow in
// test_control.h); its messages go straight to the class's procedure.
typedef uint16_t ATOM;
typedef void*    HDC;
typedef void*    HGDIOBJ;
typedef void*    HBRUSH;
typedef void*    HICON;
typedef void*    HMENU;
typedef DWORD    COLORREF;
#define CALLBACK
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

typedef struct WNDCLASSA {
    UINT      style;
    WNDPROC   lpfnWndProc;
    int       cbClsExtra;
    int       cbWndExtra;
    HINSTANCE hInstance;
    HICON     hIcon;
    HCURSOR   hCursor;
    HBRUSH    hbrBackground;
    LPCSTR    lpszMenuName;
    LPCSTR    lpszClassName;
} WNDCLASSA;
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define WM_DESTROY    0x0002
#define WM_GETDLGCODE 0x0087
#define DLGC_STATIC   0x0100

#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CLASS_ALREADY_EXISTS  1410
#define ERROR_INVALID_INDEX         1413

ATOM    RegisterClassA(const WNDCLASSA* windowClass);  // 0 for a name already registered
// To the window's procedure; 0 and ERROR_INVALID_WINDOW_HANDLE for a handle
// that is no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // recorded; 0
// The window's extra bytes (cbWndExtra of its class), a word at a byte
// index; 0 and ERROR_INVALID_INDEX past them. SetWindowWord returns the
// word it replaced.
WORD    GetWindowWord(HWND window, int index);
WORD    SetWindowWord(HWND window, int index, WORD value);
BOOL    GetClientRect(HWND window, RECT* rect);  // (0, 0, width, height)

// ---- Painting and GDI (gdi.cpp) ------------------------------------------
// A device context lives from BeginPaint to EndPaint and starts with the
// stock font, black text on white, alignment 0. Fonts are records of the
// LOGFONTA they were made from; see test_control.h for what is recorded.
typedef struct SIZE { LONG cx; LONG cy; } SIZE;
typedef struct PAINTSTRUCT {
    HDC  hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT;
#define LF_FACESIZE 32
typedef struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;

#define LOGPIXELSY          90
#define COLOR_HIGHLIGHT     13
#define COLOR_HIGHLIGHTTEXT 14
#define TA_TOP     0
#define TA_CENTER  6
#define ETO_OPAQUE  0x0002
#define ETO_CLIPPED 0x0004
#define CLR_INVALID 0xFFFFFFFFu

HDC      BeginPaint(HWND window, PAINTSTRUCT* paint);  // null for a handle that is no window
BOOL     EndPaint(HWND window, const PAINTSTRUCT* paint);
int      GetDeviceCaps(HDC dc, int index);             // LOGPIXELSY only; 0 for the others
HFONT    CreateFontIndirectA(const LOGFONTA* description);
// Fonts only; null (and the DC unchanged) for null, a deleted or unknown
// object, or a DC that is not open.
HGDIOBJ  SelectObject(HDC dc, HGDIOBJ object);
BOOL     DeleteObject(HGDIOBJ object);                 // FALSE for null, unknown or deleted objects
COLORREF SetBkColor(HDC dc, COLORREF colour);          // the previous colour; CLR_INVALID for no DC
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
DWORD    GetSysColor(int index);                       // COLOR_HIGHLIGHT and COLOR_HIGHLIGHTTEXT; 0 for others
UINT     SetTextAlign(HDC dc, UINT align);             // the previous alignment
// cx: 6 per character; cy: the selected font's |lfHeight|, 16 for the stock
// font and for a font made with height 0.
BOOL     GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL     ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* clip, LPCSTR text, UINT length,
                     const INT* spacing);  // recorded with the DC's font, colours and alignment

#ifdef __cplusplus
}
#endif

#endif
