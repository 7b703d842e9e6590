// The password for encrypting a folder's files, taken from a file, an
// environment variable or standard input, never from the command line's
// arguments, where other users of the machine could read it.
#ifndef QUONDA_BUILDER_PASSWORD_SOURCE_H
#define QUONDA_BUILDER_PASSWORD_SOURCE_H

#include <string>

namespace quonda {

enum class PasswordFrom { File, Environment, StandardInput };

struct PasswordSource {
    PasswordFrom from = PasswordFrom::File;
    std::string name;  // the file's path or the variable's name
};

// The password: the file's first line, the variable's value, or one line of
// standard input (asked for on standard error, not echoed, when standard
// input is a terminal). A trailing line end is not part of it. Throws
// BuildError when it cannot be read or is empty.
std::string ReadPassword(const PasswordSource& source);

}  // namespace quonda

#endif
