// The DEFLATE decoder: block headers, stored, fixed and dynamic blocks, and the
// decoding of literals and back-references into the window.
#include <string.h>

#include "codec/inflate.h"
#include "container/sfx_state.h"
#include "extract/input_buffer.h"
#include "extract/output_sink.h"

uint32_t BitBuffer;
uint16_t BitCount;
uint16_t WindowPos;
uint16_t InputByte;
uint16_t BitsPastEnd;

static const uint16_t BitMasks[17] = {
    0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
    0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};
static const uint16_t CodeLengthOrder[19] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
static const uint16_t LengthBase[31] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0};
static const uint16_t LengthExtra[31] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, OP_INVALID, OP_INVALID};
static const uint16_t DistanceBase[30] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const uint16_t DistanceExtra[30] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Root widths of a dynamic block's literal/length and distance tables.
int LiteralRootBits = 9;
int DistanceRootBits = 6;
#define FIXED_LITERAL_BITS     7
#define FIXED_DISTANCE_BITS    5
#define CODE_LENGTH_BITS       7
#define MAX_LENGTH_CODES       316   // 286 literal/length + 30 distance

// Bit handling over local copies b (buffer), k (count) and past (bits of b
// that NextByte did not deliver). Input taken past the end of the stream
// only fills the look-ahead; a drop that reaches into it means the data
// ended before the stream did, so `k < past` is checked before anything
// taken from the bits is acted upon.
#define NEED(n)                                              \
    while (k < (unsigned)(n)) {                              \
        if (NextByte(&InputByte) == 0) past += 8;            \
        b |= (uint32_t)InputByte << k;                       \
        k += 8;                                              \
    }
#define DROP(n) (b >>= (n), k -= (n))
#define LOW(n) (b & BitMasks[n])
#define RAN_DRY() (k < past)

#define LOAD_BITS()                \
    uint32_t b = BitBuffer;        \
    unsigned k = BitCount;         \
    unsigned past = BitsPastEnd
#define STORE_BITS()               \
    (BitBuffer = b, BitCount = (uint16_t)k, BitsPastEnd = (uint16_t)past)

void FlushWindow(uint16_t count) {
    const uint8_t* from = State.Window;
    unsigned left = count;
    while (left > 0) {
        unsigned portion = OUTPUT_BLOCK - (unsigned)State.OutputCount;
        if (portion > left) portion = left;
        memcpy(State.OutputNext, from, portion);
        State.OutputNext += portion;
        State.OutputCount += (int)portion;
        if (State.OutputCount == OUTPUT_BLOCK) FlushOutput();
        from += portion;
        left -= portion;
    }
}

int DecodeStoredBlock(void) {
    LOAD_BITS();
    unsigned w = WindowPos;
    uint8_t* window = State.Window;

    DROP(k & 7);
    NEED(16);
    unsigned length = LOW(16);
    DROP(16);
    NEED(16);
    if (length != (~b & 0xFFFF)) return INFLATE_BAD_DATA;
    DROP(16);
    if (RAN_DRY()) return INFLATE_BAD_DATA;
    while (length--) {
        NEED(8);
        window[w++] = (uint8_t)b;
        DROP(8);
        if (RAN_DRY()) return INFLATE_BAD_DATA;
        if (w == WINDOW_SIZE) {
            FlushWindow(WINDOW_SIZE);
            w = 0;
        }
    }
    WindowPos = (uint16_t)w;
    STORE_BITS();
    return INFLATE_OK;
}

int DecodeBlockData(CodeTable literals, CodeTable distances, int literalWidth, int distanceWidth) {
    LOAD_BITS();
    unsigned w = WindowPos;
    uint8_t* window = State.Window;
    const uint32_t literalMask = BitMasks[literalWidth];
    const uint32_t distanceMask = BitMasks[distanceWidth];
    if (!literals) return INFLATE_BAD_DATA;  // a code without symbols

    for (;;) {
        NEED(literalWidth);
        const CodeEntry* e = literals + (b & literalMask);
        unsigned op = e->Op;
        while (op > OP_LITERAL) {
            if (op == OP_INVALID) return INFLATE_BAD_DATA;
            DROP(e->Bits);
            op -= OP_LITERAL;
            NEED(op);
            e = e->Link + LOW(op);
            op = e->Op;
        }
        DROP(e->Bits);
        if (RAN_DRY()) return INFLATE_BAD_DATA;

        if (op == OP_LITERAL) {
            window[w++] = (uint8_t)e->Value;
            if (w == WINDOW_SIZE) {
                FlushWindow(WINDOW_SIZE);
                w = 0;
            }
            continue;
        }
        if (op == OP_END_OF_BLOCK) break;

        // A length, then its distance.
        NEED(op);
        unsigned length = e->Value + LOW(op);
        DROP(op);
        if (!distances) return INFLATE_BAD_DATA;  // a block of literals only
        NEED(distanceWidth);
        e = distances + (b & distanceMask);
        op = e->Op;
        while (op > OP_LITERAL) {
            if (op == OP_INVALID) return INFLATE_BAD_DATA;
            DROP(e->Bits);
            op -= OP_LITERAL;
            NEED(op);
            e = e->Link + LOW(op);
            op = e->Op;
        }
        DROP(e->Bits);
        NEED(op);
        unsigned source = (w - e->Value - LOW(op)) & 0xFFFF;
        DROP(op);
        if (RAN_DRY()) return INFLATE_BAD_DATA;

        // Copy in stretches that end at the window's end; byte by byte, so an
        // overlapping copy repeats its pattern.
        do {
            source &= WINDOW_SIZE - 1;
            unsigned run = WINDOW_SIZE - (source > w ? source : w);
            if (run > length) run = length;
            length -= run;
            uint8_t* to = window + w;
            const uint8_t* from = window + source;
            w += run;
            source += run;
            if (to - from >= (ptrdiff_t)run || to <= from) {
                memmove(to, from, run);
            } else {
                do *to++ = *from++;
                while (--run);
            }
            if (w == WINDOW_SIZE) {
                FlushWindow(WINDOW_SIZE);
                w = 0;
            }
        } while (length);
    }
    WindowPos = (uint16_t)w;
    STORE_BITS();
    return INFLATE_OK;
}

int DecodeFixedBlock(void) {
    uint16_t lengths[288];
    int i = 0;
    for (; i < 144; i++) lengths[i] = 8;
    for (; i < 256; i++) lengths[i] = 9;
    for (; i < 280; i++) lengths[i] = 7;
    for (; i < 288; i++) lengths[i] = 8;
    CodeTable literals, distances;
    int literalWidth = FIXED_LITERAL_BITS;
    int result = BuildCodeTable(lengths, 288, 257, LengthBase, LengthExtra, &literals, &literalWidth);
    if (result != INFLATE_OK) return result;

    for (i = 0; i < 30; i++) lengths[i] = 5;
    int distanceWidth = FIXED_DISTANCE_BITS;
    result = BuildCodeTable(lengths, 30, 0, DistanceBase, DistanceExtra, &distances, &distanceWidth);
    if (result > INFLATE_BAD_DATA) {
        FreeCodeTable(literals);
        return result;
    }
    result = DecodeBlockData(literals, distances, literalWidth, distanceWidth);
    FreeCodeTable(literals);
    FreeCodeTable(distances);
    return result ? INFLATE_BAD_DATA : INFLATE_OK;
}

// Reads the code lengths of a dynamic block with its code-length code.
static int ReadCodeLengths(CodeTable table, int width, uint16_t* lengths, unsigned total) {
    LOAD_BITS();
    unsigned stored = 0;
    uint16_t previous = 0;
    if (!table) return INFLATE_BAD_DATA;
    while (stored < total) {
        NEED(width);
        const CodeEntry* e = table + LOW(width);
        DROP(e->Bits);
        if (e->Op == OP_INVALID) return INFLATE_BAD_DATA;  // the spare pattern of a one-bit code
        unsigned symbol = e->Value;
        if (symbol < 16) {
            lengths[stored++] = previous = (uint16_t)symbol;
            continue;
        }
        unsigned repeat;
        uint16_t value = 0;
        if (symbol == 16) {
            NEED(2);
            repeat = 3 + LOW(2);
            DROP(2);
            value = previous;
        } else if (symbol == 17) {
            NEED(3);
            repeat = 3 + LOW(3);
            DROP(3);
        } else {
            NEED(7);
            repeat = 11 + LOW(7);
            DROP(7);
        }
        if (stored + repeat > total) return INFLATE_BAD_DATA;
        while (repeat--) lengths[stored++] = value;
        previous = value;
    }
    if (RAN_DRY()) return INFLATE_BAD_DATA;
    STORE_BITS();
    return INFLATE_OK;
}

int DecodeDynamicBlock(void) {
    uint16_t lengths[MAX_LENGTH_CODES];
    unsigned literalCount, distanceCount, lengthCodeCount;
    {
        LOAD_BITS();
        NEED(5);
        literalCount = 257 + LOW(5);
        DROP(5);
        NEED(5);
        distanceCount = 1 + LOW(5);
        DROP(5);
        NEED(4);
        lengthCodeCount = 4 + LOW(4);
        DROP(4);
        if (literalCount > 286 || distanceCount > 30) return INFLATE_BAD_DATA;
        unsigned i = 0;
        for (; i < lengthCodeCount; i++) {
            NEED(3);
            lengths[CodeLengthOrder[i]] = (uint16_t)LOW(3);
            DROP(3);
        }
        for (; i < 19; i++) lengths[CodeLengthOrder[i]] = 0;
        if (RAN_DRY()) return INFLATE_BAD_DATA;
        STORE_BITS();
    }

    CodeTable table;
    int width = CODE_LENGTH_BITS;
    int result = BuildCodeTable(lengths, 19, 19, 0, 0, &table, &width);
    if (result != INFLATE_OK) {
        FreeCodeTable(table);
        return result;
    }
    result = ReadCodeLengths(table, width, lengths, literalCount + distanceCount);
    FreeCodeTable(table);
    if (result != INFLATE_OK) return result;

    CodeTable literals, distances;
    int literalWidth = LiteralRootBits;
    result = BuildCodeTable(lengths, (int)literalCount, 257, LengthBase, LengthExtra, &literals,
                            &literalWidth);
    if (result != INFLATE_OK) {
        FreeCodeTable(literals);
        return result;
    }
    int distanceWidth = DistanceRootBits;
    result = BuildCodeTable(lengths + literalCount, (int)distanceCount, 0, DistanceBase,
                            DistanceExtra, &distances, &distanceWidth);
    if (result != INFLATE_OK) {
        FreeCodeTable(literals);
        FreeCodeTable(distances);
        return result;
    }
    result = DecodeBlockData(literals, distances, literalWidth, distanceWidth);
    FreeCodeTable(literals);
    FreeCodeTable(distances);
    return result ? INFLATE_BAD_DATA : INFLATE_OK;
}

int DecodeBlock(int* final) {
    LOAD_BITS();
    NEED(1);
    *final = (int)LOW(1);
    DROP(1);
    NEED(2);
    unsigned type = LOW(2);
    DROP(2);
    if (RAN_DRY()) return INFLATE_BAD_DATA;
    STORE_BITS();
    switch (type) {
    case 0: return DecodeStoredBlock();
    case 1: return DecodeFixedBlock();
    case 2: return DecodeDynamicBlock();
    default: return INFLATE_BAD_BLOCK;
    }
}

int DecodeDeflateStream(void) {
    BitBuffer = 0;
    BitCount = 0;
    BitsPastEnd = 0;
    WindowPos = 0;
    int final;
    do {
        int result = DecodeBlock(&final);
        if (result != INFLATE_OK) return result;
    } while (!final);
    FlushWindow(WindowPos);
    return INFLATE_OK;
}
