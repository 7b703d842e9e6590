// Fuzz target: the input is a raw DEFLATE stream read from an entry's data
// in a file, so NextByte runs dry every 2048 bytes and FillInput refills the
// input buffer, the way an extraction reads the archive; the output goes
// through the sink in file mode to the null device.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/sfx_state.h"
#include "decoder_harness.h"
#include "platform/posix/test_control.h"

namespace {

// The entry's data: a temporary file, rewritten for every input, and the
// layer's handle on it, which plays the archive.
struct EntryFile {
    int descriptor = -1;
    HFILE handle = HFILE_ERROR;
};

EntryFile OpenEntryFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/quonda-fuzz-XXXXXX";
    EntryFile file;
    file.descriptor = mkstemp(&path[0]);
    if (file.descriptor >= 0) {
        file.handle = _lopen(platform::WindowsPath(path).c_str(), OF_READ);
        unlink(path.c_str());  // both descriptors keep it while the process lives
    }
    if (file.handle == HFILE_ERROR) {
        std::fprintf(stderr, "inflate_refill_fuzzer: cannot make the entry file %s\n", path.c_str());
        std::abort();
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const EntryFile entry = (quonda_fuzz::SetUpDecoder(), OpenEntryFile());
    if (ftruncate(entry.descriptor, 0) != 0 ||
        pwrite(entry.descriptor, data, size, 0) != static_cast<ssize_t>(size) ||
        _llseek(entry.handle, 0, FILE_BEGIN) != 0) {
        std::perror("inflate_refill_fuzzer: writing the entry file");
        std::abort();
    }
    quonda_fuzz::StartEntry();
    State.ArchiveFile = entry.handle;
    State.CompressedLeft = static_cast<uint32_t>(size);
    State.InputNext = State.InputBuffer;
    State.InputAvail = 0;  // the first NextByte fills the buffer
    quonda_fuzz::DecodeGuarded();
    return 0;
}
