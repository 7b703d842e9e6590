// Fuzz target: `inspect` of an arbitrary file, and the same file as a
// hostile --stub.
//
// It aborts (a finding) unless, for every input:
//  - InspectSelfExtractor throws BuildError or describes the file, and both
//    descriptions are safe to show: the JSON is valid UTF-8, the text holds
//    valid UTF-8 and no control character but its line ends;
//  - a build with the input as the stub either throws BuildError or gives
//    a program that inspects as sound and lists the archive's entries by
//    name, in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/build_error.h"
#include "builder/inspect.h"
#include "builder/sfx_builder.h"
#include "common/path_rule.h"
#include "support/zip_maker.h"

namespace {

using quonda::Bytes;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "builder inspect fuzzer: %s\n", what.c_str());
    std::abort();
}

bool IsUtf8(const std::string& text) { return text.find('\0') == std::string::npos && Utf8Units(text.c_str()) >= 0; }

void CheckShowable(const quonda::Inspection& inspection) {
    const std::string json = quonda::FormatInspectionJson(inspection, "fuzz.exe");
    if (!IsUtf8(json)) Fail("the JSON is not valid UTF-8:\n" + json);
    for (const std::string& text :
         {quonda::FormatInspection(inspection, "fuzz.exe"), quonda::FormatInspectionDetails(inspection, "fuzz.exe")}) {
        if (!IsUtf8(text)) Fail("the text is not valid UTF-8");
        for (char c : text)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) Fail("a control character in the text");
    }
}

const Bytes& Archive() {
    static const Bytes zip = quonda_test::MakeZip(
        {quonda_test::TextEntry("readme.txt", "read me"), quonda_test::TextEntry("docs/", ""),
         quonda_test::TextEntry("docs/notes.txt", std::string(300, 'n'), quonda_test::ZipMethod::Deflated)});
    return zip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes file(data, data + size);
    try {
        CheckShowable(quonda::InspectSelfExtractor(file));
    } catch (const quonda::BuildError&) {
    }

    quonda::BuildOptions options;
    options.folder = "C:\\Target";
    options.crc = (size & 1) ? quonda::StubCrc::FromSections : quonda::StubCrc::WholeFile;
    Bytes program;
    try {
        program = quonda::BuildSelfExtractor(file, Archive(), options);
    } catch (const quonda::BuildError&) {
        return 0;
    }
    quonda::Inspection inspection;
    try {
        inspection = quonda::InspectSelfExtractor(program);
    } catch (const quonda::BuildError& error) {
        Fail(std::string("a built program cannot be inspected: ") + error.what());
    }
    CheckShowable(inspection);
    if (!inspection.Sound()) Fail("a built program inspects as unsound:\n" + quonda::FormatInspectionDetails(inspection, "x"));
    const std::vector<std::string> names = {"readme.txt", "docs/", "docs/notes.txt"};
    if (inspection.entries.size() != names.size()) Fail("a built program lists another number of entries");
    for (size_t i = 0; i < names.size(); i++)
        if (inspection.entries[i].name != names[i]) Fail("a built program lists another name");
    return 0;
}
