// The MessageTable and the password dialog template as the stub decodes them
// from its data: the texts, both dialog templates, the code-page conversion
// of the texts alone, the guard bytes, and running out of memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fixed_texts.h"
#include "base/guard.h"
#include "base/sfx_state.h"
#include "codec/inflate.h"
#include "container/set_up.h"
#include "platform/posix/test_control.h"
#include "resgen/decoded_data.h"
#include "resgen/raw_deflate.h"
#include "resources/message_data.h"
#include "resources/message_table.h"
#include "support/own_file_fixture.h"

namespace {

using quonda_test::RunGuarded;

// Entries 0 to 51 as they must read, byte for byte; null where the text is the
// program's own wording, which MessageTableTest.OwnWordingSaysWhatItMust checks.
const char* const kTexts[52] = {
    "This is an incomplete self-extractor;\nplease re-create the file and try again.",
    "Please insert disk %d in drive %s.",
    "Please insert last disk of set in drive %s.",
    "No disk or invalid disk in drive.\nPlease insert disk number %d.",
    "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number %d.",
    "No password specified",
    "Incorrect password specified",
    "NOAUTO",
    "Setup",
    "AUTO",
    "This 32-bit self-extracting Zip file requires Windows 95, 98 or NT",  // 10
    "Abort unzip operation?",
    "File %s is in use by the system.  Skipping ...",
    "Unzip Aborted",
    "Error %d running command %s",
    "Error changing to \"Unzip To\" folder",
    "File %s already exists.  Overwrite file?",
    "No folder specified.",
    "\\TEMP",
    "This file is intended for use under Windows 95, 98, or a system with compatible long "
    "filename support.\nOn the version of Windows you are currently running, any long filenames "
    "will probably be truncated and improper operation may result.\n\nContinue anyway?",
    "TEMP=",  // 20
    "%d file(s) unzipped successfully",
    "To unzip all files in %s to the specified folder press the Unzip button.",
    "Quonda",
    "extensions",
    "When &done unzipping open: ",
    "",
    nullptr,
    "Can't create output file: %s",
    "Unsupported compression method",
    "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer error.",  // 30
    "Invalid ZIP header.  Possible cause: file transfer error.",
    "Could not create \"%s\" - unzip operation cancelled.",
    "Error in folder name specfied on the command line.",
    "Unzipping %s",
    "Error writing to %s.  Possible cause: disk full.",
    "Error reading %s.  Possible cause: bad disk or file transfer error.",
    "I/O error on file.  Possible cause: file transfer error.",
    "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the folder "
    "specified in the \"Unzip To Folder\" field. This folder will be created if it does not "
    "exist.\n\nYou can also unzip this file with a standard zip utility like Quonda or PKUNZIP.",
    "Zip file is damaged, truncated, or has been changed since it was created.   "
    "If you downloaded this file, try downloading again.",
    nullptr,  // 40
    "Zip contains an unsafe file name: %s - unzip operation cancelled.",
    "",
    nullptr,
    nullptr,
    "Drive %s is not a valid drive, unzip operation cancelled.",
    "Cannot use command file %s\nWindows does not have a program associated to run with it.",
    "TMP=",
    "Unzip to Folder:",
    "TEMP",
    "Zip contains filenames longer than are allowed by\nWindows. Quonda Self-Extractor cannot "
    "process this\nZip file.",  // 50
    "this self-extractor file",
};

// ---- Reading a dialog template the way the dialog manager does ----

// Style bits, as winuser.h has them.
constexpr uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000;
constexpr uint32_t kCaption = 0x00C00000, kBorder = 0x00800000, kSysMenu = 0x00080000;
constexpr uint32_t kGroup = 0x00020000, kTabStop = 0x00010000;
constexpr uint32_t kModalFrame = 0x80, kSetFont = 0x40, k3dLook = 0x04;
constexpr uint32_t kNoPrefix = 0x80, kCenter = 0x01;                       // static
constexpr uint32_t kPassword = 0x20, kAutoHScroll = 0x80;                  // edit
constexpr uint32_t kPushButton = 0, kDefPushButton = 1, kAutoCheckBox = 3;  // button
// Every template checked here must carry exactly this style. Because it includes kSetFont,
// TemplateReader also parses a point size and face name after the title.
constexpr uint32_t kDialogStyle = kPopup | kVisible | kCaption | kSysMenu | kModalFrame | kSetFont | k3dLook;
// Each expected control style starts from these two bits, and class-specific bits such as kTabStop
// or kAutoCheckBox are ORed on top.
constexpr uint32_t kControl = kChild | kVisible;
// These are the predefined class atoms that follow a 0xFFFF word in a control item: 0x80 button,
// 0x81 edit, 0x82 static.
constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

// Holds one control item as decoded. Exactly one of atom and className is filled, depending on
// whether the class field began with 0xFFFF.
struct Control {
    uint32_t style, extendedStyle;
    int16_t x, y, cx, cy;
    uint16_t id;
    uint16_t atom;            // 0 when the class is named
    std::u16string className;
    std::u16string text;
    // This is the word read after the control text. ExpectDialog requires it to be 0, so no
    // creation data may follow any control.
    uint16_t creationData;
};

// Holds the header fields in their byte order. Because Template is value-initialized, pointSize
// and face stay 0 and empty when the style lacks kSetFont.
struct Template {
    uint32_t style, extendedStyle;
    int16_t x, y, cx, cy;
    uint16_t menu, windowClass;
    std::u16string title;
    uint16_t pointSize;
    std::u16string face;
    std::vector<Control> controls;
    size_t size;  // bytes up to the end of the last control
};

// Walks the template bytes with a running offset from start_, reading little-endian words. It
// never checks a length, so the bytes must reach at least the end of the last control;
// ATemplateReadOf1024BytesStaysInTheBlock copies 1024 bytes first for this reason.
class TemplateReader {
public:
    explicit TemplateReader(const uint8_t* start) : start_(start) {}

    Template Read() {
        Template t{};
        t.style = U32();
        t.extendedStyle = U32();
        // The item count sits between the styles and the coordinates, so it has to be read here
        // even though only the control loop uses it.
        uint16_t count = U16();
        t.x = S16(), t.y = S16(), t.cx = S16(), t.cy = S16();
        t.menu = U16();
        t.windowClass = U16();
        t.title = String();
        // The point size and face name are present only when the set-font bit is on. Without it,
        // the first control follows the title after alignment.
        if (t.style & kSetFont) {
            t.pointSize = U16();
            t.face = String();
        }
        for (uint16_t i = 0; i < count; i++) {
            // Alignment is counted from the template's first byte, not from the memory address.
            // For example, an offset of 46 becomes (46+3)&~3 = 48, and 48 stays 48.
            at_ = (at_ + 3) & ~size_t{3};  // each item on a DWORD boundary
            Control c{};
            c.style = U32();
            c.extendedStyle = U32();
            c.x = S16(), c.y = S16(), c.cx = S16(), c.cy = S16();
            c.id = U16();
            // A leading 0xFFFF word means a predefined class identified by the atom after it. Any
            // other word starts a zero-terminated UTF-16 class name, as with the "meter" control.
            if (Peek() == 0xFFFF) {
                U16();
                c.atom = U16();
            } else {
                c.className = String();
            }
            c.text = String();
            c.creationData = U16();
            t.controls.push_back(c);
        }
        // The size ends at the last control's creation-data word and includes no trailing padding.
        // Callers use it to find the zero bytes that follow the template.
        t.size = at_;
        return t;
    }

private:
    // Combines two bytes low-first without advancing. Read uses it to test for 0xFFFF before
    // deciding how to parse the class field.
    uint16_t Peek() const { return static_cast<uint16_t>(start_[at_] | start_[at_ + 1] << 8); }
    uint16_t U16() {
        uint16_t value = Peek();
        at_ += 2;
        return value;
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    // The low word is read in its own statement. Inside a single `|` expression the two U16 calls
    // would be unsequenced, and the halves could come out swapped.
    uint32_t U32() {
        uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    // Consumes the terminating zero word without storing it. An empty string is therefore a lone
    // zero word that advances the offset by 2.
    std::u16string String() {
        std::u16string s;
        while (uint16_t c = U16()) s.push_back(static_cast<char16_t>(c));
        return s;
    }

    // Points into the caller's buffer, which must outlive the reader; the reader never copies or
    // frees it.
    const uint8_t* start_;
    size_t at_ = 0;
};

// style is the control's complete expected style, including kControl. className is non-null only
// for controls whose atom is 0.
struct ExpectedControl {
    uint16_t id;
    uint16_t atom;
    const char16_t* className;  // when atom is 0
    const char16_t* text;
    uint32_t style;
    int16_t x, y, cx, cy;
};

// name only labels failures through SCOPED_TRACE. The controls must be listed in template order,
// because ExpectDialog compares them by position.
struct ExpectedDialog {
    const char* name;
    int16_t x, y, cx, cy;
    const char16_t* title;
    std::vector<ExpectedControl> controls;
};

// Among these controls, only "meter" uses a named class instead of an atom. Reordering entries
// here or in the data makes every later comparison fail.
const ExpectedDialog kMainDialog = {
    "main", 94, 23, 230, 114, u"",
    {
        {101, kStatic, nullptr, u"", kControl | kGroup | kNoPrefix, 6, 6, 162, 24},
        {105, kStatic, nullptr, u"Unzip to &folder: ", kControl | kGroup, 6, 32, 74, 8},
        {106, kEdit, nullptr, u"", kControl | kBorder | kTabStop | kAutoHScroll, 6, 40, 108, 12},
        {115, kButton, nullptr, u"&Browse...", kControl | kTabStop | kPushButton, 118, 39, 50, 14},
        {102, kButton, nullptr, u"&Overwrite files without prompting", kControl | kTabStop | kAutoCheckBox,
         6, 56, 161, 10},
        {111, kButton, nullptr, u"", kControl | kTabStop | kAutoCheckBox, 6, 70, 166, 10},
        {1, kButton, nullptr, u"&Unzip", kControl | kTabStop | kDefPushButton, 174, 6, 50, 14},
        {113, kButton, nullptr, u"Run &Quonda", kControl | kTabStop | kPushButton, 174, 24, 50, 14},
        {2, kButton, nullptr, u"&Close", kControl | kTabStop | kPushButton, 174, 42, 50, 14},
        {112, kButton, nullptr, u"&About", kControl | kTabStop | kPushButton, 174, 60, 50, 14},
        {104, kButton, nullptr, u"&Help", kControl | kTabStop | kPushButton, 174, 78, 50, 14},
        {103, kStatic, nullptr, u"", kControl | kGroup | kNoPrefix, 17, 82, 153, 8},
        {109, kStatic, nullptr, u"", kControl | kGroup | kNoPrefix | kCenter, 0, 101, 230, 8},
        {201, 0, u"meter", u"", kControl | kBorder, 6, 98, 218, 12},
    }};

// The edit control 402 carries kPassword, so it masks typed characters. Buttons 1 and 2 are the
// default OK button and Cancel.
const ExpectedDialog kPasswordDialog = {
    "password", 71, 71, 186, 76, u"Quonda Self-Extractor - Password",
    {
        {401, kStatic, nullptr,
         u"This self-extracting Zip file is password protected.\n\nPlease type the &password:",
         kControl | kGroup, 6, 6, 174, 24},
        {402, kEdit, nullptr, u"", kControl | kBorder | kTabStop | kPassword | kAutoHScroll, 6, 38, 174, 12},
        {1, kButton, nullptr, u"OK", kControl | kTabStop | kDefPushButton, 35, 56, 50, 14},
        {2, kButton, nullptr, u"Cancel", kControl | kTabStop | kPushButton, 101, 56, 50, 14},
    }};

// Checks the template at `bytes` against the expectation; returns its size.
size_t ExpectDialog(const uint8_t* bytes, const ExpectedDialog& expected) {
    SCOPED_TRACE(expected.name);
    const Template t = TemplateReader(bytes).Read();
    // The exact equality also pins the set-font bit, which is what made the reader consume the
    // point size and face checked below.
    EXPECT_EQ(t.style, kDialogStyle);
    EXPECT_EQ(t.extendedStyle, 0u);
    EXPECT_EQ(t.x, expected.x);
    EXPECT_EQ(t.y, expected.y);
    EXPECT_EQ(t.cx, expected.cx);
    EXPECT_EQ(t.cy, expected.cy);
    EXPECT_EQ(t.menu, 0);
    EXPECT_EQ(t.windowClass, 0);
    EXPECT_EQ(t.title, expected.title);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.face, u"MS Sans Serif");
    EXPECT_EQ(t.controls.size(), expected.controls.size());
    // The loop stops at the shorter list, so a count mismatch already reported above does not
    // index past either vector.
    for (size_t i = 0; i < t.controls.size() && i < expected.controls.size(); i++) {
        const Control& c = t.controls[i];
        const ExpectedControl& e = expected.controls[i];
        SCOPED_TRACE("control " + std::to_string(e.id));
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.extendedStyle, 0u);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        EXPECT_EQ(c.atom, e.atom);
        // A null expected className means the atom form was expected, in which case the reader
        // leaves className empty.
        EXPECT_EQ(c.className, e.className ? e.className : u"");
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.creationData, 0);
    }
    // Returns the parsed size so callers can check the zero bytes and the data length that follow
    // the template.
    return t.size;
}

// ---- Fixture ----

class MessageTableTest : public ::testing::Test {
protected:
    // As set-up leaves the process before it loads the table: the window and
    // buffers exist.
    void SetUp() override { Fresh(); }
    void TearDown() override { platform::Reset(); }

    // Fresh is static so a single test can restore the just-set-up state between its own cases.
    // Clearing MessageBase lets a later ASSERT_NE detect a load that never happened.
    static void Fresh() {
        platform::Reset();
        ResetState();
        SystemLoopDepth = 0;
        MessageBase = nullptr;
        AllocateBuffers();
    }

    // Every load failure must end the guarded run with GUARD_FAILED and show exactly one error
    // box, with no owner, holding HeaderCorruptText.
    static void ExpectHeaderCorrupt(int code) {
        EXPECT_EQ(code, GUARD_FAILED);
        ASSERT_EQ(platform::MessageBoxes().size(), 1u);
        const auto& box = platform::MessageBoxes()[0];
        EXPECT_EQ(box.text, HeaderCorruptText);
        EXPECT_EQ(box.style, (UINT)MB_ICONERROR);
        EXPECT_EQ(box.owner, nullptr);
    }
};

TEST_F(MessageTableTest, TextsAreTheDeclaredOnesBackToBack) {
    // RunGuarded returns 0 when the load completes, and no message box may appear on success.
    ASSERT_EQ(RunGuarded(LoadMessageTable), 0);
    EXPECT_TRUE(platform::MessageBoxes().empty());
    EXPECT_EQ(LookupMessage(0), MessageBase);
    for (int i = 0; i < 52; i++) {
        SCOPED_TRACE("message " + std::to_string(i));
        if (kTexts[i]) {
            EXPECT_EQ(std::string(LookupMessage(i)), kTexts[i]);
        }
        // Each entry starts one byte past the previous entry's terminator. For example, entry i at
        // offset 10 with length 5 puts entry i+1 at offset 16. At i = 51, this also checks that
        // the template directly follows the last text.
        EXPECT_EQ(LookupMessage(i + 1), LookupMessage(i) + strlen(LookupMessage(i)) + 1);
    }
    // Checks that the MSG_UNSAFE_NAME constant selects entry 41.
    EXPECT_EQ(LookupMessage(MSG_UNSAFE_NAME), std::string(kTexts[41]));
}

TEST_F(MessageTableTest, OwnWordingSaysWhatItMust) {
    ASSERT_EQ(RunGuarded(LoadMessageTable), 0);
    const std::string noArchiver = LookupMessage(MSG_NO_ARCHIVER);
    const std::string longAbout = LookupMessage(MSG_LONG_ABOUT);
    const std::string about = LookupMessage(MSG_ABOUT);
    const std::string aboutOpening =
        "This self-extracting Zip file was created by\nQuonda Self-Extractor\n\n";

    const std::string archiverOpening = "Quonda not found on your system.\n\n";
    // compare returns 0 when the text begins with the expected opening. The size check then
    // requires more than 20 further characters after it.
    EXPECT_EQ(noArchiver.compare(0, archiverOpening.size(), archiverOpening), 0) << noArchiver;
    EXPECT_GT(noArchiver.size(), archiverOpening.size() + 20);
    ASSERT_EQ(about.compare(0, aboutOpening.size(), aboutOpening), 0) << about;
    const std::string notice = about.substr(aboutOpening.size());
    EXPECT_NE(notice.find("Version"), std::string::npos);
    EXPECT_EQ(LookupMessage(MSG_ABOUT_COPY), about);
    EXPECT_NE(longAbout.find("\"Quonda Self-Extractor\""), std::string::npos) << longAbout;
    EXPECT_GT(longAbout.size(), about.size());
    // The version notice that ends the about text must also end the long about text word for word.
    EXPECT_EQ(longAbout.substr(longAbout.size() - notice.size()), notice);
    // None of the three texts may contain a web or mail address marker.
    for (const std::string& text : {noArchiver, longAbout, about})
        for (const char* address : {"://", "www.", "@"})
            EXPECT_EQ(text.find(address), std::string::npos) << text;
}

TEST_F(MessageTableTest, Entry52IsTheMainDialogTemplate) {
    ASSERT_EQ(RunGuarded(LoadMessageTable), 0);
    const uint8_t* entry = reinterpret_cast<const uint8_t*>(LookupMessage(MSG_MAIN_DIALOG));
    // The template begins exactly MESSAGE_TEXT_BYTES past MessageBase, so the 52 texts fill
    // exactly that many bytes.
    EXPECT_EQ(entry - reinterpret_cast<const uint8_t*>(MessageBase), MESSAGE_TEXT_BYTES);
    const size_t size = ExpectDialog(entry, kMainDialog);
    // Then 8 zero bytes, and the decoded data end there.
    EXPECT_EQ(MESSAGE_TEXT_BYTES + size + 8, (size_t)MESSAGE_DATA_BYTES);
    for (size_t i = 0; i < 8; i++) EXPECT_EQ(entry[size + i], 0) << i;
}

TEST_F(MessageTableTest, PasswordBlobHoldsThePasswordDialogTemplate) {
    // The block is pre-filled with 0xCC so that any write past the decoded data shows up as a
    // changed byte.
    std::vector<uint8_t> block(PASSWORD_BLOCK_SIZE, 0xCC);
    DecodeResource(PasswordDialogBlob, PASSWORD_BLOB_BYTES, block.data());
    const size_t size = ExpectDialog(block.data(), kPasswordDialog);
    EXPECT_EQ(size + 8, (size_t)PASSWORD_DATA_BYTES);
    // Bytes from the template's end up to PASSWORD_DATA_BYTES must be zero, and everything after
    // that must still be 0xCC.
    for (size_t i = size; i < PASSWORD_DATA_BYTES; i++) EXPECT_EQ(block[i], 0) << i;
    for (size_t i = PASSWORD_DATA_BYTES; i < block.size(); i++) EXPECT_EQ(block[i], 0xCC) << i;
}

// The dialog code reads the main template as a block of 1024 bytes.
TEST_F(MessageTableTest, ATemplateReadOf1024BytesStaysInTheBlock) {
    ASSERT_EQ(RunGuarded(LoadMessageTable), 0);
    // A 1024-byte read starting at the template must end inside the message block.
    EXPECT_LE(MESSAGE_TEXT_BYTES + 1024, MESSAGE_BLOCK_SIZE);
    // The layer's block is exactly 5619 bytes: the sanitizer sees a read past it.
    std::vector<uint8_t> copy(1024);
    // Copying the bytes gives TemplateReader a buffer of known length, independent of how the
    // message block was allocated.
    memcpy(copy.data(), LookupMessage(MSG_MAIN_DIALOG), copy.size());
    EXPECT_EQ(TemplateReader(copy.data()).Read().style, kDialogStyle);
}

// Every byte the decoder takes comes through NextByte; one it asks for past
// the end of the blob is not delivered and is counted in BitsPastEnd. So
// BitsPastEnd 0 with InputAvail 0 means: every byte used, none asked past.
TEST_F(MessageTableTest, BlobsDecodeWithoutAskingPastTheirEnds) {
    // Here decoded is the number of bytes each blob must inflate to.
    struct Case {
        const char* name;
        const uint8_t* blob;
        uint32_t length;
        size_t decoded;
    } cases[] = {
        {"MessageTable", MessageTableData.Blob, MESSAGE_BLOB_BYTES, MESSAGE_DATA_BYTES},
        {"password dialog", PasswordDialogBlob, PASSWORD_BLOB_BYTES, PASSWORD_DATA_BYTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block(MESSAGE_BLOCK_SIZE);
        DecodeResource(c.blob, c.length, block.data());
        // Together these checks mean every blob byte was used, no byte was requested past the end,
        // the output grew by exactly the decoded length, and the input state was left cleared.
        EXPECT_EQ(BitsPastEnd, 0);
        EXPECT_EQ(State.InputAvail, 0);
        EXPECT_EQ(State.OutputNext - block.data(), (ptrdiff_t)c.decoded);
        EXPECT_EQ(State.MemoryMode, 0);
        EXPECT_EQ(State.InputNext, nullptr);
    }
}

// The conversion, on a table made here: OEM 0x81 is 'ü', 0xFC in code page
// 1252. The first byte of the template (its style's low byte, 0xC4) and its
// 0xFFFF class words would change too if the conversion reached them.
TEST_F(MessageTableTest, OnlyTheTextsAreConvertedToTheAnsiCodePage) {
    // This sets the code page that the conversion of the texts targets.
    platform::SetAnsiCodePage(1252);
    std::vector<std::string> texts(52, "plain");
    // Entries 0 and 51 are the first and last texts, so the checks cover both ends of the
    // converted range.
    texts[0] = "\x81" "ber";
    texts[51] = "men\x81";
    resgen::DialogTemplate dialog;
    dialog.name = "test";
    dialog.style = kDialogStyle;
    // The title and the control text contain U+0081, whose low byte is 0x81. Those bytes would
    // change if the conversion ran past the texts.
    dialog.title = u"\u0081";
    dialog.pointSize = 8;
    dialog.face = u"MS Sans Serif";
    dialog.controls.push_back({1, {kButton, {}}, u"\u00FF\u0081", kControl, 1, 2, 3, 4});
    const resgen::DecodedMessages data = resgen::BuildMessageData(texts, dialog);
    const resgen::Bytes blob = resgen::RawDeflate(data.bytes, {9, Z_DEFAULT_STRATEGY, 8});

    // The lambda passed to RunGuarded captures nothing, so the blob and the text length reach it
    // through these statics.
    static const resgen::Bytes* stored;
    static uint32_t textBytes;
    stored = &blob;
    textBytes = data.textBytes;
    ASSERT_EQ(RunGuarded([] { LoadMessageBlock(stored->data(), (uint32_t)stored->size(), textBytes); }), 0);

    const uint8_t* loaded = reinterpret_cast<const uint8_t*>(MessageBase);
    EXPECT_EQ(std::string(MessageBase), "\xFC" "ber");
    EXPECT_EQ(std::string(MessageBase + data.offsets[51]), "men\xFC");
    // The template's first byte must keep its value, showing the conversion stopped at textBytes.
    EXPECT_EQ(loaded[data.textBytes], 0xC4);
    // The entire template region must match the built data byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(loaded + data.textBytes, loaded + data.bytes.size()),
              std::vector<uint8_t>(data.bytes.begin() + data.textBytes, data.bytes.end()));
}

// Stored data that decode to more than 5617 bytes reach the guard bytes.
TEST_F(MessageTableTest, DataReachingTheGuardBytesAreHeaderCorrupt) {
    struct Case {
        size_t decoded;
        bool accepted;
    } cases[] = {{5617, true}, {5618, false}, {5619, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoded);
        // Each case needs a fresh state, because an earlier case leaves a loaded MessageBase or a
        // message box behind.
        Fresh();
        // blob is static for the same reason as the statics above: the guarded lambda cannot
        // capture it.
        static resgen::Bytes blob;
        blob = resgen::RawDeflate(resgen::Bytes(c.decoded, 'x'), {9, Z_DEFAULT_STRATEGY, 8});
        int code = RunGuarded([] { LoadMessageBlock(blob.data(), (uint32_t)blob.size(), 0); });
        if (c.accepted) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(platform::MessageBoxes().empty());
            ASSERT_NE(MessageBase, nullptr);
            // With 5617 bytes, the last decoded 'x' sits just before the guard position, and both
            // guard bytes keep their values.
            EXPECT_EQ((uint8_t)MessageBase[MESSAGE_GUARD_POS - 1], 'x');
            EXPECT_EQ((uint8_t)MessageBase[MESSAGE_GUARD_POS], 0xDE);
            EXPECT_EQ((uint8_t)MessageBase[MESSAGE_GUARD_POS + 1], 0xAD);
        } else {
            ExpectHeaderCorrupt(code);
        }
    }
}

// LoadMessageTable with `budget` bytes of memory left once the window and
// buffers exist; the code it ends with.
int LoadWithBudget(long long budget) {
    // Resets everything for each probe. The budget is set after AllocateBuffers, so only
    // allocations made by LoadMessageTable count against it.
    platform::Reset();
    ResetState();
    SystemLoopDepth = 0;
    AllocateBuffers();
    platform::SetMemoryBudget(budget);
    return RunGuarded(LoadMessageTable);
}

TEST_F(MessageTableTest, NoMemoryForEitherBlockIsHeaderCorrupt) {
    // The least memory loading needs: the local block, the decoder's tables,
    // then the block it is copied into. With one byte less, that block fails.
    long long fails = 0, loads = 1 << 22;
    // The upper bound of 1 << 22 bytes must itself be enough, or the search below would have no
    // valid starting point.
    ASSERT_EQ(LoadWithBudget(loads), 0);
    // This is a binary search that keeps fails as a budget that fails and loads as one that
    // succeeds. Starting from 0 and 4194304, the first probe is 2097152. It ends when the two
    // bounds are adjacent, leaving loads as the smallest budget that succeeds.
    while (loads - fails > 1) {
        long long middle = (fails + loads) / 2;
        (LoadWithBudget(middle) == 0 ? loads : fails) = middle;
    }
    // The result must exceed two message blocks, since both the local block and the copy have to
    // fit.
    ASSERT_GT(loads, 2 * MESSAGE_BLOCK_SIZE);

    struct Case {
        const char* name;
        long long budget;
    } cases[] = {{"no local block", 0}, {"no block for the copy", loads - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectHeaderCorrupt(LoadWithBudget(c.budget));
    }
}

}  // namespace
