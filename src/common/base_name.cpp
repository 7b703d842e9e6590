/*
 * Finds the part of a path that follows its last separator by scanning back from the end.
 */
#include "common/base_name.h"

char* BaseName(const char* path) {
    const char* end = path;
    while (*end) end++;
    for (const char* p = end - 1; p > path; p--) {
        if (*p == '\\' || *p == '/') return (char*)(p + 1);
    }
    return (char*)path;
}
