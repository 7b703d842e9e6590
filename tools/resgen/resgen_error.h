// The one error type of the resource generator: every refusal throws it with
// a sentence for the person reading the build log; main() prints it once.
#ifndef QUONDA_RESGEN_RESGEN_ERROR_H
#define QUONDA_RESGEN_RESGEN_ERROR_H

#include <stdexcept>
#include <string>

namespace resgen {

class ResgenError : public std::runtime_error {
public:
    explicit ResgenError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace resgen

#endif
