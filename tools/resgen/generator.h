// The resource generator: from the declared texts and dialog templates to the
// C++ source the stub is built with.
#ifndef QUONDA_RESGEN_GENERATOR_H
#define QUONDA_RESGEN_GENERATOR_H

#include <string>
#include <vector>

#include "resgen/decoded_data.h"
#include "resgen/dialog_template.h"
#include "resgen/raw_deflate.h"

namespace resgen {

struct Resources {
    std::vector<std::string> texts;  // MessageTable entries 0 to 51, OEM code page bytes
    DialogTemplate mainDialog;       // entry 52
    DialogTemplate passwordDialog;
};

struct Generated {
    DecodedMessages messages;
    StoredBlob messageBlob;
    Bytes passwordData;
    StoredBlob passwordBlob;
    std::string header;  // resources/message_data.h
    std::string source;  // the .cpp that defines the stored data
};

// Throws ResgenError when the data do not fit the stub's blocks or cannot be
// stored clean with any of `tries`.
Generated Generate(const Resources& resources, const std::vector<DeflateParams>& tries = AllDeflateParams());

}  // namespace resgen

#endif
