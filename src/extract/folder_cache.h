// What one extraction run already knows about its output folders: the folder
// of the last entry (and so every folder above it) exists, and the drive of
// the target folder is valid. Forgotten at the start of every run.
#ifndef QUONDA_EXTRACT_FOLDER_CACHE_H
#define QUONDA_EXTRACT_FOLDER_CACHE_H

#ifdef __cplusplus
extern "C" {
#endif

// Forgets every folder and drive; each run starts with this.
void ForgetFolders(void);
// 1 when the folder `path` is the remembered folder or one above it.
int  FolderIsKnown(const char* path);
// Remembers the first `length` characters of `path` as an existing folder.
void RememberFolder(const char* path, int length);
// DriveIsValid, asked once per drive letter and run while the answer is yes.
int  DriveIsKnownValid(const char* path);

#ifdef __cplusplus
}
#endif

#endif
