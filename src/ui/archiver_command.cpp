// The archiver's command line from its registered open command.
#include "ui/archiver_command.h"

#include "base/sfx_state.h"

static const char ArchiverCommandKey[] = "quonda\\shell\\open\\command";

int ReadArchiverCommand(char* command) {
    char value[ARCHIVER_VALUE_CHARS];
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, ArchiverCommandKey, value, &size) != ERROR_SUCCESS) return 0;
    // A value stored without its terminator (per user, HKEY_CLASSES_ROOT can
    // be written by anyone) may fill the buffer: it ends at the last byte.
    value[ARCHIVER_VALUE_CHARS - 1] = 0;
    BuildArchiverCommand(value, command);
    return 1;
}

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
