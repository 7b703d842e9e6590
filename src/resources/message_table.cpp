// The MessageTable: decoded from the program's data into one fixed global
// block at set-up, and looked up by entry.
#include "resources/message_table.h"

#include <string.h>

#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/inflate.h"
#include "resources/message_data.h"

static_assert(MESSAGE_OFFSET_SLOTS == MESSAGE_ENTRIES + 1, "one offset per entry, then a zero");
static_assert(MESSAGE_DATA_BYTES <= MESSAGE_GUARD_POS, "the decoded table leaves the guard bytes alone");
static_assert(PASSWORD_DATA_BYTES <= PASSWORD_BLOCK_SIZE, "the password dialog fits its block");

#define GUARD_FIRST  0xDE
#define GUARD_SECOND 0xAD

char* MessageBase;

void DecodeResource(const uint8_t* blob, uint32_t length, void* destination) {
    State.InputNext = (uint8_t*)blob;
    State.InputAvail = (int)length;
    State.OutputNext = (uint8_t*)destination;
    State.MemoryMode = 1;
    DecodeDeflateStream();
    State.MemoryMode = 0;
    State.InputNext = 0;
}

// The stored data carry no length check of their own: two guard bytes behind
// the room they may fill tell whether decoding stayed inside it.
void LoadMessageBlock(const uint8_t* blob, uint32_t length, uint32_t textBytes) {
    uint8_t* block = (uint8_t*)LocalAlloc(LMEM_ZEROINIT, MESSAGE_BLOCK_SIZE);
    if (!block) RaiseHeaderCorrupt();
    block[MESSAGE_GUARD_POS] = GUARD_FIRST;
    block[MESSAGE_GUARD_POS + 1] = GUARD_SECOND;
    DecodeResource(blob, length, block);
    if (block[MESSAGE_GUARD_POS] != GUARD_FIRST || block[MESSAGE_GUARD_POS + 1] != GUARD_SECOND)
        RaiseHeaderCorrupt();
    // Only the texts are in the OEM code page; the template behind them is UTF-16.
    OemToCharBuffA((const char*)block, (char*)block, textBytes);
    MessageBase = (char*)LocalAlloc(LPTR, MESSAGE_BLOCK_SIZE);
    if (!MessageBase) RaiseHeaderCorrupt();
    memcpy(MessageBase, block, MESSAGE_BLOCK_SIZE);
    LocalFree(block);
}

void LoadMessageTable(void) {
    LoadMessageBlock(MessageTableData.Blob, MESSAGE_BLOB_BYTES, MESSAGE_TEXT_BYTES);
}

__attribute__((noinline)) char* LookupMessage(int index) {
    return MessageBase + MessageTableData.Offsets[index];
}

void RaiseFatalMessage(int index) { RaiseFatalError(LookupMessage(index)); }

void RaiseFatalMessageFor(int index, const char* text) {
    wsprintfA(State.MessageBuffer, LookupMessage(index), text);
    RaiseFatalError(State.MessageBuffer);
}
