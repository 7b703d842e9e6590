#include "builder/password_source.h"

#include <cstdio>
#include <cstdlib>

#include "builder/build_error.h"
#include "builder/file_io.h"
#include "builder/showable.h"

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>
#endif

namespace quonda {

namespace {

// Enough of a source to see a password of the longest length, its line end
// ("\r\n") and one byte more, which makes a longer one too long instead of
// cut short. Nothing further is read: a device or an endless pipe as the
// source costs no more than this.
constexpr size_t kPasswordReadLimit = kMaxPasswordLength + 3;

// The first line, or everything read when no line end came; a password
// that fills the whole read is too long, and left so for the length check.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// One line of standard input, read no further than kPasswordReadLimit bytes.
std::string ReadBoundedLine() {
    std::string line;
    int c;
    while (line.size() < kPasswordReadLimit && (c = std::getchar()) != EOF && c != '\n')
        line += static_cast<char>(c);
    return line;
}

std::string ReadStandardInputLine() {
#ifndef _WIN32
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("Password: ", stderr);
    }
    const std::string line = ReadBoundedLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
#else
    const std::string line = ReadBoundedLine();
#endif
    return FirstLine(line);
}

}  // namespace

std::string ReadPassword(const PasswordSource& source) {
    std::string password;
    std::string where;
    switch (source.from) {
    case PasswordFrom::File: {
        const Bytes bytes = ReadFileStart(source.name, kPasswordReadLimit);
        password = FirstLine(std::string(bytes.begin(), bytes.end()));
        where = "the file '" + Showable(source.name) + "'";
        break;
    }
    case PasswordFrom::Environment: {
        const char* value = std::getenv(source.name.c_str());
        if (!value) throw BuildError("the environment variable " + source.name + " is not set");
        password = FirstLine(std::string(value).substr(0, kPasswordReadLimit));
        where = "the environment variable " + source.name;
        break;
    }
    case PasswordFrom::StandardInput:
        password = ReadStandardInputLine();
        where = "standard input";
        break;
    }
    if (password.empty()) throw BuildError("the password from " + where + " is empty");
    // The program's password box takes up to 254 characters, in the Windows
    // code page; a password it cannot take would never open the archive.
    if (password.size() > kMaxPasswordLength)
        throw BuildError("the password from " + where + " is " + std::to_string(password.size()) +
                         " characters long; the program's password box takes at most " +
                         std::to_string(kMaxPasswordLength));
    for (char c : password)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            throw BuildError("the password from " + where +
                             " holds a character outside printable ASCII, which the program's password box "
                             "may not give back the same way; use letters, digits and punctuation");
    return password;
}

}  // namespace quonda
