// Texts that live outside the MessageTable: the caption of every box, and the
// texts needed before the table exists or beside it.
#ifndef QUONDA_BASE_FIXED_TEXTS_H
#define QUONDA_BASE_FIXED_TEXTS_H

#ifdef __cplusplus
extern "C" {
#endif

extern const char SfxCaption[];
extern const char HeaderCorruptText[];
extern const char NotEnoughMemoryText[];
extern const char NoResourcesMemoryText[];
extern const char FolderRefusalText[];
extern const char TitlePattern[];
extern const char CurrentFolderName[];
extern const char FolderTooLongPattern[];

#ifdef __cplusplus
}
#endif

#endif
