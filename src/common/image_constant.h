// Data that the program never writes but that must not be treated as known
// at compile time (the builder rewrites it in the finished file, or the
// compiler must not fold it into instructions): a plain global, placed with
// the constants so that the stub has no writable data in its file.
#ifndef QUONDA_COMMON_IMAGE_CONSTANT_H
#define QUONDA_COMMON_IMAGE_CONSTANT_H

#ifdef _WIN32
#define IMAGE_CONSTANT __attribute__((section(".rdata$image_constant")))
#else
#define IMAGE_CONSTANT
#endif

#endif
