// The program run after a full run (SFXF_RUN_COMMAND): TextBlock string 2,
// its first word a program the archive put into the target folder. The
// program is named by its full path inside that folder, so neither the
// search path nor the self-extractor's own folder (where a planted program
// of the same name may wait beside a download) can stand in for it.
#include "base/guard.h"
#include "base/run_log.h"
#include "base/sfx_state.h"
#include "resources/message_table.h"
#include "ui/installer.h"

#define PROGRAM_CHARS      (2 * PATH_CHARS + 2)  // the folder, "\\" and the name
#define COMMAND_LINE_CHARS 1040                 // wsprintfA writes at most 1024 and the terminator

int HasRunCommand(void) {
    return (StubHeader.Flags & SFXF_RUN_COMMAND) && State.RunCommand[0];
}

// The first word of the command: in quotes, or up to the first blank.
// Returns where the arguments start.
static const char* SplitCommand(char* name) {
    const char* p = State.RunCommand;
    char stop = ' ';
    if (*p == '"') stop = *p++;
    while (*p && *p != stop) *name++ = *p++;
    *name = 0;
    if (*p == '"') p++;
    return p;
}

void RunProgramName(char* name) {
    SplitCommand(name);
}

void RunProgram(void) {
    char name[PATH_CHARS];
    char program[PROGRAM_CHARS];
    char line[COMMAND_LINE_CHARS];
    const char* arguments = SplitCommand(name);
    int length = lstrlenA(State.TargetFolder);
    char last = length ? State.TargetFolder[length - 1] : 0;
    const char* separator = last == '\\' || last == '/' ? "" : "\\";
    wsprintfA(program, "%s%s%s", State.TargetFolder, separator, name);
    wsprintfA(line, "\"%s\"%s", program, arguments);
    LogLine("run", line);

    STARTUPINFOA start;
    PROCESS_INFORMATION started;
    char* p = (char*)&start;
    for (unsigned i = 0; i < sizeof start; i++) p[i] = 0;
    start.cb = sizeof start;
    if (!CreateProcessA(program, line, 0, 0, FALSE, 0, 0, State.TargetFolder, &start, &started)) {
        wsprintfA(State.MessageBuffer, LookupMessage(MSG_RUN_ERROR), (int)GetLastError(), program);
        State.ExitCode = EXIT_FAILED;
        ShowMessageBox(State.MainWindow, State.MessageBuffer, MB_ICONERROR);
        return;
    }
    if (!(StubHeader.Flags & SFXF_RUN_NO_WAIT)) {
        WaitForSingleObject(started.hProcess, INFINITE);
        GetExitCodeProcess(started.hProcess, &State.ExitCode);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}
