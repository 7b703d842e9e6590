// The password for encrypting a folder's files, taken from a file, an
// environment variable or standard input, never from the command line's
// arguments, where other users of the machine could read it.
#ifndef QUONDA_BUILDER_PASSWORD_SOURCE_H
#define QUONDA_BUILDER_PASSWORD_SOURCE_H

#include <cstddef>
#include <string>

namespace quonda {

constexpr size_t kMaxPasswordLength = 254;  // what the program's password box reads

enum class PasswordFrom { File, Environment, StandardInput };

struct PasswordSource {
    PasswordFrom from = PasswordFrom::File;
    std::string name;  // the file's path or the variable's name
};

// The password: the file's first line, the variable's value, or one line of
// standard input (asked for on standard error, not echoed, when standard
// input is a terminal). A trailing line end is not part of it. Throws
// BuildError when it cannot be read, is empty, is longer than
// kMaxPasswordLength or holds anything but printable ASCII.
std::string ReadPassword(const PasswordSource& source);

}  // namespace quonda

#endif
