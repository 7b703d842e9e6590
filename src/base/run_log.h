// The run's log (/log FILE): one plain-text line per event, for an
// administrator who wants to know why an unattended run ended as it did.
// Every call does nothing when no log is open, and a log that cannot be
// written does not stop anything.
#ifndef QUONDA_BASE_RUN_LOG_H
#define QUONDA_BASE_RUN_LOG_H

#include "platform/windows_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// Creates (or empties) the log file; without success there is no log.
void OpenLog(const char* path);
// Writes "word text", line ends in text turned into blanks, and a line end.
void LogLine(const char* word, const char* text);
// Logs "exit CODE" and ends the process with that code.
void EndProcess(DWORD code) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
