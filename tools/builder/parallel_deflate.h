// Records of an archive made on several threads at once and written in their
// order: each thread makes one record at a time (a file read, deflated and
// perhaps encrypted as it goes), holding at most a bounded part of it in
// memory until the records before it are written; the record whose turn it
// is goes straight to the sink. The bytes do not depend on the number of
// threads.
#ifndef QUONDA_BUILDER_PARALLEL_DEFLATE_H
#define QUONDA_BUILDER_PARALLEL_DEFLATE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "builder/byte_buffer.h"

namespace quonda {

struct PackLimits {
    unsigned threads = 0;                     // 0: one per processor
    size_t readChunk = size_t{1} << 20;       // bytes of a file read, deflated or written at a time
    size_t heldPerRecord = size_t{4} << 20;   // bytes a record waiting for its turn may hold
    size_t recordsAhead = 8;                  // records started past the one whose turn it is
    // Set: a record waiting for its turn that outgrows heldPerRecord goes on
    // into a nameless file in this folder, instead of waiting with its thread.
    std::string spillFolder;
};

class OrderedRecords;

// What a record's maker writes through: a header of a size given first,
// whose bytes are given last, and the data in between.
class RecordWriter {
public:
    // Before anything else: the header takes `headerSize` bytes.
    void Begin(size_t headerSize);
    void Write(const uint8_t* data, size_t length);
    // Drops the data written since Begin.
    void Restart();
    // Last: the header, of the size given to Begin.
    void Finish(const Bytes& header);

private:
    friend class OrderedRecords;
    RecordWriter(OrderedRecords& records, size_t index) : records_(records), index_(index) {}
    OrderedRecords& records_;
    size_t index_;
};

// Makes records 0 to count - 1 with make(index, writer), on up to
// limits.threads threads, and appends them to `sink` in that order; after
// record i is in the sink, written(i, offset, length) is called, in order
// and on one thread at a time. An exception from make or written stops the
// run: the one of the lowest record is thrown (as a run on one thread
// would), after every thread has stopped.
void WriteRecordsInOrder(size_t count, ByteSink& sink, const PackLimits& limits,
                         const std::function<void(size_t, RecordWriter&)>& make,
                         const std::function<void(size_t, uint64_t, uint64_t)>& written);

// The traditional encryption of a file's record: the password and the 11
// random bytes of its header.
struct EntrySecret {
    const std::string* password;
    const uint8_t (*random)[11];
};

struct PackedFile {
    uint32_t crc = 0;
    uint32_t size = 0;            // the file's
    uint32_t storedSize = 0;      // the record's data, with the encryption header
    bool deflated = false;
};

// Writes the data of the file at `path`: raw DEFLATE at the best
// compression (the bytes depend only on the file), or the file as it is
// when that is not smaller; encrypted when `secret` is given. Reads the file
// in chunks of `readChunk` bytes, twice when it must store or encrypt a
// file longer than that; throws BuildError for a file that cannot be read,
// is too large, or changes between the readings.
PackedFile PackFile(const std::string& path, RecordWriter& writer, const EntrySecret* secret, size_t readChunk);

}  // namespace quonda

#endif
