// The upper-case table as ranges, and the decoding of names.
#include "builder/name_fold.h"

#include <vector>

#include "builder/showable.h"

namespace quonda {

namespace {

// Characters first..last (every one, or with step 2 every other one from
// first) have the upper case c + delta. Windows' table leaves out the
// mappings of a letter to a letter of another shape that stands for it
// elsewhere (dotless i to I, long s to S, micro sign to mu, the Greek
// symbol forms ϐ ϑ ϕ ϖ ϰ ϱ ϵ), so that no name outside ASCII folds onto
// an ASCII one; final sigma is upper-cased.
struct UpperRange {
    uint32_t first, last;
    int32_t delta;
    uint8_t step;
};

const UpperRange kUpperRanges[] = {
    {0x0061, 0x007A, -32, 1},                                  // a-z
    {0x00E0, 0x00F6, -32, 1},                                  // à-ö
    {0x00F8, 0x00FE, -32, 1},                                  // ø-þ
    {0x00FF, 0x00FF, 0x0178 - 0x00FF, 1},                      // ÿ
    {0x0101, 0x012F, -1, 2},                                   // Latin Extended-A: pairs
    {0x0133, 0x0137, -1, 2},
    {0x013A, 0x0148, -1, 2},
    {0x014B, 0x0177, -1, 2},
    {0x017A, 0x017E, -1, 2},
    {0x0180, 0x0180, 0x0243 - 0x0180, 1},                      // Latin Extended-B
    {0x0183, 0x0185, -1, 2},
    {0x0188, 0x0188, -1, 1},
    {0x018C, 0x018C, -1, 1},
    {0x0192, 0x0192, -1, 1},                                   // ƒ, in code page 1252
    {0x0195, 0x0195, 0x01F6 - 0x0195, 1},
    {0x0199, 0x0199, -1, 1},
    {0x019A, 0x019A, 0x023D - 0x019A, 1},
    {0x019E, 0x019E, 0x0220 - 0x019E, 1},
    {0x01A1, 0x01A5, -1, 2},
    {0x01A8, 0x01A8, -1, 1},
    {0x01AD, 0x01AD, -1, 1},
    {0x01B0, 0x01B0, -1, 1},
    {0x01B4, 0x01B6, -1, 2},
    {0x01B9, 0x01B9, -1, 1},
    {0x01BD, 0x01BD, -1, 1},
    {0x01BF, 0x01BF, 0x01F7 - 0x01BF, 1},
    {0x01C5, 0x01C5, -1, 1},                                   // Dž, Lj, Nj: title and small to capital
    {0x01C6, 0x01C6, -2, 1},
    {0x01C8, 0x01C8, -1, 1},
    {0x01C9, 0x01C9, -2, 1},
    {0x01CB, 0x01CB, -1, 1},
    {0x01CC, 0x01CC, -2, 1},
    {0x01CE, 0x01DC, -1, 2},
    {0x01DD, 0x01DD, 0x018E - 0x01DD, 1},
    {0x01DF, 0x01EF, -1, 2},
    {0x01F2, 0x01F2, -1, 1},
    {0x01F3, 0x01F3, -2, 1},
    {0x01F5, 0x01F5, -1, 1},
    {0x01F9, 0x021F, -1, 2},
    {0x0223, 0x0233, -1, 2},
    {0x023C, 0x023C, -1, 1},
    {0x0242, 0x0242, -1, 1},
    {0x0247, 0x024F, -1, 2},
    {0x0371, 0x0373, -1, 2},                                   // Greek
    {0x0377, 0x0377, -1, 1},
    {0x037B, 0x037D, 0x03FD - 0x037B, 1},
    {0x03AC, 0x03AC, 0x0386 - 0x03AC, 1},                      // ά
    {0x03AD, 0x03AF, 0x0388 - 0x03AD, 1},                      // έ ή ί
    {0x03B1, 0x03C1, -32, 1},                                  // α-ρ
    {0x03C2, 0x03C2, 0x03A3 - 0x03C2, 1},                      // final sigma: Σ
    {0x03C3, 0x03CB, -32, 1},                                  // σ-ϋ
    {0x03CC, 0x03CC, 0x038C - 0x03CC, 1},                      // ό
    {0x03CD, 0x03CE, 0x038E - 0x03CD, 1},                      // ύ ώ
    {0x03D7, 0x03D7, 0x03CF - 0x03D7, 1},
    {0x03D9, 0x03EF, -1, 2},
    {0x03F2, 0x03F2, 0x03F9 - 0x03F2, 1},
    {0x03F8, 0x03F8, -1, 1},
    {0x03FB, 0x03FB, -1, 1},
    {0x0430, 0x044F, -32, 1},                                  // Cyrillic а-я
    {0x0450, 0x045F, -80, 1},                                  // ѐ-џ
    {0x0461, 0x0481, -1, 2},
    {0x048B, 0x04BF, -1, 2},
    {0x04C2, 0x04CE, -1, 2},
    {0x04CF, 0x04CF, 0x04C0 - 0x04CF, 1},
    {0x04D1, 0x052F, -1, 2},
    {0x0561, 0x0586, -48, 1},                                  // Armenian
    {0x1E01, 0x1E95, -1, 2},                                   // Latin Extended Additional
    {0x1EA1, 0x1EFF, -1, 2},
    {0x2170, 0x217F, -16, 1},                                  // small Roman numerals
    {0x24D0, 0x24E9, -26, 1},                                  // circled small letters
    {0xFF41, 0xFF5A, -32, 1},                                  // fullwidth a-z
};

// Code page 1252's characters at 0x80..0x9F; the rest of its upper half is
// Latin-1 (byte = character). The undefined bytes keep their number.
const uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters of valid UTF-8, or false.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& characters) {
    // Utf8Sequence wants a byte after the sequence; a terminator stands in.
    const std::string terminated = text + '\0';
    for (size_t at = 0; at < text.size();) {
        uint32_t c = 0;
        const size_t length = showable_detail::Utf8Sequence(terminated, at, c);
        if (length == 0) return false;
        characters.push_back(c);
        at += length;
    }
    return true;
}

}  // namespace

uint32_t WindowsUpperCase(uint32_t c) {
    for (const UpperRange& range : kUpperRanges) {
        if (c < range.first) break;
        if (c <= range.last && (c - range.first) % range.step == 0)
            return static_cast<uint32_t>(static_cast<int32_t>(c) + range.delta);
    }
    return c;
}

uint32_t CodePage1252Character(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? k1252High[byte - 0x80] : byte;
}

std::string FoldedName(const std::string& name, bool utf8) {
    std::vector<uint32_t> characters;
    if (!utf8 || !DecodeUtf8(name, characters)) {
        characters.clear();
        for (char byte : name) characters.push_back(CodePage1252Character(static_cast<uint8_t>(byte)));
    }
    std::string folded;
    for (uint32_t c : characters) AppendUtf8(folded, WindowsUpperCase(c));
    return folded;
}

}  // namespace quonda
