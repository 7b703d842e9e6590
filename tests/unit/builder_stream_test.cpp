// The builder at scale: a folder packed on several threads gives the same
// bytes as on one (and as the builder gave when it held everything in
// memory: the sums below were taken from that builder), records come out in
// order with the first failure reported, and a self-extractor written from
// an archive in a file, piece by piece, is the one built in memory.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "builder/archive_check.h"
#include "builder/archive_source.h"
#include "builder/build_error.h"
#include "builder/file_io.h"
#include "builder/folder_zip.h"
#include "builder/output_stream.h"
#include "builder/parallel_deflate.h"
#include "builder/sfx_builder.h"
#include "support/scratch_folder.h"
#include "support/synthetic_pe.h"

namespace quonda_test {
namespace {

using quonda::Bytes;

// Seeded bytes: words (which deflate) or noise (which does not).
Bytes Seeded(size_t size, uint32_t seed, bool words) {
    static const char* const kWords[] = {"alpha ", "beta ", "gamma\n", "delta ", "epsilon ", "zeta\n", "eta "};
    Bytes bytes;
    uint32_t state = seed * 2654435761u + 1;
    while (bytes.size() < size) {
        state = state * 1664525u + 1013904223u;
        if (words) {
            for (const char* c = kWords[(state >> 16) % 7]; *c && bytes.size() < size; c++) bytes.push_back(*c);
        } else {
            bytes.push_back(static_cast<uint8_t>(state >> 24));
        }
    }
    return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes, int64_t mtime) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    const timeval times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    utimes(path.c_str(), times);
}

// Files longer and shorter than the small chunks used below, that deflate
// and that do not, an empty one, a folder, a name outside ASCII.
void WritePinnedFolder(const std::string& root) {
    WriteFile(root + "/a/text.txt", Seeded(200000, 1, true), 1700000000);
    WriteFile(root + "/a/noise.bin", Seeded(50000, 2, false), 1600000000);
    WriteFile(root + "/empty.dat", Bytes(), 1500000000);
    WriteFile(root + "/small.txt", Seeded(300, 3, true), 1400000000);
    WriteFile(root + "/tiny.bin", Seeded(5, 4, false), 1300000000);
    WriteFile(root + "/caf\xC3\xA9.txt", Seeded(1000, 5, true), 1200000000);
    std::filesystem::create_directories(root + "/b");
    const timeval times[2] = {{1100000000, 0}, {1100000000, 0}};
    for (const char* folder : {"/a", "/b"}) utimes((root + folder).c_str(), times);
}

uint32_t Crc(const Bytes& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

struct Pinned {
    size_t size;
    uint32_t crc;
};
// Taken from the builder that held everything in memory (TZ=UTC).
constexpr Pinned kPlain = {71283, 0xE4BCD5B8};
constexpr Pinned kEncrypted = {71355, 0x89B671FC};

TEST(BuilderStream, FolderGivesThePinnedBytesWhateverTheThreads) {
    ScratchFolder source("stream");
    WritePinnedFolder(source.Path());
    ScratchFolder spill("spill");
    const struct {
        unsigned threads;
        size_t readChunk, heldPerRecord, recordsAhead;
        bool spill;
    } runs[] = {
        {1, 1 << 20, 4 << 20, 8, false},  // as the command runs on one core
        {2, 4096, 1024, 2, false},        // long files read in chunks, records wait for their turn
        {4, 1000, 0, 1, false},           // nothing held: every record waits for its turn
        {3, 65536, 100000, 8, false},
        {2, 4096, 1024, 4, true},         // what a waiting record cannot hold goes to a file
    };
    for (const auto& run : runs) {
        SCOPED_TRACE("threads " + std::to_string(run.threads) + ", chunk " + std::to_string(run.readChunk) +
                     (run.spill ? ", spilling" : ""));
        quonda::FolderZipOptions options;
        options.limits = {run.threads, run.readChunk, run.heldPerRecord, run.recordsAhead,
                          run.spill ? spill.Path() : ""};
        const Bytes plain = quonda::ZipFolder(source.Path(), options);
        EXPECT_EQ(plain.size(), kPlain.size);
        EXPECT_EQ(Crc(plain), kPlain.crc);

        options.password = "pass word";
        uint8_t next = 0;
        options.random = [&next](uint8_t* out, size_t length) {
            for (size_t i = 0; i < length; i++) out[i] = next++;
        };
        const Bytes encrypted = quonda::ZipFolder(source.Path(), options);
        EXPECT_EQ(encrypted.size(), kEncrypted.size);
        EXPECT_EQ(Crc(encrypted), kEncrypted.crc);
        EXPECT_TRUE(std::filesystem::is_empty(spill.Path())) << "spilled records leave no file";
    }
}

// Record i is i + 1 copies of the byte i; the threads finish them out of
// order (later records are quicker), and some fail.
TEST(BuilderStream, RecordsComeOutInOrderAndTheFirstFailureIsReported) {
    const struct {
        std::vector<size_t> failing;
        size_t held;
    } cases[] = {{{}, 4}, {{}, 1000}, {{17, 31}, 1000}, {{31, 17}, 0}, {{0}, 1000}};
    constexpr size_t kCount = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.failing) + ", held " + std::to_string(c.held));
        quonda::MemorySink sink;
        std::vector<size_t> order;
        const auto make = [&](size_t index, quonda::RecordWriter& writer) {
            std::this_thread::sleep_for(std::chrono::microseconds(50 * (kCount - index)));
            writer.Begin(2);
            const Bytes data(index + 1, static_cast<uint8_t>(index));
            for (const uint8_t& byte : data) writer.Write(&byte, 1);
            for (size_t failing : c.failing)
                if (index == failing) throw quonda::BuildError("record " + std::to_string(index));
            writer.Finish({0xEE, static_cast<uint8_t>(index)});
        };
        const auto written = [&](size_t index, uint64_t offset, uint64_t length) {
            order.push_back(index);
            EXPECT_EQ(length, index + 3);
            EXPECT_EQ(sink.bytes.at(offset + 1), index);
        };
        const quonda::PackLimits limits{4, 4096, c.held, 6, ""};
        std::string failure;
        try {
            quonda::WriteRecordsInOrder(kCount, sink, limits, make, written);
        } catch (const quonda::BuildError& error) {
            failure = error.what();
        }
        const size_t firstFailing = c.failing.empty() ? kCount : *std::min_element(c.failing.begin(), c.failing.end());
        EXPECT_EQ(failure, c.failing.empty() ? "" : "record " + std::to_string(firstFailing));
        ASSERT_EQ(order.size(), firstFailing);
        Bytes expected;
        for (size_t i = 0; i < firstFailing; i++) {
            EXPECT_EQ(order[i], i);
            expected.push_back(0xEE);
            expected.push_back(static_cast<uint8_t>(i));
            expected.insert(expected.end(), i + 1, static_cast<uint8_t>(i));
        }
        // After a failure the records behind it may be in the sink too.
        const size_t compared = c.failing.empty() ? sink.bytes.size() : std::min(expected.size(), sink.bytes.size());
        EXPECT_EQ(Bytes(sink.bytes.begin(), sink.bytes.begin() + static_cast<std::ptrdiff_t>(compared)), expected);
    }
}

void Put(Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Stored entries in the form of a writer to a stream: bit 3, zeros in the
// local header, a 12-byte descriptor behind the data. The builder rewrites it.
Bytes ZipWithDescriptors() {
    Bytes zip, central;
    const std::vector<std::pair<std::string, Bytes>> files = {{"one.txt", Seeded(3000, 6, true)},
                                                               {"two.bin", Seeded(9000, 7, false)}};
    for (const auto& [name, data] : files) {
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        Put(zip, 0x04034B50, 4);
        for (uint32_t v : {10, 8, 0, 0, 0x21}) Put(zip, v, 2);
        Put(zip, 0, 4), Put(zip, 0, 4), Put(zip, 0, 4);
        Put(zip, static_cast<uint32_t>(name.size()), 2), Put(zip, 0, 2);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());
        for (uint32_t v : {Crc(data), static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size())})
            Put(zip, v, 4);
        Put(central, 0x02014B50, 4);
        for (uint32_t v : {20, 10, 8, 0, 0, 0x21}) Put(central, v, 2);
        for (uint32_t v : {Crc(data), static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size())})
            Put(central, v, 4);
        for (uint32_t v : {static_cast<uint32_t>(name.size()), 0u, 0u, 0u, 0u}) Put(central, v, 2);
        Put(central, 0, 4), Put(central, offset, 4);
        central.insert(central.end(), name.begin(), name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    Put(zip, 0x06054B50, 4);
    for (uint32_t v : {0, 0, 2, 2}) Put(zip, v, 2);
    Put(zip, static_cast<uint32_t>(central.size()), 4), Put(zip, centralOffset, 4);
    Put(zip, 0, 2);
    return zip;
}

TEST(BuilderStream, SelfExtractorFromAFileIsTheOneBuiltInMemory) {
    ScratchFolder scratch("stream");
    WritePinnedFolder(scratch / "folder");
    const struct {
        const char* what;
        Bytes zip;
        bool rewritten;
        Pinned pinned;
    } cases[] = {
        // (The sums of the programs follow the default creation information's words.)
        {"a zipped folder", quonda::ZipFolder(scratch / "folder", {}), false, {73728, 0xEB727BF2}},
        {"an archive with descriptors", ZipWithDescriptors(), true, {14848, 0x9C254247}},
    };
    quonda::BuildOptions options;
    options.folder = "C:\\Unpacked";
    options.crc = quonda::StubCrc::FromSections;
    const Bytes stub = MakeSyntheticStub();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zipPath = scratch / "input.zip";
        quonda::WriteWholeFile(zipPath, c.zip);
        const quonda::PreparedArchive inMemory = quonda::PrepareArchive(c.zip, options.folder);
        const Bytes expected = quonda::BuildSelfExtractor(stub, inMemory.zip, options);
        EXPECT_EQ(expected.size(), c.pinned.size);
        EXPECT_EQ(Crc(expected), c.pinned.crc);

        const quonda::PreparedSource fromFile = quonda::PrepareArchive(quonda::OpenZipFile(zipPath), options.folder);
        EXPECT_EQ(fromFile.rewritten.size(), c.rewritten ? 2u : 0u);
        EXPECT_EQ(fromFile.rewritten, inMemory.rewritten);
        EXPECT_TRUE(fromFile.problems.empty());
        quonda::WriteSelfExtractor(quonda::LayOutSelfExtractor(stub, fromFile.zip, options), scratch / "setup.exe");
        EXPECT_EQ(quonda::ReadWholeFile(scratch / "setup.exe"), expected);
    }
}

// A folder zipped into a temporary file inside itself (as when the
// temporary folder is the one given) does not take in that file.
TEST(BuilderStream, AFolderZippedIntoItselfLeavesItsOwnZipOut) {
    ScratchFolder scratch("stream");
    WritePinnedFolder(scratch / "folder");
    quonda::FolderZipOptions options;
    options.walk.note = [](const std::string&) {};
    const Bytes expected = quonda::ZipFolder(scratch / "folder", options);
    const quonda::ZippedFolder zipped(scratch / "folder", options, scratch / "folder/quonda-build.zip",
                                      "the zipped folder");
    EXPECT_EQ(zipped.Zip().ReadAll(), expected);
}

}  // namespace
}  // namespace quonda_test
