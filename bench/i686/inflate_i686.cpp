// inflate_i686: the decoder as the stub builds it (the core compiled for
// i686 with -Oz and link-time optimisation) against zlib's inflate, timed
// under Wine on the corpus that `quonda_bench --write_corpus=DIR` wrote.
//
//   inflate_i686.exe DIR [ROUNDS]
//
// DIR holds list.txt (one sample name a line, "/" written as "-") and for
// each sample NAME.data and NAME.deflate. Every stream is decoded once by
// both and compared with its data; then each round times both decoders on
// every sample, ours and zlib one after the other, for about 0.2 s each.
// The figures are medians over the rounds, in MiB/s of output. A last row
// times UpdateCrc, as the stub builds it, against zlib's crc32 over the first
// sample's data, the same way.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "support/inflate_driver.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    std::string name;
    Bytes data;
    Bytes stream;
    std::vector<double> ours, zlib;  // MiB/s, one per round
};

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "inflate_i686: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Now() {
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

long DecodeOurs(const Sample& s, Bytes& destination) {
    size_t produced = 0;
    int result = quonda_test::InflateInto(s.stream.data(), s.stream.size(), destination.data(), &produced);
    return result == INFLATE_OK ? long(produced) : -1;
}

long DecodeZlib(z_stream& z, const Sample& s, Bytes& destination) {
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(s.stream.data());
    z.avail_in = uInt(s.stream.size());
    z.next_out = destination.data();
    z.avail_out = uInt(destination.size());
    return inflate(&z, Z_FINISH) == Z_STREAM_END ? long(z.total_out) : -1;
}

bool Matches(const Sample& s, const Bytes& destination, long produced) {
    return produced == long(s.data.size()) &&
           std::memcmp(destination.data(), s.data.data(), s.data.size()) == 0;
}

// Output rate of `decode` in MiB/s: whole decodes for about `seconds`.
template <typename Decode>
double Rate(const Sample& s, Decode decode, double seconds) {
    int runs = 0;
    double start = Now(), elapsed;
    do {
        decode();
        runs++;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    return double(s.data.size()) * runs / elapsed / (1024.0 * 1024.0);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: inflate_i686 DIR [ROUNDS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::vector<Sample> samples;
    std::ifstream list(dir + "/list.txt");
    for (std::string name; std::getline(list, name);) {
        if (name.empty()) continue;
        Sample s;
        s.name = name;
        s.data = ReadFile(dir + "/" + name + ".data");
        s.stream = ReadFile(dir + "/" + name + ".deflate");
        samples.push_back(std::move(s));
    }
    if (samples.empty()) {
        std::fprintf(stderr, "inflate_i686: no samples in %s/list.txt\n", dir.c_str());
        return 1;
    }

    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return 1;
    quonda_test::PrepareDecoder();
    size_t largest = 0;
    for (const Sample& s : samples) largest = std::max(largest, s.data.size());
    Bytes destination(largest + 65536);
    for (const Sample& s : samples) {
        if (!Matches(s, destination, DecodeOurs(s, destination)) ||
            !Matches(s, destination, DecodeZlib(z, s, destination))) {
            std::fprintf(stderr, "inflate_i686: %s does not decode to its data\n", s.name.c_str());
            return 1;
        }
    }

    // The CRC row: a sample of its own, timed over the first sample's data.
    Sample crc;
    crc.name = "crc32";
    crc.data = samples.front().data;
    volatile uint32_t sink = 0;
    auto ourCrc = [&] {
        State.CrcValue = 0xFFFFFFFFu;
        UpdateCrc(crc.data.data(), uint32_t(crc.data.size()));
        sink = ~State.CrcValue;
    };
    auto zlibCrc = [&] { sink = uint32_t(crc32(0, crc.data.data(), uInt(crc.data.size()))); };
    ourCrc();
    if (sink != uint32_t(crc32(0, crc.data.data(), uInt(crc.data.size())))) {
        std::fprintf(stderr, "inflate_i686: UpdateCrc disagrees with zlib\n");
        return 1;
    }

    for (int round = 0; round < rounds; round++) {
        for (Sample& s : samples) {
            s.ours.push_back(Rate(s, [&] { DecodeOurs(s, destination); }, 0.2));
            s.zlib.push_back(Rate(s, [&] { DecodeZlib(z, s, destination); }, 0.2));
        }
        crc.ours.push_back(Rate(crc, ourCrc, 0.2));
        crc.zlib.push_back(Rate(crc, zlibCrc, 0.2));
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    inflateEnd(&z);

    std::printf("Output rate under Wine, i686, MiB/s, medians of %d rounds (zlib %s)\n", rounds,
                zlibVersion());
    std::printf("%-13s %-22s %10s %10s %8s %s\n", "input", "size -> stream", "ours", "zlib",
                "ours/zlib", "(ratio min..max over rounds)");
    samples.push_back(std::move(crc));
    for (const Sample& s : samples) {
        std::vector<double> ratios;
        for (size_t i = 0; i < s.ours.size(); i++) ratios.push_back(s.ours[i] / s.zlib[i]);
        char detail[64];
        if (s.stream.empty())
            std::snprintf(detail, sizeof detail, "%u bytes", unsigned(s.data.size()));
        else
            std::snprintf(detail, sizeof detail, "%u -> %u (%.1f:1)", unsigned(s.data.size()),
                          unsigned(s.stream.size()), double(s.data.size()) / double(s.stream.size()));
        std::string name = s.name;
        std::replace(name.begin(), name.end(), '-', '/');
        std::printf("%-13s %-22s %10.1f %10.1f %8.2f (%.2f..%.2f)\n", name.c_str(), detail,
                    Median(s.ours), Median(s.zlib), Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    return 0;
}
