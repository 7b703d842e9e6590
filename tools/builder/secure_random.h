// Bytes from the system's secure random source (getrandom on Linux, the
// C runtime's rand_s through std::random_device on Windows).
#ifndef QUONDA_BUILDER_SECURE_RANDOM_H
#define QUONDA_BUILDER_SECURE_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace quonda {

// Fills the bytes; throws BuildError when the source fails.
void FillSecureRandom(uint8_t* bytes, size_t count);

}  // namespace quonda

#endif
