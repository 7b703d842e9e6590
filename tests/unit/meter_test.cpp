// The Meter control: its class, its messages (range and position as 16-bit
// words), its painting (the text drawn twice, clipped to the filled and the
// empty part of the bar with the colours swapped) and its font, made once
// and deleted with the Meter.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "platform/posix/test_control.h"
#include "support/inflate_driver.h"
#include "ui/dialogs.h"
#include "ui/meter.h"

namespace quonda_test {
namespace {

const HWND kMeter = reinterpret_cast<HWND>(0x3E00);
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x400000);
const HCURSOR kArrowCursor = reinterpret_cast<HCURSOR>(0xA0);
const int kWidth = 200;
const int kHeight = 20;
const char kFileName[] = "C:\\target\\docs\\readme.txt";
const char kText[] = "Unzipping readme.txt";

// Each case starts from a reset platform and state, so windows, fonts and calls recorded in one
// test never reach the next. The arrow cursor is stored before RegisterMeterClass because the
// registered class is expected to carry exactly that cursor. A registration result of 0 stops the
// test before any Meter is made.
class MeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
        PrepareMessages();
        State.ArrowCursor = kArrowCursor;
        lstrcpyA(State.OutputName, kFileName);
        // A failed ASSERT here returns from SetUp only, and gtest then skips the test body.
        ASSERT_NE(RegisterMeterClass(kInstance), 0);
    }
    // Resetting here as well clears the fake windows and live fonts that a test left behind.
    void TearDown() override { platform::Reset(); }

    // A Meter as the dialog template makes it: the class named in lower case.
    static void CreateMeter(int width = kWidth, int height = kHeight) {
        ASSERT_EQ(platform::CreateTestWindow(kMeter, "meter", width, height), 0);
    }

    // The message goes through SendMessageA, so the test platform hands it to the window procedure
    // of the registered class, MeterWndProc.
    static LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageA(kMeter, message, wParam, lParam);
    }

    // The texts one WM_PAINT drew.
    static std::vector<platform::TextDrawn> Paint() {
        // The count is taken first so that only the texts added by this WM_PAINT are returned, not
        // those from creation or from earlier paints.
        const size_t before = platform::TextsDrawn().size();
        EXPECT_EQ(Send(WM_PAINT), 0);
        return std::vector<platform::TextDrawn>(platform::TextsDrawn().begin() + before,
                                                platform::TextsDrawn().end());
    }

    // Every recorded call must target the Meter, and no InvalidateRect may ask for erasing. This
    // matches a class with no background brush.
    static std::vector<std::string> WindowCallNames() {
        std::vector<std::string> names;
        for (const auto& call : platform::WindowCalls()) {
            EXPECT_EQ(call.window, kMeter) << call.call;
            if (call.call == "InvalidateRect") {
                EXPECT_FALSE(call.flag) << "the Meter is never erased";
            }
            names.push_back(call.call);
        }
        return names;
    }
};

// Compares field by field, since RECT has no equality operator.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as (left, top, right, bottom) for failure messages.
std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// The class gets four extra bytes per window, which is room for two 16-bit words. It has no
// background brush, so every pixel must come from the paint code itself.
TEST_F(MeterTest, ClassHasFourExtraBytesTheArrowCursorAndNoBackground) {
    ASSERT_EQ(platform::RegisteredClasses().size(), 1u);
    const auto& registered = platform::RegisteredClasses()[0];
    EXPECT_EQ(registered.name, "Meter");
    EXPECT_EQ(registered.fields.style, (UINT)(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(registered.fields.lpfnWndProc, &MeterWndProc);
    EXPECT_EQ(registered.fields.cbClsExtra, 0);
    EXPECT_EQ(registered.fields.cbWndExtra, 4);
    EXPECT_EQ(registered.fields.hInstance, kInstance);
    EXPECT_EQ(registered.fields.hIcon, nullptr);
    EXPECT_EQ(registered.fields.hCursor, kArrowCursor);
    EXPECT_EQ(registered.fields.hbrBackground, nullptr);
    EXPECT_EQ(registered.fields.lpszMenuName, nullptr);
}

// Creation stores range 100 and then position 50, each followed by its own InvalidateRect and
// UpdateWindow pair, so four calls in all.
TEST_F(MeterTest, CreationSetsRange100AndPosition50AndRepaintsAfterEach) {
    CreateMeter();
    EXPECT_EQ(Send(MTR_GETRANGE), 100);
    EXPECT_EQ(Send(MTR_GETPOS), 50);
    EXPECT_EQ(WindowCallNames(),
              (std::vector<std::string>{"InvalidateRect", "UpdateWindow", "InvalidateRect", "UpdateWindow"}));
}

// Each set message returns 0 and ignores lParam (0x5555 here). The get message returns the low
// word of wParam, zero-extended: 0x12345 reads back 0x2345, 0x3FFFF gives 0xFFFF, and 0x8000 stays
// 0x8000 rather than turning negative.
TEST_F(MeterTest, SettingAValueStoresItsLowWordAndRepaintsAtOnce) {
    struct Case {
        const char* name;
        UINT set;
        UINT get;
        WPARAM sent;
        LRESULT read;
    } cases[] = {
        {"range", MTR_SETRANGE, MTR_GETRANGE, 1234, 1234},
        {"range above 16 bits", MTR_SETRANGE, MTR_GETRANGE, 0x12345, 0x2345},
        {"range of all ones, zero-extended", MTR_SETRANGE, MTR_GETRANGE, 0xFFFF, 0xFFFF},
        {"range of 0", MTR_SETRANGE, MTR_GETRANGE, 0, 0},
        {"position", MTR_SETPOS, MTR_GETPOS, 77, 77},
        {"position above 16 bits", MTR_SETPOS, MTR_GETPOS, 0x10000, 0},
        {"position of all ones, zero-extended", MTR_SETPOS, MTR_GETPOS, 0x3FFFF, 0xFFFF},
        {"position of 0x8000, zero-extended", MTR_SETPOS, MTR_GETPOS, 0x8000, 0x8000},
    };
    CreateMeter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls from creation and from earlier cases stay recorded, so each case compares only
        // the calls made after this mark.
        const size_t callsBefore = platform::WindowCalls().size();
        EXPECT_EQ(Send(c.set, c.sent, 0x5555), 0);
        EXPECT_EQ(Send(c.get), c.read);
        const auto names = WindowCallNames();
        // A set repaints at once: exactly one invalidate and one UpdateWindow per value.
        EXPECT_EQ(std::vector<std::string>(names.begin() + callsBefore, names.end()),
                  (std::vector<std::string>{"InvalidateRect", "UpdateWindow"}));
    }
}

// No value is clamped against the other. Setting the range to 0 leaves a stored position of 25
// untouched.
TEST_F(MeterTest, RangeAndPositionAreKeptApart) {
    CreateMeter();
    Send(MTR_SETRANGE, 10);
    Send(MTR_SETPOS, 25);  // above the range: stored as it is
    EXPECT_EQ(Send(MTR_GETRANGE), 10);
    EXPECT_EQ(Send(MTR_GETPOS), 25);
    Send(MTR_SETRANGE, 0);
    EXPECT_EQ(Send(MTR_GETPOS), 25);
}

// WM_GETDLGCODE is answered directly and never reaches DefWindowProc.
TEST_F(MeterTest, AnswersGetDlgCodeAsAStaticControl) {
    CreateMeter();
    EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_STATIC);
    EXPECT_TRUE(platform::DefaultProcessed().empty());
}

// Any other message is forwarded with wParam and lParam untouched, even a wParam above 16 bits and
// a negative lParam.
TEST_F(MeterTest, PassesOtherMessagesToDefWindowProcUnchanged) {
    CreateMeter();
    Send(WM_LBUTTONDOWN, 1, 0x00050006);
    Send(WM_USER + 4, 0x12345, -7);
    const auto& passed = platform::DefaultProcessed();
    ASSERT_EQ(passed.size(), 2u);
    EXPECT_EQ(passed[0].hwnd, kMeter);
    EXPECT_EQ(passed[0].message, (UINT)WM_LBUTTONDOWN);
    EXPECT_EQ(passed[0].wParam, 1u);
    EXPECT_EQ(passed[0].lParam, 0x00050006);
    EXPECT_EQ(passed[1].message, (UINT)WM_USER + 4);
    EXPECT_EQ(passed[1].wParam, 0x12345u);
    EXPECT_EQ(passed[1].lParam, -7);
}

// The bar's edge F = W * position / range; the text drawn first over (0, 0,
// F, H) in the highlight text colour on the highlight colour, then over
// (F, 0, W, H) in the colours swapped, both times centred at W / 2 and a
// quarter of the free height down (rounded toward minus infinity).
TEST_F(MeterTest, TextIsDrawnClippedToTheFilledAndTheEmptyPartInSwappedColours) {
    // filled is W * position / range, truncated: 100 * 1 / 3 = 33 and 300 * 65534 / 65535 = 299.
    // It is 0 when the range is 0 and W when the position is above the range. y is (H - 8) / 4
    // rounded down: (20 - 8) / 4 = 3, (40 - 8) / 4 = 8, and (5 - 8) / 4 = -0.75 gives -1, not the
    // 0 that truncation would give.
    struct Case {
        const char* name;
        int width;
        int height;
        WPARAM range;
        WPARAM position;
        int filled;
        int y;  // the font is 8 pixels high at 96 dots per inch
    } cases[] = {
        {"the creation defaults fill the left half", 200, 20, 100, 50, 100, 3},
        {"an odd width's half is truncated", 201, 20, 100, 50, 100, 3},
        {"position 0 leaves the bar empty", 200, 20, 100, 0, 0, 3},
        {"the whole range fills it", 200, 20, 100, 100, 200, 3},
        {"a third", 100, 40, 3, 1, 33, 8},
        {"two thirds", 100, 40, 3, 2, 66, 8},
        {"range 0 paints an empty bar whatever the position", 200, 20, 0, 30, 0, 3},
        {"a position above the range stops the bar full", 200, 20, 10, 25, 200, 3},
        {"the product passes 16 bits", 300, 20, 65535, 65534, 299, 3},
        {"a bar lower than the text starts it above the top", 120, 5, 4, 1, 30, -1},
    };
    // The filled part draws highlight text on the highlight colour, and the empty part swaps the
    // two.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateMeter(c.width, c.height);
        Send(MTR_SETRANGE, c.range);
        Send(MTR_SETPOS, c.position);
        const auto texts = Paint();
        // Destroying the window right after painting lets the next case create a fresh Meter of
        // its own size with the same handle.
        platform::DestroyTestWindow(kMeter);
        ASSERT_EQ(texts.size(), 2u);
        // Both parts are drawn even when one has zero width, such as position 0 or a full bar.
        // That is why exactly two texts are always expected.
        const RECT parts[2] = {{0, 0, c.filled, c.height}, {c.filled, 0, c.width, c.height}};
        for (int part = 0; part < 2; part++) {
            SCOPED_TRACE(part == 0 ? "filled part" : "empty part");
            const platform::TextDrawn& drawn = texts[part];
            EXPECT_EQ(drawn.text, kText);
            ASSERT_TRUE(drawn.clipped);
            EXPECT_TRUE(SameRect(drawn.clip, parts[part]))
                << Describe(drawn.clip) << " instead of " << Describe(parts[part]);
            // The x position is integer half the width, so a width of 201 gives 100, the same as a
            // width of 200.
            EXPECT_EQ(drawn.x, c.width / 2);
            EXPECT_EQ(drawn.y, c.y);
            // ETO_OPAQUE fills each clip rectangle with its back colour. Together, the two parts
            // cover the whole client area that the class leaves unerased.
            EXPECT_EQ(drawn.options, (UINT)(ETO_OPAQUE | ETO_CLIPPED));
            EXPECT_EQ(drawn.align, (UINT)(TA_CENTER | TA_TOP));
            EXPECT_FALSE(drawn.spacing);
            EXPECT_EQ(drawn.textColour, part == 0 ? highlightText : highlight);
            EXPECT_EQ(drawn.backColour, part == 0 ? highlight : highlightText);
        }
    }
}

// The name is read from State.OutputName at each paint, not when the Meter is created. A forward
// slash also splits the path, so "sub/two.bin" yields "two.bin".
TEST_F(MeterTest, TextNamesTheFileWrittenAtTheTimeOfEachPaint) {
    CreateMeter();
    lstrcpyA(State.OutputName, "C:\\target\\one.txt");
    auto texts = Paint();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Unzipping one.txt");
    EXPECT_EQ(texts[1].text, "Unzipping one.txt");
    lstrcpyA(State.OutputName, "C:\\target\\sub/two.bin");
    texts = Paint();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Unzipping two.bin");
}

// When the text extent cannot be measured, the filled part is skipped. The empty part, here (100,
// 0, 200, 20), is drawn at y 0 in its usual swapped colours.
TEST_F(MeterTest, TextThatCannotBeMeasuredIsDrawnOnlyOverTheEmptyPartAtTheTop) {
    CreateMeter();
    platform::SetTextExtentFails(true);
    const auto texts = Paint();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(SameRect(texts[0].clip, RECT{kWidth / 2, 0, kWidth, kHeight})) << Describe(texts[0].clip);
    EXPECT_EQ(texts[0].y, 0);
    EXPECT_EQ(texts[0].textColour, GetSysColor(COLOR_HIGHLIGHT));
}

// Both texts use the one font the Meter made. When the paint ends, the stock font is selected into
// the DC again.
TEST_F(MeterTest, PaintDrawsWithTheMeterFontAndGivesTheDcItsOwnFontBack) {
    CreateMeter();
    const auto texts = Paint();
    ASSERT_EQ(platform::FontsMade().size(), 1u);
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& drawn : texts) EXPECT_EQ(drawn.font, platform::FontsMade()[0].font);
    ASSERT_EQ(platform::Paints().size(), 1u);
    EXPECT_TRUE(platform::Paints()[0].ended);
    EXPECT_EQ(platform::Paints()[0].fontAtEnd, platform::StockFont());
}

// ---- The font ----

TEST_F(MeterTest, FontIsSixPointMsSansSerifInCharacterSet128) {
    // The height is 6 points as pixels, negated: 6 * 96 / 72 = 8 gives -8. A setting of 100 gives
    // 8.33, which becomes -8, and 0 gives 0.
    struct Case {
        int pixelsPerInch;
        LONG height;
    } cases[] = {{96, -8}, {120, -10}, {72, -6}, {144, -12}, {100, -8}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsPerInch);
        platform::SetPixelsPerInch(c.pixelsPerInch);
        // Each round creates and destroys its own Meter, so each round must add exactly one font.
        const size_t before = platform::FontsMade().size();
        CreateMeter();
        Paint();
        platform::DestroyTestWindow(kMeter);
        ASSERT_EQ(platform::FontsMade().size(), before + 1);
        LOGFONTA expected;
        memset(&expected, 0, sizeof expected);
        expected.lfHeight = c.height;
        expected.lfCharSet = 128;
        strcpy(expected.lfFaceName, "MS Sans Serif");
        const LOGFONTA& made = platform::FontsMade().back().description;
        EXPECT_EQ(made.lfHeight, c.height);
        EXPECT_EQ(made.lfCharSet, 128);
        EXPECT_STREQ(made.lfFaceName, "MS Sans Serif");
        // Comparing the whole structure against a zeroed one checks every other field, including
        // the bytes after the face name's terminator.
        EXPECT_EQ(memcmp(&made, &expected, sizeof expected), 0) << "every other field is 0";
    }
}

// The font is made at the first paint and reused by each later paint, whatever the position.
TEST_F(MeterTest, FontIsMadeOnceAcrossPaints) {
    CreateMeter();
    for (int position : {10, 20, 30, 40}) {
        Send(MTR_SETPOS, position);
        Paint();
    }
    ASSERT_EQ(platform::FontsMade().size(), 1u);
    EXPECT_EQ(platform::Paints().size(), 4u);
    for (const auto& drawn : platform::TextsDrawn()) EXPECT_EQ(drawn.font, platform::FontsMade()[0].font);
}

// Neither paint deletes the font. Destroying the Meter deletes exactly that one object, and
// WM_DESTROY is still passed on to DefWindowProc.
TEST_F(MeterTest, FontLivesUntilTheMeterIsDestroyed) {
    CreateMeter();
    Paint();
    Paint();
    ASSERT_EQ(platform::FontsMade().size(), 1u);
    EXPECT_EQ(platform::LiveFonts(), 1u);
    EXPECT_TRUE(platform::DeletedObjects().empty());

    platform::DestroyTestWindow(kMeter);
    EXPECT_EQ(platform::LiveFonts(), 0u);
    EXPECT_EQ(platform::DeletedObjects(), std::vector<HGDIOBJ>{platform::FontsMade()[0].font});
    ASSERT_EQ(platform::DefaultProcessed().size(), 1u);
    EXPECT_EQ(platform::DefaultProcessed()[0].message, (UINT)WM_DESTROY);
}

// Only the stock font can be selected. The Meter then draws with the stock font, keeps the single
// font it made instead of making another at the second paint, and still deletes that font when
// destroyed.
TEST_F(MeterTest, FontThatCannotBeSelectedIsNotLeaked) {
    CreateMeter();
    // The hook returns true for each selection that should fail.
    platform::FailSelectObject([](HDC, HGDIOBJ object) { return object != platform::StockFont(); });
    Paint();
    const auto texts = Paint();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].font, platform::StockFont());
    EXPECT_EQ(platform::FontsMade().size(), 1u);

    platform::DestroyTestWindow(kMeter);
    EXPECT_EQ(platform::LiveFonts(), 0u);
}

// A failed creation leaves the stock font in the DC and records no font. The next paint tries
// again, and the font it gets is deleted at destroy.
TEST_F(MeterTest, FontThatCannotBeMadeIsAskedForAgainAtTheNextPaint) {
    CreateMeter();
    platform::SetFontCreationFails(true);
    auto texts = Paint();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].font, platform::StockFont());
    EXPECT_TRUE(platform::FontsMade().empty());

    platform::SetFontCreationFails(false);
    texts = Paint();
    ASSERT_EQ(platform::FontsMade().size(), 1u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].font, platform::FontsMade()[0].font);
    platform::DestroyTestWindow(kMeter);
    EXPECT_EQ(platform::LiveFonts(), 0u);
}

// The font belongs to each Meter: a Meter made after the first was destroyed makes the second
// recorded font and draws with it.
TEST_F(MeterTest, MeterMadeAfterOneWasDestroyedMakesItsOwnFont) {
    CreateMeter();
    Paint();
    platform::DestroyTestWindow(kMeter);
    CreateMeter();
    const auto texts = Paint();
    ASSERT_EQ(platform::FontsMade().size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].font, platform::FontsMade()[1].font);
    platform::DestroyTestWindow(kMeter);
    EXPECT_EQ(platform::LiveFonts(), 0u);
}

}  // namespace
}  // namespace quonda_test
