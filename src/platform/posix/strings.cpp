// The lstr* string calls, and character stepping in the ANSI code page.
#include <ctype.h>
#include <string.h>

#include "platform/posix/layer.h"

namespace {

// Where a character sorts in Windows' word order, roughly: punctuation, then
// digits, then letters without regard to case, then the high half.
int SortKey(unsigned char c) {
    if (c >= 0x80) return 0x300 + c;
    if (isalpha(c)) return 0x200 + tolower(c);
    if (isdigit(c)) return 0x100 + c;
    return c;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// -1, 0 or 1. Texts equal but for case differ by the first letter whose case
// differs, lower case first, when `caseMatters`.
int Compare(LPCSTR a, LPCSTR b, bool caseMatters) {
    if (!a || !b) return Sign((a != nullptr) - (b != nullptr));
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    int caseOrder = 0;
    for (; *x || *y; ++x, ++y) {
        int difference = SortKey(*x) - SortKey(*y);
        if (difference) return Sign(difference);
        if (!caseOrder && *x != *y) caseOrder = islower(*x) ? -1 : 1;
    }
    return caseMatters ? caseOrder : 0;
}

}  // namespace

extern "C" LPSTR lstrcpyA(LPSTR to, LPCSTR from) {
    if (!to || !from) return nullptr;
    return strcpy(to, from);
}

// Copies at most size - 1 characters and always terminates; a size of 0
// writes nothing.
extern "C" LPSTR lstrcpynA(LPSTR to, LPCSTR from, int size) {
    if (!to || !from) return nullptr;
    if (size <= 0) return to;
    int i = 0;
    for (; i < size - 1 && from[i]; ++i) to[i] = from[i];
    to[i] = '\0';
    return to;
}

extern "C" LPSTR lstrcatA(LPSTR to, LPCSTR from) {
    if (!to || !from) return nullptr;
    return strcat(to, from);
}

extern "C" int lstrlenA(LPCSTR text) { return text ? (int)strlen(text) : 0; }

extern "C" int lstrcmpA(LPCSTR a, LPCSTR b) { return Compare(a, b, true); }

extern "C" int lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare(a, b, false); }

// Lead bytes of the double-byte code pages: Japanese, and the Chinese and
// Korean ones; single-byte code pages have none.
static bool IsLeadByte(unsigned char c) {
    switch (GetACP()) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
    }
}

// A lead byte followed by the end of the text is one character on its own.
extern "C" LPSTR CharNextA(LPCSTR p) {
    if (!*p) return (LPSTR)p;
    if (IsLeadByte((unsigned char)p[0]) && p[1]) return (LPSTR)(p + 2);
    return (LPSTR)(p + 1);
}

extern "C" LPSTR CharPrevA(LPCSTR start, LPCSTR p) { return (LPSTR)(p > start ? p - 1 : start); }
