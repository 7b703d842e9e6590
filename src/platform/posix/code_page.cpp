// Code pages: OemToCharBuffA, text in the OEM code page (437, the US DOS
// one) to the ANSI code page (1252, Western Windows); and the ANSI code page
// to and from UTF-16 (MultiByteToWideChar, WideCharToMultiByte).
//
// The lower half is the same in both. The upper half goes through the
// Unicode character each OEM byte stands for: where 1252 has that character
// the byte is its exact code; where it has not, the byte is the closest
// plain character (box drawing to '+', '-', '|', '='; Greek letters and
// mathematical signs to look-alike Latin ones), and '?' when nothing is
// close.
#include <string.h>

#include <string>
#include <vector>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

// The 1252 byte for each OEM byte 0x80..0xFF, sixteen per row; the comment
// after each row shows the OEM characters it converts.
const unsigned char OemUpperHalfToAnsi[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P',  0x83,  // É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    '?',  '?',  '?',  '|',  '+',  '+',  '+',  '+',  '+',  '+',  '|',  '+',  '+',  '+',  '+',  '+',   // ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    '+',  '+',  '+',  '+',  '-',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '=',  '+',  '+',   // └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '?',  '?',  '?',  '?',  '?',   // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    'a',  0xDF, 'G',  'p',  'S',  's',  0xB5, 't',  'F',  'T',  'O',  'd',  '8',  'f',  'e',  'n',   // α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    '=',  0xB1, '=',  '=',  '(',  ')',  0xF7, '~',  0xB0, 0xB7, 0xB7, 'v',  'n',  0xB2, '?',  0xA0,  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ (no-break space)
};

}  // namespace

// Converts byte by byte, so `from` and `to` may be the same buffer.
extern "C" BOOL OemToCharBuffA(LPCSTR from, LPSTR to, DWORD length) {
    if (!from || !to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (DWORD i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)from[i];
        to[i] = (char)(c < 0x80 ? c : OemUpperHalfToAnsi[c - 0x80]);
    }
    return TRUE;
}

// ---- The ANSI code page and UTF-16 ----

namespace {

// The characters of 1252's bytes 0x80..0x9F; the rest of the upper half is
// Latin-1, byte = character. 0 marks the five bytes 1252 leaves undefined,
// which convert to the control character of the same number.
const WCHAR AnsiControlRange[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

WCHAR WideOfAnsi(unsigned char c) {
    if (c < 0x80 || c > 0x9F) return c;
    WCHAR wide = AnsiControlRange[c - 0x80];
    return wide ? wide : c;
}

// The 1252 byte of a character, or -1 when 1252 has none.
int AnsiOfWide(WCHAR wide) {
    if (wide < 0x80 || (wide >= 0xA0 && wide <= 0xFF)) return wide;
    for (int i = 0; i < 32; ++i) {
        if (WideOfAnsi((unsigned char)(0x80 + i)) == wide) return 0x80 + i;
    }
    return -1;
}

bool wideCallsMissing = false;

}  // namespace

extern "C" int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR from, int fromLength, LPWSTR to,
                                   int toLength) {
    (void)flags;
    if (codePage != CP_ACP || !from) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = fromLength < 0 ? (int)strlen(from) + 1 : fromLength;
    if (toLength == 0) return count;
    if (!to || toLength < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < count; ++i) to[i] = WideOfAnsi((unsigned char)from[i]);
    return count;
}

extern "C" int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR from, int fromLength, LPSTR to,
                                   int toLength, LPCSTR defaultChar, BOOL* usedDefault) {
    (void)flags;
    if (codePage != CP_ACP || !from) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = fromLength;
    if (count < 0) {
        count = 0;
        while (from[count]) count++;
        count++;
    }
    if (usedDefault) *usedDefault = FALSE;
    if (toLength == 0) return count;
    if (!to || toLength < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        int ansi = AnsiOfWide(from[i]);
        if (ansi < 0) {
            ansi = (unsigned char)(defaultChar ? *defaultChar : '?');
            if (usedDefault) *usedDefault = TRUE;
        }
        to[i] = (char)ansi;
    }
    return count;
}

namespace platform {

void SetWideCallsMissing(bool missing) { wideCallsMissing = missing; }

namespace detail {

bool WideCallsMissing() { return wideCallsMissing; }

void ResetCodePages() { wideCallsMissing = false; }

std::string Utf8FromAnsi(const std::string& ansi) {
    std::vector<WCHAR> wide(ansi.size() + 1);
    for (size_t i = 0; i < ansi.size(); ++i) wide[i] = WideOfAnsi((unsigned char)ansi[i]);
    std::string utf8;
    Utf8FromWide(wide.data(), utf8);  // no surrogates come from 1252
    return utf8;
}

std::string AnsiFromUtf8(const std::string& utf8) {
    std::string ansi;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t value = more ? c & (0xFFu >> (more + 2)) : c;
        size_t at = i + 1;
        for (int k = 0; k < more && at < utf8.size() && ((unsigned char)utf8[at] & 0xC0) == 0x80; ++k, ++at)
            value = value << 6 | ((unsigned char)utf8[at] & 0x3F);
        bool whole = at == i + 1 + (size_t)more && !(c >= 0x80 && c < 0xC0);
        int byte = whole && value <= 0xFFFF ? AnsiOfWide((WCHAR)value) : -1;
        ansi += byte < 0 ? '?' : (char)byte;
        i = at;
    }
    return ansi;
}

bool Utf8FromWide(const WCHAR* wide, std::string& utf8) {
    utf8.clear();
    for (const WCHAR* p = wide; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            utf8 += (char)c;
        } else if (c < 0x800) {
            utf8 += (char)(0xC0 | c >> 6);
            utf8 += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += (char)(0xE0 | c >> 12);
            utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
            utf8 += (char)(0x80 | (c & 0x3F));
        } else {
            utf8 += (char)(0xF0 | c >> 18);
            utf8 += (char)(0x80 | ((c >> 12) & 0x3F));
            utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
            utf8 += (char)(0x80 | (c & 0x3F));
        }
    }
    return true;
}

}  // namespace detail
}  // namespace platform
