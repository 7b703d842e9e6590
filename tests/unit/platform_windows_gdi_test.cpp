// The native layer's window classes, window words and GDI: what the Meter's
// tests rely on it to report faithfully.
#include <gtest/gtest.h>

#include <vector>

#include "platform/posix/test_control.h"

namespace {

// An arbitrary handle value that CreateTestWindow attaches a window to.
const HWND kWindow = reinterpret_cast<HWND>(0x2200);

// The static outlives each test, so SetUp clears it.
std::vector<UINT>& Received() {
    static std::vector<UINT> received;
    return received;
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Received().push_back(message);
    // Returning wParam + lParam lets SendMessageA show the procedure ran with its arguments: 1 + 2
    // gives 3.
    if (message == WM_USER) return (LRESULT)wParam + lParam;
    return DefWindowProcA(window, message, wParam, lParam);
}

class PlatformWindowsGdi : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        Received().clear();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        // Six extra bytes leave room for words at offsets 0 through 4.
        windowClass.cbWndExtra = 6;
        windowClass.lpszClassName = "Probe";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void TearDown() override { platform::Reset(); }
};

TEST_F(PlatformWindowsGdi, ClassNamesCompareWithoutCaseAndRegisterOnce) {
    WNDCLASSA again = {};
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "PROBE";
    // "PROBE" differs from "Probe" only in case, so it counts as already registered.
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
    // CreateTestWindow answers -1 for a class that was never registered, and no window exists
    // afterwards.
    EXPECT_EQ(platform::CreateTestWindow(kWindow, "other", 10, 10), -1);
    EXPECT_EQ(SendMessageA(kWindow, WM_USER, 1, 2), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);

    EXPECT_EQ(platform::CreateTestWindow(kWindow, "probe", 10, 10), 0);
    EXPECT_EQ(SendMessageA(kWindow, WM_USER, 1, 2), 3);
    platform::DestroyTestWindow(kWindow);
    // Creation sends WM_CREATE and destruction sends WM_DESTROY, around the user message.
    EXPECT_EQ(Received(), (std::vector<UINT>{WM_CREATE, WM_USER, WM_DESTROY}));
    EXPECT_EQ(SendMessageA(kWindow, WM_USER, 1, 2), 0);  // gone
}

TEST_F(PlatformWindowsGdi, WindowWordsLiveInTheClassesExtraBytesOnly) {
    ASSERT_EQ(platform::CreateTestWindow(kWindow, "Probe", 10, 10), 0);
    EXPECT_EQ(GetWindowWord(kWindow, 0), 0);
    EXPECT_EQ(SetWindowWord(kWindow, 0, 0x1234), 0);
    // SetWindowWord returns the word it replaced.
    EXPECT_EQ(SetWindowWord(kWindow, 0, 0xFFFF), 0x1234);
    EXPECT_EQ(SetWindowWord(kWindow, 4, 7), 0);
    // Bytes 0..5 hold FF FF 00 00 07 00, so the old word at 1 is FF 00, read as 0x00FF. Writing
    // 0x0102 there stores 02 at byte 1 and 01 at byte 2. That makes word 0 equal 0x02FF and word 2
    // equal 0x0001.
    EXPECT_EQ(SetWindowWord(kWindow, 1, 0x0102), 0x00FF);  // overlaps both words
    EXPECT_EQ(GetWindowWord(kWindow, 0), 0x02FF);
    EXPECT_EQ(GetWindowWord(kWindow, 2), 0x0001);
    EXPECT_EQ(GetWindowWord(kWindow, 4), 7);
    // A word needs two bytes inside the six. Offset -1 starts before them, 5 runs past the end,
    // and 6 lies beyond. Each gives ERROR_INVALID_INDEX and reads as 0.
    for (int index : {-1, 5, 6}) {
        SCOPED_TRACE(index);
        SetLastError(0);
        EXPECT_EQ(SetWindowWord(kWindow, index, 9), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
        EXPECT_EQ(GetWindowWord(kWindow, index), 0);
    }
    RECT client;
    ASSERT_TRUE(GetClientRect(kWindow, &client));
    // The client width is the width passed to CreateTestWindow.
    EXPECT_EQ(client.right, 10);
    EXPECT_FALSE(GetClientRect(reinterpret_cast<HWND>(0x9999), &client));
}

TEST_F(PlatformWindowsGdi, DeviceContextLivesFromBeginToEndPaint) {
    ASSERT_EQ(platform::CreateTestWindow(kWindow, "Probe", 30, 12), 0);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(kWindow, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.hdc, dc);
    EXPECT_EQ(paint.rcPaint.right, 30);
    EXPECT_EQ(paint.rcPaint.bottom, 12);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // Each setter returns the previous value: white background, black text and an alignment of 0.
    EXPECT_EQ(SetBkColor(dc, 0x123456), 0x00FFFFFFu);
    EXPECT_EQ(GetBkColor(dc), 0x123456u);
    EXPECT_EQ(SetTextColor(dc, 0x654321), 0u);
    EXPECT_EQ(SetTextAlign(dc, TA_CENTER), 0u);
    EXPECT_TRUE(EndPaint(kWindow, &paint));
    // After EndPaint the device context is invalid, so queries give CLR_INVALID and 0, and a
    // second EndPaint fails.
    EXPECT_EQ(GetBkColor(dc), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
    EXPECT_FALSE(EndPaint(kWindow, &paint));
    EXPECT_EQ(BeginPaint(reinterpret_cast<HWND>(0x9999), &paint), nullptr);
}

TEST_F(PlatformWindowsGdi, FontsAreSelectedAndDeletedAsRecorded) {
    ASSERT_EQ(platform::CreateTestWindow(kWindow, "Probe", 30, 12), 0);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(kWindow, &paint);
    LOGFONTA description = {};
    // A negative height asks for a character height of 11, which shows up as the text extent's cy.
    description.lfHeight = -11;
    HFONT font = CreateFontIndirectA(&description);
    ASSERT_NE(font, nullptr);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "XY", 2, &size));
    EXPECT_EQ(size.cy, 16);  // the stock font
    // SelectObject returns what it replaces, which is the stock font on a fresh device context.
    EXPECT_EQ(SelectObject(dc, font), platform::StockFont());
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "XY", 2, &size));
    EXPECT_EQ(size.cx, 12);
    EXPECT_EQ(size.cy, 11);
    // Selecting null fails and leaves the font in place, so the next select still returns the
    // font.
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(dc, platform::StockFont()), font);
    EXPECT_TRUE(EndPaint(kWindow, &paint));
    EXPECT_EQ(platform::Paints().back().fontAtEnd, platform::StockFont());

    EXPECT_EQ(platform::LiveFonts(), 1u);
    EXPECT_TRUE(DeleteObject(font));
    // The second delete fails but is still recorded, which is why DeletedObjects lists the font
    // twice.
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(platform::LiveFonts(), 0u);
    dc = BeginPaint(kWindow, &paint);
    EXPECT_EQ(SelectObject(dc, font), nullptr);  // deleted
    EndPaint(kWindow, &paint);
    // The four selections are the font, null, the stock font and the deleted font. Failed attempts
    // are counted too.
    EXPECT_EQ(platform::Selections().size(), 4u);
    EXPECT_EQ(platform::DeletedObjects(), (std::vector<HGDIOBJ>{font, font}));
}

TEST_F(PlatformWindowsGdi, ResetForgetsClassesWindowsAndObjects) {
    ASSERT_EQ(platform::CreateTestWindow(kWindow, "Probe", 30, 12), 0);
    LOGFONTA description = {};
    CreateFontIndirectA(&description);
    // These settings must not survive Reset. The successful font creation afterwards shows the
    // failure switch was cleared.
    platform::SetPixelsPerInch(120);
    platform::SetFontCreationFails(true);
    platform::Reset();
    EXPECT_TRUE(platform::RegisteredClasses().empty());
    EXPECT_TRUE(platform::FontsMade().empty());
    // Reset also forgets the test window, so the message reaches no procedure and gives 0.
    EXPECT_EQ(SendMessageA(kWindow, WM_USER, 1, 2), 0);
    EXPECT_NE(CreateFontIndirectA(&description), nullptr);
}

}  // namespace
