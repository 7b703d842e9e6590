// A scratch host folder for one test, removed with everything in it when the
// test's fixture goes.
#ifndef QUONDA_TESTS_SUPPORT_SCRATCH_FOLDER_H
#define QUONDA_TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quonda_test {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        std::string pattern = "/tmp/quonda-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace quonda_test

#endif
