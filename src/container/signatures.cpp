// The ZIP record signatures. They are never stored whole, so that the stub
// image contains none of them (a tool that scans for ZIP records must not
// find a false one in the stub): the data holds only their tails, and
// set-up puts "P" in front of each one in writable state.
#include "base/sfx_state.h"
#include "common/image_constant.h"
#include "container/set_up.h"

#include <string.h>

// The three-byte tails with their terminators, in the order of the signatures
// in State. Not const and external, so the compiler cannot turn the assembly
// below back into whole 32-bit constants.
extern "C" char SignatureTails[5][4];
IMAGE_CONSTANT char SignatureTails[5][4] = {
    {'K', 0x03, 0x04, 0},  // local file header
    {'K', 0x01, 0x02, 0},  // central directory header
    {'K', 0x05, 0x06, 0},  // end of central directory
    {'K', 0x07, 0x08, 0},  // data descriptor / spanning marker
    {'K', '0', '0', 0},    // spanned set that fits one volume
};

void AssembleSignatures(void) {
    static char* const signatures[5] = {State.SigLocal, State.SigCentral, State.SigEnd,
                           State.SigSpan, State.SigSpanOnce};
    for (int i = 0; i < 5; i++) {
        signatures[i][0] = 'P';
        memcpy(signatures[i] + 1, SignatureTails[i], 4);
    }
}
