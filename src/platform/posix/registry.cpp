// The registry, read only: default values of keys under HKEY_CLASSES_ROOT,
// stored by tests. Key names are compared without case, as Windows does.
#include <strings.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

std::map<std::string, std::string, NoCase>& ClassesRoot() {
    static std::map<std::string, std::string, NoCase> values;
    return values;
}

}  // namespace

extern "C" LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
    if (key != HKEY_CLASSES_ROOT || !subKey) return ERROR_FILE_NOT_FOUND;
    auto found = ClassesRoot().find(subKey);
    if (found == ClassesRoot().end()) return ERROR_FILE_NOT_FOUND;
    const std::string& bytes = found->second;
    LONG needed = (LONG)bytes.size();
    if (value && size && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (value) std::memcpy(value, bytes.data(), bytes.size());
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

namespace platform {

void SetClassesRootValue(const std::string& subKey, const std::string& bytes) { ClassesRoot()[subKey] = bytes; }

namespace detail {

void ResetRegistry() { ClassesRoot().clear(); }

}  // namespace detail
}  // namespace platform
