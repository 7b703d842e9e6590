#include "common/path_rule.h"

static int IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The length of a text and where its last separator is (-1: none). One
// loop does both: a loop that only counts would be compiled into a call of
// strlen, which the stub, built without a C runtime, does not have.
static int TextLength(const char* text, int* lastSeparator) {
    int length = 0;
    *lastSeparator = -1;
    for (; text[length]; length++)
        if (IsPathSeparator(text[length])) *lastSeparator = length;
    return length;
}

static int IsFolderEntry(const char* name) {
    int last;
    int length = TextLength(name, &last);
    return length > 0 && last == length - 1;
}

// The bytes put in front of the name, and where the name's part of the path
// starts in the name.
static int PrefixLength(const char* folder, const char* name, const char** rest) {
    *rest = name;
    int last;
    int length = TextLength(folder, &last);
    if (length == 0) return 0;
    if (!IsFolderEntry(name) && IsPathSeparator(*name)) (*rest)++;
    return IsPathSeparator(folder[length - 1]) ? length : length + 1;
}

int JoinedPathLength(const char* folder, const char* name) {
    const char* rest;
    int prefix = PrefixLength(folder, name, &rest);
    int last;
    return prefix + TextLength(rest, &last);
}

int Utf8ToUtf16(const char* text, uint16_t* wide) {
    // The smallest value each sequence length may carry.
    static const uint32_t Least[4] = {0, 0x80, 0x800, 0x10000};
    const uint8_t* p = (const uint8_t*)text;
    int units = 0;
    while (*p) {
        uint32_t c = *p++;
        if ((c >= 0x80 && c < 0xC0) || c >= 0xF8) return -1;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0xFFu >> (more + 2);
        for (int i = 0; i < more; i++) {
            if ((*p & 0xC0) != 0x80) return -1;  // the terminator included
            c = c << 6 | (*p++ & 0x3F);
        }
        if (c < Least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
        if (c >= 0x10000) {
            if (wide) wide[units] = (uint16_t)(0xD800 + ((c - 0x10000) >> 10));
            units++;
            c = 0xDC00 + (c & 0x3FF);
        }
        if (wide) wide[units] = (uint16_t)c;
        units++;
    }
    if (wide) wide[units] = 0;
    return units;
}

int Utf8Units(const char* text) { return Utf8ToUtf16(text, 0); }

// Characters of the first `bytes` bytes of a name (valid, when UTF-8).
static int NameCharacters(const char* name, int bytes, int utf8) {
    if (!utf8) return bytes;
    int units = 0;
    for (int i = 0; i < bytes; i++) {
        unsigned char c = (unsigned char)name[i];
        if ((c & 0xC0) != 0x80) units++;
        if (c >= 0xF0) units++;  // a surrogate pair
    }
    return units;
}

static int Fail(int problem, int length, int* measured) {
    if (measured) *measured = length;
    return problem;
}

int CheckEntryPath(const char* folder, const char* name, int nameIsUtf8, int* measured) {
    int last;
    int nameLength = TextLength(name, &last);
    if (nameLength > MAX_NAME_LENGTH) return Fail(PATH_NAME_TOO_LONG, nameLength, measured);
    if (nameIsUtf8 && Utf8Units(name) < 0) return Fail(PATH_NOT_UTF8, 0, measured);
    int joined = JoinedPathLength(folder, name);
    if (joined > MAX_JOINED_PATH) return Fail(PATH_JOINED_TOO_LONG, joined, measured);

    const char* rest;
    int prefix = PrefixLength(folder, name, &rest);
    int restLength = TextLength(rest, &last);
    if (!IsFolderEntry(name)) {
        int characters = prefix + NameCharacters(rest, restLength, nameIsUtf8);
        if (characters > MAX_FILE_PATH_CHARS) return Fail(PATH_FILE_TOO_LONG, characters, measured);
    }
    // The longest folder the extraction creates for the entry ends where the
    // last run of separators in the name starts (separators in a row name no
    // folder of their own). The target folder itself is measured apart, by
    // the builder, once for the whole archive.
    int end = last + 1;
    while (end > 1 && IsPathSeparator(rest[end - 2])) end--;
    if (end > 1) {
        int characters = prefix + NameCharacters(rest, end - 1, nameIsUtf8);
        if (characters > MAX_FOLDER_PATH_CHARS) return Fail(PATH_FOLDER_TOO_LONG, characters, measured);
    }
    return PATH_FITS;
}
