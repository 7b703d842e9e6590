// The container: the program's own file turned into an open, checked
// archive with its buffers, messages and texts (set-up), the check that the
// file is whole, and the end of it all (teardown).
#ifndef QUONDA_CONTAINER_SET_UP_H
#define QUONDA_CONTAINER_SET_UP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void SetUpExtractor(void);
int  CheckOwnFile(void);
void TearDownExtractor(void);

// Steps of SetUpExtractor, exposed for the tests.
void AssembleSignatures(void);
void OpenOwnFile(void);
void CheckStubCrc(uint32_t length, uint32_t expected, const uint8_t* marker);
void AllocateBuffers(void);
void ReadTextBlock(void);
void CheckEndRecord(void);

#ifdef __cplusplus
}
#endif

#endif
