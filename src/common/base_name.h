#ifndef QUONDA_COMMON_BASE_NAME_H
#define QUONDA_COMMON_BASE_NAME_H

#ifdef __cplusplus
extern "C" {
#endif

// The part of a path after its last "\" or "/". The first character never
// counts as a separator: a path with no separator after it is returned whole,
// and a path that ends in a separator yields "".
char* BaseName(const char* path);

#ifdef __cplusplus
}
#endif

#endif
