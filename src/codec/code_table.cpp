// Decoding tables for canonical Huffman codes: a root table indexed by a fixed
// number of bits, with sub-tables for the longer codes, in zero-filled chunks
// that live for one block.
#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/inflate.h"

#define MAX_CODE_BITS 16
#define MAX_SYMBOLS   288

int BuildCodeTable(const uint16_t* lengths, int n, int s, const uint16_t* base,
                   const uint8_t* extra, CodeTable* table, int* width) {
    int count[MAX_CODE_BITS + 1];
    for (int i = 0; i <= MAX_CODE_BITS; i++) count[i] = 0;
    for (int i = 0; i < n; i++) count[lengths[i]]++;

    *table = 0;
    if (count[0] == n) {
        *width = 0;
        return 0;
    }
    int shortest = 1;
    while (count[shortest] == 0) shortest++;
    int longest = MAX_CODE_BITS;
    while (count[longest] == 0) longest--;
    int l = *width;
    if (l < shortest) l = shortest;
    if (l > longest) l = longest;
    *width = l;

    // Over-subscription test; what is left over becomes filler codes.
    int left = 1 << shortest;
    for (int len = shortest; len < longest; len++) {
        left -= count[len];
        if (left < 0) return INFLATE_BAD_BLOCK;
        left <<= 1;
    }
    left -= count[longest];
    if (left < 0) return INFLATE_BAD_BLOCK;
    int fillers = left;

    // The used symbols in canonical order: by length, then by symbol.
    uint16_t start[MAX_CODE_BITS + 2];
    start[1] = 0;
    for (int len = 1; len <= MAX_CODE_BITS; len++) start[len + 1] = (uint16_t)(start[len] + count[len]);
    uint16_t list[MAX_SYMBOLS];
    for (int v = 0; v < n; v++)
        if (lengths[v]) list[start[lengths[v]]++] = (uint16_t)v;
    int listed = n - count[0];
    count[longest] += fillers;

    CodeEntry* tables[MAX_CODE_BITS + 1];  // the open table of each level
    int        sizes[MAX_CODE_BITS + 1];   // its number of entries
    uint32_t   prefix[MAX_CODE_BITS + 1];  // the code bits that lead to it
    CodeEntry* root = 0;
    CodeEntry* lastHeader = 0;             // header of the chunk allocated last
    int        h = -1;                     // level of the current table
    int        w = -l;                     // code bits resolved before the current table
    uint32_t   code = 0;                   // bit-reversed: the first stream bit is bit 0
    int        placed = 0;
    prefix[0] = 0;

    for (int k = shortest; k <= longest; k++) {
        for (int a = count[k]; a > 0; a--) {  // a: codes of length k still to place
            while (k > w + l) {
                h++;
                w += l;
                int cap = longest - w;
                if (cap > l) cap = l;
                int j = k - w;
                if (j > cap) j = cap;
                if ((1 << j) > a) {
                    // Widen only as far as the longer codes under this prefix need.
                    int f = (1 << j) - a;
                    int kk = k;
                    while (j < cap) {
                        j++;
                        f <<= 1;
                        kk++;
                        if (f <= count[kk]) break;
                        f -= count[kk];
                    }
                }
                int z = 1 << j;
                CodeEntry* chunk = (CodeEntry*)LocalAlloc(LPTR, (size_t)(z + 1) * sizeof(CodeEntry));
                if (!chunk) {
                    FreeCodeTable(root);
                    RaiseFatalError(NotEnoughMemoryText);
                }
                if (lastHeader) lastHeader->Link = chunk + 1;
                else root = chunk + 1;
                lastHeader = chunk;
                tables[h] = chunk + 1;
                sizes[h] = z;
                if (h > 0) {
                    prefix[h] = code & ((1u << w) - 1);
                    CodeEntry* link = &tables[h - 1][code >> (w - l)];
                    link->Op = (uint8_t)(OP_LITERAL + j);
                    link->Bits = (uint8_t)l;
                    link->Link = chunk + 1;
                }
            }

            CodeEntry entry;
            entry.Link = 0;
            entry.Bits = (uint8_t)(k - w);
            if (placed >= listed) {
                entry.Op = OP_INVALID;
            } else {
                int v = list[placed++];
                if (v < s) {
                    entry.Op = v < 256 ? OP_LITERAL : OP_END_OF_BLOCK;
                    entry.Value = (uint16_t)v;
                } else {
                    entry.Op = (uint8_t)extra[v - s];
                    entry.Value = base[v - s];
                }
            }
            CodeEntry* t = tables[h];
            for (uint32_t i = code >> w; i < (uint32_t)sizes[h]; i += 1u << (k - w)) t[i] = entry;

            // Next code of this length, counting from the top bit down.
            uint32_t bit = 1u << (k - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;
            while ((code & ((1u << w) - 1)) != prefix[h]) {
                h--;
                w -= l;
            }
        }
    }
    *table = root;
    return (fillers && longest != 1) ? INFLATE_BAD_DATA : INFLATE_OK;
}

void FreeCodeTable(CodeTable table) {
    while (table) {
        CodeEntry* header = table - 1;
        CodeTable next = header->Link;
        LocalFree((HLOCAL)header);
        table = next;
    }
}
