// The StubHeader instance. It must stay in the initialised, file-backed data
// of the image with its bytes intact, because the builder finds it by its
// marker and rewrites it in the finished file. It is a plain (not const)
// global defined alone in this file, so the compiler cannot assume its values
// and fold them into the code; nothing in the program writes it, and in the
// stub it lies among the read-only constants.
#include "base/stub_header.h"
#include "common/image_constant.h"

__attribute__((used)) IMAGE_CONSTANT SfxStubHeader StubHeader = {
    {'Q', 'D', 'X', 0x01, 's', 'f', 'x', 0x02},  // marker
    0,                                           // stub CRC: no check
    0, 0, 0,                                     // ZIP data, TextBlock, end-record offsets
    0,                                           // total size
    0,                                           // flags
    {0},                                         // reserved
    0,                                           // complete marker: not completed
    {8, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // reserved: the u32 value 8
    0,                                           // entry point
    {0},                                         // reserved
};
