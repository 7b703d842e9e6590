// Start-up helpers that work on text alone, shared by the stub's entry point
// and the native tests.
#ifndef QUONDA_UI_START_UP_H
#define QUONDA_UI_START_UP_H

#ifdef __cplusplus
extern "C" {
#endif

// The command line after the program's name: after the closing quote of a
// quoted name, else after the first blank; "" when there is nothing more.
char* CommandTail(char* commandLine);
// Takes the QUIET, NOQUIET and LOG FILE options (any case, "-" or "/", as
// words outside double quotes, anywhere in the tail) out of the tail,
// blanking them: sets Quiet and opens the log. Runs before the checks of
// start-up, so that a quiet run shows none of their boxes.
void ReadQuietOptions(char* tail);
// Sets AutoMode and maybe TargetFolder from the first "-" or "/" option of
// the tail (AUTO [folder] or NOAUTO, any case). Upper-cases the option word
// of the tail in place.
void ParseOptions(char* tail);
// 1 when "-info" is a word of the tail: outside double quotes, between
// blanks or the tail's ends, in exactly this case.
int HasInfoOption(const char* tail);
// Rewrites the last component of a full path with the name the file system
// stores (its long name, in its case); leaves the path alone when not found.
void ExpandOwnFileName(char* path);

#ifdef __cplusplus
}
#endif

#endif
