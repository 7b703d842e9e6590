// Painting and GDI: the device contexts of BeginPaint and EndPaint, fonts
// made from a LOGFONTA and selected into them, colours, text alignment and
// text drawn. Nothing is rendered; each call keeps the state a later call
// reports and records what tests look at (test_control.h).
//
// Device contexts and fonts get handles that are not reused before Reset,
// so a stale handle fails instead of reaching another object.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

// BeginPaint hands out context handles from here, HandleStep apart. nextDc only grows until
// ResetGdi, so a handle whose paint has ended stays unknown rather than naming a newer context.
const intptr_t FirstDc = 0xDC000;
// A made font's handle is FirstFont plus its index in Gdi::fonts times HandleStep. The third font
// made (index 2) gets FirstFont + 8.
const intptr_t FirstFont = 0xF0000;
const intptr_t HandleStep = 4;
// Its offset from FirstFont is negative, so MadeFont never returns an entry for it. Because of
// that, SelectObject and DeleteObject recognise it by comparing handles.
const HFONT TheStockFont = (HFONT)(intptr_t)0xEF000;  // below every made font
const int DefaultPixelsPerInch = 96;
const LONG StockFontHeight = 16;  // also a made font's when it asks for height 0
// Every character measures this wide whatever the font: five characters give cx 30.
const LONG CharacterWidth = 6;
const COLORREF White = 0x00FFFFFF;
const COLORREF Black = 0x00000000;
// The highlight colours of Windows 10's default scheme.
const COLORREF HighlightColour = 0x00D77800;
const COLORREF HighlightTextColour = 0x00FFFFFF;

// The state one BeginPaint opens: the stock font, a white background, black text and alignment 0.
struct DeviceContext {
    HGDIOBJ font = TheStockFont;
    COLORREF back = White;
    COLORREF text = Black;
    UINT align = 0;
};

// All state of these calls lives here. The vectors record calls in order for tests to read, and
// the fail switches change only through the test controls below.
struct Gdi {
    std::map<HDC, DeviceContext> open;
    intptr_t nextDc = FirstDc;
    int pixelsPerInch = DefaultPixelsPerInch;
    bool fontCreationFails = false;
    bool textExtentFails = false;
    std::function<bool(HDC, HGDIOBJ)> selectFails;
    std::vector<platform::FontMade> fonts;
    std::vector<platform::Selection> selections;
    std::vector<HGDIOBJ> deleted;
    std::vector<platform::TextDrawn> texts;
    std::vector<platform::Paint> paints;
};

// A function-local static is built on first use, so no call depends on the order in which files'
// globals are initialised.
Gdi& TheGdi() {
    static Gdi gdi;
    return gdi;
}

// Any handle outside a BeginPaint…EndPaint pair gives null and ERROR_INVALID_HANDLE, so every
// drawing call fails on it.
DeviceContext* OpenDc(HDC dc) {
    auto found = TheGdi().open.find(dc);
    if (found != TheGdi().open.end()) return &found->second;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// The font made with this handle, or null for any other object.
platform::FontMade* MadeFont(HGDIOBJ object) {
    // FirstFont + 12 gives index 3, which is valid only once four fonts exist; FirstFont + 6 fails
    // the step test. Deleted fonts are still returned, so callers check `deleted`.
    intptr_t offset = (intptr_t)object - FirstFont;
    if (offset < 0 || offset % HandleStep) return nullptr;
    size_t index = (size_t)(offset / HandleStep);
    return index < TheGdi().fonts.size() ? &TheGdi().fonts[index] : nullptr;
}

// A negative lfHeight counts by its magnitude, so -12 gives 12. The stock font, unknown objects
// and height 0 all give StockFontHeight.
LONG FontHeight(HGDIOBJ font) {
    const platform::FontMade* made = MadeFont(font);
    if (!made || made->description.lfHeight == 0) return StockFontHeight;
    LONG height = made->description.lfHeight;
    return height < 0 ? -height : height;
}

}  // namespace

extern "C" HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    RECT client;
    // The whole client rectangle is reported as the area to repaint.
    if (!paint || !GetClientRect(window, &client)) return nullptr;
    Gdi& gdi = TheGdi();
    HDC dc = (HDC)gdi.nextDc;
    gdi.nextDc += HandleStep;
    gdi.open[dc] = DeviceContext();
    *paint = {};
    paint->hdc = dc;
    paint->rcPaint = client;
    // The record starts not ended; EndPaint fills in fontAtEnd.
    gdi.paints.push_back({window, dc, false, nullptr});
    return dc;
}

extern "C" BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    Gdi& gdi = TheGdi();
    // The earliest unended paint of this window and context matches, so ending one twice returns
    // FALSE. The font still selected is recorded before the context closes, showing whether the
    // caller restored it.
    for (platform::Paint& made : gdi.paints) {
        if (made.window != window || made.dc != paint->hdc || made.ended) continue;
        made.ended = true;
        made.fontAtEnd = gdi.open[made.dc].font;
        gdi.open.erase(made.dc);
        return TRUE;
    }
    return FALSE;
}

extern "C" int GetDeviceCaps(HDC dc, int index) {
    if (!OpenDc(dc)) return 0;
    // Only LOGPIXELSY has a value; every other index reads 0.
    return index == LOGPIXELSY ? TheGdi().pixelsPerInch : 0;
}

extern "C" HFONT CreateFontIndirectA(const LOGFONTA* description) {
    Gdi& gdi = TheGdi();
    // A refused creation adds no entry, so the next font still gets the next handle in sequence.
    if (!description || gdi.fontCreationFails) return nullptr;
    HFONT font = (HFONT)(FirstFont + (intptr_t)gdi.fonts.size() * HandleStep);
    gdi.fonts.push_back({font, *description, false});
    return font;
}

extern "C" HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Gdi& gdi = TheGdi();
    HGDIOBJ replaced = nullptr;
    DeviceContext* context = OpenDc(dc);
    const platform::FontMade* made = MadeFont(object);
    // Only the stock font or an undeleted made font may be selected. Anything else, or a closed
    // context, changes nothing and returns null.
    bool selectable = object == TheStockFont || (made && !made->deleted);
    auto fails = gdi.selectFails;
    if (context && selectable && !(fails && fails(dc, object))) {
        replaced = context->font;
        context->font = object;
    }
    // Every attempt is recorded, and failed ones carry a null `replaced`.
    gdi.selections.push_back({dc, object, replaced});
    return replaced;
}

extern "C" BOOL DeleteObject(HGDIOBJ object) {
    Gdi& gdi = TheGdi();
    // The delete is recorded before any check, so failed deletes appear too. A second delete of
    // one font returns FALSE. A font still selected somewhere may be deleted; its context keeps
    // the handle.
    gdi.deleted.push_back(object);
    if (object == TheStockFont) return TRUE;
    platform::FontMade* made = MadeFont(object);
    if (!made || made->deleted) return FALSE;
    made->deleted = true;
    return TRUE;
}

extern "C" COLORREF SetBkColor(HDC dc, COLORREF colour) {
    DeviceContext* context = OpenDc(dc);
    if (!context) return CLR_INVALID;
    COLORREF previous = context->back;
    context->back = colour;
    return previous;
}

extern "C" COLORREF GetBkColor(HDC dc) {
    DeviceContext* context = OpenDc(dc);
    return context ? context->back : CLR_INVALID;
}

extern "C" COLORREF SetTextColor(HDC dc, COLORREF colour) {
    DeviceContext* context = OpenDc(dc);
    if (!context) return CLR_INVALID;
    COLORREF previous = context->text;
    context->text = colour;
    return previous;
}

extern "C" DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_HIGHLIGHT: return HighlightColour;
    case COLOR_HIGHLIGHTTEXT: return HighlightTextColour;
    // Any other index reads as 0, which is black.
    default: return 0;
    }
}

extern "C" UINT SetTextAlign(HDC dc, UINT align) {
    DeviceContext* context = OpenDc(dc);
    if (!context) return (UINT)-1;  // GDI_ERROR
    UINT previous = context->align;
    context->align = align;
    return previous;
}

extern "C" BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
    DeviceContext* context = OpenDc(dc);
    if (!context || !text || length < 0 || !size || TheGdi().textExtentFails) return FALSE;
    size->cx = CharacterWidth * length;
    size->cy = FontHeight(context->font);
    return TRUE;
}

extern "C" BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* clip, LPCSTR text, UINT length,
                            const INT* spacing) {
    DeviceContext* context = OpenDc(dc);
    // Null text is accepted only with length 0 and is recorded as empty.
    if (!context || (length && !text)) return FALSE;
    platform::TextDrawn drawn = {};
    drawn.dc = dc;
    drawn.x = x;
    drawn.y = y;
    drawn.options = options;
    drawn.clipped = clip != nullptr;
    if (clip) drawn.clip = *clip;
    // Exactly `length` bytes are copied, so the text needs no terminator and embedded nulls are
    // kept.
    drawn.text.assign(text ? text : "", length);
    // Only whether a spacing array was passed is kept, not its values.
    drawn.spacing = spacing != nullptr;
    drawn.font = context->font;
    drawn.textColour = context->text;
    drawn.backColour = context->back;
    drawn.align = context->align;
    TheGdi().texts.push_back(drawn);
    return TRUE;
}

namespace platform {

void SetPixelsPerInch(int dots) { TheGdi().pixelsPerInch = dots; }

void SetFontCreationFails(bool fails) { TheGdi().fontCreationFails = fails; }

void SetTextExtentFails(bool fails) { TheGdi().textExtentFails = fails; }

// The hook is asked only when the context is open and the object selectable; returning true makes
// that SelectObject fail.
void FailSelectObject(std::function<bool(HDC dc, HGDIOBJ object)> fails) {
    TheGdi().selectFails = std::move(fails);
}

HFONT StockFont() { return TheStockFont; }

const std::vector<FontMade>& FontsMade() { return TheGdi().fonts; }

// Fonts made and not yet deleted.
size_t LiveFonts() {
    size_t live = 0;
    for (const FontMade& made : TheGdi().fonts) live += !made.deleted;
    return live;
}

const std::vector<Selection>& Selections() { return TheGdi().selections; }

const std::vector<HGDIOBJ>& DeletedObjects() { return TheGdi().deleted; }

const std::vector<TextDrawn>& TextsDrawn() { return TheGdi().texts; }

const std::vector<Paint>& Paints() { return TheGdi().paints; }

namespace detail {

// This drops open contexts too and restarts the handles at FirstDc and FirstFont, so handles kept
// from before may then reach new objects.
void ResetGdi() { TheGdi() = Gdi(); }

}  // namespace detail
}  // namespace platform
