// Archives with other bytes around them, read as Python's zipfile and
// Info-ZIP read them: bytes after the end record or its comment, and a
// launcher in front, whether the offsets count it or not. The builder takes
// the archive out, says what it dropped, and the program extracts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/sfx_state.h"
#include "builder/archive_check.h"
#include "builder/archive_source.h"
#include "builder/build_error.h"
#include "builder/sfx_builder.h"
#include "builder/zip_archive.h"
#include "support/archive_tools.h"
#include "support/byte_fields.h"
#include "support/extraction_rig.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace quonda_test {
namespace {

// Two entries and an archive comment; with PREFIX set the archive is
// appended to 220 launcher bytes, its offsets counting them (as
// zipfile's append mode writes a jar's archive behind its launcher).
const char* const kPythonArchive = R"(
import sys, zipfile
with open(sys.argv[1], 'wb') as out:
    if 'PREFIX' in globals(): out.write(b'#!launcher\n' * 20)
with zipfile.ZipFile(sys.argv[1], 'a') as z:
    z.writestr(zipfile.ZipInfo('readme.txt', (2020, 5, 17, 12, 30, 0)), 'read me ' * 20)
    notes = zipfile.ZipInfo('docs/notes.txt', (2021, 1, 2, 3, 4, 6))
    notes.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(notes, 'notes ' * 200)
    z.comment = b'archive comment'
)";

Bytes Launcher(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>("MZ launcher "[i % 12]);
    return bytes;
}

Bytes Joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

using BuilderArchiveBounds = ExtractionTest;

TEST_F(BuilderArchiveBounds, BytesAroundAnArchiveAreDroppedAndTheProgramReadsIt) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    ScratchFolder scratch("bounds");
    const Bytes clean = PythonZip(scratch.Path(), kPythonArchive);
    const Bytes counted = PythonZip(scratch.Path(), "PREFIX = True\n" + std::string(kPythonArchive));
    // A tail that holds an end record's signature of its own, leading nowhere.
    Bytes junkTail = Text("padding PK\x05\x06");
    junkTail.resize(junkTail.size() + 18, 0);
    junkTail.resize(3000, 0xA5);

    const struct {
        const char* name;
        Bytes input;
        std::vector<std::string> dropped;
    } cases[] = {
        {"nothing around it", clean, {}},
        {"one stray byte", Joined({clean, Text("x")}), {"dropped 1 trailing byte after the archive's end record"}},
        {"words after the comment", Joined({clean, Text("some nonsense")}), {"dropped 13 trailing bytes"}},
        {"a junk tail", Joined({clean, junkTail}), {"dropped 3000 trailing bytes"}},
        {"a launcher the offsets do not count", Joined({Launcher(700), clean}),
         {"dropped 700 leading bytes in front of the archive's first entry"}},
        {"a launcher the offsets count", counted, {"dropped 220 leading bytes"}},
        {"both", Joined({Launcher(33), counted, Text("\n")}), {"dropped 253 leading bytes", "dropped 1 trailing byte"}},
    };
    std::string script = "import sys, zipfile\n";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch / ("input" + std::to_string(n) + ".zip");
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(c.input.data()), c.input.size());
        EXPECT_EQ(quonda::ReadZipFile(input), c.input) << "read whole, as found";

        const quonda::PreparedArchive prepared = quonda::PrepareArchive(c.input, "");
        EXPECT_EQ(prepared.dropped.size(), c.dropped.size()) << ::testing::PrintToString(prepared.dropped);
        for (size_t i = 0; i < c.dropped.size() && i < prepared.dropped.size(); i++)
            EXPECT_NE(prepared.dropped[i].find(c.dropped[i]), std::string::npos) << prepared.dropped[i];
        EXPECT_TRUE(prepared.problems.empty()) << ::testing::PrintToString(prepared.problems);
        EXPECT_EQ(prepared.zip, clean) << "the archive itself, its offsets from its first byte";

        // The same read from the file as the command reads it, by pieces.
        const quonda::PreparedSource streamed = quonda::PrepareArchive(quonda::OpenZipFile(input), "");
        EXPECT_EQ(streamed.dropped, prepared.dropped);
        EXPECT_TRUE(streamed.problems.empty()) << ::testing::PrintToString(streamed.problems);
        EXPECT_EQ(streamed.zip.ReadAll(), clean);

        InstallArchive(prepared.zip);
        ASSERT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(State.FileCount, 2);

        // The program built from it: its offsets moved behind the stub.
        const std::string exe = scratch / ("setup" + std::to_string(n++) + ".exe");
        const Bytes built = quonda::BuildSelfExtractor(MakeSyntheticStub(), prepared.zip, {});
        std::ofstream(exe, std::ios::binary).write(reinterpret_cast<const char*>(built.data()), built.size());
        script += "z = zipfile.ZipFile('" + exe + "')\n"
                  "assert z.testzip() is None and z.comment == b'archive comment', sys.argv\n"
                  "assert z.read('readme.txt') == b'read me ' * 20\n"
                  "assert z.infolist()[0].header_offset > 0\n";
    }
    std::ofstream(scratch / "verify.py") << script;
    EXPECT_EQ(std::system(("python3 '" + scratch / "verify.py" + "'").c_str()), 0);
}

// The search for the end record stays within the archive's own word: a
// record whose comment the file cuts short, or whose directory lies past
// where it could, is no archive, and ZIP64 behind a tail is still ZIP64.
TEST(BuilderArchiveBoundsRefusals, WhatNoReaderCanPlaceIsStillRefused) {
    const Bytes zip = MakeZip({TextEntry("a.txt", "alpha")}, "note");
    const size_t eocd = zip.size() - 22 - 4;
    Bytes further = zip;
    SetU32(further, eocd + 16, U32(zip, eocd + 16) + 10);
    Bytes zip64 = zip;
    SetU32(zip64, eocd + 16, 0xFFFFFFFF);
    const struct {
        const char* name;
        Bytes input;
        const char* message;
    } cases[] = {
        {"cut inside the comment", Bytes(zip.begin(), zip.end() - 2), "not a ZIP file"},
        {"no archive at all", Bytes(600, 'x'), "not a ZIP file"},
        {"a directory past where it can be", Joined({further, Text("tail")}), "does not match its end record"},
        {"ZIP64 behind a tail", Joined({zip64, Text("tail")}), "ZIP64"},
    };
    for (const auto& c : cases) {
        try {
            quonda::PrepareArchive(c.input, "");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const quonda::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace quonda_test
