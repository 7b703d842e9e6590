// The command line that hands the program's own file to the archiver.
#ifndef QUONDA_UI_ARCHIVER_COMMAND_H
#define QUONDA_UI_ARCHIVER_COMMAND_H

#define ARCHIVER_VALUE_CHARS   261  // the registered open command, terminator included
#define ARCHIVER_COMMAND_CHARS 524  // its program, a blank and the quoted own path

#ifdef __cplusplus
extern "C" {
#endif

// The archiver's command line from the default value of
// HKEY_CLASSES_ROOT\quonda\shell\open\command, into command: 1, or 0 when
// no archiver is registered.
int  ReadArchiverCommand(char* command);
// Writes into command the registered program (the value's first token), one
// blank and OwnPath between double quotes; for a spanned set of ".ZIP"
// volumes the path's extension becomes "zip".
void BuildArchiverCommand(const char* value, char* command);

#ifdef __cplusplus
}
#endif

#endif
