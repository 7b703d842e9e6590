// Fuzz target: the input is a raw DEFLATE stream that the decoder takes
// straight from memory (the bytes libFuzzer hands over, of exactly their
// size); the output goes through the sink in file mode, with its CRC, to the
// null device.
#include <cstddef>
#include <cstdint>

#include "base/sfx_state.h"
#include "decoder_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (quonda_fuzz::SetUpDecoder(), true);
    (void)ready;
    quonda_fuzz::StartEntry();
    State.InputNext = const_cast<uint8_t*>(data);
    State.InputAvail = static_cast<int>(size);
    State.CompressedLeft = 0;  // nothing to refill from: the stream ends with the input
    quonda_fuzz::DecodeGuarded();
    return 0;
}
