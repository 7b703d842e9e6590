// The folder proposed when none is given, and the test every folder name
// must pass before a run: the run splits paths byte by byte at "\" and "/",
// so a double-byte character holding either byte cannot be used.
#ifndef QUONDA_UI_FOLDER_DEFAULTS_H
#define QUONDA_UI_FOLDER_DEFAULTS_H

#ifdef __cplusplus
extern "C" {
#endif

// Stores the first usable of TMP, TEMP and the TEMP folder in the Windows
// folder in folder (261 bytes) and returns 1; 0, folder untouched, when none is.
int  DefaultTargetFolder(char* folder);
// The folder a run starts from: TargetFolder as the TextBlock or the command
// line gave it, DefaultTargetFolder when that is empty, the program's own
// folder for ".".
void ResolveTargetFolder(void);
// 1 when the text holds a double-byte character with a "/" or "\" byte.
int  HasDbcsSeparator(const char* text);
// 1 when the variable holds a usable folder name, left in buffer (261 bytes).
int  TryEnvironmentFolder(const char* name, char* buffer);
// 1 when the TEMP folder in the Windows folder is usable; its path in buffer.
int  TryWindowsTempFolder(char* buffer);
// Appends "\TEMP" to path; 1 when that is a folder, existing or made now.
int  PrepareTempFolder(char* path);
// Drops one trailing "\" unless it ends a drive root or a doubled separator.
void TrimTrailingBackslash(char* path);

#ifdef __cplusplus
}
#endif

#endif
