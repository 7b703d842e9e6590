// The one error type of the builder library: every refusal and every failed
// file operation throws it with a sentence meant for the person at the
// command line. The command line catches it once and prints it.
#ifndef QUONDA_BUILDER_BUILD_ERROR_H
#define QUONDA_BUILDER_BUILD_ERROR_H

#include <stdexcept>
#include <string>

namespace quonda {

class BuildError : public std::runtime_error {
public:
    explicit BuildError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quonda

#endif
