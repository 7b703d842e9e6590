// Building a self-extractor: the stub image, one more PE section holding the
// TextBlock and the ZIP archive, a completed StubHeader and the stub CRC.
//
// The build is a sequence of steps over the output bytes (check the stub,
// lay out the payload section, move the archive's offsets, fill in the
// header, seal with the CRC). A spanned set (spanned_set.h) shares the first
// and the last step; this single-file build refuses the flags that ask for a
// spanned set.
#ifndef QUONDA_BUILDER_SFX_BUILDER_H
#define QUONDA_BUILDER_SFX_BUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/archive_source.h"
#include "builder/build_error.h"
#include "builder/byte_buffer.h"
#include "builder/pe_image.h"
#include "builder/stub_header_io.h"
#include "builder/text_block.h"
#include "builder/zip_archive.h"

namespace quonda {

enum class StubCrc {
    None,          // store 0: the stub does not check itself
    WholeFile,     // from the first byte of the file
    FromSections,  // from the section table (sets SFXF_CRC_FROM_SECTIONS)
};

struct BuildOptions {
    std::string folder;               // default target folder
    std::string startupMessage;       // empty: none
    std::string caption;              // non-empty: sets SFXF_CUSTOM_CAPTION
    std::optional<std::string> info;  // creation information; unset: DescribeBuild()
    std::string runCommand;           // non-empty: run after a full run (sets SFXF_RUN_COMMAND)
    uint32_t flags = 0;               // SFXF_ bits, ORed with those the options imply
    StubCrc crc = StubCrc::WholeFile;
};

// Name, characteristics and placement of the payload section.
constexpr char kPayloadSectionName[9] = "_quonda_";
constexpr uint32_t kPayloadSectionCharacteristics = 0xE2000040;

// The flag word the build writes: options.flags plus the bits implied by the
// caption, the command to run, a folder with a %VARIABLE% and the CRC mode. The CRC range follows SFXF_CRC_FROM_SECTIONS in
// this word, however the bit was set.
uint32_t EffectiveFlags(const BuildOptions& options);

// True when the folder holds a %NAME% for the program to expand.
bool HasEnvironmentVariable(const std::string& folder);

// The default creation information, for the person who runs the program
// with -info: the tool and its version, the entries and their size, then
// what the program will do that concerns that person (windows, password,
// folder, overwriting, the program it runs, its own check), a sentence a
// line, in at most kTextInfoMax characters. Depends only on its arguments and the version.
std::string DescribeBuild(const BuildOptions& options, size_t entryCount, uint64_t totalSize);

// What the first step found out about the inputs.
struct CheckedInputs {
    PeImage image;
    size_t headerOffset = 0;  // of the StubHeader, in the stub
    ZipLayout layout;
    Bytes textBlock;          // encoded; the default info describes options as given
};

// The first step: checks the stub and the archive and encodes the texts.
// Throws BuildError for anything the stub cannot use.
CheckedInputs CheckInputs(const Bytes& stub, const ByteView& zip, const BuildOptions& options);

// The last step: writes the completed StubHeader at headerOffset and then,
// unless crc is None, the stub CRC up to values.zipDataOffset (from where
// values.flags says). Nothing before the ZIP data may change afterwards.
void SealStub(Bytes& file, size_t headerOffset, const StubHeaderValues& values, StubCrc crc);

// The whole build. Throws BuildError when the stub, the archive or the texts
// cannot be used. The result depends only on the arguments. The archive is
// used as given: an archive from any writer goes through PrepareArchive
// (archive_check.h) first, which puts it in the form the stub reads and
// lists what the stub would still refuse.
Bytes BuildSelfExtractor(const Bytes& stub, const Bytes& zip, const BuildOptions& options);

// The same build for an archive not held in memory, as the parts the file is
// written from: `head` (the stub with its section header, TextBlock and
// completed StubHeader), then `zip` (the archive with its offsets moved),
// then `padding` zero bytes.
struct SelfExtractorParts {
    Bytes head;
    ArchiveSource zip;
    uint64_t padding = 0;
};
SelfExtractorParts LayOutSelfExtractor(const Bytes& stub, const ArchiveSource& zip, const BuildOptions& options);

}  // namespace quonda

#endif
