// Decoding throughput: our decoder in the sink's memory mode against zlib's
// inflate on the same raw DEFLATE streams, both into a destination that holds
// the whole output. Each stream is checked once against its data before it
// is timed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

#include "benchmarks.h"
#include "codec/inflate.h"
#include "support/inflate_driver.h"

namespace quonda_bench {

namespace {

// Room behind the output: the check below sees a decoder that writes too much.
const size_t Slack = 65536;

// One run of our decoder over the stream into destination; the bytes
// produced, or -1 when the decoder reports an error.
long DecodeOurs(const Bytes& stream, uint8_t* destination) {
    size_t produced = 0;
    int result = quonda_test::InflateInto(stream.data(), stream.size(), destination, &produced);
    return result == INFLATE_OK ? static_cast<long>(produced) : -1;
}

// zlib one-shot: all input and all output room at once, as a fair best case.
long DecodeZlib(z_stream& z, const Bytes& stream, uint8_t* destination, size_t room) {
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = destination;
    z.avail_out = static_cast<uInt>(room);
    return inflate(&z, Z_FINISH) == Z_STREAM_END ? static_cast<long>(z.total_out) : -1;
}

bool Matches(const Sample& sample, const Bytes& destination, long produced) {
    return produced == static_cast<long>(sample.data.size()) &&
           std::memcmp(destination.data(), sample.data.data(), sample.data.size()) == 0;
}

void Ours(benchmark::State& state, const Sample* sample) {
    quonda_test::PrepareDecoder();
    Bytes destination(sample->data.size() + Slack);
    if (!Matches(*sample, destination, DecodeOurs(sample->stream, destination.data()))) {
        state.SkipWithError("our decoder did not reproduce the data");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeOurs(sample->stream, destination.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

void Zlib(benchmark::State& state, const Sample* sample) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        state.SkipWithError("inflateInit2 failed");
        return;
    }
    Bytes destination(sample->data.size() + Slack);
    if (!Matches(*sample, destination,
                 DecodeZlib(z, sample->stream, destination.data(), destination.size()))) {
        inflateEnd(&z);
        state.SkipWithError("zlib did not reproduce the data");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeZlib(z, sample->stream, destination.data(), destination.size()));
        benchmark::ClobberMemory();
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

}  // namespace

void RegisterInflateBenchmarks(const std::vector<Sample>& corpus) {
    RegisterOursAndZlib("inflate", corpus, Ours, Zlib);
}

}  // namespace quonda_bench
