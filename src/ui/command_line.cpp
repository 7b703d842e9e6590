// Reading the command line: the tail after the program name, "-info", and
// the AUTO / NOAUTO options.
#include <string.h>

#include "base/sfx_state.h"
#include "resources/message_table.h"
#include "ui/start_up.h"

char* CommandTail(char* commandLine) {
    char terminator = *commandLine == '"' ? '"' : ' ';
    char* p = commandLine;
    if (*p) p++;
    while (*p && *p != terminator) p++;
    if (*p) p++;
    return p;
}

int HasInfoOption(const char* tail) {
    // A word outside double quotes, between blanks or the ends of the tail:
    // "C:\backup-information" or a quoted "C:\my -info folder" is a name.
    int quoted = 0;
    for (const char* p = tail; *p; p++) {
        if (*p == '"') quoted = !quoted;
        if (quoted || (p != tail && p[-1] != ' ')) continue;
        if (p[0] == '-' && p[1] == 'i' && p[2] == 'n' && p[3] == 'f' && p[4] == 'o' &&
            (p[5] == 0 || p[5] == ' '))
            return 1;
    }
    return 0;
}

// 1 when text begins with word. Stops at the first difference, so it never
// reads past the end of text.
static int StartsWith(const char* text, const char* word) {
    while (*word)
        if (*text++ != *word++) return 0;
    return 1;
}

void ParseOptions(char* tail) {
    const char* autoWord = LookupMessage(MSG_AUTO);
    const char* noAutoWord = LookupMessage(MSG_NOAUTO);
    char* rest = tail;
    while (*rest && *rest != '-' && *rest != '/') rest++;
    if (!*rest) return;
    rest++;
    if (lstrlenA(rest) < lstrlenA(autoWord)) return;

    // Upper-cases the option word by clearing bit 0x20 of each of its bytes,
    // letters or not.
    for (char* p = rest; *p && *p != ' '; p++) *p = (char)(*p & ~0x20);

    if (StartsWith(rest, noAutoWord)) {
        State.AutoMode = 0;
        return;
    }
    if (!StartsWith(rest, autoWord)) return;
    State.AutoMode = 1;
    char* folder = rest + lstrlenA(autoWord);
    while (*folder == ' ') folder++;
    if (!*folder) return;
    int quoted = *folder == '"';
    if (quoted) folder++;
    // A folder longer than the target can hold is cut to its length.
    lstrcpynA(State.TargetFolder, folder, PATH_CHARS);
    if (quoted) {
        char* quote = State.TargetFolder;
        while (*quote && *quote != '"') quote++;
        *quote = 0;
    }
}
