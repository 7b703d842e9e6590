/*
 * Builds the benchmark corpus from eight kinds of data: five generators make synthetic bytes from
 * their own fixed-seed mt19937, so their output depends only on the size asked for, and three
 * readers join real files from system folders. Each kind is trimmed to the requested size.
 * MakeCorpus calls every kind with the same size, drops kinds that come back empty, and compresses
 * the rest with RawDeflate at each listed level into Sample records. The helpers in the unnamed
 * namespace append bytes (Put, PutLittle), list and sort candidate files (FilesBelow), unpack gzip
 * (Gunzip) and join files up to a size (Concatenate).
 */
#include "corpus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <zlib.h>

#include "support/inflate_driver.h"

namespace quonda_bench {

namespace {

// Picks indexes 0..n-1 with probability proportional to 1 / (index + 1).
class ZipfPicker {
public:
    // cumulative_[i] holds the harmonic sum up to 1/(i+1); for n = 3 it is 1, 1.5 and about 1.833.
    // n must be at least 1, because Pick reads back().
    explicit ZipfPicker(size_t n) : cumulative_(n) {
        double sum = 0;
        for (size_t i = 0; i < n; i++) cumulative_[i] = sum += 1.0 / double(i + 1);
    }
    size_t Pick(std::mt19937& random) {
        // x is drawn uniformly from 0 to the total, and lower_bound returns the first index whose
        // running sum reaches x. Index 0 therefore covers a span of width 1, index 1 a span of
        // width 1/2, and so on. With n = 3, x = 1.2 falls on index 1.
        double x = std::uniform_real_distribution<double>(0, cumulative_.back())(random);
        return size_t(std::lower_bound(cumulative_.begin(), cumulative_.end(), x) -
                      cumulative_.begin());
    }

private:
    std::vector<double> cumulative_;
};

// Words are neither checked for duplicates nor deduplicated, so `count` is the number of entries,
// not of distinct words. Each word has 1 to 3 syllables, and each syllable is an onset, a vowel
// and a coda picked uniformly.
std::vector<std::string> Vocabulary(size_t count, std::mt19937& random) {
    static const char* const onsets[] = {"",  "b",  "c",  "d",  "f",  "g",  "h",  "l",
                                         "m", "n",  "p",  "r",  "s",  "t",  "v",  "w",
                                         "br", "ch", "st", "th", "tr", "pl", "sh", "gr"};
    static const char* const vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "y"};
    // The three empty codas give an open syllable in 3 of every 15 picks.
    static const char* const codas[] = {"",  "",  "",  "n", "r", "s", "t", "l",
                                        "nd", "st", "ng", "rt", "ck", "m", "x"};
    std::vector<std::string> words;
    while (words.size() < count) {
        std::string word;
        int syllables = 1 + int(random() % 3);
        for (int s = 0; s < syllables; s++) {
            word += onsets[random() % std::size(onsets)];
            word += vowels[random() % std::size(vowels)];
            word += codas[random() % std::size(codas)];
        }
        words.push_back(word);
    }
    return words;
}

void Put(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Appends the sizeof(T) bytes of the value's object representation, in host byte order.
template <typename T>
void PutLittle(Bytes& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the benchmark hosts are little-endian
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

namespace fs = std::filesystem;

// Regular files (not links) below the roots whose names end in `suffix`,
// sorted, so every run reads them in the same order.
std::vector<fs::path> FilesBelow(const std::vector<fs::path>& roots, bool recursive,
                                 const std::string& suffix) {
    std::vector<fs::path> files;
    // An empty suffix matches every name, which is how Programs takes everything. is_regular_file
    // follows links, so the separate symlink test is what keeps links out.
    auto take = [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !entry.is_symlink() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(entry.path());
    };
    // The error_code overloads stop a missing or unreadable root from throwing. An error during a
    // walk ends that root's listing, and the files found so far are kept.
    std::error_code error;
    for (const fs::path& root : roots) {
        if (!fs::is_directory(root, error)) continue;
        if (recursive) {
            for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
                 it.increment(error))
                take(*it);
        } else {
            for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
                take(*it);
        }
    }
    // Sorting by path keeps the same file order from run to run, whatever order the directory
    // iteration returned.
    std::sort(files.begin(), files.end());
    return files;
}

Bytes ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A gzip file unpacked (zlib with window bits 16 + 15); empty when it is not one.
Bytes Gunzip(const Bytes& packed) {
    z_stream z{};
    // If inflateInit2 fails, the result is empty, the same as for a file that is not gzip.
    if (inflateInit2(&z, 16 + 15) != Z_OK) return {};
    Bytes out;
    uint8_t chunk[65536];
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    int rc;
    do {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        // Each pass drains up to 64 KiB of output. The loop ends on Z_STREAM_END at the end of the
        // first gzip member, or on any error, including truncated input.
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&z);
    // Any ending other than Z_STREAM_END discards the partial output, so a damaged .gz adds
    // nothing in Concatenate.
    return rc == Z_STREAM_END ? out : Bytes();
}

// Whole files, in order, until `size` bytes are there; cut to `size`.
Bytes Concatenate(const std::vector<fs::path>& files, size_t size, Bytes (*transform)(const Bytes&)) {
    Bytes out;
    for (const fs::path& file : files) {
        if (out.size() >= size) break;
        Bytes bytes = ReadWhole(file);
        // A null transform appends the file's raw bytes.
        if (transform) bytes = transform(bytes);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    if (out.size() > size) out.resize(size);
    return out;
}

}  // namespace

Bytes ManualPages(size_t size) {
    std::vector<fs::path> roots;
    // Only the top folders man1 to man9 are scanned, without recursion.
    for (int section = 1; section <= 9; section++)
        roots.push_back("/usr/share/man/man" + std::to_string(section));
    return Concatenate(FilesBelow(roots, false, ".gz"), size, Gunzip);
}

Bytes CHeaders(size_t size) { return Concatenate(FilesBelow({"/usr/include"}, true, ".h"), size, nullptr); }

// The empty suffix takes every regular file directly in /usr/bin.
Bytes Programs(size_t size) { return Concatenate(FilesBelow({"/usr/bin"}, false, ""), size, nullptr); }

Bytes TextLike(size_t size) {
    // The fixed seed makes the text identical on every run.
    std::mt19937 random(1951);
    const std::vector<std::string> words = Vocabulary(3000, random);
    ZipfPicker pick(words.size());
    Bytes out;
    size_t column = 0;
    auto emit = [&](std::string word) {
        // A word that would pass column 72, counting its separating space, starts a new line
        // instead of taking the space. For example, at column 68 a 5-letter word gives 74, so a
        // newline is written.
        if (column + word.size() + 1 > 72) {
            out.push_back('\n');
            column = 0;
        } else if (column > 0) {
            out.push_back(' ');
            column++;
        }
        Put(out, word);
        column += word.size();
    };
    while (out.size() < size) {
        int sentences = 2 + int(random() % 6);
        for (int s = 0; s < sentences; s++) {
            int length = 4 + int(random() % 16);
            for (int w = 0; w < length; w++) {
                // About one word in 40 is a number from 0 to 9999. It costs two draws, one for the
                // choice and one for the value.
                std::string word = random() % 40 == 0 ? std::to_string(random() % 10000)
                                                      : words[pick.Pick(random)];
                // word is never empty: every vocabulary word has a vowel and every number has a
                // digit. toupper leaves digits as they are.
                if (w == 0) word[0] = char(std::toupper(word[0]));
                if (w + 1 == length) word += random() % 8 == 0 ? "?" : ".";
                else if (random() % 9 == 0) word += ",";
                emit(word);
            }
        }
        Put(out, "\n\n");
        column = 0;
    }
    out.resize(size);
    return out;
}

// Each record is 4 + 4 + 2 + 2 + 4 + 4 + 12 = 32 bytes.
Bytes StructuredRecords(size_t size) {
    static const char* const names[] = {"north", "south", "east", "west", "depot-1", "depot-2",
                                        "harbour", "airfield", "warehouse", "central", "annex",
                                        "quarry", "mill", "station", "bridge", "market"};
    std::mt19937 random(1952);
    Bytes out;
    // id rises by 1 and time by 1 to 90 on each record.
    uint32_t id = 100000, time = 1700000000;
    float level = 20.0f;
    while (out.size() < size) {
        PutLittle<uint32_t>(out, id++);
        PutLittle<uint32_t>(out, time += 1 + random() % 90);
        PutLittle<uint16_t>(out, uint16_t(random() % 8));                  // kind
        PutLittle<uint16_t>(out, uint16_t(random() % 4 == 0 ? 0x11 : 0x01)); // flags
        // The level moves by a step from -1.00 to +1.00 in hundredths.
        level += float(int(random() % 201) - 100) / 100.0f;
        PutLittle<float>(out, level);
        // The amount ranges from -1000 to 3999.
        PutLittle<int32_t>(out, int32_t(random() % 5000) - 1000);           // amount
        char name[12] = {};  // zero-padded, not terminated when full
        const char* chosen = names[random() % std::size(names)];
        // The min copies at most 12 bytes, so any list name fits. The longest name here is 9
        // bytes, which leaves zero padding.
        std::memcpy(name, chosen, std::min(std::strlen(chosen), sizeof name));
        out.insert(out.end(), name, name + sizeof name);
    }
    out.resize(size);
    return out;
}

Bytes MachineCodeLike(size_t size) {
    std::mt19937 random(1953);
    Bytes out;
    auto byte = [&](unsigned b) { out.push_back(uint8_t(b)); };
    auto dword = [&](uint32_t d) { PutLittle<uint32_t>(out, d); };
    auto reg = [&]() { return unsigned(random() % 8); };
    // Small displacements are common, large ones rare, as in compiled code.
    auto disp8 = [&]() { return unsigned(random() % 3 == 0 ? 0x100 - 4 * (1 + random() % 8)
                                                           : 4 * (1 + random() % 16)); };
    // Each function has a prologue, 5 to 44 body instructions and an epilogue. It is then padded
    // with 0xCC to a multiple of 16 bytes, counted from the start of `out`.
    while (out.size() < size) {
        byte(0x55);              // push ebp
        byte(0x8B), byte(0xEC);  // mov ebp, esp
        if (random() % 2) byte(0x83), byte(0xEC), byte(4 * (1 + random() % 16));  // sub esp, n
        int body = 5 + int(random() % 40);
        for (int i = 0; i < body; i++) {
            switch (random() % 10) {
            case 0: byte(0x8B), byte(0x45 | reg() << 3), byte(disp8()); break;  // mov r, [ebp+d]
            case 1: byte(0x89), byte(0x45 | reg() << 3), byte(disp8()); break;  // mov [ebp+d], r
            case 2: byte(0x50 | reg()); break;                                  // push r
            // The call displacement lies from -0x10000 to 0xFFFF.
            case 3: byte(0xE8), dword(uint32_t(int32_t(random() % 0x20000) - 0x10000)); break;  // call
            case 4: byte(0x83), byte(0xC4), byte(4 * (1 + random() % 4)); break;  // add esp, n
            case 5: byte(0x85), byte(0xC0 | reg() << 3 | reg()); break;         // test r, r
            case 6: byte(0x74 + random() % 4), byte(random() % 64); break;      // jcc short
            case 7: byte(0x8D), byte(0x45 | reg() << 3), byte(disp8()); break;  // lea r, [ebp+d]
            case 8: byte(0xA1), dword(0x00405000 + 4 * (random() % 512)); break;  // mov eax, [global]
            default: byte(0x33), byte(0xC0 | reg() << 3 | reg()); break;       // xor r, r
            }
        }
        byte(0x8B), byte(0xE5);  // mov esp, ebp
        byte(0x5D);              // pop ebp
        byte(0xC3);              // ret
        while (out.size() % 16) byte(0xCC);
    }
    // The cut can end the data in the middle of an instruction.
    out.resize(size);
    return out;
}

Bytes Incompressible(size_t size) {
    std::mt19937 random(1954);
    Bytes out(size);
    // Each byte is the low 8 bits of one draw.
    for (auto& b : out) b = uint8_t(random());
    return out;
}

Bytes HighlyRepetitive(size_t size) {
    std::mt19937 random(1955);
    Bytes out;
    unsigned counter = 0;
    while (out.size() < size) {
        switch (random() % 3) {
        case 0:  // a run of one byte
            // A run is 512 to 4607 bytes long, of 0xFF one time in four and of 0 otherwise.
            out.insert(out.end(), 512 + random() % 4096, uint8_t(random() % 4 == 0 ? 0xFF : 0));
            break;
        case 1: {  // a short pattern repeated
            // The period is 2 to 16, which fits pattern[16].
            size_t period = 2 + random() % 15;
            uint8_t pattern[16];
            for (size_t i = 0; i < period; i++) pattern[i] = uint8_t('A' + random() % 26);
            size_t length = 1024 + random() % 4096;
            for (size_t i = 0; i < length; i++) out.push_back(pattern[i % period]);
            break;
        }
        default:  // the same log line with a counter
            // counter carries across blocks, so the 40 lines of a block differ only in their
            // six-digit counter.
            for (int i = 0; i < 40; i++) {
                char line[96];
                std::snprintf(line, sizeof line,
                              "2024-05-17 12:00:00 INFO  unpack: entry %06u written, status ok\n",
                              counter++);
                Put(out, line);
            }
            break;
        }
    }
    // This trims the last block's overshoot.
    out.resize(size);
    return out;
}

std::vector<Sample> MakeCorpus(size_t size) {
    struct Kind {
        const char* name;
        Bytes (*make)(size_t);
        std::vector<int> levels;
    };
    // Only text is compressed at three levels, so levels can be compared on one input.
    const Kind kinds[] = {{"text", TextLike, {1, 6, 9}},
                          {"records", StructuredRecords, {6}},
                          {"code", MachineCodeLike, {6}},
                          {"random", Incompressible, {6}},
                          {"repetitive", HighlyRepetitive, {6}},
                          {"manpages", ManualPages, {6}},
                          {"headers", CHeaders, {6}},
                          {"programs", Programs, {6}}};
    std::vector<Sample> corpus;
    for (const Kind& kind : kinds) {
        Bytes data = kind.make(size);
        // Data shorter than asked for is still measured; only empty data is left out.
        if (data.size() < size) {
            std::fprintf(stderr, "quonda_bench: %s: %s\n", kind.name,
                         data.empty() ? "no such files here, left out"
                                      : "fewer bytes than asked for, measured as they are");
            if (data.empty()) continue;
        }
        for (int level : kind.levels) {
            Sample sample;
            // Names look like "text/6".
            sample.name = std::string(kind.name) + "/" + std::to_string(level);
            // Each level gets its own stream and its own copy of the data.
            sample.stream = quonda_test::RawDeflate(data, level);
            sample.data = data;
            sample.level = level;
            corpus.push_back(std::move(sample));
        }
    }
    return corpus;
}

}  // namespace quonda_bench
