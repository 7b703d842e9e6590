// The checks that keep the builder from writing a self-extractor that will
// not extract: entry names the stub refuses or would write to the wrong
// place, and archives it cannot read. Archives are made by zip_maker and
// then patched where a case needs a field no writer here produces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builder/archive_check.h"
#include "builder/build_error.h"
#include "support/byte_fields.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BuilderNameCheck, RefusesWhatTheStubRefusesOrWritesElsewhere) {
    const struct {
        const char* name;
        std::string entry;
        std::string folder;
        const char* problem;  // part of the message; nullptr: accepted
    } cases[] = {
        {"plain name", "docs/readme.txt", "", nullptr},
        {"folder entry", "docs/", "", nullptr},
        {"dots inside a name", "a..b/c...txt", "", nullptr},
        {"a device-like word with more letters", "console/conx.txt", "", nullptr},
        {"200 bytes", std::string(200, 'n'), "", nullptr},
        {"201 bytes", std::string(201, 'n'), "", "at most 200"},
        {"joined path of 259", std::string(200, 'n'), std::string(58, 'f'), nullptr},
        {"joined path of 260: Windows creates no such file", std::string(200, 'n'), std::string(59, 'f'),
         "files only up to 259"},
        {"joined path of 264", std::string(200, 'n'), std::string(63, 'f'), "at most 263"},
        {"empty", "", "", "no name"},
        {"NUL inside", std::string("a\0b", 3), "", "NUL"},
        {"drive", "C:/windows/x.dll", "", "drive"},
        {"parent", "docs/../../x", "", "outside"},
        {"parent with blanks and a dot", "a/. ./x", "", "outside"},
        {"backslash parent", "..\\x", "", "outside"},
        {"device name", "docs/CON", "", "device"},
        {"device name with extension, lower case", "aux.txt", "", "device"},
        {"serial port", "x/com3.log", "", "device"},
        {"alternate data stream", "file.txt:hidden", "", "not allow"},
        {"wildcard", "what?.txt", "", "not allow"},
    };
    for (const auto& c : cases) {
        const auto problem = quonda::EntryNameProblem(c.entry, c.folder);
        if (!c.problem) {
            EXPECT_FALSE(problem.has_value()) << c.name << ": " << *problem;
        } else {
            ASSERT_TRUE(problem.has_value()) << c.name;
            EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
        }
    }
}

// Offsets in the archive MakeZip writes for {"a.txt", "bb/c.txt"}: the
// local header of a.txt at 0, its central header after both local records.
struct TwoEntries {
    Bytes zip;
    size_t secondLocal, firstCentral, secondCentral;
};
TwoEntries MakeTwoEntries() {
    TwoEntries t;
    t.zip = MakeZip({TextEntry("a.txt", "alpha"), TextEntry("bb/c.txt", std::string(300, 'c'), ZipMethod::Deflated)});
    t.secondLocal = 30 + 5 + 5;
    t.firstCentral = U32(t.zip, t.zip.size() - 22 + 16);
    t.secondCentral = t.firstCentral + 46 + 5;
    return t;
}

TEST(BuilderArchiveCheck, ListsEveryProblemOfAnArchive) {
    const struct {
        const char* name;
        void (*patch)(TwoEntries&);
        std::vector<std::string> problems;  // a part of each message, in order
    } cases[] = {
        {"nothing wrong", [](TwoEntries&) {}, {}},
        {"bzip2 in both headers",
         [](TwoEntries& t) {
             SetU16(t.zip, t.secondLocal + 8, 12);
             SetU16(t.zip, t.secondCentral + 10, 12);
         },
         {"'bb/c.txt': is compressed with bzip2"}},
        {"AES",
         [](TwoEntries& t) {
             SetU16(t.zip, 8, 99);
             SetU16(t.zip, t.firstCentral + 10, 99);
         },
         {"'a.txt': uses strong or AES encryption"}},
        {"strong encryption bit",
         [](TwoEntries& t) {
             SetU16(t.zip, t.secondLocal + 6, 0x41);
             SetU16(t.zip, t.secondCentral + 8, 0x41);
         },
         {"strong or AES", "shorter than its 12-byte encryption header"}},
        {"local size zero without a descriptor",
         [](TwoEntries& t) { SetU32(t.zip, 18, 0); },
         {"does not give the compressed size its central header gives (0 against 5)"}},
        {"CRC differs and the second name is a device",
         [](TwoEntries& t) {
             SetU32(t.zip, 14, 0x12345678);
             const std::string device = "NUL.";  // "bb/c.txt" becomes "bb/NUL.t"
             std::copy(device.begin(), device.end(), t.zip.begin() + t.secondLocal + 30 + 3);
         },
         {"'a.txt': the local header does not give the CRC", "'bb/c.txt': the local header names it 'bb/NUL.t'",
          "'bb/NUL.t': 'NUL.t' is a Windows device name"}},
        {"encrypted but shorter than its header",
         [](TwoEntries& t) {
             SetU16(t.zip, 6, 1);
             SetU16(t.zip, t.firstCentral + 8, 1);
         },
         {"shorter than its 12-byte encryption header"}},
        {"entries adding up past 4 GiB",
         [](TwoEntries& t) {
             SetU32(t.zip, 22, 0xF0000000);
             SetU32(t.zip, t.firstCentral + 24, 0xF0000000);
             SetU32(t.zip, t.secondLocal + 22, 0x20000000);
             SetU32(t.zip, t.secondCentral + 24, 0x20000000);
         },
         {"the entries unpack to 4563402752 bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoEntries t = MakeTwoEntries();
        c.patch(t);
        const quonda::PreparedArchive prepared = quonda::PrepareArchive(t.zip, "");
        ASSERT_EQ(prepared.problems.size(), c.problems.size()) << ::testing::PrintToString(prepared.problems);
        for (size_t i = 0; i < c.problems.size(); i++)
            EXPECT_NE(prepared.problems[i].find(c.problems[i]), std::string::npos) << prepared.problems[i];
        EXPECT_TRUE(prepared.rewritten.empty());
    }
}

TEST(BuilderArchiveCheck, NamesAreCheckedAgainstTheDefaultFolder) {
    const Bytes zip = MakeZip({TextEntry(std::string(150, 'x') + ".txt", "x")});
    EXPECT_TRUE(quonda::PrepareArchive(zip, "C:\\Short").problems.empty());
    const std::vector<std::string> problems = quonda::PrepareArchive(zip, "C:\\" + std::string(120, 'f')).problems;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("278 characters"), std::string::npos) << problems[0];
}

// Paths measured as the stub forms them (the folder, a separator, the name;
// a file entry loses one leading separator, a folder entry keeps it) against
// the limits of the file and folder calls: 259 characters for a file, 247
// for a folder; a UTF-8 name counts its characters, not its bytes.
TEST(BuilderArchiveCheck, PathsAreMeasuredAsTheStubFormsThemAgainstWindowsLimits) {
    const std::string folder = "C:\\" + std::string(100, 'f');  // 103 characters, 104 with the separator
    const std::string e9 = "\xC3\xA9";                             // U+00E9, two bytes in UTF-8
    std::string twoByteName;
    for (int i = 0; i < 79; i++) twoByteName += e9;                 // 158 bytes, 79 characters
    const struct {
        const char* name;
        ZipEntrySpec entry;
        const char* problem;  // nullptr: accepted
    } cases[] = {
        {"file of 259 characters", TextEntry(std::string(155, 'n'), "x"), nullptr},
        {"file of 260 characters", TextEntry(std::string(156, 'n'), "x"), "files only up to 259"},
        {"file with a leading separator, dropped", TextEntry("/" + std::string(155, 'n'), "x"), nullptr},
        {"folder entry of 247 characters", TextEntry(std::string(143, 'd') + "/", ""), nullptr},
        {"folder entry of 248 characters", TextEntry(std::string(144, 'd') + "/", ""), "folders only up to 247"},
        {"folder entry with a leading separator, kept", TextEntry("/" + std::string(143, 'd') + "/", ""),
         "folders only up to 247"},
        {"file inside a folder of 248 characters", TextEntry(std::string(144, 'd') + "/x", "x"),
         "folders only up to 247"},
        {"UTF-8 path of 262 bytes in 183 characters", Utf8Entry(twoByteName, "x"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> problems = quonda::PrepareArchive(MakeZip({c.entry}), folder).problems;
        if (!c.problem) {
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        } else {
            ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
}

// A run creates the target folder too when it is missing: a folder over
// 247 characters is refused even when every file's path fits 259.
TEST(BuilderArchiveCheck, TargetFolderTooLongToCreateIsRefused) {
    const Bytes zip = MakeZip({TextEntry("runs.txt", "x")});
    const struct {
        std::string folder;
        bool refused;
    } cases[] = {
        {"C:\\" + std::string(244, 'f'), false},         // 247 characters
        {"C:\\" + std::string(244, 'f') + "\\", false},  // its trailing separator is no character of it
        {"C:\\" + std::string(245, 'f'), true},          // 248: the file's path, 257, would fit
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = quonda::PrepareArchive(zip, c.folder).problems;
        if (!c.refused) {
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
        EXPECT_NE(problems[0].find("has 248 characters; Windows creates folders only up to 247"), std::string::npos)
            << problems[0];
    }
}

// The stub stops with "Invalid ZIP header" at a name marked UTF-8 that is
// not; without the mark the same bytes are a name in the ANSI code page.
TEST(BuilderArchiveCheck, NameMarkedUtf8ThatIsNotIsRefused) {
    const struct {
        const char* name;
        std::string bytes;
        bool marked;
        bool refused;
    } cases[] = {
        {"valid UTF-8, marked", "caf\xC3\xA9.txt", true, false},
        {"Latin-1 byte, marked", "caf\xE9.txt", true, true},
        {"overlong slash, marked", "a\xC0\xAF" "b.txt", true, true},
        {"surrogate, marked", "\xED\xA0\x80.txt", true, true},
        {"cut-off sequence at the end, marked", "name\xE2\x82", true, true},
        {"Latin-1 byte, not marked", "caf\xE9.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZipEntrySpec entry = c.marked ? Utf8Entry(c.bytes, "x") : TextEntry(c.bytes, "x");
        const std::vector<std::string> problems = quonda::PrepareArchive(MakeZip({entry}), "").problems;
        if (!c.refused) {
            EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        } else {
            ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
            EXPECT_NE(problems[0].find("not valid UTF-8"), std::string::npos) << problems[0];
        }
    }
}

// Two central headers naming one local record: the stub would meet it once,
// and a rewrite copied it once per header (an archive of 112 KB became a
// program of 65 MB). Bit 3 must not let it through.
TEST(BuilderArchiveCheck, OverlappingEntriesAreRefusedWhateverTheirFlags) {
    for (const bool descriptorBit : {false, true}) {
        SCOPED_TRACE(descriptorBit ? "bit 3 set" : "bit 3 clear");
        TwoEntries t = MakeTwoEntries();
        SetU32(t.zip, t.secondCentral + 42, 0);  // bb/c.txt's central header names a.txt's local header
        if (descriptorBit) {
            for (size_t flags : {size_t{6}, t.secondLocal + 6, t.firstCentral + 8, t.secondCentral + 8})
                SetU16(t.zip, flags, 0x0008);
        }
        try {
            const quonda::PreparedArchive prepared = quonda::PrepareArchive(t.zip, "");
            ADD_FAILURE() << "accepted, " << prepared.zip.size() << " bytes";
        } catch (const quonda::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find("overlapping entries"), std::string::npos) << error.what();
        }
    }
}

// A name is shown in a message with its control characters escaped, so that
// `check` cannot be made to send escape sequences to a terminal.
TEST(BuilderArchiveCheck, ProblemsShowControlCharactersOfNamesAsEscapes) {
    const std::vector<std::string> problems =
        quonda::PrepareArchive(MakeZip({TextEntry("\x1B]0;owned\x07/CON", "x")}), "").problems;
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_EQ(problems[0].find('\x1B'), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].find('\x07'), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("'\\x1B]0;owned\\x07/CON'"), std::string::npos) << problems[0];
}

// Of two entries that Windows takes for one file the program makes one:
// names that differ in case only (folded as Windows folds them, for UTF-8
// names and for names in code page 1252), and a file where another entry
// needs a folder of the same name (found by builder_prepare_fuzzer), in
// either order. Folders of one name merge; every clash is listed.
TEST(BuilderArchiveCheck, NamesThatAreOneFileOnWindowsAreRefused) {
    const struct {
        const char* name;
        std::vector<ZipEntrySpec> entries;
        std::vector<std::string> problems;  // each whole problem ends with one of these
    } cases[] = {
        {"folder entry and file", {TextEntry("name/", ""), TextEntry("name", "x")},
         {"'name' is a file, and 'name/' needs a folder of the same name, so one of them cannot be made"}},
        {"file and a file inside it", {TextEntry("name", "x"), TextEntry("name/inside.txt", "x")},
         {"'name' is a file, and 'name/inside.txt' needs a folder"}},
        {"file and folder apart in case and a trailing dot",
         {TextEntry("docs/Name.", "x"), TextEntry("DOCS/NAME/x.txt", "x")}, {"'docs/Name.' is a file, and"}},
        {"every file under a folder it clashes with",
         {TextEntry("a/b", "x"), TextEntry("A/B/c", "x"), TextEntry("x/y", "x"), TextEntry("X/y/z/", "")},
         {"'a/b' is a file, and 'A/B/c' needs", "'x/y' is a file, and 'X/y/z/' needs"}},
        {"files in folders of one name", {TextEntry("Docs/a.txt", "x"), TextEntry("docs/b.txt", "x")}, {}},
        {"folder entries of one name", {TextEntry("a/", ""), TextEntry("a/b.txt", "x"), TextEntry("A/", "")}, {}},
        {"one name twice", {TextEntry("same.txt", "x"), TextEntry("same.txt", "x")}, {}},
        {"every set of files apart in case",
         {TextEntry("Index.html", "x"), TextEntry("Docs/x", "x"), TextEntry("index.html", "x"),
          TextEntry("docs/x", "x"), TextEntry("INDEX.HTML", "x")},
         {"'Index.html', 'index.html' and 'INDEX.HTML' are one file on Windows",
          "'Docs/x' and 'docs/x' are one file on Windows"}},
        {"Latin-1 letters in UTF-8", {Utf8Entry("\xC3\x84rger.txt", "x"), Utf8Entry("\xC3\xa4RGER.TXT", "x")},
         {"are one file on Windows"}},
        {"Latin Extended-A", {Utf8Entry("\xC5\x81\xC3\xB3\x64\xC5\xBA", "x"), Utf8Entry("\xC5\x81\xC3\x93\x44\xC5\xB9", "x")},
         {"are one file on Windows"}},  // Łódź, ŁÓDŹ
        {"Greek with an accent and a final sigma",
         {Utf8Entry("\xCE\xAC\xCF\x83\xCE\xBF\xCF\x82", "x"), Utf8Entry("\xCE\x86\xCE\xA3\xCE\x9F\xCE\xA3", "x")},
         {"are one file on Windows"}},  // άσος, ΆΣΟΣ
        {"Cyrillic", {Utf8Entry("\xD1\x91\xD0\xB6", "x"), Utf8Entry("\xD0\x81\xD0\x96", "x")},
         {"are one file on Windows"}},  // ёж, ЁЖ
        {"code page 1252", {TextEntry("caf\xE9\x9A", "x"), TextEntry("CAF\xC9\x8A", "x")},
         {"are one file on Windows"}},  // cafés, CAFÉŠ
        {"code page 1252 against UTF-8", {TextEntry("\xFF.txt", "x"), Utf8Entry("\xC5\xB8.TXT", "x")},
         {"are one file on Windows"}},  // ÿ, Ÿ
        {"no fold to ASCII, no fold of one letter into two",
         {Utf8Entry("\xC4\xB1", "x"), TextEntry("i", "x"), Utf8Entry("stra\xC3\x9F" "e", "x"),
          TextEntry("STRASSE", "x"), Utf8Entry("\xC5\xBF", "x"), TextEntry("s", "x")},
         {}},  // ı, straße, ſ
        {"unlike letters", {Utf8Entry("\xD0\xB5", "x"), TextEntry("E", "x"), TextEntry("\xF7", "x"), TextEntry("\xD7", "x")},
         {}},  // Cyrillic е and Latin E; ÷ and ×
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> problems = quonda::PrepareArchive(MakeZip(c.entries), "").problems;
        ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
        for (size_t i = 0; i < problems.size(); i++)
            EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
    }
}

TEST(BuilderArchiveCheck, Zip64IsRefusedBeforeAnythingElse) {
    Bytes zip = MakeZip({TextEntry("a.txt", "alpha")});
    SetU16(zip, zip.size() - 22 + 10, 0xFFFF);  // total entries: look in the ZIP64 record
    try {
        quonda::PrepareArchive(zip, "");
        ADD_FAILURE() << "accepted";
    } catch (const quonda::BuildError& error) {
        EXPECT_NE(std::string(error.what()).find("ZIP64"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quonda_test
