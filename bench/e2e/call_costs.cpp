// What the abort poll's calls cost under Wine: GetTickCount, and
// PeekMessageA on an empty queue with a window present (the poll's case
// during a run). Prints nanoseconds per call of each, timed with the
// performance counter over many calls.
//
//   call_costs.exe
#include <windows.h>

#include <cstdio>

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main() {
    HWND window = CreateWindowA("STATIC", "call costs", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);

    const int ticks = 10000000;
    volatile DWORD sink = 0;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < ticks; ++i) sink = sink + GetTickCount();
    QueryPerformanceCounter(&end);
    std::printf("GetTickCount: %.1f ns per call\n", Seconds(start, end, frequency) * 1e9 / ticks);

    const int peeks = 100000;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < peeks; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    QueryPerformanceCounter(&end);
    std::printf("PeekMessageA (empty queue): %.1f ns per call\n", Seconds(start, end, frequency) * 1e9 / peeks);
    DestroyWindow(window);
    return 0;
}
