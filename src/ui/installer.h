// What an installer needs beyond unzipping: the program run after a full
// run, the folder of its own under TEMP, and the quiet run without windows.
// Windows only, like the dialogs.
#ifndef QUONDA_UI_INSTALLER_H
#define QUONDA_UI_INSTALLER_H

#include "platform/windows_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the file names a program to run after a full run (SFXF_RUN_COMMAND).
int  HasRunCommand(void);
// Writes the program's name (the command's first word, without quotes) into
// name (PATH_CHARS bytes).
void RunProgramName(char* name);
// Starts the program inside TargetFolder, which is its current folder too
// (never through the search path), and unless SFXF_RUN_NO_WAIT waits for it
// and takes its exit code as the process's. A program that cannot be
// started is reported (MSG_RUN_ERROR) with exit code EXIT_FAILED.
void RunProgram(void);

// Makes a fresh folder under TEMP as TargetFolder (SFXF_TEMP_FOLDER);
// 0 when none could be made.
int  MakeTempFolder(void);
// Removes that folder with everything in it, when one was made.
void RemoveTempFolder(void);

// The whole run without any window: folder, password, unzip, program.
void RunQuietly(void);

#ifdef __cplusplus
}
#endif

#endif
