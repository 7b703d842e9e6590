// probe.exe: a tiny Win32 program with known windows, to prove the Wine harness
// and qdriver.exe on something other than the stub.
//
//   probe            MessageBoxA(NULL, "Probe text\nline 2", "Probe caption", MB_ICONERROR);
//                    exits 0 once the box is closed
//   probe -seven     exits 7 at once, without a window
//   probe -ask       MessageBoxA(NULL, "Go on?", "Probe question", MB_YESNO | MB_ICONQUESTION);
//                    exits with the button pressed (IDYES 6, IDNO 7)
//   probe -form      a window "Probe form" with an edit control (id 100, text "start")
//                    and a button "Done" (id 1); Done exits with the edit text's length
//   probe -disk X    MessageBoxA(NULL, "Disk: <label of X:\\>\nFile: <X:\\DISK.TXT>", "Probe disk",
//                    MB_OKCANCEL), reading both afresh for every box, as a program asking
//                    for the next disk would; OK shows the next box, Cancel exits 0
//
// With the environment variable PROBE_RECORD naming a file, probe only writes its
// whole command line there and exits 0: registered as another program's helper, it
// shows how it was started. With PROBE_WHERE naming a file, it writes two lines
// there, its whole command line and its current folder, and exits with the number
// after "-code " in its command line (0 without): started after an extraction, it
// shows from where and how.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kEditId = 100;
const int kDoneId = IDOK;

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kDoneId) {
                PostQuitMessage(GetWindowTextLengthA(GetDlgItem(hwnd, kEditId)));
                return 0;
            }
            break;
        case WM_CLOSE:
            PostQuitMessage(255);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int RunForm(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FormProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ProbeForm";
    RegisterClassA(&wc);
    HWND form = CreateWindowA("ProbeForm", "Probe form", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 100, 100, 300,
                              140, nullptr, nullptr, instance, nullptr);
    CreateWindowA("EDIT", "start", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 270, 24, form,
                  reinterpret_cast<HMENU>(kEditId), instance, nullptr);
    CreateWindowA("BUTTON", "Done", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 50, 80, 26, form,
                  reinterpret_cast<HMENU>(kDoneId), instance, nullptr);
    ShowWindow(form, SW_SHOW);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}

// The label and the first bytes of DISK.TXT of the disk in the drive now.
std::string DescribeDisk(char letter) {
    const std::string root = std::string(1, letter) + ":\\";
    std::string text = "Disk: ";
    char label[MAX_PATH + 1];
    if (GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        text += label;
    else
        text += "error " + std::to_string(GetLastError());

    text += "\nFile: ";
    HANDLE file = CreateFileA((root + "DISK.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text + "error " + std::to_string(GetLastError());
    char content[200];
    DWORD read = 0;
    ReadFile(file, content, sizeof content, &read, nullptr);
    CloseHandle(file);
    return text + std::string(content, read);
}

int AskForDisks(char letter) {
    while (MessageBoxA(nullptr, DescribeDisk(letter).c_str(), "Probe disk", MB_OKCANCEL) == IDOK) {
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    char record[MAX_PATH];
    if (GetEnvironmentVariableA("PROBE_RECORD", record, sizeof record)) {
        HANDLE file = CreateFileA(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        const char* line = GetCommandLineA();
        WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
        CloseHandle(file);
        return 0;
    }
    if (GetEnvironmentVariableA("PROBE_WHERE", record, sizeof record)) {
        char folder[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof folder, folder);
        const std::string text = std::string(GetCommandLineA()) + "\n" + folder + "\n";
        HANDLE file = CreateFileA(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        const char* code = std::strstr(commandLine, "-code ");
        return code ? std::atoi(code + 6) : 0;
    }
    if (std::strstr(commandLine, "-seven")) return 7;
    if (std::strstr(commandLine, "-ask"))
        return MessageBoxA(nullptr, "Go on?", "Probe question", MB_YESNO | MB_ICONQUESTION);
    if (std::strstr(commandLine, "-form")) return RunForm(instance);
    if (const char* disk = std::strstr(commandLine, "-disk ")) return AskForDisks(disk[6]);
    MessageBoxA(nullptr, "Probe text\nline 2", "Probe caption", MB_ICONERROR);
    return 0;
}
