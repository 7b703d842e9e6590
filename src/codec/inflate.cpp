// The DEFLATE decoder: block headers, stored, fixed and dynamic blocks, and the
// decoding of literals and back-references into the window.
#include <string.h>

#include "base/sfx_state.h"
#include "codec/decoder_io.h"
#include "codec/inflate.h"

uint32_t BitBuffer;
uint16_t BitCount;
uint16_t WindowPos;
uint16_t InputByte;
uint16_t BitsPastEnd;

// The low n bits, n = 0..16: from a table in the data loops, where a shift
// by a variable count would tie up a register that i686 code lacks.
#define MASK(n) ((1u << (n)) - 1)
static const uint16_t BitMasks[17] = {
    0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
    0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};
static const uint8_t CodeLengthOrder[19] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// Lengths of symbols 257..287 and distances of codes 0..29 (RFC 1951 3.2.5):
// the number of extra bits of each, and its base, which MakeBaseTables
// makes from them rather than have them stored: each base is the one before
// it plus the span of the extra bits before it. Symbol 285 is length 258
// with no extra bits; 286 and 287 are invalid.
static const uint8_t LengthExtra[31] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, OP_INVALID, OP_INVALID};
static const uint8_t DistanceExtra[30] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
static uint16_t LengthBase[31];
static uint16_t DistanceBase[30];

static void MakeBaseTables(void) {
    unsigned length = 3, distance = 1;
    for (unsigned i = 0; i < 30; i++) {
        if (i < 28) {
            LengthBase[i] = (uint16_t)length;
            length += 1u << LengthExtra[i];
        }
        DistanceBase[i] = (uint16_t)distance;
        distance += 1u << DistanceExtra[i];
    }
    LengthBase[28] = 258;
}

// Root widths of a dynamic block's literal/length and distance tables.
const int LiteralRootBits = 9;
const int DistanceRootBits = 6;
#define FIXED_LITERAL_BITS     7
#define FIXED_DISTANCE_BITS    5
#define CODE_LENGTH_BITS       7
#define MAX_LENGTH_CODES       316   // 286 literal/length + 30 distance
// The most input one symbol takes in the fast loop: a code and its extra
// bits twice are at most 15 + 5 + 15 + 13 = 48 bits; k is at most 30 before
// and after, so at most 78 bits are taken, in refills of two bytes: 8 bytes.
#define FAST_INPUT             8

// The data loops work on local copies of the decoder state: b (BitBuffer),
// k (BitCount), past (BitsPastEnd), and of NextByte's pointer, count and
// cell, so that writing the window does not force them through memory on
// every byte. The real NextByte runs whenever the buffer needs a refill.
//
// Input taken past the end of the stream only fills the look-ahead; a drop
// that reaches into it means the data ended before the stream did, so
// `k < past` is checked before anything taken from the bits is acted upon.
#define LOAD_BITS()                \
    uint32_t b = BitBuffer;        \
    unsigned k = BitCount;         \
    unsigned past = BitsPastEnd
#define STORE_BITS()               \
    (BitBuffer = b, BitCount = (uint16_t)k, BitsPastEnd = (uint16_t)past)
#define RELOAD_BITS() (b = BitBuffer, k = BitCount, past = BitsPastEnd)
#define LOAD_INPUT()                   \
    uint8_t* in = State.InputNext;     \
    int avail = State.InputAvail;      \
    uint16_t cell = InputByte
#define SAVE_INPUT() (State.InputNext = in, State.InputAvail = avail, InputByte = cell)
#define RELOAD_INPUT() (in = State.InputNext, avail = State.InputAvail, cell = InputByte)
// Between LOAD_INPUT and SAVE_INPUT the locals are the input state, and
// State.InputNext, State.InputAvail and InputByte are stale: NEXT_BYTE writes
// them (in its comma expression) only to hand them to NextByte for a refill,
// and takes them back into the locals at once; the code that works on the
// decoder state itself gets them saved before and reloads them after. Nothing
// a data loop calls (FlushWindow, the sink's write and abort poll) reads
// them; a run that unwinds from inside a loop leaves them stale, and the next
// entry starts its input afresh (InputAvail = 0).
#define NEXT_BYTE()                                                               \
    (avail != 0 ? (avail--, cell = *in++, 8)                                      \
                : (InputByte = cell, State.InputNext = in, State.InputAvail = 0,  \
                   pulled = PullByte(), in = State.InputNext,                     \
                   avail = State.InputAvail, cell = InputByte, pulled))
// need n, two bytes at once, where the caller knows that the input block
// holds them (n is at most 15, so k stays at most 30). Taking bytes sooner
// than the next step needs them changes nothing that can be seen: NextByte
// runs, and so refills or finds the input exhausted, at the same steps as
// byte by byte, when every byte of the block has been taken either way;
// until then no bit came from beyond the input.
#define NEED_FAST(n)                                         \
    if (k < (unsigned)(n)) {                                 \
        b |= (uint32_t)(in[0] | in[1] << 8) << k;            \
        cell = in[1];                                        \
        in += 2;                                             \
        avail -= 2;                                          \
        k += 16;                                             \
    }
#define DROP(n) (b >>= (n), k -= (n))
#define LOW(n) (b & BitMasks[n])
// Follows links into sub-tables until e is the entry of a code, with op its
// op; an invalid code leaves through `done`.
#define RESOLVE(e, op)                              \
    while (op > OP_LITERAL) {                       \
        if (op == OP_INVALID) goto done;            \
        DROP(e->Bits);                              \
        op -= OP_LITERAL;                           \
        NEED_FAST(op);                              \
        e = e->Link + LOW(op);                      \
        op = e->Op;                                 \
    }

// NextByte into InputByte, from one place: the routines on the decoder
// state and the stored block's refill share it.
static __attribute__((noinline)) int PullByte(void) { return NextByte(&InputByte); }

// Whole blocks of the window go to the file from where they lie; the rest,
// and everything in memory mode, is copied into the output block.
void FlushWindow(uint16_t count) {
    const uint8_t* from = State.Window;
    unsigned left = count;
    while (left >= OUTPUT_BLOCK && WriteInPlace(from)) {
        from += OUTPUT_BLOCK;
        left -= OUTPUT_BLOCK;
    }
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

// The block headers work on the decoder state itself, through these; only
// the data loops keep the state in locals.
static void NeedBits(unsigned n) {
    while (BitCount < n) {
        if (PullByte() == 0) BitsPastEnd += 8;
        BitBuffer |= (uint32_t)InputByte << BitCount;
        BitCount += 8;
    }
}

static void DropBits(unsigned n) {
    BitBuffer >>= n;
    BitCount -= n;
}

// need n, then the low n bits, dropped.
static unsigned TakeBits(unsigned n) {
    NeedBits(n);
    unsigned value = BitBuffer & MASK(n);
    DropBits(n);
    return value;
}

static int RanDry(void) { return BitCount < BitsPastEnd; }

int DecodeStoredBlock(void) {
    DropBits(BitCount & 7);
    unsigned length = TakeBits(16);
    if (length != (~TakeBits(16) & 0xFFFF) || RanDry()) return INFLATE_BAD_DATA;

    // The bit buffer is empty now: a block starts with at most 26 bits in
    // it (what the previous block's last code left of the up to 30 that a
    // two-byte need may hold, less the header's 3), so at most 24 remain at
    // the byte boundary, the 32 bits of LEN and NLEN take them and whole
    // bytes after them, nothing is left over, and the stored bytes come
    // straight from the input: what the input block holds goes over in
    // spans as long as the window has room, and an empty block is refilled
    // through NEXT_BYTE, which delivers its first byte. The reads, the
    // window's flushes and the byte NextByte leaves in its cell are those of
    // a copy byte by byte.
    LOAD_INPUT();
    int pulled;
    unsigned w = WindowPos;
    uint8_t* window = State.Window;
    int result = INFLATE_BAD_DATA;
    while (length) {
        unsigned span = 1;
        if (avail == 0) {
            if (NEXT_BYTE() == 0) goto done;
            window[w] = (uint8_t)cell;
        } else {
            span = (unsigned)avail;
            if (span > length) span = length;
            if (span > WINDOW_SIZE - w) span = WINDOW_SIZE - w;
            memcpy(window + w, in, span);
            in += span;
            avail -= (int)span;
            cell = in[-1];
        }
        w += span;
        length -= span;
        if (w == WINDOW_SIZE) {
            FlushWindow(WINDOW_SIZE);
            w = 0;
        }
    }
    WindowPos = (uint16_t)w;
    result = INFLATE_OK;
done:
    SAVE_INPUT();
    return result;
}

// Moves 8 bytes as two 4-byte words, both read before either is written.
// (Code built for size turns an 8-byte memcpy into `rep movsb`, which costs
// several times as much for so few bytes.)
static inline void Move8(uint8_t* to, const uint8_t* from) {
    uint32_t low, high;
    memcpy(&low, from, 4);
    memcpy(&high, from + 4, 4);
    memcpy(to, &low, 4);
    memcpy(to + 4, &high, 4);
}

// Copies run bytes forward from `from` to `to` in the window, with the result
// of a byte-by-byte copy: where the destination lies less than a run behind
// the source's start, the bytes written repeat the pattern. Moves of more
// than a byte (2, 4 and 8 bytes, memcpy) are used only where no move reads
// what it or a later one writes.
static inline void CopyRun(uint8_t* to, const uint8_t* from, unsigned run) {
    ptrdiff_t distance = to - from;
    if (distance >= (ptrdiff_t)run || -distance >= (ptrdiff_t)run) {
        // Apart: the short runs, the most common, as two overlapping moves.
        if (run >= 16) {
            memcpy(to, from, run);
            return;
        } else if (run >= 8) {
            Move8(to + run - 8, from + run - 8);
            Move8(to, from);
            return;
        } else if (run >= 4) {
            memcpy(to + run - 4, from + run - 4, 4);
            memcpy(to, from, 4);
            return;
        } else if (run >= 2) {
            memcpy(to + run - 2, from + run - 2, 2);
            memcpy(to, from, 2);
            return;
        }
    } else if (run >= 16 && distance > 0) {
        // Overlapping: lay down the pattern until a whole number of its
        // periods covers 8 bytes; from there each byte equals the one a
        // period back, and every copy of a period's bytes doubles the
        // stretch that repeats, so the moves grow: 8, 16, 32, ...
        unsigned period = (unsigned)distance;
        while (period < 8) period += (unsigned)distance;
        run -= period;
        for (unsigned i = 0; i < period; i++) *to++ = *from++;
        while (run) {
            unsigned part = period < run ? period : run;
            memcpy(to, to - period, part);
            to += part;
            run -= part;
            period += part;
        }
        return;
    }
    while (run--) *to++ = *from++;
}

// Follows links into sub-tables from the root entry of the next code, on the
// decoder state itself: the code's entry, or 0 for an invalid code.
static const CodeEntry* LookUpCode(CodeTable table, unsigned width) {
    NeedBits(width);
    const CodeEntry* e = table + (BitBuffer & BitMasks[width]);
    unsigned op = e->Op;
    while (op > OP_LITERAL) {
        if (op == OP_INVALID) return 0;
        DropBits(e->Bits);
        op -= OP_LITERAL;
        NeedBits(op);
        e = e->Link + (BitBuffer & BitMasks[op]);
        op = e->Op;
    }
    DropBits(e->Bits);
    return e;
}

#define SYMBOL_BAD  (-1)
#define SYMBOL_END  (-2)
#define SYMBOL_COPY 256

// One symbol with every check, on the decoder state itself, for the last
// bytes of an input block, which the fast loop leaves: there the bits are
// taken byte by byte, so that NextByte refills the block, or finds the input
// at its end, at the step that needs its byte. Yields a literal (0..255),
// SYMBOL_COPY with *length and *distance, SYMBOL_END or SYMBOL_BAD.
static int DecodeSymbol(CodeTable literals, CodeTable distances, int literalWidth,
                        int distanceWidth, unsigned* length, unsigned* distance) {
    const CodeEntry* e = LookUpCode(literals, (unsigned)literalWidth);
    if (!e || RanDry()) return SYMBOL_BAD;
    if (e->Op == OP_LITERAL) return e->Value;
    if (e->Op == OP_END_OF_BLOCK) return SYMBOL_END;
    *length = e->Value + TakeBits(e->Op);
    if (!distances) return SYMBOL_BAD;  // a block of literals only
    e = LookUpCode(distances, (unsigned)distanceWidth);
    if (!e) return SYMBOL_BAD;
    *distance = e->Value + TakeBits(e->Op);
    return RanDry() ? SYMBOL_BAD : SYMBOL_COPY;
}

int DecodeBlockData(CodeTable literals, CodeTable distances, int literalWidth, int distanceWidth) {
    LOAD_BITS();
    LOAD_INPUT();
    unsigned w = WindowPos;
    uint8_t* window = State.Window;
    int result = INFLATE_BAD_DATA;
    const uint32_t literalMask = MASK(literalWidth);
    const uint32_t distanceMask = MASK(distanceWidth);
    if (!literals) goto done;  // a code without symbols

    const CodeEntry* e;
    unsigned op, length, source;
    for (;;) {
        // The fast loop: while the input block holds what one symbol can
        // take, the bits are taken two bytes at a time without looking at
        // the input's end, and the end of the data cannot be reached.
        while (avail >= FAST_INPUT) {
            NEED_FAST(literalWidth);
            e = literals + (b & literalMask);
            op = e->Op;
            RESOLVE(e, op);
            DROP(e->Bits);
            if (op == OP_LITERAL) {
                window[w++] = (uint8_t)e->Value;
                if (w == WINDOW_SIZE) {
                    FlushWindow(WINDOW_SIZE);
                    w = 0;
                }
                continue;
            }
            if (op == OP_END_OF_BLOCK) goto end_of_block;
            if (!distances) goto done;  // a block of literals only
            NEED_FAST(op);
            length = e->Value + LOW(op);
            DROP(op);
            NEED_FAST(distanceWidth);
            e = distances + (b & distanceMask);
            op = e->Op;
            RESOLVE(e, op);
            DROP(e->Bits);
            NEED_FAST(op);
            source = (w - e->Value - LOW(op)) & 0xFFFF;
            DROP(op);
            goto copy;
        }

        {
            STORE_BITS();
            SAVE_INPUT();
            int symbol = DecodeSymbol(literals, distances, literalWidth, distanceWidth, &length,
                                      &source);
            RELOAD_BITS();
            RELOAD_INPUT();
            if (symbol == SYMBOL_END) goto end_of_block;
            if (symbol < 0) goto done;
            if (symbol < SYMBOL_COPY) {
                window[w++] = (uint8_t)symbol;
                if (w == WINDOW_SIZE) {
                    FlushWindow(WINDOW_SIZE);
                    w = 0;
                }
                continue;
            }
            source = (w - source) & 0xFFFF;
        }

    copy:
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
            CopyRun(to, from, run);
            if (w == WINDOW_SIZE) {
                FlushWindow(WINDOW_SIZE);
                w = 0;
            }
        } while (length);
    }
end_of_block:
    WindowPos = (uint16_t)w;
    STORE_BITS();
    result = INFLATE_OK;
done:
    SAVE_INPUT();
    return result;
}

// The tables of the current block while more is built or read: building
// (no memory) and reading (a read error, an abort) may unwind past the
// decoder, and ReleaseBlockTables frees what it left. The agreement with the
// extraction run: its guard calls ReleaseBlockTables whenever the run
// unwinds (extract/run_extraction.cpp), since no frame between the decoder
// and the guard gets to return.
static CodeTable BlockTables[2];

void ReleaseBlockTables(void) {
    FreeCodeTable(BlockTables[0]);
    FreeCodeTable(BlockTables[1]);
    BlockTables[0] = BlockTables[1] = 0;
}

// The data of a fixed or dynamic block, then its tables released.
static int DecodeAndRelease(CodeTable literals, CodeTable distances, int literalWidth,
                            int distanceWidth) {
    BlockTables[0] = literals;
    BlockTables[1] = distances;
    int result = DecodeBlockData(literals, distances, literalWidth, distanceWidth);
    ReleaseBlockTables();
    return result ? INFLATE_BAD_DATA : INFLATE_OK;
}

// Builds the literal/length table from the first nl lengths and the
// distance table from the nd lengths behind them, decodes the block's data
// with them and releases them. A distance builder's result up to
// `accepted` counts as complete: 1 for the fixed code, whose distance codes
// 30 and 31 are left over, 0 for a dynamic block's.
static int DecodeWithCodes(const uint16_t* lengths, unsigned nl, unsigned nd, int literalWidth,
                           int distanceWidth, int accepted) {
    CodeTable literals, distances;
    int result = BuildCodeTable(lengths, (int)nl, 257, LengthBase, LengthExtra, &literals,
                                &literalWidth);
    if (result != INFLATE_OK) {
        FreeCodeTable(literals);
        return result;
    }
    BlockTables[0] = literals;  // while the distance table is built
    result = BuildCodeTable(lengths + nl, (int)nd, 0, DistanceBase, DistanceExtra, &distances,
                            &distanceWidth);
    if (result > accepted) {
        FreeCodeTable(distances);
        ReleaseBlockTables();
        return result;
    }
    return DecodeAndRelease(literals, distances, literalWidth, distanceWidth);
}

int DecodeFixedBlock(void) {
    // 288 literal/length lengths, then 30 distance lengths of 5.
    uint16_t lengths[288 + 30];
    for (int i = 0; i < 288 + 30; i++)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : i < 288 ? 8 : 5;
    return DecodeWithCodes(lengths, 288, 30, FIXED_LITERAL_BITS, FIXED_DISTANCE_BITS,
                           INFLATE_BAD_DATA);
}

// Reads the code lengths of a dynamic block with its code-length code.
static int ReadCodeLengths(CodeTable table, int width, uint16_t* lengths, unsigned total) {
    unsigned stored = 0;
    uint16_t previous = 0;
    if (!table) return INFLATE_BAD_DATA;
    while (stored < total) {
        const CodeEntry* e = LookUpCode(table, (unsigned)width);
        if (!e) return INFLATE_BAD_DATA;  // the spare pattern of a one-bit code
        unsigned symbol = e->Value;
        if (symbol < 16) {
            lengths[stored++] = previous = (uint16_t)symbol;
            continue;
        }
        unsigned repeat;
        uint16_t value = 0;
        if (symbol == 16) {
            repeat = 3 + TakeBits(2);
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + TakeBits(3);
        } else {
            repeat = 11 + TakeBits(7);
        }
        if (stored + repeat > total) return INFLATE_BAD_DATA;
        while (repeat--) lengths[stored++] = value;
        previous = value;
    }
    return RanDry() ? INFLATE_BAD_DATA : INFLATE_OK;
}

int DecodeDynamicBlock(void) {
    uint16_t lengths[MAX_LENGTH_CODES];
    unsigned literalCount = 257 + TakeBits(5);
    unsigned distanceCount = 1 + TakeBits(5);
    unsigned lengthCodeCount = 4 + TakeBits(4);
    if (literalCount > 286 || distanceCount > 30) return INFLATE_BAD_DATA;
    unsigned i = 0;
    for (; i < lengthCodeCount; i++) lengths[CodeLengthOrder[i]] = (uint16_t)TakeBits(3);
    for (; i < 19; i++) lengths[CodeLengthOrder[i]] = 0;
    if (RanDry()) return INFLATE_BAD_DATA;

    CodeTable table;
    int width = CODE_LENGTH_BITS;
    int result = BuildCodeTable(lengths, 19, 19, 0, 0, &table, &width);
    if (result != INFLATE_OK) {
        FreeCodeTable(table);
        return result;
    }
    BlockTables[0] = table;
    result = ReadCodeLengths(table, width, lengths, literalCount + distanceCount);
    ReleaseBlockTables();
    if (result != INFLATE_OK) return result;

    return DecodeWithCodes(lengths, literalCount, distanceCount, LiteralRootBits, DistanceRootBits,
                           INFLATE_OK);
}

int DecodeBlock(int* final) {
    *final = (int)TakeBits(1);
    unsigned type = TakeBits(2);
    if (RanDry()) return INFLATE_BAD_DATA;
    switch (type) {
    case 0: return DecodeStoredBlock();
    case 1: return DecodeFixedBlock();
    case 2: return DecodeDynamicBlock();
    default: return INFLATE_BAD_BLOCK;
    }
}

int DecodeDeflateStream(void) {
    MakeBaseTables();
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
