/*
 * Fills a buffer from the platform's random source and throws BuildError when the source fails.
 */
#include "builder/secure_random.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "builder/build_error.h"

#ifdef _WIN32
#include <random>
#else
#include <sys/random.h>
#endif

namespace quonda {

void FillSecureRandom(uint8_t* bytes, size_t count) {
#ifdef _WIN32
    std::random_device source;
    // Each call yields an unsigned int, and only its low byte is kept.
    for (size_t i = 0; i < count; i++) bytes[i] = static_cast<uint8_t>(source());
#else
    while (count > 0) {
        const ssize_t got = getrandom(bytes, count, 0);
        if (got < 0) {
            // getrandom may return fewer bytes than asked or be interrupted, so the loop retries
            // until count reaches zero.
            if (errno == EINTR) continue;
            throw BuildError(std::string("cannot read the system's random source: ") + std::strerror(errno));
        }
        bytes += got;
        count -= static_cast<size_t>(got);
    }
#endif
}

}  // namespace quonda
