// The DEFLATE decoder: raw RFC 1951 streams from NextByte into the OutputSink,
// through the 32 KiB window in State.Window.
#ifndef QUONDA_CODEC_INFLATE_H
#define QUONDA_CODEC_INFLATE_H

#include <stdint.h>

#define WINDOW_SIZE 32768

// Results of the decoding operations.
#define INFLATE_OK        0
#define INFLATE_BAD_DATA  1  // stored length check, invalid code, bad counts, incomplete code
#define INFLATE_BAD_BLOCK 2  // block type 3, over-subscribed code lengths

// Ops of a CodeEntry.
#define OP_END_OF_BLOCK 15
#define OP_LITERAL      16   // 17..32: a link to a sub-table indexed by op - 16 bits
#define OP_INVALID      99

// One entry of a decoding table.
typedef struct CodeEntry {
    uint8_t Op;
    uint8_t Bits;   // stream bits this entry consumes
    union {
        uint16_t          Value;  // literal, end-of-block symbol, base length or distance
        struct CodeEntry* Link;   // first entry of a sub-table (or, in a chunk header, the next chunk)
    };
} CodeEntry;

// A decoding table: the root table's first entry. Its chunks follow each
// other through the link of the header entry in front of each table.
typedef CodeEntry* CodeTable;

#ifdef __cplusplus
extern "C" {
#endif

// Decoder state: one stream at a time.
extern uint32_t BitBuffer;     // bits taken but not used; the next bit is bit 0
extern uint16_t BitCount;      // valid bits in BitBuffer
extern uint16_t WindowPos;     // next write position in the window
extern uint16_t InputByte;     // the cell NextByte writes into
extern uint16_t BitsPastEnd;   // bits of BitBuffer that NextByte did not deliver

int  DecodeDeflateStream(void);
int  DecodeBlock(int* final);
int  DecodeStoredBlock(void);
int  DecodeFixedBlock(void);
int  DecodeDynamicBlock(void);
int  DecodeBlockData(CodeTable literals, CodeTable distances, int literalWidth, int distanceWidth);
void FlushWindow(uint16_t count);

// lengths: n code lengths (n <= 288). Symbols below s stand for themselves;
// symbol v >= s takes base[v - s] and extra[v - s]. *width: the requested
// root width in, the actual one out. 0 complete, 1 incomplete, 2 over-subscribed.
int  BuildCodeTable(const uint16_t* lengths, int n, int s, const uint16_t* base,
                    const uint8_t* extra, CodeTable* table, int* width);
void FreeCodeTable(CodeTable table);

// A run that unwinds from inside a block (a read or write error, an abort)
// leaves that block's tables behind; the run's guard hands them back here.
void ReleaseBlockTables(void);

#ifdef __cplusplus
}
#endif

#endif
