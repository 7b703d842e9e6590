// Archives made by other tools, at test time: Info-ZIP `zip` and Python's
// zipfile module. Each runs in a scratch folder and returns the archive's
// bytes; a tool that fails throws.
#ifndef QUONDA_TESTS_SUPPORT_ARCHIVE_TOOLS_H
#define QUONDA_TESTS_SUPPORT_ARCHIVE_TOOLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace quonda_test {

// Runs `zip <options> archive.zip <members>` in sourceFolder (a host folder)
// and returns archive.zip. Members are paths relative to sourceFolder.
std::vector<uint8_t> InfoZip(const std::string& sourceFolder, const std::string& options,
                             const std::string& members);

// Runs a Python 3 script with sourceFolder as its current folder and the
// archive's path as sys.argv[1]; the script writes the archive there.
std::vector<uint8_t> PythonZip(const std::string& sourceFolder, const std::string& script);

}  // namespace quonda_test

#endif
