// OemToCharBuffA: text in the OEM code page (437, the US DOS one) to the
// ANSI code page (1252, Western Windows).
//
// The lower half is the same in both. The upper half goes through the
// Unicode character each OEM byte stands for: where 1252 has that character
// the byte is its exact code; where it has not, the byte is the closest
// plain character (box drawing to '+', '-', '|', '='; Greek letters and
// mathematical signs to look-alike Latin ones), and '?' when nothing is
// close.
#include "platform/posix/layer.h"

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
