// The few C library routines the compiler may call on its own (block copies
// and clears) for a program linked without any runtime.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    char* t = (char*)to;
    const char* f = (const char*)from;
    while (count--) *t++ = *f++;
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    char* t = (char*)to;
    const char* f = (const char*)from;
    if (t < f) {
        while (count--) *t++ = *f++;
    } else {
        while (count--) t[count] = f[count];
    }
    return to;
}

void* memset(void* to, int value, size_t count) {
    char* t = (char*)to;
    while (count--) *t++ = (char)value;
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (; count; count--, x++, y++)
        if (*x != *y) return *x - *y;
    return 0;
}

}
