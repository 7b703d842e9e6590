// The benchmark corpus, made at run time from fixed seeds so every run
// measures the same bytes: one generator per kind of data an archive holds.
#ifndef QUONDA_BENCH_CORPUS_H
#define QUONDA_BENCH_CORPUS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quonda_bench {

using Bytes = std::vector<uint8_t>;

// Prose: sentences of words from a 3000-word vocabulary drawn with Zipf's
// law, wrapped at 72 columns, with numbers and paragraphs.
Bytes TextLike(size_t size);
// A table of 32-byte records: ascending ids and timestamps, a few kinds and
// flags, a random-walk measurement, small amounts, names from a short list.
Bytes StructuredRecords(size_t size);
// Something like 32-bit machine code: functions of common instruction shapes
// with varying registers, displacements and call targets, padded with int3.
Bytes MachineCodeLike(size_t size);
// Uniform random bytes: zlib stores them.
Bytes Incompressible(size_t size);
// Runs of one byte, short repeating patterns and the same line over and over
// with a counter: long matches at short distances.
Bytes HighlyRepetitive(size_t size);

// Real files of this machine, whole and in sorted path order, up to `size`
// bytes (empty when there are none): the English manual pages (the .gz files
// in /usr/share/man/man1 to man9, unpacked with zlib), the C headers under
// /usr/include, the programs in /usr/bin.
Bytes ManualPages(size_t size);
Bytes CHeaders(size_t size);
Bytes Programs(size_t size);

// One input of the benchmarks: the data and its raw DEFLATE stream.
struct Sample {
    std::string name;  // kind and level, e.g. "text/6"
    Bytes data;
    Bytes stream;      // raw DEFLATE made by zlib at `level`
    int level;
};

// The whole corpus: every kind at level 6, text also at levels 1 and 9. A
// kind of real files that this machine lacks is left out, with a note on
// standard error.
std::vector<Sample> MakeCorpus(size_t size);

}  // namespace quonda_bench

#endif
