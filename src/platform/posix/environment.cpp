// Environment variables, the Windows folder and the ANSI code page.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>
#include <string>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

const char* const DefaultWindowsDirectory = "C:\\WINDOWS";
const UINT DefaultAnsiCodePage = 1252;

struct Override {
    bool present;
    std::string value;
};

// Variable names compare without regard to case, as on Windows.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct Environment {
    std::map<std::string, Override, NoCase> overrides;
    std::string windowsDirectory = DefaultWindowsDirectory;
    UINT ansiCodePage = DefaultAnsiCodePage;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

// The length without the terminator when the text fits, else the size the
// buffer needs, terminator included.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) return (DWORD)text.size() + 1;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return (DWORD)text.size();
}

}  // namespace

extern "C" DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const char* value = nullptr;
    auto found = Env().overrides.find(name);
    if (found != Env().overrides.end()) {
        if (found->second.present) value = found->second.value.c_str();
    } else {
        value = getenv(name);
    }
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOut(value, buffer, size);
}

extern "C" UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return CopyOut(Env().windowsDirectory, buffer, size);
}

extern "C" UINT GetACP(void) { return Env().ansiCodePage; }

namespace platform {

// A null value hides the variable even when the host has it.
void SetEnv(const std::string& name, const char* value) {
    Env().overrides[name] = value ? Override{true, value} : Override{false, ""};
}

void SetWindowsDirectory(const std::string& windowsPath) { Env().windowsDirectory = windowsPath; }

void SetAnsiCodePage(UINT codePage) { Env().ansiCodePage = codePage; }

namespace detail {

void ResetEnvironment() { Env() = Environment(); }

}  // namespace detail
}  // namespace platform
