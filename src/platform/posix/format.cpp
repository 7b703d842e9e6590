// wsprintfA, formatted by hand to Windows' rules rather than the C library's:
// the output stops at 1024 bytes with the terminator, `l` means 32 bits (as
// `long` is on Windows, not here), there are no floating-point conversions,
// and an unknown conversion character is copied as it is.
//
// Conversions: %c %s %d %i %u %x %X, with the flags '-' (left-justify), '0'
// (pad with zeros), '#' (0x before hex), a width, a precision (".n": at most
// n characters of a string, at least n digits of a number) and the size
// prefixes 'l' and 'h'.
#include <stdarg.h>
#include <string.h>

#include "platform/posix/layer.h"

namespace {

const int OutputLimit = 1024;  // bytes, terminator included

// Collects output, dropping what passes the limit.
struct Output {
    char* text;
    int length;

    void Put(char c) {
        if (length < OutputLimit - 1) text[length++] = c;
    }
    void Put(const char* s, int count) {
        for (int i = 0; i < count; ++i) Put(s[i]);
    }
    void Repeat(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
};

struct Conversion {
    bool left = false;
    bool zeros = false;
    bool prefix = false;
    int width = 0;
    int precision = -1;   // -1 = none given
    char size = 0;        // 'l', 'h' or 0
    char type = 0;
};

int ReadNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    return value;
}

// Reads what follows a '%' up to and including the conversion character.
Conversion ReadConversion(const char*& p) {
    Conversion conversion;
    for (;; ++p) {
        if (*p == '-') conversion.left = true;
        else if (*p == '0') conversion.zeros = true;
        else if (*p == '#') conversion.prefix = true;
        else break;
    }
    conversion.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        conversion.precision = ReadNumber(p);
    }
    if (*p == 'l' || *p == 'h') conversion.size = *p++;
    conversion.type = *p;
    if (*p) ++p;
    return conversion;
}

// Writes `body` with `lead` (sign or 0x) before it, padded to the width.
void PutPadded(Output& out, const Conversion& conversion, const char* lead, const char* body, int bodyLength) {
    int leadLength = (int)strlen(lead);
    int padding = conversion.width - leadLength - bodyLength;
    if (padding < 0) padding = 0;
    if (conversion.left) {
        out.Put(lead, leadLength);
        out.Put(body, bodyLength);
        out.Repeat(' ', padding);
    } else if (conversion.zeros) {
        out.Put(lead, leadLength);
        out.Repeat('0', padding);
        out.Put(body, bodyLength);
    } else {
        out.Repeat(' ', padding);
        out.Put(lead, leadLength);
        out.Put(body, bodyLength);
    }
}

void PutNumber(Output& out, const Conversion& conversion, va_list& args) {
    bool isSigned = conversion.type == 'd' || conversion.type == 'i';
    // Whatever the size prefix, the argument is a promoted 32-bit int.
    unsigned int raw = va_arg(args, unsigned int);
    if (conversion.size == 'h') raw = isSigned ? (unsigned int)(int)(short)raw : (unsigned short)raw;
    bool negative = isSigned && (int)raw < 0;
    uint32_t magnitude = negative ? 0u - raw : raw;

    const char* digitsOf = conversion.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    uint32_t base = conversion.type == 'x' || conversion.type == 'X' ? 16 : 10;
    char reversed[16];  // 32 bits take at most 10 decimal digits
    int count = 0;
    do {
        reversed[count++] = digitsOf[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    const int MostDigits = 64;  // a longer precision is cut to this
    char digits[MostDigits];
    int length = 0;
    for (int i = count; i < conversion.precision && i < MostDigits; ++i) digits[length++] = '0';
    while (count) digits[length++] = reversed[--count];

    const char* lead = negative ? "-" : "";
    if (conversion.prefix && base == 16) lead = conversion.type == 'X' ? "0X" : "0x";
    PutPadded(out, conversion, lead, digits, length);
}

void PutText(Output& out, const Conversion& conversion, const char* text) {
    if (!text) text = "(null)";
    int length = (int)strlen(text);
    if (conversion.precision >= 0 && length > conversion.precision) length = conversion.precision;
    PutPadded(out, conversion, "", text, length);
}

}  // namespace

extern "C" int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer || !format) return 0;
    va_list args;
    va_start(args, format);
    Output out = {buffer, 0};
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        Conversion conversion = ReadConversion(p);
        switch (conversion.type) {
        case 'c':
        case 'C': {
            char c = (char)va_arg(args, int);
            PutPadded(out, conversion, "", &c, 1);
            break;
        }
        case 's':
        case 'S':
            PutText(out, conversion, va_arg(args, const char*));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            PutNumber(out, conversion, args);
            break;
        case '\0':
            break;
        default:
            out.Put(conversion.type);
            break;
        }
    }
    va_end(args);
    buffer[out.length] = '\0';
    return out.length;
}
