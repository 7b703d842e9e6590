// Reading the command line: the tail after the program name, "-info", the
// QUIET / NOQUIET / LOG options, and the AUTO / NOAUTO options.
#include <string.h>

#include "base/run_log.h"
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

// 1 when the bytes from text to end are word, in any case (bit 0x20 of
// each byte ignored, as the AUTO option's word is compared).
static int IsWord(const char* text, const char* end, const char* word) {
    while (text < end && *word)
        if ((*text++ & ~0x20) != *word++) return 0;
    return text == end && !*word;
}

void ReadQuietOptions(char* tail) {
    int quoted = 0;
    for (char* p = tail; *p; p++) {
        if (*p == '"') quoted = !quoted;
        if (quoted || (*p != '/' && *p != '-') || (p != tail && p[-1] != ' ')) continue;
        char* end = p + 1;
        while (*end && *end != ' ') end++;
        if (IsWord(p + 1, end, "LOG")) {
            // The file's name: the next word, or the text in quotes.
            char* name = end;
            while (*name == ' ') name++;
            char stop = ' ';
            if (*name == '"') stop = *name++;
            end = name;
            while (*end && *end != stop) end++;
            char kept = *end;
            *end = 0;
            OpenLog(name);
            *end = kept;
            if (kept == '"') end++;
        } else if (IsWord(p + 1, end, "QUIET") || IsWord(p + 1, end, "NOQUIET")) {
            State.Quiet = p[1] != 'n' && p[1] != 'N';
        } else {
            continue;
        }
        while (p < end) *p++ = ' ';
        p--;
    }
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
    char* end = State.TargetFolder;
    while (*end && !(quoted && *end == '"')) end++;
    // The blanks left where later options were taken out end no folder.
    if (!quoted)
        while (end > State.TargetFolder && end[-1] == ' ') end--;
    *end = 0;
}
