// Output paths under the target folder, the folders on them, and the
// question before an existing file is overwritten.
#ifndef QUONDA_EXTRACT_OUTPUT_PATH_H
#define QUONDA_EXTRACT_OUTPUT_PATH_H

#include "common/path_rule.h"  // MAX_NAME_LENGTH, MAX_JOINED_PATH

#define OVERWRITE_TEXT_CHARS 320 // the overwrite question

#ifdef __cplusplus
extern "C" {
#endif

// Joins TargetFolder and EntryName into EntryName, "/" turned into "\".
int  BuildOutputPath(void);
// Appends "\" unless the path is non-empty and ends in "\" or "/".
void AppendSeparator(char* path);
// Creates the missing folders of the current entry's path; 1, or a fatal error.
int  CreateFolders(void);
// Refuses, with a fatal error, an entry name that could reach outside the
// target folder: one that starts with a drive, or that has a component of
// only dots and blanks holding two or more dots, or one that names a
// Windows device (CON, PRN, AUX, NUL, CLOCK$, COM1-9, LPT1-9).
void CheckEntryName(const char* name);
// 1 to write the entry's file, 0 to skip it; Cancel ends the run.
int  ConfirmOverwrite(void);

#ifdef __cplusplus
}
#endif

#endif
