// Parsing the command line: switches that set flag bits come from one table,
// options with a value are handled one by one.
#include "builder/command_line.h"

#include <cerrno>
#include <cstdlib>

#include "container/stub_header.h"

namespace quonda {

namespace {

// Switches that only set a flag bit.
struct FlagSwitch {
    const char* name;
    uint32_t bit;
};
const FlagSwitch kFlagSwitches[] = {
    {"--overwrite", SFXF_OVERWRITE},
    {"--auto", SFXF_AUTO},
    {"--password", SFXF_HAS_PASSWORD},
    {"--ask", SFXF_STARTUP_ASK},
    {"--okcancel", SFXF_STARTUP_OKCANCEL},
    {"--title-from-caption", SFXF_TITLE_FROM_CAPTION},
};

uint32_t ParseHexFlags(const std::string& text) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 16);
    if (digits.empty() || *end != 0 || digits[0] == '-' || digits[0] == '+' || errno != 0 ||
        value > UINT32_MAX)
        throw BuildError("--flags needs a hexadecimal number up to FFFFFFFF, not '" + text + "'");
    return static_cast<uint32_t>(value);
}

StubCrc ParseCrcMode(const std::string& text) {
    if (text == "none") return StubCrc::None;
    if (text == "file") return StubCrc::WholeFile;
    if (text == "sections") return StubCrc::FromSections;
    throw BuildError("--crc takes none, file or sections, not '" + text + "'");
}

uint64_t ParseDiskSize(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != 0 || errno != 0 || value == 0)
        throw BuildError("--span-size needs a number of bytes, such as 1457664, not '" + text + "'");
    return value;
}

SpanForm ParseSpanForm(const std::string& text) {
    if (text == "exe") return SpanForm::ExeVolumes;
    if (text == "zip") return SpanForm::ZipVolumes;
    throw BuildError("--span-form takes exe or zip, not '" + text + "'");
}

}  // namespace

const char* UsageText() {
    return "usage: quonda-build --stub STUB --zip ZIP --out OUT [options]\n"
           "       quonda-build --stub STUB --zip ZIP --out FOLDER --span-size BYTES [options]\n"
           "Writes a self-extractor: the stub quonda-sfx.exe with the ZIP archive and texts;\n"
           "with --span-size, a spanned set of disks FOLDER/disk1, FOLDER/disk2, ...\n"
           "\n"
           "  --stub STUB              the stub image (quonda-sfx.exe, as linked)\n"
           "  --zip ZIP                the archive (single file, no ZIP64)\n"
           "  --out OUT                the self-extractor to write (the folder of the disks\n"
           "                           with --span-size)\n"
           "  --span-size BYTES        spread the archive over disks of BYTES each\n"
           "                           (1457664 for a 1.44 MB floppy), labelled PKBACK# 001...\n"
           "  --span-form exe|zip      volumes NAME.EXE, the first being the program (default),\n"
           "                           or NAME.ZIP with the program NAME.EXE on disk 1\n"
           "  --name NAME              the program's name on the disks (default SETUP)\n"
           "  --folder TEXT            default target folder (up to 260 characters)\n"
           "  --startup-message TEXT   message shown before the dialog (up to 513)\n"
           "  --caption TEXT           dialog caption (up to 64); sets flag 0x10\n"
           "  --info TEXT              creation information shown by -info (up to 511);\n"
           "                           default: a line describing this build\n"
           "  --overwrite              overwrite existing files by default (0x2)\n"
           "  --auto                   unattended mode (0x200)\n"
           "  --password               ask for the password first (0x100)\n"
           "  --ask                    start-up message asks Yes/No (0x80000)\n"
           "  --okcancel               start-up message asks OK/Cancel (0x100000)\n"
           "  --title-from-caption     main dialog title from the caption (0x40000)\n"
           "  --flags HEX              OR these raw flag bits in\n"
           "  --crc none|file|sections stub CRC: none, from the file start (default),\n"
           "                           or from the section table (sets 0x800)\n"
           "  --help                   show this text\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    BuildOptions& options = line.options;
    SpanOptions span;
    bool spanSize = false;
    bool spanDetail = false;  // --span-form or --name
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            return line;
        }
        bool matched = false;
        for (const FlagSwitch& flag : kFlagSwitches) {
            if (arg == flag.name) {
                options.flags |= flag.bit;
                matched = true;
            }
        }
        if (matched) continue;

        static const char* const valueOptions[] = {"--stub", "--zip", "--out", "--folder",
                                                   "--startup-message", "--caption", "--info",
                                                   "--flags", "--crc", "--span-size",
                                                   "--span-form", "--name"};
        bool takesValue = false;
        for (const char* name : valueOptions) takesValue = takesValue || arg == name;
        if (!takesValue)
            throw BuildError((arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") +
                             arg + "' (see --help)");
        if (i + 1 >= args.size()) throw BuildError(arg + " needs a value (see --help)");
        const std::string& value = args[++i];
        if (arg == "--stub") line.stubPath = value;
        else if (arg == "--zip") line.zipPath = value;
        else if (arg == "--out") line.outPath = value;
        else if (arg == "--folder") options.folder = value;
        else if (arg == "--startup-message") options.startupMessage = value;
        else if (arg == "--caption") options.caption = value;
        else if (arg == "--info") options.info = value;
        else if (arg == "--flags") options.flags |= ParseHexFlags(value);
        else if (arg == "--crc") options.crc = ParseCrcMode(value);
        else if (arg == "--span-size") {
            span.diskSize = ParseDiskSize(value);
            spanSize = true;
        } else {
            if (arg == "--span-form") span.form = ParseSpanForm(value);
            else span.baseName = value;
            spanDetail = true;
        }
    }
    if (line.stubPath.empty() || line.zipPath.empty() || line.outPath.empty())
        throw BuildError("--stub, --zip and --out are all required (see --help)");
    if (spanDetail && !spanSize)
        throw BuildError("--span-form and --name apply to spanned sets; add --span-size (see --help)");
    if (spanSize) line.span = span;
    return line;
}

}  // namespace quonda
