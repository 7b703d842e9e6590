// The system's answers about an ANSI path, as the run asks them: whether
// its drive exists, whether anything of that name exists, and making a
// folder of that name.
#ifndef QUONDA_EXTRACT_PATH_CALLS_H
#define QUONDA_EXTRACT_PATH_CALLS_H

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the drive of a path "X:..." exists.
int DriveIsValid(const char* path);
// 1 when no file or folder of that name exists, 0 when one does.
int PathIsMissing(const char* path);
// 0 when the folder was created, 1 when not.
int MakeDirectory(const char* path);

#ifdef __cplusplus
}
#endif

#endif
