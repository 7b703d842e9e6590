// The ordered run of record makers, and the packing of one file.
#include "builder/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "builder/build_error.h"
#include "builder/file_io.h"
#include "builder/showable.h"
#include "builder/zip_encryption.h"

// The Windows build's compiler has no std::thread (its win32 thread model):
// there the records are made on the calling thread alone.
#ifndef QUONDA_NO_THREADS
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#endif

namespace quonda {

namespace {

// Thrown through a maker when another record has stopped the run.
struct RunStopped {};

#ifndef QUONDA_NO_THREADS
using Lock = std::unique_lock<std::mutex>;
#else
struct Lock {
    template <class T>
    explicit Lock(T&) {}
};
#endif

#ifndef QUONDA_NO_THREADS
// A file without a name (it goes when closed) for the part of a record that
// does not fit in memory while the record waits for its turn.
class SpillFile {
public:
    explicit SpillFile(const std::string& folder) : folder_(folder) {
#ifdef O_TMPFILE
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        std::random_device random;
        for (int attempt = 0; fd_ < 0 && attempt < 64; attempt++) {
            char name[32];
            std::snprintf(name, sizeof name, "/.quonda-spill-%08x", static_cast<unsigned>(random()));
            const std::string path = folder + name;
            fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) unlink(path.c_str());
            else if (errno != EEXIST) break;
        }
        if (fd_ < 0) Fail(folder);
    }
    ~SpillFile() { close(fd_); }
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void Write(const uint8_t* data, size_t length) {
        while (length > 0) {
            const ssize_t wrote = write(fd_, data, length);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) Fail(folder_);
            data += wrote;
            length -= static_cast<size_t>(wrote);
            size_ += static_cast<uint64_t>(wrote);
        }
    }
    // Hands what was written on to the sink.
    void CopyTo(ByteSink& sink) const {
        Bytes buffer(size_t{1} << 20);
        for (uint64_t at = 0; at < size_;) {
            const ssize_t got = pread(fd_, buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), size_ - at)),
                                      static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) Fail(folder_);
            sink.Append(buffer.data(), static_cast<size_t>(got));
            at += static_cast<uint64_t>(got);
        }
    }
    uint64_t Size() const { return size_; }

private:
    [[noreturn]] void Fail(const std::string& folder) const {
        throw BuildError("cannot write a temporary file in '" + Showable(folder) + "': " + std::strerror(errno));
    }
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string folder_;
};
#endif

}  // namespace

// The state of a run. Only the thread whose record has its turn (the head)
// writes to the sink: while it writes its own data, without the lock; while
// it moves the records after its own into the sink, with it.
class OrderedRecords {
public:
    OrderedRecords(size_t count, ByteSink& sink, const PackLimits& limits,
                   const std::function<void(size_t, RecordWriter&)>& make,
                   const std::function<void(size_t, uint64_t, uint64_t)>& written)
        : slots_(count), sink_(sink), limits_(limits), make_(make), written_(written) {}

    void Work() {
        for (;;) {
            size_t index;
            {
                Lock lock(mutex_);
                Wait(lock, [&] { return stopped_ || taken_ >= slots_.size() || taken_ < head_ + limits_.recordsAhead; });
                if (stopped_ || taken_ >= slots_.size()) return;
                index = taken_++;
            }
            RecordWriter writer(*this, index);
            try {
                make_(index, writer);
            } catch (const RunStopped&) {
                return;
            } catch (...) {
                Lock lock(mutex_);
                Slot& slot = slots_[index];
                if (slot.done) {
                    Stop(std::current_exception());  // the sink or `written` failed
                } else {
                    slot.error = std::current_exception();
                    slot.done = true;
                    if (index == head_) Advance();
                }
            }
        }
    }

    void Rethrow() const {
        if (failure_) std::rethrow_exception(failure_);
    }

    void Begin(size_t index, size_t headerSize) {
        Lock lock(mutex_);
        if (stopped_) throw RunStopped();
        Slot& slot = slots_[index];
        slot.headerSize = headerSize;
        slot.begun = true;
        if (index == head_) Place(slot);
    }

    void Write(size_t index, const uint8_t* data, size_t length) {
        Slot& slot = slots_[index];
        {
            Lock lock(mutex_);
            const bool spill = !limits_.spillFolder.empty();
            Wait(lock, [&] {
                return stopped_ || slot.placed || spill || slot.held.size() + length <= limits_.heldPerRecord;
            });
            if (stopped_) throw RunStopped();
            if (!slot.placed) {
                if (slot.held.size() + length > limits_.heldPerRecord && spill) Spill(slot);
                Hold(slot, data, length);
                return;
            }
        }
        sink_.Append(data, length);  // this record's turn: straight on
    }

    void Restart(size_t index) {
        Slot& slot = slots_[index];
        {
            Lock lock(mutex_);
            if (!slot.placed) {
                slot.held.clear();
                DropSpill(slot);
                return;
            }
        }
        sink_.Truncate(slot.offset + slot.headerSize);
    }

    void Finish(size_t index, const Bytes& header) {
        Lock lock(mutex_);
        if (stopped_) throw RunStopped();
        Slot& slot = slots_[index];
        if (header.size() != slot.headerSize) throw BuildError("a record's header changed its size");
        if (slot.placed) {
            sink_.WriteAt(slot.offset, header.data(), header.size());
            slot.length = sink_.Size() - slot.offset;
        } else {
            slot.header = header;
        }
        slot.done = true;
        if (index == head_) Advance();
    }

private:
    struct Slot {
        bool begun = false, placed = false, done = false;
        size_t headerSize = 0;
        Bytes header, held;
        uint64_t offset = 0, length = 0;
        std::exception_ptr error;
#ifndef QUONDA_NO_THREADS
        std::unique_ptr<SpillFile> spill;  // set: the data held goes on here
#endif
    };

    // Keeps data of a record that waits for its turn.
    void Hold(Slot& slot, const uint8_t* data, size_t length) {
#ifndef QUONDA_NO_THREADS
        if (slot.spill) return slot.spill->Write(data, length);
#endif
        slot.held.insert(slot.held.end(), data, data + length);
    }

    // The record's data held so far, and all that follows, goes to a file.
    void Spill(Slot& slot) {
#ifndef QUONDA_NO_THREADS
        if (slot.spill) return;
        slot.spill = std::make_unique<SpillFile>(limits_.spillFolder);
        slot.spill->Write(slot.held.data(), slot.held.size());
        Bytes().swap(slot.held);
#else
        (void)slot;
#endif
    }

    void DropSpill(Slot& slot) {
#ifndef QUONDA_NO_THREADS
        slot.spill.reset();
#else
        (void)slot;
#endif
    }

    // The data held, in memory and in the spill file, into the sink.
    uint64_t MoveHeld(Slot& slot) {
        uint64_t moved = slot.held.size();
        sink_.Append(slot.held.data(), slot.held.size());
        Bytes().swap(slot.held);
#ifndef QUONDA_NO_THREADS
        if (slot.spill) {
            slot.spill->CopyTo(sink_);
            moved += slot.spill->Size();
            slot.spill.reset();
        }
#endif
        return moved;
    }

    template <class Ready>
    void Wait(Lock& lock, Ready ready) {
#ifndef QUONDA_NO_THREADS
        changed_.wait(lock, ready);
#else
        (void)lock;
        if (!ready()) throw BuildError("a record waits for itself");  // cannot happen on one thread
#endif
    }

    void Notify() {
#ifndef QUONDA_NO_THREADS
        changed_.notify_all();
#endif
    }

    void Stop(std::exception_ptr error) {
        if (!stopped_) failure_ = error;
        stopped_ = true;
        Notify();
    }

    // The head's record starts in the sink: room for its header, then what
    // it held.
    void Place(Slot& slot) {
        slot.offset = sink_.Size();
        const Bytes room(slot.headerSize);
        sink_.Append(room.data(), room.size());
        MoveHeld(slot);
        slot.placed = true;
        Notify();
    }

    // The head's record is done: the finished records after it go into the
    // sink, and the first unfinished one becomes the head.
    void Advance() {
        while (!stopped_ && head_ < slots_.size()) {
            Slot& slot = slots_[head_];
            if (!slot.done) {
                if (slot.begun && !slot.placed) Place(slot);
                break;
            }
            if (slot.error) {
                Stop(slot.error);
                break;
            }
            if (!slot.placed) {
                slot.offset = sink_.Size();
                sink_.Append(slot.header.data(), slot.header.size());
                slot.length = slot.header.size() + MoveHeld(slot);
                Bytes().swap(slot.header);
            }
            written_(head_, slot.offset, slot.length);
            head_++;
        }
        Notify();
    }

    std::vector<Slot> slots_;
    ByteSink& sink_;
    const PackLimits limits_;
    const std::function<void(size_t, RecordWriter&)>& make_;
    const std::function<void(size_t, uint64_t, uint64_t)>& written_;
#ifndef QUONDA_NO_THREADS
    std::mutex mutex_;
    std::condition_variable changed_;
#else
    int mutex_ = 0;
#endif
    size_t head_ = 0;   // the first record not yet wholly in the sink
    size_t taken_ = 0;  // records handed to a thread
    bool stopped_ = false;
    std::exception_ptr failure_;
};

void RecordWriter::Begin(size_t headerSize) { records_.Begin(index_, headerSize); }
void RecordWriter::Write(const uint8_t* data, size_t length) { records_.Write(index_, data, length); }
void RecordWriter::Restart() { records_.Restart(index_); }
void RecordWriter::Finish(const Bytes& header) { records_.Finish(index_, header); }

void WriteRecordsInOrder(size_t count, ByteSink& sink, const PackLimits& limits,
                         const std::function<void(size_t, RecordWriter&)>& make,
                         const std::function<void(size_t, uint64_t, uint64_t)>& written) {
    PackLimits checked = limits;
    checked.recordsAhead = std::max<size_t>(checked.recordsAhead, 1);
    checked.readChunk = std::max<size_t>(checked.readChunk, 1);
    OrderedRecords records(count, sink, checked, make, written);
#ifndef QUONDA_NO_THREADS
    unsigned threads = limits.threads ? limits.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(count, 1)));
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < threads; i++) helpers.emplace_back([&records] { records.Work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the run is the same, only slower.
    }
    records.Work();
    for (std::thread& helper : helpers) helper.join();
#else
    records.Work();
#endif
    records.Rethrow();
}

namespace {

// Raw DEFLATE at the best compression, fed in pieces; the output does not
// depend on how the input is cut, as no flush is asked for before the end.
// Each thread keeps one and resets it for the next file, which gives the
// bytes of a fresh one.
class Deflater {
public:
    Deflater() {
        if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw BuildError("zlib cannot start deflating");
    }
    ~Deflater() { deflateEnd(&stream_); }
    void Reset() {
        if (deflateReset(&stream_) != Z_OK) throw BuildError("zlib cannot start deflating");
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates the bytes and hands the output on in pieces of `out`'s size.
    template <class Output>
    void Feed(const uint8_t* data, size_t length, bool last, Bytes& out, Output output) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(length);
        for (;;) {
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<uInt>(out.size());
            const int result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) throw BuildError("zlib could not deflate a file");
            const size_t produced = out.size() - stream_.avail_out;
            if (produced > 0) output(out.data(), produced);
            if (last ? result == Z_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0)) return;
        }
    }

private:
    z_stream stream_{};
};

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t length) {
    return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(length)));
}

}  // namespace

PackedFile PackFile(const std::string& path, RecordWriter& writer, const EntrySecret* secret, size_t readChunk) {
    const InputFile file(path);
    const uint64_t size = file.Size();
    if (size > UINT32_MAX) throw BuildError("'" + path + "' is larger than 4 GiB, which needs ZIP64");
    const size_t chunk = std::max<size_t>(readChunk, 1);
    // A file that fits one chunk is read once; a longer one again to store
    // it, and first for its CRC when encrypting (the header holds a CRC byte).
    const bool oneChunk = size <= chunk;
    Bytes input(static_cast<size_t>(std::min<uint64_t>(size, chunk)));
    auto changed = [&path] { return BuildError("'" + Showable(path) + "' changed while it was read"); };

    PackedFile packed;
    packed.size = static_cast<uint32_t>(size);
    uint32_t crc = 0;
    if (oneChunk) {
        file.ReadInto(0, input.data(), input.size());
        crc = Crc(0, input.data(), input.size());
    } else if (secret) {
        for (uint64_t at = 0; at < size; at += chunk) {
            const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk, size - at));
            file.ReadInto(at, input.data(), length);
            crc = Crc(crc, input.data(), length);
        }
    }

    std::unique_ptr<ZipEncryptor> encryptor;
    uint64_t written = 0;
    auto startEncryption = [&] {
        if (!secret) return;
        encryptor = std::make_unique<ZipEncryptor>(*secret->password);
        uint8_t header[12];
        std::copy(*secret->random, *secret->random + 11, header);
        header[11] = static_cast<uint8_t>(crc >> 24);
        encryptor->Encrypt(header, sizeof header);
        writer.Write(header, sizeof header);
        written += sizeof header;
    };
    // Encrypts in place: the bytes are not used again.
    auto put = [&](uint8_t* data, size_t length) {
        if (encryptor) encryptor->Encrypt(data, length);
        writer.Write(data, length);
        written += length;
    };

    uint64_t deflatedSize = 0;
    if (size > 0) {
        startEncryption();
        thread_local Deflater deflater;
        deflater.Reset();
        // Enough for the whole output of a small file at once.
        Bytes out(static_cast<size_t>(std::min<uint64_t>(chunk, size + size / 8 + 64)));
        uint32_t readCrc = 0;
        auto output = [&](uint8_t* data, size_t length) {
            deflatedSize += length;
            put(data, length);
        };
        for (uint64_t at = 0; at < size;) {
            const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk, size - at));
            if (!oneChunk) {
                file.ReadInto(at, input.data(), length);
                readCrc = Crc(readCrc, input.data(), length);
            }
            at += length;
            deflater.Feed(input.data(), length, at == size, out, output);
        }
        if (!oneChunk) {
            if (secret && readCrc != crc) throw changed();
            crc = readCrc;
        }
    }
    packed.crc = crc;
    packed.deflated = size > 0 && deflatedSize < size;
    if (!packed.deflated) {
        writer.Restart();
        written = 0;
        startEncryption();
        if (oneChunk) {
            put(input.data(), input.size());
        } else {
            uint32_t readCrc = 0;
            for (uint64_t at = 0; at < size; at += chunk) {
                const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk, size - at));
                file.ReadInto(at, input.data(), length);
                readCrc = Crc(readCrc, input.data(), length);
                put(input.data(), length);
            }
            if (readCrc != crc) throw changed();
        }
    }
    packed.storedSize = static_cast<uint32_t>(written);
    return packed;
}

}  // namespace quonda
