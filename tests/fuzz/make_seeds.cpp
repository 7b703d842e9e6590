// make_fuzz_seeds FOLDER: writes the fuzz targets' seed corpus, raw DEFLATE
// streams made by zlib that between them hold every block type, every zlib
// strategy, streams longer than one input block (2048 bytes), output longer
// than the window, a stored block across the window's end, and several
// blocks in one stream.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Words and numbers, so literals, lengths and distances all occur.
Bytes Text(size_t size, unsigned seed) {
    static const char* const words[] = {"extract ", "archive ", "volume ", "the ", "of ",
                                        "entry ",   "folder ",  "disk ",   "a ",   "stub ",
                                        "window ",  "code ",    "length ", "\n"};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        std::string word = random() % 10 == 0 ? std::to_string(random() % 1000) + " "
                                              : words[random() % (sizeof words / sizeof *words)];
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

Bytes Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out) b = uint8_t(random());
    return out;
}

// A raw stream of the parts of data, each part compressed at its own level
// and followed by the flush named beside it (Z_FINISH after the last).
struct Part {
    size_t size;
    int level;
    int flush;
};

Bytes Deflate(const Bytes& data, int level, int strategy, const std::vector<Part>& parts = {}) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    Bytes out(deflateBound(&z, data.size()) + 1024 + 64 * parts.size());
    z.next_in = const_cast<Bytef*>(data.data());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::vector<Part> steps = parts.empty() ? std::vector<Part>{{data.size(), level, Z_FINISH}} : parts;
    for (const Part& step : steps) {
        if (step.level != level && deflateParams(&z, step.level, strategy) != Z_OK)
            throw std::runtime_error("deflateParams failed");
        level = step.level;
        z.avail_in = static_cast<uInt>(step.size);
        if (deflate(&z, step.flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    }
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    struct Seed {
        const char* name;
        Bytes stream;
    };
    const Bytes text = Text(24000, 1);
    const Bytes runs(100000, 'a');
    Bytes nearlyWindow(32700, 'b');  // then a stored block across the window's end
    const Bytes tail = Random(300, 12);
    nearlyWindow.insert(nearlyWindow.end(), tail.begin(), tail.end());
    const std::vector<Seed> seeds = {
        {"empty", Deflate({}, 6, Z_DEFAULT_STRATEGY)},
        {"short-fixed", Deflate(Text(40, 2), 6, Z_DEFAULT_STRATEGY)},
        {"text-level1", Deflate(Text(3000, 3), 1, Z_DEFAULT_STRATEGY)},
        {"text-level6", Deflate(Text(3000, 4), 6, Z_DEFAULT_STRATEGY)},
        {"text-level9", Deflate(Text(3000, 5), 9, Z_DEFAULT_STRATEGY)},
        {"text-refills", Deflate(text, 6, Z_DEFAULT_STRATEGY)},
        {"stored-small", Deflate(Random(100, 6), 0, Z_DEFAULT_STRATEGY)},
        {"stored-refills", Deflate(Random(3000, 7), 6, Z_DEFAULT_STRATEGY)},
        {"window-wrap", Deflate(runs, 9, Z_DEFAULT_STRATEGY)},
        {"fixed-code", Deflate(Text(2000, 8), 6, Z_FIXED)},
        {"huffman-only", Deflate(Text(2000, 9), 6, Z_HUFFMAN_ONLY)},
        {"rle", Deflate(Text(2000, 10), 6, Z_RLE)},
        {"one-distance-code", Deflate(Bytes(300, 'z'), 6, Z_DEFAULT_STRATEGY)},
        {"stored-across-window-end", Deflate(nearlyWindow, 9, Z_DEFAULT_STRATEGY,
                                             {{32700, 9, Z_BLOCK}, {300, 0, Z_FINISH}})},
        {"several-blocks", Deflate(Text(6000, 11), 6, Z_DEFAULT_STRATEGY,
                                   {{1500, 6, Z_FULL_FLUSH},
                                    {1500, 0, Z_BLOCK},
                                    {1500, 1, Z_SYNC_FLUSH},
                                    {1500, 9, Z_FINISH}})},
    };
    for (const Seed& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name + ".deflate";
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.stream.data()),
                   static_cast<std::streamsize>(seed.stream.size()));
        if (!file) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
