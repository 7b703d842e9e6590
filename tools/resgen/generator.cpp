#include "resgen/generator.h"

#include "resgen/source_writer.h"

namespace resgen {
namespace {

// The offset table as it lies in the stub's data, in front of the stored
// message data: the entries' offsets and a closing zero, little-endian.
Bytes OffsetTableBytes(const std::vector<uint32_t>& offsets) {
    Bytes bytes;
    auto put = [&bytes](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
    };
    for (uint32_t offset : offsets) put(offset);
    put(0);
    return bytes;
}

}  // namespace

Generated Generate(const Resources& resources, const std::vector<DeflateParams>& tries) {
    Generated generated;
    generated.messages = BuildMessageData(resources.texts, resources.mainDialog);
    generated.passwordData = BuildPasswordData(resources.passwordDialog);
    generated.messageBlob = DeflateClean(generated.messages.bytes, "MessageTable", tries,
                                         OffsetTableBytes(generated.messages.offsets));
    generated.passwordBlob = DeflateClean(generated.passwordData, "password dialog template", tries);
    generated.header = WriteHeader(generated);
    generated.source = WriteSource(generated);
    return generated;
}

}  // namespace resgen
