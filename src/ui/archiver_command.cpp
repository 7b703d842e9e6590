// The archiver's command line from its registered open command.
#include "ui/archiver_command.h"

#include "base/sfx_state.h"

void BuildArchiverCommand(const char* value, char* command) {
    // The first token ends at the first blank; a program path in double
    // quotes is one token up to its closing quote, blanks and all, so that a
    // path such as one under "Program Files" starts that program and no other.
    const char* end = value;
    if (*end == '"') {
        end++;
        while (*end && *end != '"') end++;
        if (*end) end++;
    }
    while (*end && *end != ' ') end++;
    char* out = command;
    for (const char* p = value; p < end; p++) *out++ = *p;
    *out++ = ' ';
    *out++ = '"';
    lstrcpyA(out, State.OwnPath);
    int length = lstrlenA(out);
    out += length;
    // A ".ZIP" volume set: the archiver is given the volume, not the program.
    if (State.Spanned && !State.SpanExe && length >= 3) {
        out[-3] = 'z';
        out[-2] = 'i';
        out[-1] = 'p';
    }
    *out++ = '"';
    *out = 0;
}
