// Files through std::FILE held by a unique_ptr, so every path closes them.
#include "builder/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>

namespace quonda {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void Fail(const char* action, const std::string& path, int error) {
    throw BuildError(std::string("cannot ") + action + " '" + path + "': " + std::strerror(error));
}

}  // namespace

Bytes ReadWholeFile(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) Fail("open", path, errno);
    Bytes bytes;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    if (std::ferror(file.get())) Fail("read", path, errno);
    return bytes;
}

namespace {

std::string TemporaryName(const std::string& path) { return path + ".quonda-part"; }

void WriteTemporary(const std::string& path, const Bytes& bytes) {
    const std::string temporary = TemporaryName(path);
    FileHandle file(std::fopen(temporary.c_str(), "wb"));
    if (!file) Fail("create", temporary, errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const int error = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        const int reason = written ? errno : error;
        std::remove(temporary.c_str());
        Fail("write", path, reason);
    }
}

}  // namespace

void WriteFilesTogether(const std::vector<FileToWrite>& files) {
    // Every file is written under a name of its own and renamed when all are
    // complete, so that a failure leaves no partial file, nor a damaged
    // earlier one.
    size_t written = 0;
    try {
        for (; written < files.size(); written++) WriteTemporary(files[written].path, *files[written].bytes);
    } catch (...) {
        for (size_t i = 0; i < written; i++) std::remove(TemporaryName(files[i].path).c_str());
        throw;
    }
    for (size_t i = 0; i < files.size(); i++) {
        std::error_code error;
        std::filesystem::rename(std::filesystem::u8path(TemporaryName(files[i].path)),
                                std::filesystem::u8path(files[i].path), error);
        if (error) {
            for (size_t j = i; j < files.size(); j++) std::remove(TemporaryName(files[j].path).c_str());
            throw BuildError("cannot write '" + files[i].path + "': " + error.message());
        }
    }
}

void WriteWholeFile(const std::string& path, const Bytes& bytes) { WriteFilesTogether({{path, &bytes}}); }

}  // namespace quonda
