// The few C library routines the compiler may call on its own (block copies
// and clears) for a program linked without any runtime. Forward copies and
// clears are the string instructions: a few bytes of code, and fast on
// every processor that runs the stub today.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t count) {
    void* t = to;
    __asm__ volatile("rep movsb" : "+D"(t), "+S"(from), "+c"(count) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    if ((char*)to <= (const char*)from) return memcpy(to, from, count);
    char* t = (char*)to;
    const char* f = (const char*)from;
    while (count--) t[count] = f[count];
    return to;
}

void* memset(void* to, int value, size_t count) {
    void* t = to;
    __asm__ volatile("rep stosb" : "+D"(t), "+c"(count) : "a"(value) : "memory");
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
