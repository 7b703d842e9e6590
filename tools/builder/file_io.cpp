// Reads through std::FILE held by a unique_ptr; writes through a descriptor
// of a file this process created itself.
#include "builder/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "builder/showable.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quonda {

namespace {

// Builds every errno-based failure message: the action, the quoted path through Showable, and the
// system's text for `error`; it never returns.
[[noreturn]] void Fail(const char* action, const std::string& path, int error) {
    throw BuildError(std::string("cannot ") + action + " '" + Showable(path) + "': " + std::strerror(error));
}

// Names what a non-regular file is for error messages; on Windows only the folder and device cases
// are checked, and anything else falls to the general phrase.
const char* KindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
#ifndef _WIN32
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
#endif
    if (S_ISCHR(mode)) return "a device";
    return "not a regular file";
}

// Seeks with a 64-bit offset, so positions past 2 GiB reach the file even where `long` is 32 bits.
int SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

}  // namespace

InputFile::InputFile(const std::string& path, uint64_t limit) : path_(path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) Fail("open", path, errno);
    // fstat on the descriptor already opened checks the very file that will be read, not whatever
    // the path names a moment later.
    struct stat info {};
    if (fstat(fileno(file_.get()), &info) != 0) Fail("read", path, errno);
    if (!S_ISREG(info.st_mode))
        throw BuildError("'" + Showable(path) + "' is " + KindOf(info.st_mode) + ", not a regular file");
    // The size is taken once here; every later read is bounded by it, so a file that grows
    // afterwards is never read past this length.
    size_ = static_cast<uint64_t>(info.st_size);
    if (size_ > limit)
        throw BuildError("'" + Showable(path) + "' is " + std::to_string(size_) + " bytes long; at most " +
                         std::to_string(limit) + " are read");
}

Bytes InputFile::Read(uint64_t offset, uint64_t length) const {
    // Written as `length > size_ - offset` rather than `offset + length > size_` so large values
    // cannot wrap: size 100, offset 90, length 20 gives 20 > 10 and is refused.
    if (offset > size_ || length > size_ - offset)
        throw BuildError("cannot read '" + Showable(path_) + "': " + std::to_string(length) + " bytes at offset " +
                         std::to_string(offset) + " lie past its end");
    Bytes bytes(static_cast<size_t>(length));
    ReadInto(offset, bytes.data(), bytes.size());
    return bytes;
}

void InputFile::ReadInto(uint64_t offset, uint8_t* out, size_t length) const {
    if (offset > size_ || length > size_ - offset)
        throw BuildError("cannot read '" + Showable(path_) + "': " + std::to_string(length) + " bytes at offset " +
                         std::to_string(offset) + " lie past its end");
    if (SeekTo(file_.get(), offset) != 0) Fail("read", path_, errno);
    // A short read with no stream error means end of file came early, so the file shrank after
    // fstat measured it.
    if (std::fread(out, 1, length, file_.get()) != length) {
        if (std::ferror(file_.get())) Fail("read", path_, errno);
        throw BuildError("cannot read '" + Showable(path_) + "': it became shorter while it was read");
    }
}

Bytes ReadWholeFile(const std::string& path, uint64_t limit) {
    const InputFile file(path, limit);
    return file.Read(0, file.Size());
}

// No regular-file or size check here, so a pipe can be read too; one fread takes up to `limit`
// bytes. A 10-byte file with limit 4096 yields 10 bytes after the resize.
Bytes ReadFileStart(const std::string& path, size_t limit) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) Fail("open", path, errno);
    Bytes bytes(limit);
    const size_t got = std::fread(bytes.data(), 1, limit, file.get());
    if (got < limit && std::ferror(file.get())) Fail("read", path, errno);
    bytes.resize(got);
    return bytes;
}

void CheckOutputPath(const std::string& path, const std::vector<std::string>& inputs) {
    struct stat out {};
#ifdef _WIN32
    if (stat(path.c_str(), &out) != 0) return;  // nothing there yet, or creating it will say why
#else
    // lstat rather than stat, so a link at the output path is reported as a link instead of being
    // judged by its target.
    if (lstat(path.c_str(), &out) != 0) return;
#endif
    if (!S_ISREG(out.st_mode))
        throw BuildError("the output '" + Showable(path) + "' is " + KindOf(out.st_mode) +
                         "; only a regular file is replaced");
    for (const std::string& input : inputs) {
        // An empty input string names no file and is skipped.
        if (input.empty()) continue;
#ifdef _WIN32
        std::error_code error;
        const bool same = std::filesystem::equivalent(std::filesystem::u8path(path), std::filesystem::u8path(input), error);
#else
        struct stat in {};
        // Same device and inode means the same file even when the two paths differ in text, as
        // through a hard link or `..`.
        const bool same = stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
#endif
        if (same)
            throw BuildError("the output '" + Showable(path) + "' is the input '" + Showable(input) +
                             "'; writing it would replace what it is made from");
    }
}

namespace {

// The temporary files that exist, for the handler of SIGINT and SIGTERM,
// which removes them and then ends the program as the signal would have.
// A name is set before the count that covers it and lives in its
// TemporaryFile until its slot is cleared. This is the builder's one piece
// of global state: a signal handler has no other way to its data. Temporary
// files are made and removed on one thread.
constexpr size_t kMaxTemporaries = 4096;
const char* volatile gTemporaries[kMaxTemporaries];
volatile std::sig_atomic_t gTemporaryCount = 0;

const int kCleanupSignals[] = {SIGINT, SIGTERM};

// Runs only the async-signal-safe unlink on names already recorded; `count` is read once so the
// loop bound cannot change during it.
extern "C" void RemoveTemporariesOnSignal(int signal) {
    const std::sig_atomic_t count = gTemporaryCount;
    for (std::sig_atomic_t i = 0; i < count; i++) {
        const char* name = gTemporaries[i];
#ifdef _WIN32
        if (name) _unlink(name);
#else
        if (name) unlink(name);
#endif
    }
    // The handler was installed to run once: the signal, raised again, now
    // takes its default course (once this handler returns, where it is blocked).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The handler is installed while some temporary file exists.
class TemporaryRecord {
public:
    static TemporaryRecord& Get() {
        static TemporaryRecord record;
        return record;
    }

    // Creates a file of a new name beginning `base`, exclusively, records it
    // and returns its descriptor; the name goes into `name`, which must stay
    // in place until Forget(slot).
    int Create(const std::string& base, std::string& name, size_t& slot) {
        // The first empty slot below the count is reused. With slots 0, 1, 2 in use and 1
        // forgotten, the count stays 3 and the next file takes slot 1.
        size_t free = 0;
        while (free < static_cast<size_t>(gTemporaryCount) && gTemporaries[free]) free++;
        if (free >= kMaxTemporaries)
            throw BuildError("more than " + std::to_string(kMaxTemporaries) + " files to write at once");
        // The first user installs the handlers; each successful Create is paired with one Release,
        // through Forget, and each failure releases before it throws.
        if (users_++ == 0) Install();
        std::random_device random;
        for (int attempt = 0; attempt < 64; attempt++) {
            char suffix[16];
            // "-" and eight hex digits make ten characters, which fit the 16-byte buffer with its
            // terminator.
            std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(random()));
            name = base + suffix;
            // No signal between the creation and the record of the name.
            Block();
#ifdef _WIN32
            const int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
            // O_EXCL fails with EEXIST on any existing name, a link included, so a clash simply
            // tries another random suffix, up to 64 times.
            const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
            // errno is saved before Unblock, whose sigprocmask call could overwrite it.
            const int error = errno;
            if (fd >= 0) {
                // The pointer stays valid because `name` is the string owned by TemporaryFile's
                // unique_ptr, which is not changed again until Forget.
                gTemporaries[free] = name.c_str();
                // The count grows only when the slot taken is the one just past it, so every slot
                // the handler scans has been set.
                if (free == static_cast<size_t>(gTemporaryCount)) gTemporaryCount = gTemporaryCount + 1;
                slot = free;
            }
            Unblock();
            if (fd >= 0) return fd;
            if (error != EEXIST) {
                Release();
                Fail("create", name, error);
            }
        }
        Release();
        Fail("create", base + "-*", EEXIST);
    }

    // The file in `slot` is no longer temporary (renamed) or no longer
    // there (removed).
    void Forget(size_t slot) {
        Block();
        gTemporaries[slot] = nullptr;
        size_t count = static_cast<size_t>(gTemporaryCount);
        while (count > 0 && !gTemporaries[count - 1]) count--;
        gTemporaryCount = static_cast<std::sig_atomic_t>(count);
        Unblock();
        Release();
    }

private:
    void Release() {
        if (--users_ == 0) Restore();
    }
    void Install() {
#ifdef _WIN32
        for (size_t i = 0; i < 2; i++) previous_[i] = std::signal(kCleanupSignals[i], RemoveTemporariesOnSignal);
#else
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesOnSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : kCleanupSignals) sigaddset(&action.sa_mask, signal);
        // SA_RESETHAND restores the default action on delivery, and the mask blocks both signals
        // while the handler runs, so it is not entered twice.
        action.sa_flags = SA_RESETHAND;
        for (size_t i = 0; i < 2; i++) sigaction(kCleanupSignals[i], &action, &previous_[i]);
#endif
    }
    void Restore() {
        Block();
#ifdef _WIN32
        for (size_t i = 0; i < 2; i++) std::signal(kCleanupSignals[i], previous_[i]);
#else
        for (size_t i = 0; i < 2; i++) sigaction(kCleanupSignals[i], &previous_[i], nullptr);
#endif
        Unblock();
    }
#ifdef _WIN32
    void Block() {}
    void Unblock() {}
    void (*previous_[2])(int);
#else
    void Block() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kCleanupSignals) sigaddset(&set, signal);
        // The prior mask is kept in `saved_`, and Unblock restores exactly it rather than
        // unblocking unconditionally.
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    void Unblock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    struct sigaction previous_[2];
    sigset_t saved_;
#endif
    size_t users_ = 0;
};

bool WriteAll(int fd, const uint8_t* data, size_t length, int& error) {
    size_t done = 0;
    while (done < length) {
        // Writes at most 1 GiB per call, so the count fits Windows' unsigned argument and its int
        // result. Three gigabytes take three calls.
        const size_t chunk = std::min<size_t>(length - done, size_t{1} << 30);
#ifdef _WIN32
        const int wrote = _write(fd, data + done, static_cast<unsigned>(chunk));
#else
        const ssize_t wrote = write(fd, data + done, chunk);
#endif
        // An interrupted write is retried; a write of zero bytes is reported as EIO so the loop
        // cannot spin forever.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

int CloseFile(int fd) {
#ifdef _WIN32
    return _close(fd);
#else
    return close(fd);
#endif
}

bool SeekFile(int fd, uint64_t offset) {
#ifdef _WIN32
    return _lseeki64(fd, static_cast<int64_t>(offset), SEEK_SET) >= 0;
#else
    return lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
#endif
}

void RemoveFile(const std::string& name) { std::remove(name.c_str()); }

constexpr size_t kWriteBufferSize = size_t{1} << 20;

}  // namespace

TemporaryFile::TemporaryFile(const std::string& base, const std::string& shownAs)
    : name_(std::make_unique<std::string>()), shownAs_(shownAs) {
    // The name lives on the heap so its address stays fixed for the signal handler while this
    // object exists.
    fd_ = TemporaryRecord::Get().Create(base, *name_, slot_);
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) CloseFile(fd_);
    // The file is removed before its slot is freed, so at every moment the handler can still find
    // any file that exists.
    if (!kept_) {
        RemoveFile(*name_);
        TemporaryRecord::Get().Forget(slot_);
    }
}

void TemporaryFile::Flush() {
    int error = 0;
    if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size(), error)) Fail("write", shownAs_, error);
    buffer_.clear();
}

void TemporaryFile::Append(const uint8_t* data, size_t length) {
    if (fd_ < 0) throw BuildError("cannot write '" + Showable(shownAs_) + "': it is closed");
    // `size_` counts buffered bytes too, so Size and the range checks see what has been appended,
    // not only what reached the disk.
    size_ += length;
    // With 1 MiB of buffer, 900 KiB buffered plus 200 KiB appended overflows it: the 900 KiB are
    // flushed and the 200 KiB start a new buffer, while an append of 1 MiB or more skips the
    // buffer.
    if (buffer_.size() + length <= kWriteBufferSize) {
        buffer_.insert(buffer_.end(), data, data + length);
        return;
    }
    Flush();
    int error = 0;
    if (length >= kWriteBufferSize) {
        if (!WriteAll(fd_, data, length, error)) Fail("write", shownAs_, error);
    } else {
        buffer_.assign(data, data + length);
    }
}

void TemporaryFile::WriteAt(uint64_t offset, const uint8_t* data, size_t length) {
    if (offset > size_ || length > size_ - offset)
        throw BuildError("cannot write '" + Showable(shownAs_) + "': a write past its end");
    // Buffered bytes must reach the file before seeking, or they would land at the wrong offset;
    // afterwards the position returns to the end so later appends continue there.
    Flush();
    int error = 0;
    if (!SeekFile(fd_, offset) || !WriteAll(fd_, data, length, error) || !SeekFile(fd_, size_))
        Fail("write", shownAs_, error ? error : errno);
}

void TemporaryFile::Truncate(uint64_t size) {
    if (size > size_) throw BuildError("cannot write '" + Showable(shownAs_) + "': a cut past its end");
    Flush();
#ifdef _WIN32
    const bool cut = _chsize_s(fd_, static_cast<int64_t>(size)) == 0;
#else
    const bool cut = ftruncate(fd_, static_cast<off_t>(size)) == 0;
#endif
    // The position moves to the new end so that the next Append follows the cut rather than
    // leaving a gap.
    if (!cut || !SeekFile(fd_, size)) Fail("write", shownAs_, errno);
    size_ = size;
}

void TemporaryFile::Close() {
    if (fd_ < 0) return;
    Flush();
    const int fd = fd_;
    // The descriptor is marked closed before close is called, so the destructor never closes it a
    // second time, even if close fails.
    fd_ = -1;
    if (CloseFile(fd) != 0) Fail("write", shownAs_, errno);
}

void TemporaryFile::MoveTo(const std::string& path) {
    Close();
    std::error_code error;
    // If the rename fails, `kept_` stays false and the destructor removes the temporary file.
    std::filesystem::rename(std::filesystem::u8path(*name_), std::filesystem::u8path(path), error);
    if (error) throw BuildError("cannot write '" + Showable(path) + "': " + error.message());
    kept_ = true;
    TemporaryRecord::Get().Forget(slot_);
}

void WriteFilesTogether(const std::vector<FileToWrite>& files, const std::vector<std::string>& inputs) {
    // Every path is checked before any temporary file is created.
    for (const FileToWrite& file : files) CheckOutputPath(file.path, inputs);
    // Every file is written under a name of its own and renamed when all are
    // complete, so that a failure leaves no partial file, nor a damaged
    // earlier one.
    std::vector<std::unique_ptr<TemporaryFile>> temporaries;
    for (const FileToWrite& file : files) {
        // Create adds "-" and eight hex digits to `path + kTemporaryNameMark`. If anything throws,
        // the vector's destructors remove every temporary file not yet moved.
        temporaries.push_back(std::make_unique<TemporaryFile>(file.path + kTemporaryNameMark, file.path));
        temporaries.back()->Append(file.bytes->data(), file.bytes->size());
        temporaries.back()->Close();
    }
    // The renames start only after every file has been written and closed.
    for (size_t i = 0; i < files.size(); i++) temporaries[i]->MoveTo(files[i].path);
}

void WriteWholeFile(const std::string& path, const Bytes& bytes, const std::vector<std::string>& inputs) {
    WriteFilesTogether({{path, &bytes}}, inputs);
}

}  // namespace quonda
