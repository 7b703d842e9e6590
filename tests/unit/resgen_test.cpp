// The resource generator (tools/resgen): what it refuses to store, how it
// falls back to other zlib settings, and that the streams it writes end
// exactly where the stub's decoder stops reading.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "codec/inflate.h"
#include "container/set_up.h"
#include "platform/posix/test_control.h"
#include "resgen/generator.h"
#include "resgen/resgen_error.h"
#include "resources/message_table.h"
#include "support/inflate_driver.h"

namespace {

using resgen::Bytes;
using quonda_test::RandomBytes;
using resgen::DeflateParams;
using resgen::DialogTemplate;
using resgen::Resources;

// A dialog with its font (style DS_SETFONT) and one button; each character
// of the title adds 2 bytes.
DialogTemplate SmallDialog(size_t titleChars = 0) {
    DialogTemplate dialog;
    dialog.name = "small";
    dialog.style = 0x80000040;
    dialog.title = std::u16string(titleChars, u't');
    dialog.pointSize = 8;
    dialog.face = u"MS Sans Serif";
    dialog.controls.push_back({1, {0x0080, {}}, u"OK", 0x50000000, 1, 2, 30, 12});
    return dialog;
}

Resources Plain() { return Resources{std::vector<std::string>(52, "text"), SmallDialog(), SmallDialog()}; }

// Plain resources whose decoded MessageTable takes exactly `total` bytes.
Resources WithMessageData(size_t total) {
    Resources resources = Plain();
    const size_t rest = 51 * 5 + resgen::SerializeDialog(resources.mainDialog).size() + 8 + 1;
    resources.texts[0] = std::string(total - rest, 'm');
    return resources;
}

// Plain resources whose decoded password dialog takes exactly `total` bytes (even).
Resources WithPasswordData(size_t total) {
    Resources resources = Plain();
    const size_t base = resgen::SerializeDialog(SmallDialog()).size() + 8;
    resources.passwordDialog = SmallDialog((total - base) / 2);
    return resources;
}

// What Generate refuses with, or "" when it accepts.
std::string RefusalOf(const Resources& resources,
                      const std::vector<DeflateParams>& tries = resgen::AllDeflateParams()) {
    try {
        resgen::Generate(resources, tries);
        return "";
    } catch (const resgen::ResgenError& error) {
        return error.what();
    }
}

const std::vector<DeflateParams> kStoredOnly = {{0, Z_DEFAULT_STRATEGY, 8}};

TEST(Resgen, RefusesDataTheStubsBlocksCannotHold) {
    Resources fiftyOne = Plain();
    fiftyOne.texts.pop_back();
    struct Case {
        const char* name;
        Resources resources;
        std::vector<std::string> refusal;  // words the message holds; none: accepted
    } cases[] = {
        {"MessageTable of 5617 bytes", WithMessageData(5617), {}},
        {"MessageTable of 5618 bytes", WithMessageData(5618), {"MessageTable", "5618", "5617"}},
        {"password dialog of 600 bytes", WithPasswordData(600), {}},
        {"password dialog of 602 bytes", WithPasswordData(602), {"password dialog", "602", "600"}},
        {"51 texts", fiftyOne, {"52 texts", "51"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = RefusalOf(c.resources);
        if (c.refusal.empty()) EXPECT_EQ(refusal, "");
        else EXPECT_NE(refusal, "");
        for (const std::string& word : c.refusal) EXPECT_NE(refusal.find(word), std::string::npos) << refusal;
    }
}

struct Sequence {
    std::string bytes;
    const char* named;  // a word of its name in the refusal
};

const Sequence kForbidden[] = {
    {std::string("PK\x01\x02", 4), "central directory"},
    {std::string("PK\x03\x04", 4), "local header"},
    {std::string("PK\x05\x06", 4), "end record"},
    {std::string("PK\x07\x08", 4), "spanning"},
    {"PK00", "single-volume"},
    {std::string("QDX\x01sfx\x02", 8), "marker"},
};

// Stored blocks (level 0) keep the data as they are, so a sequence in the
// data is in the blob.
TEST(Resgen, RefusesABlobHoldingASignatureOrTheMarker) {
    for (const Sequence& s : kForbidden) {
        SCOPED_TRACE(s.named);
        Resources resources = Plain();
        resources.texts[5] = "before " + s.bytes + " after";
        const std::string refusal = RefusalOf(resources, kStoredOnly);
        EXPECT_NE(refusal.find(s.named), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("MessageTable"), std::string::npos) << refusal;
    }
    // A dialog holds "PK" 3 4 where its x and y are 0x4B50 and 0x0403.
    Resources resources = Plain();
    resources.passwordDialog.x = 0x4B50;
    resources.passwordDialog.y = 0x0403;
    const std::string refusal = RefusalOf(resources, kStoredOnly);
    EXPECT_NE(refusal.find("password dialog"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("local header"), std::string::npos) << refusal;
}

TEST(Resgen, FallsBackToAnotherSettingThatStoresTheDataClean) {
    for (const Sequence& s : kForbidden) {
        SCOPED_TRACE(s.named);
        Resources resources = Plain();
        resources.texts[5] = "before " + s.bytes + " after";
        const resgen::Generated generated =
            resgen::Generate(resources, {kStoredOnly[0], {9, Z_DEFAULT_STRATEGY, 8}});
        EXPECT_EQ(generated.messageBlob.params.level, 9);
        EXPECT_EQ(resgen::FindForbidden(generated.messageBlob.bytes), "");
    }
}

TEST(Resgen, GeneratedSourceNamesTheSizesAndHoldsTheTableBeforeTheBlob) {
    const resgen::Generated generated = resgen::Generate(Plain());
    const std::string textBytes = std::to_string(generated.messages.textBytes);
    EXPECT_NE(generated.header.find("#define MESSAGE_TEXT_BYTES  " + textBytes), std::string::npos);
    EXPECT_NE(generated.header.find("#define MESSAGE_BLOB_BYTES  " +
                                    std::to_string(generated.messageBlob.bytes.size())),
              std::string::npos);
    EXPECT_NE(generated.header.find("#define PASSWORD_BLOB_BYTES " +
                                    std::to_string(generated.passwordBlob.bytes.size())),
              std::string::npos);
    // The 53 offsets (the last is entry 52's, the texts' length), the closing zero, then the blob.
    const size_t table = generated.source.find("MessageTableData = {");
    const size_t closing = generated.source.find(textBytes + "u, 0u,", table);
    const size_t blob = generated.source.find("0x", table);
    ASSERT_NE(closing, std::string::npos) << generated.source;
    EXPECT_LT(closing, blob);
}

// ---- The streams against the stub's decoder ----

// Words of messages, now and then with a stray letter.
Bytes TextLike(size_t size, unsigned seed) {
    static const char* const words[] = {"unzip ", "folder ", "the ", "file ",
                                        "%s ",    "disk\n",  "Zip ", "password "};
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        std::string word = words[random() % 8];
        if (random() % 3 == 0) word += static_cast<char>('a' + random() % 26);
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

// zlib's own stream of data, closed with Z_FINISH.
Bytes ZlibFinished(const Bytes& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Decodes `stream` as the stub decodes a blob; fails the test if the decoder
// asked for a byte past its end or left one unused.
Bytes DecodeLikeTheStub(const Bytes& stream, size_t size) {
    Bytes out(size);
    DecodeResource(stream.data(), static_cast<uint32_t>(stream.size()), out.data());
    EXPECT_EQ(BitsPastEnd, 0);
    EXPECT_EQ(State.InputAvail, 0);
    EXPECT_EQ(State.OutputNext - out.data(), static_cast<ptrdiff_t>(size));
    return out;
}

class ResgenStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Reset();
        ResetState();
        AllocateBuffers();
    }
    void TearDown() override { platform::Reset(); }
};

TEST_F(ResgenStreamTest, EveryStreamEndsWhereTheStubsDecoderStopsReading) {
    struct Sample {
        const char* name;
        Bytes data;
    } samples[] = {
        {"nothing", {}},
        {"text", TextLike(5000, 1)},
        {"short text", TextLike(37, 2)},
        {"random bytes", RandomBytes(3000, 3)},
        {"runs past the window", Bytes(70000, 'a')},
    };
    for (const Sample& s : samples) {
        for (int level = 0; level <= 9; level++) {
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
                SCOPED_TRACE(std::string(s.name) + ", level " + std::to_string(level) + ", strategy " +
                             std::to_string(strategy));
                const Bytes stream = resgen::RawDeflate(s.data, {level, strategy, 8});
                EXPECT_EQ(DecodeLikeTheStub(stream, s.data.size()), s.data);
            }
        }
    }
}

// A stream zlib closes itself now and then ends in a dynamic block whose end
// code the decoder looks past (when a longer code shares its first 9 bits).
// Found here by trying texts; the generator's stream of the same text ends
// where the decoder stops.
TEST_F(ResgenStreamTest, ATextThatZlibAloneEndsTooSoonIsStoredToTheEnd) {
    Bytes text;
    for (unsigned seed = 1; seed <= 2000 && text.empty(); seed++) {
        Bytes candidate = TextLike(100 + seed * 37 % 4000, seed);
        Bytes out(candidate.size());
        const Bytes stream = ZlibFinished(candidate);
        DecodeResource(stream.data(), static_cast<uint32_t>(stream.size()), out.data());
        if (BitsPastEnd != 0 && out == candidate) text = candidate;
    }
    ASSERT_FALSE(text.empty()) << "no text found that zlib's own stream ends too soon for";
    EXPECT_EQ(DecodeLikeTheStub(resgen::RawDeflate(text, {9, Z_DEFAULT_STRATEGY, 8}), text.size()), text);
}

}  // namespace
