// What tests can set and inspect in the native platform layer. Only tests and
// test helpers include this; the core never does.
#ifndef QUONDA_PLATFORM_POSIX_TEST_CONTROL_H
#define QUONDA_PLATFORM_POSIX_TEST_CONTROL_H

#include <functional>
#include <string>
#include <vector>

#include "win_api.h"

namespace platform {

// Back to the state of a fresh process: drives (only Z: = "/", fixed),
// current folder = the host's current folder, no message boxes recorded, no
// answers queued, no queued window messages, environment overrides cleared,
// every file handle and memory block of the layer released.
void Reset();

// ---- Drives ----
// Maps a drive letter ('A'..'Z', either case) to a host folder, with a drive
// type (DRIVE_REMOVABLE, DRIVE_FIXED, ...) and a volume label ("" = none).
// An empty folder makes an empty drive: type stays, file calls fail with
// error 3, GetVolumeInformationA succeeds with an empty label (as under Wine).
void MapDrive(char letter, const std::string& hostFolder, UINT type = DRIVE_FIXED,
              const std::string& label = "");
void UnmapDrive(char letter);
// "Inserts another disk": re-points the drive and changes its label.
void SwapDisk(char letter, const std::string& hostFolder, const std::string& label);
// The host path a Windows-form path stands for ("" when no drive maps it).
std::string HostPath(const std::string& windowsPath);
// The Windows-form path ("Z:\...") of a host path.
std::string WindowsPath(const std::string& hostPath);

// ---- Files ----
// Consulted before each _lread: when it answers true for (handle, position,
// count), the read fails with -1 and ERROR_CRC, as a bad sector does.
// Cleared by Reset.
void FailReads(std::function<bool(HFILE file, LONG position, UINT count)> fails);

// ---- Environment and system ----
// Overrides a variable for GetEnvironmentVariableA; a null value removes it.
void SetEnv(const std::string& name, const char* value);
void SetWindowsDirectory(const std::string& windowsPath);
void SetAnsiCodePage(UINT codePage);
// The wide file calls fail with ERROR_CALL_NOT_IMPLEMENTED, as on Windows 95
// and 98 (until Reset).
void SetWideCallsMissing(bool missing);
// Reserve n more bytes of memory and then fail: the allocation that would
// pass the budget returns null. -1 (the default) means no limit.
void SetMemoryBudget(long long bytes);
// Global and local blocks allocated and not yet freed.
size_t LiveMemoryBlocks();

// ---- Clock ----
// How far GetTickCount moves at each call (1000 ms until Reset sets it
// again; 0 stops it), and a move of the clock by the test.
void SetTickStep(DWORD step);
void AdvanceTicks(DWORD milliseconds);

// ---- Registry ----
// Stores the default value of a key under HKEY_CLASSES_ROOT, byte for byte
// (a terminator only when `bytes` ends in one). Cleared by Reset.
void SetClassesRootValue(const std::string& subKey, const std::string& bytes);

// ---- Message boxes ----
struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
// Every MessageBoxA call since Reset, in order.
const std::vector<MessageBoxCall>& MessageBoxes();
// Answers for the coming message boxes, taken in order. When the queue is
// empty a box is answered with its first button (IDOK, IDYES, IDABORT, IDRETRY).
void QueueAnswer(int answer);
// Called for each box before it is answered (for instance to swap a disk the
// moment a prompt asks for one). Cleared by Reset.
void OnMessageBox(std::function<void(const MessageBoxCall&)> hook);

// ---- Message queue and windows (for the abort poll) ----
void PostTestMessage(const MSG& msg);
void SetParentWindow(HWND child, HWND parent);
const std::vector<MSG>& DispatchedMessages();
// Called for each message DispatchMessageA delivers, as a window procedure
// would be. Cleared by Reset.
void OnDispatch(std::function<void(const MSG&)> handler);
const std::vector<HCURSOR>& CursorsSet();
// Called inside each PeekMessageA before it looks at the queue, where the
// system delivers messages sent from other threads. Cleared by Reset.
void OnPeekMessage(std::function<void()> hook);

// Calls on windows and controls, in order: "GetDlgItem", "SendDlgItemMessage",
// "InvalidateRect", "UpdateWindow", "SetDlgItemText", with their arguments.
struct WindowCall {
    std::string call;
    HWND window;      // the dialog, or the window acted on
    int id;           // control id (GetDlgItem, SendDlgItemMessage)
    UINT message;     // SendDlgItemMessage
    WPARAM wParam;
    LPARAM lParam;
    BOOL flag;        // InvalidateRect: erase
    std::string text; // SetDlgItemText
};
const std::vector<WindowCall>& WindowCalls();
// The handle GetDlgItem gives for control id of dialog.
HWND ControlHandle(HWND dialog, int id);

// ---- Windows of registered classes (window_classes.cpp) ----
// Every class RegisterClassA accepted since Reset, in order; `name` is a
// copy of lpszClassName (the pointer in `fields` is the caller's).
struct RegisteredClass {
    WNDCLASSA fields;
    std::string name;
};
const std::vector<RegisteredClass>& RegisteredClasses();
// Makes `window` a window of a registered class (the name compared without
// regard to case): the class's procedure, cbWndExtra zeroed extra bytes, a
// client area of width x height. Then sends it WM_CREATE and returns the
// answer; -1, and no window, when no class has that name.
LRESULT CreateTestWindow(HWND window, const std::string& className, int width, int height);
// Sends the window WM_DESTROY and forgets it.
void DestroyTestWindow(HWND window);
// Every DefWindowProcA call since Reset (hwnd, message, wParam, lParam).
const std::vector<MSG>& DefaultProcessed();

// ---- Painting and GDI (gdi.cpp) ----
// LOGPIXELSY of every device context; 96 after Reset.
void SetPixelsPerInch(int dots);
// CreateFontIndirectA fails (null) while set; GetTextExtentPoint32A fails
// (FALSE) while set. Both cleared by Reset.
void SetFontCreationFails(bool fails);
void SetTextExtentFails(bool fails);
// Consulted before each SelectObject of an object it could select: when it
// answers true, the call fails (null) and the DC keeps its font. Cleared by
// Reset.
void FailSelectObject(std::function<bool(HDC dc, HGDIOBJ object)> fails);
// The font every device context starts with; not among FontsMade, and
// DeleteObject leaves it alone.
HFONT StockFont();

struct FontMade {
    HFONT font;
    LOGFONTA description;
    bool deleted;
};
// Every font CreateFontIndirectA made since Reset, in order.
const std::vector<FontMade>& FontsMade();
// Fonts made and not yet deleted.
size_t LiveFonts();
// Every SelectObject call, failed ones included; `replaced` is what it
// returned.
struct Selection {
    HDC dc;
    HGDIOBJ object;
    HGDIOBJ replaced;
};
const std::vector<Selection>& Selections();
// The object of every DeleteObject call, in order.
const std::vector<HGDIOBJ>& DeletedObjects();
// Every ExtTextOutA call, with the state of its DC at the time.
struct TextDrawn {
    HDC dc;
    int x;
    int y;
    UINT options;
    bool clipped;   // a clipping rectangle was given: `clip`
    RECT clip;
    std::string text;
    bool spacing;   // a spacing array was given
    HGDIOBJ font;
    COLORREF textColour;
    COLORREF backColour;
    UINT align;
};
const std::vector<TextDrawn>& TextsDrawn();
// Every BeginPaint, in order; `ended` once EndPaint closed its DC, and then
// `fontAtEnd` is the font the DC held at that moment.
struct Paint {
    HWND window;
    HDC dc;
    bool ended;
    HGDIOBJ fontAtEnd;
};
const std::vector<Paint>& Paints();

}  // namespace platform

#endif
