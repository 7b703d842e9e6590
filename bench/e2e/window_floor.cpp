// The memory floor of a windowed program under Wine: one top-level window
// with a text and a button, shown, painted and closed again after a moment by
// its own timer. Run by the end-to-end benchmark beside the two extractors:
// the self-extractor shows a dialog and the reference shows nothing, so this
// program's peak resident set is the share of the difference that any window
// costs (the windowing DLLs, the display driver and its X libraries, fonts).
//
//   window_floor.exe
#include <windows.h>

namespace {

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "WindowFloor";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("WindowFloor", "Window floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                400, 200, nullptr, nullptr, instance, nullptr);
    CreateWindowA("STATIC", "Unzipping a file", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, window, nullptr,
                  instance, nullptr);
    CreateWindowA("BUTTON", "Close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 40, 80, 24, window, nullptr,
                  instance, nullptr);
    UpdateWindow(window);
    SetTimer(window, 1, 300, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
