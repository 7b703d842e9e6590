// Window classes and the windows tests make of them: RegisterClassA, the
// window procedure behind SendMessageA, DefWindowProcA, the extra bytes of
// GetWindowWord and SetWindowWord, and the client area.
//
// There is no message queue behind these windows: a message sent is a call
// of the class's procedure, as SendMessageA is on the window's own thread.
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

// Atoms of registered classes count up from here, as Windows numbers its
// string atoms.
const ATOM FirstClassAtom = 0xC000;
const int WordBytes = 2;

struct Window {
    WNDPROC procedure;
    std::vector<BYTE> extra;  // cbWndExtra bytes
    int width;
    int height;
};

struct Windows {
    std::vector<platform::RegisteredClass> classes;
    std::map<HWND, Window> windows;
    std::vector<MSG> defaultProcessed;
};

Windows& TheWindows() {
    static Windows windows;
    return windows;
}

// Class names compare without regard to case, as on Windows.
const platform::RegisteredClass* FindClass(const char* name) {
    for (const auto& registered : TheWindows().classes)
        if (strcasecmp(registered.name.c_str(), name) == 0) return &registered;
    return nullptr;
}

Window* FindWindow(HWND window) {
    auto found = TheWindows().windows.find(window);
    if (found != TheWindows().windows.end()) return &found->second;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// The window's extra bytes that hold a word at index, or null (with the
// error set) when the window has none there.
BYTE* WordAt(HWND window, int index) {
    Window* found = FindWindow(window);
    if (!found) return nullptr;
    if (index < 0 || (size_t)index + WordBytes > found->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return &found->extra[(size_t)index];
}

}  // namespace

extern "C" ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(windowClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto& classes = TheWindows().classes;
    classes.push_back({*windowClass, windowClass->lpszClassName});
    return (ATOM)(FirstClassAtom + classes.size() - 1);
}

extern "C" LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* found = FindWindow(window);
    if (!found) return 0;
    // The procedure may make or destroy windows: it runs from a copy.
    WNDPROC procedure = found->procedure;
    return procedure(window, message, wParam, lParam);
}

extern "C" LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    TheWindows().defaultProcessed.push_back(msg);
    return 0;
}

extern "C" WORD GetWindowWord(HWND window, int index) {
    const BYTE* word = WordAt(window, index);
    return word ? (WORD)(word[0] | word[1] << 8) : 0;
}

extern "C" WORD SetWindowWord(HWND window, int index, WORD value) {
    BYTE* word = WordAt(window, index);
    if (!word) return 0;
    WORD previous = (WORD)(word[0] | word[1] << 8);
    word[0] = (BYTE)value;
    word[1] = (BYTE)(value >> 8);
    return previous;
}

extern "C" BOOL GetClientRect(HWND window, RECT* rect) {
    Window* found = FindWindow(window);
    if (!found || !rect) return FALSE;
    *rect = {0, 0, found->width, found->height};
    return TRUE;
}

namespace platform {

const std::vector<RegisteredClass>& RegisteredClasses() { return TheWindows().classes; }

LRESULT CreateTestWindow(HWND window, const std::string& className, int width, int height) {
    const RegisteredClass* registered = FindClass(className.c_str());
    if (!registered) return -1;
    Window made = {registered->fields.lpfnWndProc,
                   std::vector<BYTE>((size_t)registered->fields.cbWndExtra, 0), width, height};
    TheWindows().windows[window] = made;
    return SendMessageA(window, WM_CREATE, 0, 0);
}

void DestroyTestWindow(HWND window) {
    SendMessageA(window, WM_DESTROY, 0, 0);
    TheWindows().windows.erase(window);
}

const std::vector<MSG>& DefaultProcessed() { return TheWindows().defaultProcessed; }

namespace detail {

void ResetWindowClasses() { TheWindows() = Windows(); }

}  // namespace detail
}  // namespace platform
