// One extraction run: the walk over the ZIP records from the first local
// header to the end record (or, in a spanned set, to the first central
// header), and the extraction of each entry met on the way.
#ifndef QUONDA_EXTRACT_EXTRACT_RUN_H
#define QUONDA_EXTRACT_EXTRACT_RUN_H

#ifdef __cplusplus
extern "C" {
#endif

// The whole run under its own guard: 0 after a complete run, else the
// guard code (GUARD_CANCELLED or GUARD_FAILED) it was ended with.
int  RunExtraction(void);
void WalkArchive(void);
// Each reads the record whose signature has just been read.
void ReadLocalHeader(void);
void ReadCentralHeader(void);
void ReadEndRecord(void);

void ExtractEntryData(void);
void CreateOutputFile(void);
void SetEntryFileTime(void);
// "Unzipping <file name>" for the entry in OutputName.
void FormatUnzipping(char* buffer);

#ifdef __cplusplus
}
#endif

#endif
