// Decoding an entry as the stub does, from a file to a file: our engine in the
// sink's file mode (2048-byte reads, the window, 2048-byte blocks with CRC,
// write and abort poll) against zlib in a loop of the same shape (2048-byte
// reads, inflate into a 2048-byte block, crc32, write). Both write to
// /dev/null, so the figures are of the copies and the decoding, not of a
// disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/sfx_state.h"
#include "benchmarks.h"
#include "codec/inflate.h"
#include "extract/output_sink.h"
#include "platform/posix/test_control.h"
#include "support/inflate_driver.h"

namespace quonda_bench {

namespace {

const size_t Block = 2048;
const char* const NullDevice = "/dev/null";

std::string StreamFile(const Sample& sample) {
    std::string name = sample.name;
    for (char& c : name)
        if (c == '/') c = '-';
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("quonda-bench-" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(sample.stream.data()), std::streamsize(sample.stream.size()));
    return path.string();
}

uint32_t DataCrc(const Sample& sample) {
    return static_cast<uint32_t>(crc32(0, sample.data.data(), static_cast<uInt>(sample.data.size())));
}

// One entry through our engine; the CRC of the output, or 0 on an error.
uint32_t DecodeOurs(const std::string& windowsInput, const std::string& windowsOutput, size_t size) {
    quonda_test::StartFileDecode(_lopen(windowsInput.c_str(), OF_READ), _lcreat(windowsOutput.c_str(), 0), size);
    int result = DecodeDeflateStream();
    WriteLastBlock();
    _lclose(State.ArchiveFile);
    _lclose(State.OutputFile);
    State.ArchiveFile = State.OutputFile = 0;
    return result == INFLATE_OK ? ~State.CrcValue : 0;
}

uint32_t DecodeZlib(z_stream& z, const std::string& input) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(NullDevice, O_WRONLY);
    unsigned char inBlock[Block], outBlock[Block];
    uLong crc = crc32(0, nullptr, 0);
    inflateReset(&z);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            ssize_t got = read(in, inBlock, Block);
            if (got <= 0) break;
            z.next_in = inBlock;
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = outBlock;
        z.avail_out = Block;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t made = Block - z.avail_out;
        crc = crc32(crc, outBlock, static_cast<uInt>(made));
        if (write(out, outBlock, made) != static_cast<ssize_t>(made)) break;
    }
    close(in);
    close(out);
    return rc == Z_STREAM_END ? static_cast<uint32_t>(crc) : 0;
}

void Ours(benchmark::State& state, const Sample* sample) {
    const std::string input = platform::WindowsPath(StreamFile(*sample));
    const std::string output = platform::WindowsPath(NullDevice);
    const uint32_t expected = DataCrc(*sample);
    if (DecodeOurs(input, output, sample->stream.size()) != expected) {
        state.SkipWithError("our engine did not reproduce the data");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(DecodeOurs(input, output, sample->stream.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

void Zlib(benchmark::State& state, const Sample* sample) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        state.SkipWithError("inflateInit2 failed");
        return;
    }
    const std::string input = StreamFile(*sample);
    const uint32_t expected = DataCrc(*sample);
    if (DecodeZlib(z, input) != expected) {
        inflateEnd(&z);
        state.SkipWithError("zlib did not reproduce the data");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(DecodeZlib(z, input));
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample->data.size()));
}

}  // namespace

void RegisterFileBenchmarks(const std::vector<Sample>& corpus) {
    RegisterOursAndZlib("file", corpus, Ours, Zlib);
}

}  // namespace quonda_bench
