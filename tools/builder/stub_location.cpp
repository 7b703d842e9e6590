/*
 * Lists the places a stub may be for a given builder path, returns the first of them that is a
 * regular file, and finds the running program's own path to serve as that builder path.
 */
#include "builder/stub_location.h"

#include <filesystem>
#include <system_error>

#include "builder/build_error.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quonda {

namespace fs = std::filesystem;

std::vector<std::string> StubCandidates(const std::string& builderPath) {
    const fs::path folder = fs::u8path(builderPath).parent_path();
    // lexically_normal folds the "..", so /opt/q/bin/builder yields
    // /opt/q/share/quonda/quonda-sfx.exe.
    std::vector<std::string> candidates = {
        (folder / kStubFileName).u8string(),
        (folder / ".." / "share" / "quonda" / kStubFileName).lexically_normal().u8string(),
    };
#ifdef QUONDA_INSTALLED_STUB
    // The build-time path comes last and is listed only when it was defined.
    candidates.push_back(QUONDA_INSTALLED_STUB);
#endif
    return candidates;
}

std::string FindDefaultStub(const std::string& builderPath) {
    std::string tried;
    for (const std::string& candidate : StubCandidates(builderPath)) {
        std::error_code error;
        // An error from the check, such as no access, counts as a miss; each miss is added to the
        // message.
        if (fs::is_regular_file(fs::u8path(candidate), error)) return candidate;
        tried += "\n  " + candidate;
    }
    throw BuildError("cannot find the stub " + std::string(kStubFileName) + "; name it with --stub. Looked at:" +
                     tried);
}

std::string OwnExecutablePath(const char* argv0) {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of zero means failure and MAX_PATH means a cut-off path; both fall back to argv0.
    if (length > 0 && length < MAX_PATH) return std::string(path, length);
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return self.u8string();
#endif
    return argv0 ? argv0 : "";
}

}  // namespace quonda
