/*
 * Keeps the optional run log: OpenLog sets State.LogFile, LogLine appends one CRLF-ended line
 * while it is nonzero, and EndProcess logs the exit code, closes the file, then ends the process.
 */
#include "base/run_log.h"

#include "base/sfx_state.h"

#define LOG_LINE_CHARS 1040  // wsprintfA writes at most 1024 characters and the terminator

void OpenLog(const char* path) {
    HFILE file = _lcreat(path, 0);
    State.LogFile = file == HFILE_ERROR ? 0 : file;
}

void LogLine(const char* word, const char* text) {
    if (!State.LogFile) return;
    char line[LOG_LINE_CHARS];
    int length = wsprintfA(line, "%s %s", word, text);
    for (int i = 0; i < length; i++)
        if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
    // Stray CR and LF were blanked above, so this pair is the line's only end and each event stays
    // one line.
    line[length++] = '\r';
    line[length++] = '\n';
    _lwrite(State.LogFile, line, (UINT)length);
}

void EndProcess(DWORD code) {
    char number[12];
    wsprintfA(number, "%lu", code);
    LogLine("exit", number);
    if (State.LogFile) _lclose(State.LogFile);
    ExitProcess(code);
}
