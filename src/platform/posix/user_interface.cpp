// The scripted user interface: message boxes answered from a queue, a window
// message queue the test fills, the window tree and the cursor.
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

// The low four bits of a style pick its button set, so icon and default-button bits never change
// the answer FirstButton gives.
const UINT ButtonSetMask = 0x0000000F;

// All scripted interface state in one value, so a reset is a single assignment. The boxes,
// dispatched, cursors and windowCalls records only grow until then, while answers and messages are
// consumed from the front.
struct Script {
    std::vector<platform::MessageBoxCall> boxes;
    std::deque<int> answers;
    std::function<void(const platform::MessageBoxCall&)> onMessageBox;
    std::deque<MSG> messages;
    std::vector<MSG> dispatched;
    std::function<void(const MSG&)> onDispatch;
    std::function<void()> onPeek;
    // Child to parent, filled by SetParentWindow; a window absent here has no parent.
    std::map<HWND, HWND> parents;
    std::vector<HCURSOR> cursors;
    // The cursor SetCursor hands back as the previous one; null after a reset.
    HCURSOR cursor = nullptr;
    std::vector<platform::WindowCall> windowCalls;
    // One handle per (dialog, control id), so repeated GetDlgItem calls for a control agree.
    std::map<std::pair<HWND, int>, HWND> controls;
};

Script& TheScript() {
    static Script script;
    return script;
}

// What pressing Enter on a fresh box gives: its first button.
int FirstButton(UINT style) {
    // For example, MB_YESNOCANCEL | MB_ICONQUESTION masks down to MB_YESNOCANCEL and gives IDYES.
    switch (style & ButtonSetMask) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

// A null window takes every message; (HWND)-1 only those posted to no
// window; a range of 0..0 takes every message number.
bool Wanted(const MSG& msg, HWND window, UINT first, UINT last) {
    // (HWND)-1 is checked first because it is not null and would otherwise match only messages
    // posted to that exact handle.
    if (window == (HWND)(intptr_t)-1) {
        if (msg.hwnd) return false;
    } else if (window && msg.hwnd != window) {
        return false;
    }
    // A range such as 0x100..0x109 includes both ends; with first > last nothing matches unless
    // both are 0.
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

}  // namespace

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    Script& script = TheScript();
    // A null caption is recorded as "Error" and null text as empty, so tests compare strings
    // without null checks.
    platform::MessageBoxCall call = {owner, text ? text : "", caption ? caption : "Error", style};
    script.boxes.push_back(call);
    // The hook may queue the answer itself, so the queue is read after it;
    // it runs from a copy in case it replaces itself.
    auto hook = script.onMessageBox;
    if (hook) hook(call);
    // The box stays recorded in MessageBoxes even when it gets the default answer.
    if (script.answers.empty()) return FirstButton(style);
    int answer = script.answers.front();
    script.answers.pop_front();
    return answer;
}

extern "C" BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    // Copied before the call, as in MessageBoxA; messages the hook posts are seen by this same
    // peek.
    auto onPeek = TheScript().onPeek;
    if (onPeek) onPeek();
    std::deque<MSG>& queue = TheScript().messages;
    // The oldest wanted message wins, and unwanted ones ahead of it stay queued; the return right
    // after erase keeps the invalidated iterator from being used.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Wanted(*it, window, first, last)) continue;
        // With a null msg the call only reports that a wanted message waits, yet PM_REMOVE still
        // removes it.
        if (msg) *msg = *it;
        if (remove & PM_REMOVE) queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

extern "C" BOOL TranslateMessage(const MSG* msg) {
    (void)msg;
    return TRUE;
}

extern "C" LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // Recorded before the handler runs, so the handler already finds its message in
    // DispatchedMessages.
    TheScript().dispatched.push_back(*msg);
    auto handler = TheScript().onDispatch;
    if (handler) handler(*msg);
    return 0;
}

extern "C" HWND GetParent(HWND window) {
    auto found = TheScript().parents.find(window);
    return found == TheScript().parents.end() ? nullptr : found->second;
}

extern "C" HCURSOR SetCursor(HCURSOR cursor) {
    Script& script = TheScript();
    // Every call is recorded, null cursors and repeats included.
    script.cursors.push_back(cursor);
    HCURSOR previous = script.cursor;
    script.cursor = cursor;
    return previous;
}

extern "C" HWND GetDlgItem(HWND dialog, int id) {
    // ControlHandle records nothing itself, so only GetDlgItem adds an entry to WindowCalls.
    HWND control = platform::ControlHandle(dialog, id);
    TheScript().windowCalls.push_back({"GetDlgItem", dialog, id, 0, 0, 0, FALSE, ""});
    return control;
}

extern "C" LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                       LPARAM lParam) {
    TheScript().windowCalls.push_back({"SendDlgItemMessage", dialog, id, message, wParam, lParam, FALSE, ""});
    return 0;
}

extern "C" BOOL InvalidateRect(HWND window, const RECT*, BOOL erase) {
    TheScript().windowCalls.push_back({"InvalidateRect", window, 0, 0, 0, 0, erase, ""});
    return TRUE;
}

extern "C" BOOL UpdateWindow(HWND window) {
    TheScript().windowCalls.push_back({"UpdateWindow", window, 0, 0, 0, 0, FALSE, ""});
    return TRUE;
}

extern "C" BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    TheScript().windowCalls.push_back({"SetDlgItemText", dialog, id, 0, 0, 0, FALSE, text ? text : ""});
    // The call is recorded even for a null dialog, which then reports failure.
    return dialog != nullptr;
}

namespace platform {

const std::vector<WindowCall>& WindowCalls() { return TheScript().windowCalls; }

HWND ControlHandle(HWND dialog, int id) {
    auto& controls = TheScript().controls;
    auto key = std::make_pair(dialog, id);
    auto found = controls.find(key);
    if (found != controls.end()) return found->second;
    // Handles step by 16 from 0x70000 in order of first request: the third distinct pair gets
    // 0x70020. Entries are only removed by a reset, so handles stay distinct.
    HWND handle = (HWND)(intptr_t)(0x70000 + controls.size() * 16);
    controls[key] = handle;
    return handle;
}

const std::vector<MessageBoxCall>& MessageBoxes() { return TheScript().boxes; }

void QueueAnswer(int answer) { TheScript().answers.push_back(answer); }

void OnMessageBox(std::function<void(const MessageBoxCall&)> hook) {
    TheScript().onMessageBox = std::move(hook);
}

void PostTestMessage(const MSG& msg) { TheScript().messages.push_back(msg); }

void SetParentWindow(HWND child, HWND parent) { TheScript().parents[child] = parent; }

const std::vector<MSG>& DispatchedMessages() { return TheScript().dispatched; }

void OnDispatch(std::function<void(const MSG&)> handler) { TheScript().onDispatch = std::move(handler); }
void OnPeekMessage(std::function<void()> hook) { TheScript().onPeek = std::move(hook); }

const std::vector<HCURSOR>& CursorsSet() { return TheScript().cursors; }

namespace detail {

// A fresh Script clears every record, queue, hook, parent link and control handle, so control
// numbering restarts at 0x70000.
void ResetUserInterface() { TheScript() = Script(); }

}  // namespace detail
}  // namespace platform
