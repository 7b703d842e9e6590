// CRC-32 throughput: UpdateCrc over State.CrcValue, with the tables the stub
// builds at set-up, against zlib's crc32 on the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "base/sfx_state.h"
#include "benchmarks.h"
#include "codec/crc32.h"

namespace quonda_bench {

namespace {

uint32_t OurCrc(const Bytes& data) {
    State.CrcValue = 0xFFFFFFFFu;
    UpdateCrc(data.data(), static_cast<uint32_t>(data.size()));
    return ~State.CrcValue;
}

uint32_t ZlibCrc(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

void Ours(benchmark::State& state, const Bytes* data) {
    // The table is built before the first OurCrc, again on each run of this benchmark.
    BuildCrcTable();
    // A mismatch skips the benchmark before any timing.
    if (OurCrc(*data) != ZlibCrc(*data)) {
        state.SkipWithError("UpdateCrc disagrees with zlib");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(OurCrc(*data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data->size()));
}

void Zlib(benchmark::State& state, const Bytes* data) {
    for (auto _ : state) benchmark::DoNotOptimize(ZlibCrc(*data));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data->size()));
}

}  // namespace

void RegisterCrcBenchmarks(const Bytes& data) {
    // The benchmarks keep a pointer to `data`, so it must outlive the benchmark runs.
    benchmark::RegisterBenchmark("crc32/ours", Ours, &data)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("crc32/zlib", Zlib, &data)->Unit(benchmark::kMillisecond);
}

}  // namespace quonda_bench
