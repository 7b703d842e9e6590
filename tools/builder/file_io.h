// File reads and writes for the command line; failures throw BuildError
// naming the file and the reason.
//
// Reads are bounded: an input is a regular file of a known size, read no
// further than that size and refused past a limit, so a device or a pipe
// never keeps the builder reading. Writes go to a temporary file of a new
// name beside the output, created exclusively (a link or file planted under
// any name is never opened), renamed over the output once complete, and
// removed after a failure and on SIGINT or SIGTERM.
#ifndef QUONDA_BUILDER_FILE_IO_H
#define QUONDA_BUILDER_FILE_IO_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/byte_buffer.h"

namespace quonda {

// The largest input read: a self-extractor cannot hold more (the stub opens
// its own file with 32-bit signed seeks).
constexpr uint64_t kMaxInputSize = 0x7FFFFFFF;

// A regular file opened for reading by offset. Throws BuildError for a file
// that cannot be opened, that is not a regular file (a folder, a device, a
// pipe) or that is larger than `limit`.
class InputFile {
public:
    InputFile(const std::string& path, uint64_t limit = kMaxInputSize);
    uint64_t Size() const { return size_; }
    // Exactly `length` bytes from `offset`; throws when the file ends first.
    Bytes Read(uint64_t offset, uint64_t length) const;
    // The same into `out`.
    void ReadInto(uint64_t offset, uint8_t* out, size_t length) const;

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    uint64_t size_ = 0;
};

// A regular file whole (see InputFile).
Bytes ReadWholeFile(const std::string& path, uint64_t limit = kMaxInputSize);

// At most `limit` bytes from the start of a file of any kind that can be
// read (a pipe too): for a password file, whose first line is all that counts.
Bytes ReadFileStart(const std::string& path, size_t limit);

// Refuses an output path that exists and is not a regular file (a link, a
// folder, a device), or that is the same file (device and inode) as one of
// `inputs`; an output that does not exist yet, or is another regular file,
// passes.
void CheckOutputPath(const std::string& path, const std::vector<std::string>& inputs);

// Writes the bytes to path, replacing it only once all of them are written:
// after a failure neither a partial file nor a temporary one is left.
// `inputs` as for CheckOutputPath.
void WriteWholeFile(const std::string& path, const Bytes& bytes, const std::vector<std::string>& inputs = {});

// The temporary file of an output is named the output's name, this mark, a
// "-" and eight hexadecimal digits.
constexpr char kTemporaryNameMark[] = ".quonda-part";

// A file of a new name beginning `base`, created exclusively (a link or file
// planted under any name is never opened) and removed again when the object
// goes, after a failure, or on SIGINT or SIGTERM, unless it was moved to its
// final name. Failures name the file as `shownAs`, the output it becomes.
class TemporaryFile : public ByteSink {
public:
    TemporaryFile(const std::string& base, const std::string& shownAs);
    ~TemporaryFile() override;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Name() const { return *name_; }
    void Append(const uint8_t* data, size_t length) override;
    void WriteAt(uint64_t offset, const uint8_t* data, size_t length) override;
    void Truncate(uint64_t size) override;
    uint64_t Size() const override { return size_; }
    // Writes what is buffered and closes the file; it can be read by name then.
    void Close();
    // Closes the file and renames it to `path`: it is no longer temporary.
    void MoveTo(const std::string& path);

private:
    void Flush();

    std::unique_ptr<std::string> name_;  // stays in place: the signal handler reads it
    std::string shownAs_;
    int fd_ = -1;
    size_t slot_ = 0;
    uint64_t size_ = 0;
    Bytes buffer_;
    bool kept_ = false;
};

struct FileToWrite {
    std::string path;
    const Bytes* bytes;
};

// Writes the files, replacing them only once every one of them is written
// in full: after a failure none of them has changed and no temporary file
// is left. Every path must pass CheckOutputPath with `inputs` first.
void WriteFilesTogether(const std::vector<FileToWrite>& files, const std::vector<std::string>& inputs = {});

}  // namespace quonda

#endif
