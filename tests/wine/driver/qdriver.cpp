// qdriver.exe: a Win32 console test driver that runs inside Wine, looks at and
// drives the windows of another process, and prints what it finds on stdout.
//
// One command per invocation:
//   qdriver wait CAPTION [TIMEOUT_MS]        a visible top-level window with exactly
//                                            this caption exists; prints hwnd, class, owner
//   qdriver gone CAPTION [TIMEOUT_MS]        no visible window with this caption is left
//   qdriver msgbox CAPTION                   reads a message box (#32770): hwnd, owner,
//                                            text, icon, one line per button
//   qdriver press CAPTION BUTTON_ID          posts BM_CLICK to the button (or, when the
//                                            window has no such child, WM_COMMAND to it)
//   qdriver command CAPTION ID               posts WM_COMMAND with ID to the window itself,
//                                            as automation tools send a button's command
//   qdriver close CAPTION                    posts WM_SYSCOMMAND SC_CLOSE to the window, as
//                                            Alt+F4, the system menu and the taskbar do
//   qdriver click CAPTION BUTTON_ID          posts WM_LBUTTONDOWN + WM_LBUTTONUP to the
//                                            button, as a mouse click would queue them
//   qdriver type CAPTION CONTROL_ID TEXT     WM_SETTEXT (TEXT may use \n, \t, \\)
//   qdriver gettext CAPTION CONTROL_ID       WM_GETTEXT
//   qdriver controls CAPTION                 one line per child window:
//                                            control=ID:CLASS:VISIBLE:ENABLED:STYLE:CHECK:TEXT
//                                            (STYLE in hex, CHECK the button check state)
//   qdriver watch EXE_NAME [TIMEOUT_MS]      waits for a process of that file name, counts its
//                                            top-level windows (hidden ones too) until it
//                                            ends; prints the most at one time: windows=N
//   qdriver visible CAPTION CONTROL_ID [TIMEOUT_MS]  the control is visible (asks nothing of
//                                            the program, so a slowed program answers at once)
//   qdriver key CAPTION CONTROL_ID VK        posts WM_KEYDOWN + WM_KEYUP of the virtual key
//                                            to the control (0: the window itself), as a
//                                            key press on it would queue them
//   qdriver screenshot CAPTION FILE.bmp      the window as drawn (CAPTION "-": the screen)
//   qdriver run TIMEOUT_MS COMMAND_LINE      starts a program with exactly this command line
//                                            (no quoting added), waits for it and prints
//                                            exit=CODE; ends it and fails after the timeout
//   qdriver choose CAPTION FOLDER            in the shell's folder browser with this caption,
//                                            opens the tree level by level down to FOLDER
//                                            (a Windows path) and selects it, as a person
//                                            clicking through the tree does; prints the
//                                            chosen item's text (OK and Cancel: press)
//   qdriver shortpath PATH                   the 8.3 form of an existing path
//   qdriver list                             every visible top-level window
//   qdriver mount LETTER UNIX_FOLDER         makes LETTER: a removable drive holding the
//                                            folder as its disk, through Wine's mount
//                                            manager, so that running programs see the swap
//   qdriver eject LETTER                     leaves LETTER: a removable drive with no disk
//   qdriver volume LETTER                    the drive's type, label (or label_error),
//                                            file system, and one files= line per entry of
//                                            its root, sorted (folders end in /)
//   qdriver hello                            prints "hello" (a harmless first process)
//
// LETTER is "A" or "A:". Every window command (msgbox ... screenshot) first waits
// (up to 10 s) for its window.
// When several visible windows share the caption, the enabled one wins (a modal box
// over its disabled owner); msgbox only considers class #32770.
//
// Output is one "key=value" line per fact; texts escape backslash, CR, LF, tab and
// other control bytes as \\ \r \n \t \xNN. Handles print as 0x... in hex, and "0"
// for none. Exit code: 0 done, 1 timed out / not found, 2 bad command line,
// 3 a Win32 call failed.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const DWORD kDefaultWaitMs = 10000;
const DWORD kPollMs = 20;
const UINT kSendTimeoutMs = 5000;
const int kMessageTextId = 0xFFFF;  // the static holding a message box's text
const int kMessageIconId = 0x440;   // the static holding a message box's icon

enum ExitCode { kDone = 0, kNotFound = 1, kUsage = 2, kFailed = 3 };

std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'n') out += '\n';
        else if (c == 'r') out += '\r';
        else if (c == 't') out += '\t';
        else out += c;
    }
    return out;
}

std::string Handle(const void* h) {
    if (!h) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(h)));
    return buf;
}

std::string ClassOf(HWND hwnd) {
    char buf[256] = "";
    GetClassNameA(hwnd, buf, sizeof buf);
    return buf;
}

// WM_GETTEXT through SendMessageTimeout: works for another process's controls
// (GetWindowText does not) and cannot hang on a busy target.
std::string TextOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
        return "";
    std::vector<char> buf(length + 2, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
        return "";
    return std::string(buf.data(), copied < buf.size() ? copied : buf.size() - 1);
}

struct Search {
    std::string caption;
    bool dialogsOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectMatching(HWND hwnd, LPARAM param) {
    Search* s = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(hwnd)) return TRUE;
    if (s->dialogsOnly && ClassOf(hwnd) != "#32770") return TRUE;
    char title[1024] = "";
    GetWindowTextA(hwnd, title, sizeof title);  // own caption of a top-level window: fine
    if (s->caption == title) s->found.push_back(hwnd);
    return TRUE;
}

HWND FindVisible(const std::string& caption, bool dialogsOnly) {
    Search s{caption, dialogsOnly, {}};
    EnumWindows(CollectMatching, reinterpret_cast<LPARAM>(&s));
    for (HWND h : s.found)
        if (IsWindowEnabled(h)) return h;
    return s.found.empty() ? nullptr : s.found.front();
}

HWND WaitFor(const std::string& caption, bool dialogsOnly, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND h = FindVisible(caption, dialogsOnly)) return h;
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        Sleep(kPollMs);
    }
}

// Returns the window or prints why not.
HWND Require(const std::string& caption, bool dialogsOnly) {
    HWND h = WaitFor(caption, dialogsOnly, kDefaultWaitMs);
    if (!h) std::printf("error=no visible window \"%s\"\n", Escape(caption).c_str());
    return h;
}

// Waits until the target thread has handled what was sent before us and has
// painted what is pending (RDW_UPDATENOW sends WM_PAINT across processes), so
// that reads and screenshots see the settled window.
void Settle(HWND hwnd) {
    DWORD_PTR ignored;
    SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
}

// ---- pixels -------------------------------------------------------------------------

// A 32-bit top-down copy of a rectangle of a device context.
struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> data;
};

// A 32-bit top-down bitmap selected into a memory DC compatible with `like`.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD* bits;
};

Canvas OpenCanvas(HDC like, int width, int height) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    Canvas c;
    void* bits = nullptr;
    c.dc = CreateCompatibleDC(like);
    c.bitmap = CreateDIBSection(c.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    c.old = SelectObject(c.dc, c.bitmap);
    c.bits = static_cast<DWORD*>(bits);
    return c;
}

// The canvas's pixels, made opaque (readers take the 4th byte as alpha), and
// the canvas released.
Pixels CloseCanvas(Canvas& c, int width, int height) {
    GdiFlush();
    Pixels p;
    p.width = width;
    p.height = height;
    p.data.assign(c.bits, c.bits + static_cast<size_t>(width) * height);
    for (DWORD& px : p.data) px |= 0xFF000000;
    SelectObject(c.dc, c.old);
    DeleteObject(c.bitmap);
    DeleteDC(c.dc);
    return p;
}

Pixels Capture(HDC source, int x, int y, int width, int height) {
    Canvas canvas = OpenCanvas(source, width, height);
    BitBlt(canvas.dc, 0, 0, width, height, source, x, y, SRCCOPY);
    return CloseCanvas(canvas, width, height);
}

// The icon drawn by ourselves on the given background, the way a SS_ICON static draws it.
Pixels DrawStandardIcon(HICON icon, DWORD background, int width, int height) {
    HDC screen = GetDC(nullptr);
    Canvas canvas = OpenCanvas(screen, width, height);
    for (int i = 0; i < width * height; ++i) canvas.bits[i] = background;
    DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    Pixels p = CloseCanvas(canvas, width, height);
    ReleaseDC(nullptr, screen);
    return p;
}

int Mismatches(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i)
        if ((a.data[i] & 0xFFFFFF) != (b.data[i] & 0xFFFFFF)) ++n;
    return n;
}

struct StandardIcon {
    const char* name;
    LPCSTR id;
};
// The four icons a message box can show, by the name the driver prints.
const StandardIcon kStandardIcons[] = {
    {"hand", IDI_HAND},
    {"question", IDI_QUESTION},
    {"exclamation", IDI_EXCLAMATION},
    {"asterisk", IDI_ASTERISK},
};

// Names the icon a message box shows: "none" for an empty icon static. Equal
// handles name it where system icons are shared (Windows); under Wine icon handles
// are per process, so the static's pixels are compared against each standard icon
// drawn here: an exact match names it, anything else is "unknown".
std::string IdentifyIcon(HWND iconStatic) {
    DWORD_PTR handle = 0;
    if (SendMessageTimeoutA(iconStatic, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &handle) &&
        !handle)
        return "none";  // Wine keeps the icon static of a box without an icon, empty
    for (const StandardIcon& s : kStandardIcons)
        if (handle && reinterpret_cast<HICON>(handle) == LoadIconA(nullptr, s.id)) return s.name;

    int width = GetSystemMetrics(SM_CXICON), height = GetSystemMetrics(SM_CYICON);
    // Read through the top-level window's DC: a child's own DC from another process reads black.
    HWND top = GetAncestor(iconStatic, GA_ROOT);
    RECT topRect, iconRect;
    GetWindowRect(top, &topRect);
    GetWindowRect(iconStatic, &iconRect);
    HDC dc = GetWindowDC(top);
    Pixels shown = Capture(dc, iconRect.left - topRect.left, iconRect.top - topRect.top, width, height);
    ReleaseDC(top, dc);
    DWORD background = shown.data.front();  // the corners of all four icons are transparent
    for (const StandardIcon& s : kStandardIcons) {
        Pixels drawn = DrawStandardIcon(LoadIconA(nullptr, s.id), background, width, height);
        if (Mismatches(shown, drawn) == 0) return s.name;
    }
    return "unknown";
}

// ---- commands -----------------------------------------------------------------------

void PrintWindowFacts(HWND hwnd) {
    std::printf("hwnd=%s\nclass=%s\nowner=%s\n", Handle(hwnd).c_str(), Escape(ClassOf(hwnd)).c_str(),
                Handle(GetWindow(hwnd, GW_OWNER)).c_str());
}

DWORD TimeoutArg(int argc, char** argv, int index) {
    return argc > index ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : kDefaultWaitMs;
}

int CmdWait(int argc, char** argv) {
    HWND h = WaitFor(argv[2], false, TimeoutArg(argc, argv, 3));
    if (!h) {
        std::printf("error=timed out\n");
        return kNotFound;
    }
    PrintWindowFacts(h);
    return kDone;
}

int CmdGone(int argc, char** argv) {
    DWORD timeout = TimeoutArg(argc, argv, 3), start = GetTickCount();
    while (FindVisible(argv[2], false)) {
        if (GetTickCount() - start >= timeout) {
            std::printf("error=still there\n");
            return kNotFound;
        }
        Sleep(kPollMs);
    }
    std::printf("gone=1\n");
    return kDone;
}

BOOL CALLBACK PrintButton(HWND child, LPARAM) {
    if (ClassOf(child) == "Button" && IsWindowVisible(child))
        std::printf("button=%d:%s\n", GetDlgCtrlID(child), Escape(TextOf(child)).c_str());
    return TRUE;
}

int CmdMsgbox(int, char** argv) {
    HWND box = Require(argv[2], true);
    if (!box) return kNotFound;
    Settle(box);
    PrintWindowFacts(box);
    HWND text = GetDlgItem(box, kMessageTextId);
    std::printf("text=%s\n", text ? Escape(TextOf(text)).c_str() : "");
    HWND icon = GetDlgItem(box, kMessageIconId);
    bool hasIcon = icon && IsWindowVisible(icon);
    std::printf("icon=%s\n", hasIcon ? IdentifyIcon(icon).c_str() : "none");
    EnumChildWindows(box, PrintButton, 0);
    return kDone;
}

int CmdPress(int, char** argv) {
    HWND window = Require(argv[2], false);
    if (!window) return kNotFound;
    int id = std::atoi(argv[3]);
    HWND button = GetDlgItem(window, id);
    BOOL posted = button ? PostMessageA(button, BM_CLICK, 0, 0)
                         : PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    std::printf("pressed=%d\n", id);
    return posted ? kDone : kFailed;
}

int CmdCommand(int, char** argv) {
    HWND window = Require(argv[2], false);
    if (!window) return kNotFound;
    int id = std::atoi(argv[3]);
    BOOL posted = PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    std::printf("command=%d\n", id);
    return posted ? kDone : kFailed;
}

int CmdClose(int, char** argv) {
    HWND window = Require(argv[2], false);
    if (!window) return kNotFound;
    BOOL posted = PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("closed=1\n");
    return posted ? kDone : kFailed;
}

int CmdClick(int, char** argv) {
    HWND window = Require(argv[2], false);
    if (!window) return kNotFound;
    HWND button = GetDlgItem(window, std::atoi(argv[3]));
    if (!button) {
        std::printf("error=no control %s\n", argv[3]);
        return kNotFound;
    }
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    std::printf("clicked=%s\n", argv[3]);
    return kDone;
}

HWND RequireControl(const char* caption, const char* id) {
    HWND window = Require(caption, false);
    if (!window) return nullptr;
    HWND control = GetDlgItem(window, std::atoi(id));
    if (!control) std::printf("error=no control %s\n", id);
    return control;
}

// Waits until control `id` of the window is visible. It asks the window
// system only, never the target's thread, so it answers at once however busy
// or slowed the program is.
int CmdVisible(int argc, char** argv) {
    HWND control = RequireControl(argv[2], argv[3]);
    if (!control) return kNotFound;
    DWORD timeout = TimeoutArg(argc, argv, 4), start = GetTickCount();
    while (!IsWindowVisible(control)) {
        if (GetTickCount() - start >= timeout) {
            std::printf("error=not visible\n");
            return kNotFound;
        }
        Sleep(1);
    }
    std::printf("visible=%s\n", argv[3]);
    return kDone;
}

struct WindowCount {
    DWORD pid;
    int windows;
};

BOOL CALLBACK CountOwnWindows(HWND window, LPARAM param) {
    WindowCount* count = reinterpret_cast<WindowCount*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == count->pid) count->windows++;
    return TRUE;
}

// Waits for a process with this file name to start, then counts the
// top-level windows it owns (hidden ones too) until it ends; prints the
// most it ever had at one time.
int CmdWatch(int argc, char** argv) {
    const DWORD timeout = TimeoutArg(argc, argv, 3), start = GetTickCount();
    DWORD pid = 0;
    while (!pid) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
            if (lstrcmpiA(entry.szExeFile, argv[2]) == 0) pid = entry.th32ProcessID;
        CloseHandle(snapshot);
        if (pid) break;
        if (GetTickCount() - start >= timeout) {
            std::printf("error=no process %s\n", argv[2]);
            return kNotFound;
        }
        Sleep(1);
    }
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    int most = 0;
    do {
        WindowCount count{pid, 0};
        EnumWindows(CountOwnWindows, reinterpret_cast<LPARAM>(&count));
        if (count.windows > most) most = count.windows;
    } while (process && WaitForSingleObject(process, 1) == WAIT_TIMEOUT);
    if (process) CloseHandle(process);
    std::printf("windows=%d\n", most);
    return kDone;
}

int CmdType(int, char** argv) {
    HWND control = RequireControl(argv[2], argv[3]);
    if (!control) return kNotFound;
    std::string text = Unescape(argv[4]);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &result))
        return kFailed;
    std::printf("typed=%s\n", Escape(text).c_str());
    return kDone;
}

int CmdGettext(int, char** argv) {
    HWND control = RequireControl(argv[2], argv[3]);
    if (!control) return kNotFound;
    std::printf("text=%s\n", Escape(TextOf(control)).c_str());
    return kDone;
}

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
    DWORD_PTR check = 0;
    SendMessageTimeoutA(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &check);
    std::printf("control=%d:%s:%d:%d:%lx:%d:%s\n", GetDlgCtrlID(child), Escape(ClassOf(child)).c_str(),
                IsWindowVisible(child) ? 1 : 0, IsWindowEnabled(child) ? 1 : 0,
                static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)),
                ClassOf(child) == "Button" ? static_cast<int>(check) : 0, Escape(TextOf(child)).c_str());
    return TRUE;
}

int CmdControls(int, char** argv) {
    HWND window = Require(argv[2], false);
    if (!window) return kNotFound;
    Settle(window);
    PrintWindowFacts(window);
    EnumChildWindows(window, PrintControl, 0);
    return kDone;
}

int CmdKey(int, char** argv) {
    HWND window = Require(argv[2], false);
    if (!window) return kNotFound;
    int id = std::atoi(argv[3]);
    HWND target = id ? GetDlgItem(window, id) : window;
    if (!target) {
        std::printf("error=no control %s\n", argv[3]);
        return kNotFound;
    }
    WPARAM key = static_cast<WPARAM>(std::strtoul(argv[4], nullptr, 0));
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    std::printf("key=%lu\n", static_cast<unsigned long>(key));
    return kDone;
}

bool WriteBmp(const char* path, const Pixels& p) {
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    DWORD imageBytes = static_cast<DWORD>(p.data.size() * sizeof(DWORD));
    fh.bfType = 0x4D42;  // "BM"
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + imageBytes;
    ih.biSize = sizeof ih;
    ih.biWidth = p.width;
    ih.biHeight = -p.height;  // top-down rows, as captured
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = imageBytes;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1 &&
              std::fwrite(p.data.data(), imageBytes, 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

int CmdScreenshot(int, char** argv) {
    Pixels shot;
    if (std::strcmp(argv[2], "-") == 0) {
        HDC dc = GetDC(nullptr);
        shot = Capture(dc, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        ReleaseDC(nullptr, dc);
    } else {
        HWND window = Require(argv[2], false);
        if (!window) return kNotFound;
        Settle(window);
        RECT r;
        GetWindowRect(window, &r);
        HDC dc = GetWindowDC(window);
        shot = Capture(dc, 0, 0, r.right - r.left, r.bottom - r.top);
        ReleaseDC(window, dc);
    }
    if (!WriteBmp(argv[3], shot)) {
        std::printf("error=cannot write %s\n", argv[3]);
        return kFailed;
    }
    std::printf("screenshot=%s\nsize=%dx%d\n", argv[3], shot.width, shot.height);
    return kDone;
}

BOOL CALLBACK PrintAnyVisible(HWND hwnd, LPARAM) {
    if (!IsWindowVisible(hwnd)) return TRUE;
    char title[1024] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    std::printf("window=%s:%s:%s\n", Handle(hwnd).c_str(), Escape(ClassOf(hwnd)).c_str(), Escape(title).c_str());
    return TRUE;
}

int CmdList(int, char**) {
    EnumWindows(PrintAnyVisible, 0);
    return kDone;
}

// ---- drives -------------------------------------------------------------------------

// The request by which Wine's mount manager (re)defines a drive letter as a Unix
// folder; its configuration tool sends the same. The variable parts (the folder,
// device and label, NUL-terminated) follow the header at the given offsets.
struct UnixDriveRequest {
    ULONG size;  // header and variable parts
    ULONG type;  // DRIVE_REMOVABLE, DRIVE_FIXED, ...
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;             // lower case
    USHORT mountPointOffset;  // 0: no folder, an empty drive
    USHORT deviceOffset;
    USHORT labelOffset;
};
static_assert(sizeof(UnixDriveRequest) == 32, "the mount manager expects a 32-byte header");

const DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// 'A'..'Z' for "a", "A" or "A:"; 0 for anything else.
char DriveLetter(const char* arg) {
    char c = arg[0] >= 'a' && arg[0] <= 'z' ? static_cast<char>(arg[0] - 'a' + 'A') : arg[0];
    bool valid = c >= 'A' && c <= 'Z' && (arg[1] == '\0' || (arg[1] == ':' && arg[2] == '\0'));
    return valid ? c : 0;
}

// Argument `index` as the bytes Wine was given on the Unix command line: the
// mount manager takes a Unix path, while the ANSI argv loses what the code page lacks.
std::string UnixArgument(int index) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string utf8;
    if (wide && index < count) {
        int size = WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, nullptr, 0, nullptr, nullptr);
        std::vector<char> buf(size > 0 ? size : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, buf.data(), size, nullptr, nullptr);
        utf8 = buf.data();
    }
    LocalFree(wide);
    return utf8;
}

// Defines `letter` as a removable drive holding `unixFolder` ("": no disk).
// Returns 0 or the Win32 error.
DWORD DefineRemovableDrive(char letter, const std::string& unixFolder) {
    std::vector<char> buffer(sizeof(UnixDriveRequest) + unixFolder.size() + 1, '\0');
    UnixDriveRequest request = {};
    request.size = static_cast<ULONG>(buffer.size());
    request.type = DRIVE_REMOVABLE;
    request.letter = static_cast<WCHAR>(letter - 'A' + 'a');
    if (!unixFolder.empty()) {
        request.mountPointOffset = sizeof request;
        std::copy(unixFolder.begin(), unixFolder.end(), buffer.begin() + sizeof request);
    }
    std::copy_n(reinterpret_cast<const char*>(&request), sizeof request, buffer.begin());

    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD returned = 0;
    BOOL done = DeviceIoControl(manager, kDefineUnixDrive, buffer.data(), static_cast<DWORD>(buffer.size()),
                                nullptr, 0, &returned, nullptr);
    DWORD error = done ? 0 : GetLastError();
    CloseHandle(manager);
    return error;
}

int DefineAndReport(char letter, const std::string& unixFolder) {
    if (DWORD error = DefineRemovableDrive(letter, unixFolder)) {
        std::printf("error=the mount manager refused drive %c:\nwin32_error=%lu\n", letter, error);
        return kFailed;
    }
    std::printf("drive=%c:\nfolder=%s\n", letter, Escape(unixFolder).c_str());
    return kDone;
}

int CmdMount(int, char** argv) {
    char letter = DriveLetter(argv[2]);
    std::string folder = UnixArgument(3);
    if (!letter || folder.empty() || folder[0] != '/') {
        std::printf("error=mount needs a drive letter and an absolute Unix folder\n");
        return kUsage;
    }
    return DefineAndReport(letter, folder);
}

int CmdEject(int, char** argv) {
    char letter = DriveLetter(argv[2]);
    if (!letter) {
        std::printf("error=not a drive letter: %s\n", Escape(argv[2]).c_str());
        return kUsage;
    }
    return DefineAndReport(letter, "");
}

int CmdVolume(int, char** argv) {
    char letter = DriveLetter(argv[2]);
    if (!letter) {
        std::printf("error=not a drive letter: %s\n", Escape(argv[2]).c_str());
        return kUsage;
    }
    // Windows would ask "insert a disk" for an empty drive; the facts are wanted instead.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const std::string root = std::string(1, letter) + ":\\";
    std::printf("type=%u\n", GetDriveTypeA(root.c_str()));

    char label[MAX_PATH + 1] = "", fileSystem[MAX_PATH + 1] = "";
    if (GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, fileSystem,
                              sizeof fileSystem))
        std::printf("label=%s\nfilesystem=%s\n", Escape(label).c_str(), Escape(fileSystem).c_str());
    else
        std::printf("label_error=%lu\n", GetLastError());

    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((root + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        std::printf("files_error=%lu\n", GetLastError());
        return kDone;
    }
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? name + "/" : name);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end());  // directory order is whatever the host file system gives
    for (const std::string& name : names) std::printf("files=%s\n", Escape(name).c_str());
    return kDone;
}

int CmdRun(int, char** argv) {
    DWORD timeout = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    std::string commandLine = argv[3];
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::printf("error=cannot start\nwin32_error=%lu\n", GetLastError());
        return kFailed;
    }
    CloseHandle(process.hThread);
    int result = kDone;
    if (WaitForSingleObject(process.hProcess, timeout) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        std::printf("error=still running\n");
        result = kNotFound;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    std::printf("exit=%lu\n", code);
    return result;
}

// ---- the shell's folder browser -------------------------------------------------------

std::wstring Wide(const std::string& text) {
    int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> buf(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buf.data(), size);
    return buf.data();
}

std::string Narrow(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> buf(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buf.data(), size, nullptr, nullptr);
    return buf.data();
}

// What the shell calls an item of a folder in its normal form, the text the
// folder browser gives the item's tree entry.
std::wstring DisplayName(IShellFolder* parent, LPCITEMIDLIST child) {
    STRRET name = {};
    if (FAILED(parent->GetDisplayNameOf(child, SHGDN_NORMAL, &name))) return L"";
    if (name.uType == STRRET_WSTR) {
        std::wstring shown = name.pOleStr;
        CoTaskMemFree(name.pOleStr);
        return shown;
    }
    const char* ansi =
        name.uType == STRRET_CSTR ? name.cStr : reinterpret_cast<const char*>(child) + name.uOffset;
    return Wide(ansi);
}

// The names of the tree entries on the way from the desktop to a folder, or
// an empty list when the shell cannot parse the path.
std::vector<std::wstring> ShellNamesOnTheWay(const std::string& folder) {
    std::vector<std::wstring> names;
    IShellFolder* parent = nullptr;
    if (FAILED(SHGetDesktopFolder(&parent))) return names;
    std::wstring path = Wide(folder);
    LPITEMIDLIST items = nullptr;
    if (FAILED(parent->ParseDisplayName(nullptr, nullptr, &path[0], nullptr, &items, nullptr))) {
        parent->Release();
        return names;
    }
    const BYTE* at = reinterpret_cast<const BYTE*>(items);
    while (parent && reinterpret_cast<const SHITEMID*>(at)->cb) {
        // One item as an item list of its own: its bytes and a terminating zero length.
        const USHORT size = reinterpret_cast<const SHITEMID*>(at)->cb;
        std::vector<BYTE> single(at, at + size);
        single.resize(size + sizeof(USHORT), 0);
        LPCITEMIDLIST child = reinterpret_cast<LPCITEMIDLIST>(single.data());
        names.push_back(DisplayName(parent, child));
        IShellFolder* next = nullptr;
        if (FAILED(parent->BindToObject(child, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&next))))
            next = nullptr;
        parent->Release();
        parent = next;
        at += size;
    }
    if (parent) parent->Release();
    CoTaskMemFree(items);
    return names;
}

// Reads tree items of another process: TVM_GETITEMW needs its TVITEMW and
// text buffer in that process's memory.
class RemoteTree {
public:
    explicit RemoteTree(HWND tree) : tree_(tree) {
        DWORD pid = 0;
        GetWindowThreadProcessId(tree, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            remote_ = static_cast<BYTE*>(
                VirtualAllocEx(process_, nullptr, kBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteTree() {
        if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    bool Ready() const { return remote_ != nullptr; }

    HTREEITEM Next(HTREEITEM item, UINT relation) const {
        return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    }
    void Expand(HTREEITEM item) const { Send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }
    bool Select(HTREEITEM item) const { return Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

    std::wstring Text(HTREEITEM item) const {
        TVITEMW query = {};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = reinterpret_cast<LPWSTR>(remote_ + sizeof query);
        query.cchTextMax = kTextChars;
        wchar_t text[kTextChars + 1] = L"";
        if (!WriteProcessMemory(process_, remote_, &query, sizeof query, nullptr) ||
            !Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote_)) ||
            !ReadProcessMemory(process_, remote_ + sizeof query, text, kTextChars * sizeof(wchar_t), nullptr))
            return L"";
        return text;
    }

private:
    static const int kTextChars = MAX_PATH;
    static const SIZE_T kBytes = sizeof(TVITEMW) + (kTextChars + 1) * sizeof(wchar_t);

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(tree_, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
        return static_cast<LRESULT>(result);
    }

    HWND tree_;
    HANDLE process_ = nullptr;
    BYTE* remote_ = nullptr;
};

BOOL CALLBACK FindTree(HWND child, LPARAM param) {
    if (ClassOf(child) != WC_TREEVIEWA) return TRUE;
    *reinterpret_cast<HWND*>(param) = child;
    return FALSE;
}

// Walks the browser's tree as the shell names the folder's path, expanding
// each entry (which fills in its children) and selecting the last one, which
// the browser takes as the choice that OK returns.
int CmdChoose(int, char** argv) {
    HWND browser = Require(argv[2], false);
    if (!browser) return kNotFound;
    Settle(browser);
    HWND treeWindow = nullptr;
    EnumChildWindows(browser, FindTree, reinterpret_cast<LPARAM>(&treeWindow));
    if (!treeWindow) {
        std::printf("error=no folder tree in \"%s\"\n", Escape(argv[2]).c_str());
        return kNotFound;
    }
    CoInitialize(nullptr);
    const std::vector<std::wstring> names = ShellNamesOnTheWay(argv[3]);
    if (names.empty()) {
        std::printf("error=the shell cannot parse %s\n", Escape(argv[3]).c_str());
        return kFailed;
    }
    RemoteTree tree(treeWindow);
    if (!tree.Ready()) {
        std::printf("error=cannot reach the browser's memory\nwin32_error=%lu\n", GetLastError());
        return kFailed;
    }
    HTREEITEM item = tree.Next(nullptr, TVGN_ROOT);  // the desktop
    for (const std::wstring& name : names) {
        tree.Expand(item);
        HTREEITEM child = tree.Next(item, TVGN_CHILD);
        while (child && tree.Text(child) != name) child = tree.Next(child, TVGN_NEXT);
        if (!child) {
            std::printf("error=no item \"%s\" below \"%s\"\n", Escape(Narrow(name)).c_str(),
                        Escape(Narrow(tree.Text(item))).c_str());
            for (HTREEITEM c = tree.Next(item, TVGN_CHILD); c; c = tree.Next(c, TVGN_NEXT))
                std::printf("item=%s\n", Escape(Narrow(tree.Text(c))).c_str());
            return kNotFound;
        }
        item = child;
    }
    if (!tree.Select(item)) {
        std::printf("error=the tree did not select \"%s\"\n", Escape(Narrow(tree.Text(item))).c_str());
        return kFailed;
    }
    Settle(browser);
    std::printf("chosen=%s\n", Escape(Narrow(tree.Text(item))).c_str());
    return kDone;
}

int CmdShortpath(int, char** argv) {
    char shortPath[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(argv[2], shortPath, sizeof shortPath);
    if (!length || length >= sizeof shortPath) {
        std::printf("error=no short form of %s\nwin32_error=%lu\n", Escape(argv[2]).c_str(), GetLastError());
        return kNotFound;
    }
    std::printf("path=%s\n", Escape(shortPath).c_str());
    return kDone;
}

int CmdHello(int, char**) {
    std::printf("hello\n");
    return kDone;
}

struct Command {
    const char* name;
    int minArgs;  // after the command name
    int (*run)(int argc, char** argv);
};
// The commands and how many arguments each needs at least.
const Command kCommands[] = {
    {"wait", 1, CmdWait},       {"gone", 1, CmdGone},       {"msgbox", 1, CmdMsgbox},
    {"press", 2, CmdPress},     {"click", 2, CmdClick},     {"type", 3, CmdType},
    {"command", 2, CmdCommand}, {"close", 1, CmdClose},
    {"gettext", 2, CmdGettext}, {"screenshot", 2, CmdScreenshot},
    {"controls", 1, CmdControls}, {"key", 3, CmdKey}, {"run", 2, CmdRun},
    {"list", 0, CmdList},       {"mount", 2, CmdMount},     {"eject", 1, CmdEject},
    {"volume", 1, CmdVolume},   {"choose", 2, CmdChoose},   {"shortpath", 1, CmdShortpath},
    {"hello", 0, CmdHello},     {"visible", 2, CmdVisible}, {"watch", 1, CmdWatch},
};

}  // namespace

int main(int argc, char** argv) {
    int result = kUsage;
    bool known = false;
    for (const Command& c : kCommands) {
        if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) {
            known = true;
            if (argc - 2 >= c.minArgs) result = c.run(argc, argv);
            else std::printf("error=%s needs %d argument(s)\n", c.name, c.minArgs);
        }
    }
    if (!known)
        std::printf("error=usage: qdriver wait|gone|msgbox|press|command|close|click|type|gettext|controls|visible|watch|key|run|screenshot|list|"
                    "mount|eject|volume|choose|shortpath|hello ...\n");
    std::fflush(stdout);
    return result;
}
