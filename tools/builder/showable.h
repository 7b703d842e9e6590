// Text from files and archives, made safe for where it is shown: a terminal
// gets no control characters it would act on, and JSON is always valid
// UTF-8. Header-only, so that every tool that reports a path can use it.
#ifndef QUONDA_BUILDER_SHOWABLE_H
#define QUONDA_BUILDER_SHOWABLE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quonda {

namespace showable_detail {

// The length of the valid UTF-8 sequence at text[at] and its code point,
// or 0 when the byte there starts none.
inline size_t Utf8Sequence(const std::string& text, size_t at, uint32_t& code) {
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint32_t c = byte(at);
    if (c < 0x80) {
        code = c;
        return 1;
    }
    if (c < 0xC0 || c >= 0xF8) return 0;
    const size_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    if (at + more >= text.size()) return 0;
    c &= 0xFFu >> (more + 2);
    for (size_t i = 1; i <= more; i++) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    code = c;
    return more + 1;
}

inline std::string Escape(const char* format, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Windows code page 1252 at 0x80-0x9F (0: no character there); the bytes
// from 0xA0 on are the code points of the same value.
inline uint32_t FromCodePage(uint8_t byte) {
    static const uint16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    if (byte >= 0x80 && byte < 0xA0) return high[byte - 0x80] ? high[byte - 0x80] : byte;
    return byte;
}

}  // namespace showable_detail

// Text for a terminal: valid UTF-8 passes, but a control character (C0, DEL
// and the C1 range U+0080-U+009F) is shown as \xNN or \u00NN, and a byte
// that is not part of valid UTF-8 as \xNN.
inline std::string Showable(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = showable_detail::Utf8Sequence(text, at, code);
        if (length == 0) {
            out += showable_detail::Escape("\\x%02X", static_cast<uint8_t>(text[at]));
            at++;
        } else if (code < 0x20 || code == 0x7F) {
            out += showable_detail::Escape("\\x%02X", code);
            at++;
        } else if (code >= 0x80 && code < 0xA0) {
            out += showable_detail::Escape("\\u%04X", code);
            at += length;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

// A message for a terminal: Showable, but line ends stay line ends.
inline std::string ShowableLines(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out += Showable(text.substr(start, end - start)) + "\n";
    return out + Showable(text.substr(start));
}

// How the bytes of a text are to be read for JSON.
enum class TextEncoding {
    Utf8,      // UTF-8 where valid; any other byte as the code point of its value
    CodePage,  // the Windows ANSI code page (1252), as the stub shows names without bit 11
};

// A JSON string literal, always valid UTF-8 (code-page text comes out as
// ASCII with \u escapes).
inline std::string JsonString(const std::string& text, TextEncoding encoding = TextEncoding::Utf8) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const uint8_t byte = static_cast<uint8_t>(text[at]);
        uint32_t code = 0;
        size_t length = byte < 0x80 || encoding == TextEncoding::CodePage
                            ? 0
                            : showable_detail::Utf8Sequence(text, at, code);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            at++;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += showable_detail::Escape("\\u%04x", byte);
            at++;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
            at++;
        } else if (length > 0) {
            out.append(text, at, length);
            at += length;
        } else {
            const uint32_t point = encoding == TextEncoding::CodePage ? showable_detail::FromCodePage(byte) : byte;
            out += showable_detail::Escape("\\u%04x", point);
            at++;
        }
    }
    return out + "\"";
}

}  // namespace quonda

#endif
