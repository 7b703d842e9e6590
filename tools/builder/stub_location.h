// Where the builder finds its stub when none is named: quonda-sfx.exe beside
// the builder itself, then in ../share/quonda/ from the builder's folder (the
// layout `cmake --install` makes), then in the data folder it was installed
// for.
#ifndef QUONDA_BUILDER_STUB_LOCATION_H
#define QUONDA_BUILDER_STUB_LOCATION_H

#include <string>
#include <vector>

namespace quonda {

constexpr char kStubFileName[] = "quonda-sfx.exe";

// The places looked at, in order, for a builder running from `builderPath`.
std::vector<std::string> StubCandidates(const std::string& builderPath);

// The first candidate that exists; throws BuildError naming every place
// looked at when there is none.
std::string FindDefaultStub(const std::string& builderPath);

// The running program's own path (argv0 when the system cannot tell).
std::string OwnExecutablePath(const char* argv0);

}  // namespace quonda

#endif
