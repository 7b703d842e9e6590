// The benchmark families; main registers them over the corpus it made.
#ifndef QUONDA_BENCH_BENCHMARKS_H
#define QUONDA_BENCH_BENCHMARKS_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corpus.h"

namespace quonda_bench {

using SampleBenchmark = void (*)(benchmark::State& state, const Sample* sample);

// "<family>/ours/<sample>" and "<family>/zlib/<sample>" for every sample, in
// milliseconds; the summary pairs them by these names.
void RegisterOursAndZlib(const std::string& family, const std::vector<Sample>& corpus, SampleBenchmark ours,
                         SampleBenchmark zlib);

// "inflate/ours/<sample>" and "inflate/zlib/<sample>": decoding each stream
// whole into memory; bytes processed = the decoded size.
void RegisterInflateBenchmarks(const std::vector<Sample>& corpus);

// "file/ours/<sample>" and "file/zlib/<sample>": decoding each stream from a
// file to /dev/null in 2048-byte reads and blocks with CRC, as an entry is
// extracted; bytes processed = the decoded size.
void RegisterFileBenchmarks(const std::vector<Sample>& corpus);

// "crc32/ours" and "crc32/zlib": the CRC-32 of `data`.
void RegisterCrcBenchmarks(const Bytes& data);

}  // namespace quonda_bench

#endif
