// make_fuzz_seeds DEFLATE_FOLDER ARCHIVE_FOLDER FIXTURE_FOLDER: writes the
// fuzz targets' seed corpora.
//
// DEFLATE_FOLDER, for the decoder's targets: raw DEFLATE streams made by zlib
// that between them hold every block type, every zlib strategy, streams
// longer than one input block (2048 bytes), output longer than the window, a
// stored block across the window's end, and several blocks in one stream.
//
// ARCHIVE_FOLDER, for archive_walk_fuzzer: its option byte, then a small
// ZIP file: stored and deflated entries, folders, names that reach outside
// the target folder, a name met twice (each answer to the overwrite question),
// data descriptors, extra fields and comments, damaged entries, a spanned set,
// and the encrypted archives and sample.zip of FIXTURE_FOLDER (tests/fixtures);
// extreme values (0, 1, 11, 12, 2^31 - 1, 2^31, 2^32 - 1, sizes near the
// file's) in every size, length and count field; impossible dates; an
// encrypted entry shorter than its header; names made of dots, blanks,
// separators, drive letters, device names and UTF-8, valid or not.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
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

// ---- Small ZIP files ----

void Put16(Bytes& out, unsigned value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void Append(Bytes& out, const std::string& more) { out.insert(out.end(), more.begin(), more.end()); }

const unsigned DosTime = 12 << 11 | 34 << 5 | 28;           // 12:34:56
const unsigned DosDate = (2024 - 1980) << 9 | 3 << 5 | 5;   // 2024-03-05
const unsigned FlagDescriptor = 0x0008;

struct Entry {
    std::string name;
    Bytes data;            // as extracted
    unsigned method = 8;   // 8: deflated; anything else: the data stored as they are
    bool descriptor = false;
    unsigned flags = 0;    // more general-purpose flags (0x0001 encrypted, 0x0800 UTF-8 name)
    Bytes extra;           // the same in the local and the central header
    std::string comment;   // central header only
    uint32_t crcDelta = 0; // added to the stored CRC-32
};

uint32_t Crc(const Bytes& data) {
    return uint32_t(crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
}

// Local headers with their data (sizes always in the local header, as the
// stub needs them there), then the central directory and its end record
// unless `central` is false.
Bytes Zip(const std::vector<Entry>& entries, bool central = true, const std::string& comment = "") {
    Bytes out, directory;
    for (const Entry& entry : entries) {
        const Bytes packed = entry.method == 8 ? Deflate(entry.data, 6, Z_DEFAULT_STRATEGY) : entry.data;
        const uint32_t crc = Crc(entry.data) + entry.crcDelta;
        const unsigned flags = (entry.descriptor ? FlagDescriptor : 0) | entry.flags;
        const uint32_t offset = uint32_t(out.size());
        Append(out, std::string("PK\x03\x04", 4));
        for (unsigned field : {20u, flags, entry.method, DosTime, DosDate}) Put16(out, field);
        for (uint32_t field : {crc, uint32_t(packed.size()), uint32_t(entry.data.size())}) Put32(out, field);
        Put16(out, unsigned(entry.name.size()));
        Put16(out, unsigned(entry.extra.size()));
        Append(out, entry.name);
        Append(out, entry.extra);
        Append(out, packed);
        if (entry.descriptor) {
            Append(out, std::string("PK\x07\x08", 4));
            for (uint32_t field : {crc, uint32_t(packed.size()), uint32_t(entry.data.size())}) Put32(out, field);
        }

        Append(directory, std::string("PK\x01\x02", 4));
        for (unsigned field : {20u, 20u, flags, entry.method, DosTime, DosDate}) Put16(directory, field);
        for (uint32_t field : {crc, uint32_t(packed.size()), uint32_t(entry.data.size())}) Put32(directory, field);
        for (size_t field : {entry.name.size(), entry.extra.size(), entry.comment.size(), size_t(0), size_t(0)})
            Put16(directory, unsigned(field));
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        Put32(directory, folder ? 0x10 : 0x20);
        Put32(directory, offset);
        Append(directory, entry.name);
        Append(directory, entry.extra);
        Append(directory, entry.comment);
    }
    if (!central) return out;
    const uint32_t directoryOffset = uint32_t(out.size());
    Append(out, directory);
    Append(out, std::string("PK\x05\x06", 4));
    for (unsigned field : {0u, 0u, unsigned(entries.size()), unsigned(entries.size())}) Put16(out, field);
    Put32(out, uint32_t(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, unsigned(comment.size()));
    Append(out, comment);
    return out;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Entry File(const std::string& name, const Bytes& data, unsigned method = 8) {
    Entry entry;
    entry.name = name;
    entry.data = data;
    entry.method = method;
    return entry;
}

Entry File(const std::string& name, const std::string& text, unsigned method = 8) {
    return File(name, AsBytes(text), method);
}

Entry Folder(const std::string& name) { return File(name, Bytes(), 0); }

// The archive target's option byte (archive_walk_fuzzer.cpp).
const uint8_t AnswerYes = 0, AnswerNo = 1, AnswerCancel = 2, OverwriteAll = 3;
const uint8_t WithPassword = 0x04, Spanned = 0x08, WithMeter = 0x10;

Bytes ArchiveSeed(uint8_t options, const Bytes& archive) {
    Bytes seed{options};
    Append(seed, archive);
    return seed;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Seed {
    std::string name;
    Bytes bytes;
};

std::vector<Seed> DeflateSeeds() {
    const Bytes text = Text(24000, 1);
    const Bytes runs(100000, 'a');
    Bytes nearlyWindow(32700, 'b');  // then a stored block across the window's end
    const Bytes tail = Random(300, 12);
    nearlyWindow.insert(nearlyWindow.end(), tail.begin(), tail.end());
    return {
        {"empty.deflate", Deflate({}, 6, Z_DEFAULT_STRATEGY)},
        {"short-fixed.deflate", Deflate(Text(40, 2), 6, Z_DEFAULT_STRATEGY)},
        {"text-level1.deflate", Deflate(Text(3000, 3), 1, Z_DEFAULT_STRATEGY)},
        {"text-level6.deflate", Deflate(Text(3000, 4), 6, Z_DEFAULT_STRATEGY)},
        {"text-level9.deflate", Deflate(Text(3000, 5), 9, Z_DEFAULT_STRATEGY)},
        {"text-refills.deflate", Deflate(text, 6, Z_DEFAULT_STRATEGY)},
        {"stored-small.deflate", Deflate(Random(100, 6), 0, Z_DEFAULT_STRATEGY)},
        {"stored-refills.deflate", Deflate(Random(3000, 7), 6, Z_DEFAULT_STRATEGY)},
        {"window-wrap.deflate", Deflate(runs, 9, Z_DEFAULT_STRATEGY)},
        {"fixed-code.deflate", Deflate(Text(2000, 8), 6, Z_FIXED)},
        {"huffman-only.deflate", Deflate(Text(2000, 9), 6, Z_HUFFMAN_ONLY)},
        {"rle.deflate", Deflate(Text(2000, 10), 6, Z_RLE)},
        {"one-distance-code.deflate", Deflate(Bytes(300, 'z'), 6, Z_DEFAULT_STRATEGY)},
        {"stored-across-window-end.deflate", Deflate(nearlyWindow, 9, Z_DEFAULT_STRATEGY,
                                                     {{32700, 9, Z_BLOCK}, {300, 0, Z_FINISH}})},
        {"several-blocks.deflate", Deflate(Text(6000, 11), 6, Z_DEFAULT_STRATEGY,
                                           {{1500, 6, Z_FULL_FLUSH},
                                            {1500, 0, Z_BLOCK},
                                            {1500, 1, Z_SYNC_FLUSH},
                                            {1500, 9, Z_FINISH}})},
    };
}

std::vector<Seed> ArchiveSeeds(const std::string& fixtures) {
    const Bytes hello = AsBytes("Hello, world!\r\n");
    Entry described = File("described.txt", Text(500, 21));
    described.descriptor = true;
    Entry withExtras = File("extras.txt", Text(300, 22));
    withExtras.extra = {0x55, 0x54, 0x05, 0x00, 0x03, 0x10, 0x20, 0x30, 0x40};
    withExtras.comment = "an entry comment";
    Entry badCrc = File("bad-crc.txt", Text(300, 23));
    badCrc.crcDelta = 1;
    Entry folderWithData = Folder("data-folder/");
    folderWithData.method = 8;  // two bytes of data, size 0: stepped over
    Entry folderClaimingSize = Folder("sized-folder/");
    folderClaimingSize.data = hello;  // claims a size: its data stay in place, read as records
    const Bytes twice = Zip({File("same.txt", "first"), File("same.txt", "second", 0)});
    const Bytes set = Zip({File("one.txt", Text(900, 24)), File("two.txt", Random(700, 25), 0)});
    Bytes spanned = AsBytes(std::string("PK\x07\x08", 4));
    Append(spanned, set);
    Bytes spannedOnce = AsBytes("PK00");
    Append(spannedOnce, set);
    Bytes spannedShort = spanned;  // the set goes on on disk 2
    Bytes spannedEncrypted = AsBytes(std::string("PK\x07\x08", 4));
    Append(spannedEncrypted, ReadFile(fixtures + "/encrypted/infozip-deflated.zip"));
    spannedShort.resize(spanned.size() / 2);
    Bytes truncated = Zip({File("cut.txt", Random(3000, 26))});
    truncated.resize(1500);

    std::vector<Seed> seeds = {
        {"empty-archive.zip", ArchiveSeed(AnswerYes, Zip({}, true, "archive comment"))},
        {"stored.zip", ArchiveSeed(AnswerYes, Zip({File("hello.txt", hello, 0)}))},
        {"deflated.zip", ArchiveSeed(AnswerYes, Zip({File("text.txt", Text(20000, 27))}))},
        {"deflated-random.zip", ArchiveSeed(AnswerYes, Zip({File("random.bin", Random(3000, 28))}))},
        {"stored-blocks.zip", ArchiveSeed(AnswerYes, Zip({File("blocks.bin", Random(5000, 29), 0)}))},
        {"empty-file.zip", ArchiveSeed(AnswerYes, Zip({File("empty.txt", Bytes(), 0), File("empty8.txt", Bytes())}))},
        {"folders.zip", ArchiveSeed(AnswerYes, Zip({Folder("docs/"), File("docs/notes.txt", Text(200, 30)),
                                                    File("a/b/c/d.txt", hello), File("win\\style\\name.txt", hello, 0),
                                                    File("/rooted.txt", hello, 0), File("double//slash.txt", hello, 0),
                                                    folderWithData}))},
        {"folder-claiming-size.zip", ArchiveSeed(AnswerYes, Zip({folderClaimingSize}))},
        {"local-only.zip", ArchiveSeed(AnswerYes, Zip({File("x.txt", hello), Folder("f/")}, false))},
        {"dot-dot.zip", ArchiveSeed(AnswerYes, Zip({File("../evil.txt", hello, 0)}))},
        {"dot-dot-inner.zip", ArchiveSeed(AnswerYes, Zip({File("ok.txt", hello, 0), File("a/../../evil.txt", hello, 0)}))},
        {"dot-dot-blank.zip", ArchiveSeed(AnswerYes, Zip({File("a/. ./evil.txt", hello, 0)}))},
        {"dot-dot-folder.zip", ArchiveSeed(AnswerYes, Zip({Folder("../up/")}))},
        {"drive-name.zip", ArchiveSeed(AnswerYes, Zip({File("C:evil.txt", hello, 0)}))},
        {"long-name.zip", ArchiveSeed(AnswerYes, Zip({File(std::string(120, 'n') + "/" + std::string(79, 'm'), hello, 0)}))},
        {"too-long-name.zip", ArchiveSeed(AnswerYes, Zip({File(std::string(201, 'n'), hello, 0)}))},
        {"overwrite-yes.zip", ArchiveSeed(AnswerYes, twice)},
        {"overwrite-no.zip", ArchiveSeed(AnswerNo, twice)},
        {"overwrite-cancel.zip", ArchiveSeed(AnswerCancel, twice)},
        {"overwrite-all.zip", ArchiveSeed(OverwriteAll, twice)},
        {"overwrite-folder.zip", ArchiveSeed(AnswerYes, Zip({Folder("name/"), File("name", hello, 0)}))},
        {"descriptor.zip", ArchiveSeed(AnswerYes, Zip({described, File("after.txt", hello)}))},
        {"extras.zip", ArchiveSeed(AnswerYes, Zip({withExtras}, true, "archive comment"))},
        {"bad-method.zip", ArchiveSeed(AnswerYes, Zip({File("method.bin", hello, 12)}))},
        {"bad-crc.zip", ArchiveSeed(AnswerYes, Zip({badCrc}))},
        {"truncated.zip", ArchiveSeed(AnswerYes, truncated)},
        {"meter.zip", ArchiveSeed(WithMeter, Zip({File("runs.txt", Bytes(200000, 'a')), File("runs.txt", hello)}))},
        {"spanned.zip", ArchiveSeed(Spanned, spanned)},
        {"spanned-once.zip", ArchiveSeed(Spanned, spannedOnce)},
        {"spanned-short.zip", ArchiveSeed(Spanned, spannedShort)},
        {"spanned-password.zip", ArchiveSeed(Spanned | WithPassword, spannedEncrypted)},
    };
    seeds.push_back({"sample.zip", ArchiveSeed(AnswerYes, ReadFile(fixtures + "/sample.zip"))});
    for (const char* name : {"7z-deflated.zip", "7z-stored.zip", "infozip-deflated.zip", "infozip-highbyte.zip",
                             "infozip-stored.zip", "infozip-stored-large.zip"})
        seeds.push_back({std::string("encrypted-") + name,
                         ArchiveSeed(WithPassword, ReadFile(fixtures + "/encrypted/" + name))});
    seeds.push_back({"encrypted-no-password.zip",
                     ArchiveSeed(AnswerYes, ReadFile(fixtures + "/encrypted/infozip-stored.zip"))});
    return seeds;
}

// ---- Extreme values in every field ----

// Field offsets counted from the record's signature.
const size_t LocalCompressed = 18, LocalSize = 22, LocalNameLength = 26, LocalExtraLength = 28;
const size_t CentralNameLength = 28, CentralExtraLength = 30, CentralCommentLength = 32;
const size_t EndCommentLength = 20;

Bytes Patched(Bytes zip, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; i++) zip[at + i] = uint8_t(value >> (8 * i));
    return zip;
}

// Where the first record with this signature starts.
size_t RecordAt(const Bytes& zip, const char* signature) {
    for (size_t at = 0; at + 4 <= zip.size(); at++)
        if (std::equal(signature, signature + 4, zip.begin() + long(at))) return at;
    throw std::runtime_error("no such record");
}

// Seeds that put 0, 1, 11, 12, 2^31 - 1, 2^31, 2^32 - 1, 2^32 - 32 and sizes
// near the file's own into every size, length and count field the walk
// reads: the values that wrap, turn negative or reach back.
std::vector<Seed> ExtremeValueSeeds() {
    const Bytes hello = AsBytes("Hello, world!\r\n");
    const Bytes base = Zip({File("a.txt", hello, 0), Folder("d/"), File("b.txt", Text(400, 31))}, true, "comment");
    const size_t second = RecordAt(base, "PK\x03\x04") + 30 + 5 + hello.size();  // the folder entry
    const size_t central = RecordAt(base, "PK\x01\x02");
    const size_t end = RecordAt(base, "PK\x05\x06");
    const uint32_t wide[] = {0, 1, 11, 12, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFE0,
                             uint32_t(base.size() - 1), uint32_t(base.size()), uint32_t(base.size() + 1)};
    const uint32_t narrow[] = {0, 1, 11, 12, 0x7FFF, 0x8000, 0xFFFF, 200, 201};
    struct Field {
        const char* name;
        size_t at;
        int width;
    } fields[] = {
        {"file-compressed", LocalCompressed, 4}, {"file-size", LocalSize, 4},
        {"folder-compressed", second + LocalCompressed, 4}, {"folder-size", second + LocalSize, 4},
        {"file-name-length", LocalNameLength, 2}, {"file-extra-length", LocalExtraLength, 2},
        {"central-name-length", central + CentralNameLength, 2},
        {"central-extra-length", central + CentralExtraLength, 2},
        {"central-comment-length", central + CentralCommentLength, 2},
        {"end-comment-length", end + EndCommentLength, 2}, {"end-entry-count", end + 8, 2},
        {"end-directory-size", end + 12, 4}, {"end-directory-offset", end + 16, 4},
    };
    std::vector<Seed> seeds;
    for (const Field& field : fields) {
        for (uint32_t value : wide) {
            if (field.width == 2 && value > 0xFFFF) continue;
            // A file entry that exists is skipped (answer No), so its data are stepped over too.
            seeds.push_back({std::string("extreme-") + field.name + "-" + std::to_string(value) + ".zip",
                             ArchiveSeed(AnswerNo, Patched(base, field.at, value, field.width))});
        }
        if (field.width == 2) {
            for (uint32_t value : narrow)
                seeds.push_back({std::string("extreme-") + field.name + "-" + std::to_string(value) + ".zip",
                                 ArchiveSeed(AnswerYes, Patched(base, field.at, value, field.width))});
        }
    }
    // An encrypted entry shorter than its 12-byte header, with the password set.
    for (size_t size : {0, 1, 11, 12}) {
        Entry entry = File("short.bin", Bytes(size, 'e'), 0);
        entry.flags = 0x0001;
        seeds.push_back({"encrypted-short-" + std::to_string(size) + ".zip",
                         ArchiveSeed(WithPassword, Zip({entry, File("after.txt", hello, 0)}))});
    }
    // Impossible dates: Zip() writes 2024-03-05; these patch the local date.
    for (unsigned date : {(2023u - 1980) << 9 | 2 << 5 | 31, (2020u - 1980) << 9 | 4 << 5 | 31,
                          (2001u - 1980) << 9 | 2 << 5 | 29, 0u, 0xFFFFu})
        seeds.push_back({"date-" + std::to_string(date) + ".zip", ArchiveSeed(AnswerYes, Patched(base, 12, date, 2))});
    return seeds;
}

// Names from the pieces that make them dangerous: dots, blanks, separators,
// drive letters, network forms, device names, UTF-8 (valid and not).
std::vector<Seed> NameSeeds() {
    const Bytes hello = AsBytes("Hello, world!\r\n");
    const char* const names[] = {
        "..",          "../x",        "..\\x",       ". ./x",        "a/.. ./x",    ".../x",      " /x",
        "a/ /x",       "C:x",         "c:\\x",       "\\\\srv\\share\\x", "//srv/share/x", "\\\\?\\C:\\x",
        "\\\\.\\nul", "CON",     "nul.txt",      "aux.c",        "sub/com1.log", "con/x",       "LPT9.",
        "CLOCK$",      "Prn .txt",    "nul/",         "a:b",          "a|b",          "a*b",         "tab\tx",
    };
    std::vector<Seed> seeds;
    int n = 0;
    for (const char* name : names)
        seeds.push_back({"name-" + std::to_string(++n) + ".zip",
                         ArchiveSeed(AnswerYes, Zip({File("ok.txt", hello, 0), File(name, hello, 0)}))});
    const char* const utf8[] = {"R\xc3\xa9sum\xc3\xa9.txt", "\xe6\x97\xa5/\xe6\x9c\xac.txt", "\xf0\x9f\x98\x80/",
                                "a\xc0\xaf..\xc0\xafx", "\xed\xa0\x80", "\x80", "\xc3", "nul.\xc3\xa9"};
    for (const char* name : utf8) {
        Entry entry = File(name, hello, 0);
        entry.flags = 0x0800;
        seeds.push_back({"utf8-name-" + std::to_string(++n) + ".zip", ArchiveSeed(AnswerYes, Zip({entry}))});
    }
    return seeds;
}

bool WriteSeeds(const std::string& folder, const std::vector<Seed>& seeds) {
    for (const Seed& seed : seeds) {
        std::string path = folder + "/" + seed.name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.bytes.data()),
                   static_cast<std::streamsize>(seed.bytes.size()));
        if (!file) {
            std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DEFLATE_FOLDER ARCHIVE_FOLDER FIXTURE_FOLDER\n");
        return 2;
    }
    try {
        if (!WriteSeeds(argv[1], DeflateSeeds()) || !WriteSeeds(argv[2], ArchiveSeeds(argv[3])) ||
            !WriteSeeds(argv[2], ExtremeValueSeeds()) || !WriteSeeds(argv[2], NameSeeds()))
            return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
