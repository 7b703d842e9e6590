// Parsing the command line: switches that set flag bits come from one table,
// options with a value are handled one by one.
#include "builder/command_line.h"

#include <cerrno>
#include <cstdlib>

#include "base/stub_header.h"

namespace quonda {

namespace {

// Switches that only set a flag bit.
struct FlagSwitch {
    // The exact text an argument must equal for this row to apply; ParseCommandLine compares whole
    // strings, so "--password-stdin" never matches the "--password" row.
    const char* name;
    // A single SFXF_ bit that is ORed into BuildOptions::flags. Repeating a switch sets the same
    // bit again, so duplicates are harmless.
    uint32_t bit;
};
// The table is searched for every argument, even one already matched by a named option. The rows
// and the named options must therefore keep distinct names.
const FlagSwitch kFlagSwitches[] = {
    {"--overwrite", SFXF_OVERWRITE},
    {"--auto", SFXF_AUTO},
    {"--password", SFXF_HAS_PASSWORD},
    {"--ask", SFXF_STARTUP_ASK},
    {"--okcancel", SFXF_STARTUP_OKCANCEL},
    {"--title-from-caption", SFXF_TITLE_FROM_CAPTION},
    {"--run-optional", SFXF_RUN_OPTIONAL},
    {"--no-wait", SFXF_RUN_NO_WAIT},
    {"--temp", SFXF_TEMP_FOLDER},
    {"--quiet", SFXF_QUIET},
};

// Parses the value of --flags, with or without a 0x or 0X prefix. For example, "0x10" becomes the
// digits "10", which parse to 16. The result is ORed into the flags, not assigned.
uint32_t ParseHexFlags(const std::string& text) {
    std::string digits = text;
    // A bare "0x" is not stripped, because its size is not over 2. strtoull then stops at the 'x',
    // and the end check rejects it.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    char* end = nullptr;
    // strtoull only sets errno on overflow and never clears it, so it is reset first; otherwise an
    // earlier ERANGE would reject a valid number.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 16);
    // strtoull accepts a leading sign and turns a minus into a huge unsigned value, so signs are
    // refused explicitly. A trailing non-hex character leaves end short of the terminator. Values
    // over 32 bits are refused because the header field is a uint32_t.
    if (digits.empty() || *end != 0 || digits[0] == '-' || digits[0] == '+' || errno != 0 ||
        value > UINT32_MAX)
        throw BuildError("--flags needs a hexadecimal number up to FFFFFFFF, not '" + text + "'");
    return static_cast<uint32_t>(value);
}

// Maps the three spellings of --crc exactly, with case significant; anything else throws. A later
// --crc replaces the FromSections default set in ParseCommandLine.
StubCrc ParseCrcMode(const std::string& text) {
    if (text == "none") return StubCrc::None;
    if (text == "file") return StubCrc::WholeFile;
    if (text == "sections") return StubCrc::FromSections;
    throw BuildError("--crc takes none, file or sections, not '" + text + "'");
}

// Parses the decimal byte size of one disk. For example, "1457664" gives 1457664.
uint64_t ParseDiskSize(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The first character must be a digit. This refuses leading whitespace, '+' and '-', all of
    // which strtoull would otherwise accept. A size of 0 is refused as well.
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != 0 || errno != 0 || value == 0)
        throw BuildError("--span-size needs a number of bytes, such as 1457664, not '" + text + "'");
    return value;
}

// For --password given a value: the switch only makes the program ask.
const char* const kNoPasswordOnTheCommandLine =
    "--password takes no value: a password is never taken on the command line, where other users of the "
    "machine can read it. Give it with --password-file FILE, --password-env NAME or --password-stdin (a "
    "folder's files are then encrypted with it); --password alone makes the program ask for the password "
    "of an archive that is encrypted already";

// Chooses the volume naming for a spanned set. It only matters when --span-size is also given; see
// the check near the end of ParseCommandLine.
SpanForm ParseSpanForm(const std::string& text) {
    if (text == "exe") return SpanForm::ExeVolumes;
    if (text == "zip") return SpanForm::ZipVolumes;
    throw BuildError("--span-form takes exe or zip, not '" + text + "'");
}

// The options of a program run after extraction go together.
void CheckInstallerOptions(const BuildOptions& options) {
    // These checks read the final flags, so they also catch bits that came in through --flags HEX,
    // not only through the named switches.
    const bool run = !options.runCommand.empty();
    if (!run && (options.flags & SFXF_RUN_OPTIONAL))
        throw BuildError("--run-optional lets the person skip the program of --run; add --run (see --help)");
    if (!run && (options.flags & SFXF_RUN_NO_WAIT))
        throw BuildError("--no-wait is about the program of --run; add --run (see --help)");
    if (!run && (options.flags & SFXF_TEMP_FOLDER))
        throw BuildError("--temp unzips for a program to run and then removes everything; add --run (see --help)");
    // --temp and --no-wait are refused together even when --run is present, because the folder is
    // removed after the program ends.
    if ((options.flags & SFXF_TEMP_FOLDER) && (options.flags & SFXF_RUN_NO_WAIT))
        throw BuildError("--temp removes the folder when the program ends, so it waits for it; leave out --no-wait");
    // A non-empty target folder conflicts with --temp, whichever of --folder or --target-folder
    // set it.
    if ((options.flags & SFXF_TEMP_FOLDER) && !options.folder.empty())
        throw BuildError("--temp unzips into a new folder under TEMP; leave out --target-folder");
}

}  // namespace

// One string built from adjacent literals. It is printed for Command::Help.
const char* UsageText() {
    return "usage: quonda-build [build] INPUT -o OUT [options]\n"
           "       quonda-build [build] INPUT -o FOLDER --span-size BYTES [options]\n"
           "       quonda-build check INPUT [--target-folder TEXT] [--verbose]\n"
           "       quonda-build inspect FILE [--verbose | --json]\n"
           "Makes a self-extractor: a Windows program that unzips the files it carries.\n"
           "INPUT is a ZIP archive, or a folder that is zipped with everything below it.\n"
           "Archives whose entries keep their sizes in data descriptors are rewritten so\n"
           "that the program reads them; what it cannot extract is refused.\n"
           "\n"
           "Input and output:\n"
           "  --input INPUT            the ZIP archive or folder (also: --zip, or INPUT alone)\n"
           "  -o, --out OUT            the self-extractor to write (the folder of the disks\n"
           "                           with --span-size); written whole or not at all;\n"
           "                           never the input, the stub, a link or a device\n"
           "  --stub STUB              the program the archive is added to (default: the\n"
           "                           quonda-sfx.exe installed with or beside the builder)\n"
           "  --check                  list every problem of INPUT and write nothing\n"
           "  --skip-checks            build the archive as given, even what the program\n"
           "                           will refuse (for testing)\n"
           "  --verbose                list every entry that had to be rewritten (build,\n"
           "                           check)\n"
           "Password (a folder's files are encrypted; never given on the command line):\n"
           "  --password-file FILE     the first line of FILE\n"
           "  --password-env NAME      the environment variable NAME\n"
           "  --password-stdin         one line of standard input (not echoed)\n"
           "What the program shows and does (texts without control characters; line\n"
           "ends and tabs are allowed in the start-up message and the information):\n"
           "  --target-folder TEXT     the folder offered for unzipping (up to 260\n"
           "                           characters; also: --folder)\n"
           "  --overwrite              replace existing files without asking (the person\n"
           "                           can still change this in the window)\n"
           "  --auto                   unattended: unzip into the folder offered at once,\n"
           "                           without waiting for the Unzip button\n"
           "  --password               ask for the password before unzipping, for an\n"
           "                           archive with encrypted entries; implied by the\n"
           "                           password options above; takes no value\n"
           "  --startup-message TEXT   a message shown before anything else (up to 513)\n"
           "  --ask                    the message asks Yes or No; No ends the program\n"
           "  --okcancel               with --ask: the buttons are OK and Cancel\n"
           "  --caption TEXT           the title of the start-up message (up to 64)\n"
           "  --title-from-caption     the caption is the main window's title too\n"
           "  --info TEXT              what setup.exe -info shows (up to 511); by default\n"
           "                           what made the file, its entries and the options\n"
           "                           above that a person needs to know\n"
           "  --crc sections|file|none how the program checks itself for damage before it\n"
           "                           unzips: over everything but the parts a signature\n"
           "                           changes (default; the file can still be signed with\n"
           "                           Authenticode), over the whole file, or not at all\n"
           "  --flags HEX              for experts: raw header bits to add, in hexadecimal\n"
           "                           (inspect --verbose names the bits of a file)\n"
           "Installers and scripts:\n"
           "  --run COMMAND            after a full run, start COMMAND: a program the archive\n"
           "                           unpacks, found in the target folder only, and its\n"
           "                           arguments ('setup.exe /lang en'); up to 260\n"
           "  --run-optional           show a ticked box \"When done unzipping open: ...\"\n"
           "                           that the person may untick\n"
           "  --wait, --no-wait        wait for the program and end with its exit code\n"
           "                           (default), or only start it\n"
           "  --temp                   unzip into a new folder under TEMP without asking,\n"
           "                           run the program, then remove the folder (needs --run)\n"
           "  --quiet                  no window at all: unzip to the folder and end with an\n"
           "                           exit code (the /quiet option; /noquiet turns it off)\n"
           "  A %VARIABLE% in --target-folder is expanded on the person's machine\n"
           "  ('%ProgramFiles%\\Tool'). The program ends with exit code 0 when every\n"
           "  entry was unzipped, 1 after an error or refusal, 2 when the person declined\n"
           "  or cancelled, or the exit code of the program run. Options on its command\n"
           "  line: /auto [FOLDER], /noauto, /quiet, /noquiet, /log FILE; a quiet run\n"
           "  takes the password from QUONDA_PASSWORD.\n"
           "Floppy disks:\n"
           "  --span-size BYTES        spread the archive over disks of BYTES each\n"
           "                           (1457664 for a 1.44 MB floppy), labelled PKBACK# 001...\n"
           "  --span-form exe|zip      volumes NAME.EXE, the first being the program (default),\n"
           "                           or NAME.ZIP with the program NAME.EXE on disk 1 (the\n"
           "                           form whose program can be signed)\n"
           "  --name NAME              the program's name on the disks (default SETUP)\n"
           "Inspection:\n"
           "  inspect FILE             what a self-extractor does when run, and whether it\n"
           "                           is whole; exit code 2 when its own check would fail\n"
           "  --verbose                inspect: every field with its raw value and offset\n"
           "  --json                   inspect: the raw values as JSON, for programs\n"
           "  -h, --help               show this text\n"
           "  --version                show the version\n"
           "\n"
           "Examples:\n"
           "  quonda-build my-files/ -o setup.exe --target-folder 'C:\\My Files'\n"
           "  quonda-build archive.zip -o setup.exe --overwrite --info 'Packed on Friday'\n"
           "  QPASS=secret quonda-build my-files/ -o setup.exe --password-env QPASS\n"
           "  quonda-build check archive.zip\n"
           "  quonda-build inspect setup.exe\n"
           "  quonda-build inspect setup.exe --json\n"
           "  quonda-build archive.zip -o disks --span-size 1457664\n"
           "  quonda-build my-app/ -o install.exe --temp --run 'setup.exe /lang en'\n"
           "Then on Windows:  setup.exe /auto C:\\Target   unzips without asking.\n";
}

// QUONDA_VERSION is joined by literal concatenation, so it must expand to a string literal.
const char* VersionText() { return "quonda-build " QUONDA_VERSION "\n"; }

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    // The command starts as Command::Build, so a first argument that is an option, or an input
    // path, means build.
    CommandLine line;
    // The historical default was the whole-file CRC, which a signature breaks.
    line.options.crc = StubCrc::FromSections;
    // This is an alias into line, so every option written below lands in the returned CommandLine.
    BuildOptions& options = line.options;
    // Span settings are gathered here and copied into line.span only if --span-size was seen.
    // --span-form and --name alone never create a span.
    SpanOptions span;
    bool spanSize = false;
    bool spanDetail = false;  // --span-form or --name
    // The argument list is copied because the command word may be erased from the front.
    std::vector<std::string> args = arguments;
    // Only the very first argument can be a command word. A later "check" is taken as a positional
    // path.
    if (!args.empty() && (args[0] == "build" || args[0] == "check" || args[0] == "inspect")) {
        line.command = args[0] == "build" ? Command::Build : args[0] == "check" ? Command::Check : Command::Inspect;
        args.erase(args.begin());
    }
    std::vector<std::string> positional;
    // Stays true once set, so that a stray word after --password is reported without echoing it,
    // even if other positionals follow.
    bool valueAfterPassword = false;  // a lone word right after --password
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        // This is a prefix test, so "--password=anything" is refused before any other handling.
        if (arg.compare(0, 11, "--password=") == 0) throw BuildError(kNoPasswordOnTheCommandLine);
        // Returns at once. Arguments after --help are never examined, although earlier ones have
        // already been validated and may have thrown.
        if (arg == "--help" || arg == "-h") {
            line.command = Command::Help;
            line.help = true;
            return line;
        }
        if (arg == "--version") {
            line.command = Command::Version;
            return line;
        }
        // Named arguments without a value are matched first; matched then tells whether the flag
        // table or a later branch must handle the argument.
        bool matched = true;
        if (arg == "--check") line.command = Command::Check;
        else if (arg == "--skip-checks") line.skipChecks = true;
        else if (arg == "--json") line.json = true;
        else if (arg == "--verbose") line.verbose = true;
        else if (arg == "--password-stdin") line.password = PasswordSource{PasswordFrom::StandardInput, ""};
        else if (arg == "--wait") {}  // the default: the program's exit code is the self-extractor's
        else matched = false;
        // The loop runs even when matched is already true. It cannot set matched back to false.
        for (const FlagSwitch& flag : kFlagSwitches) {
            if (arg == flag.name) {
                options.flags |= flag.bit;
                matched = true;
            }
        }
        if (matched) continue;
        // An empty argument, or one not starting with '-', is a positional. A lone "-" starts with
        // '-' and so falls through to the value options, where it is unknown.
        if (arg.empty() || arg[0] != '-') {
            // For example, "--password secret" sets the password bit from the table, and "secret"
            // then arrives here with the preceding argument equal to "--password".
            valueAfterPassword = valueAfterPassword || (i > 0 && args[i - 1] == "--password");
            positional.push_back(arg);
            continue;
        }

        static const char* const valueOptions[] = {"--stub", "--zip", "--input", "--out", "-o", "--folder",
                                                   "--target-folder", "--startup-message", "--caption",
                                                   "--info", "--flags", "--crc", "--span-size",
                                                   "--span-form", "--name", "--password-file",
                                                   "--password-env", "--run"};
        // A linear search of the option names. Any other argument starting with '-' is an unknown
        // option.
        bool takesValue = false;
        for (const char* name : valueOptions) takesValue = takesValue || arg == name;
        if (!takesValue) throw BuildError("unknown option '" + arg + "' (see --help)");
        if (i + 1 >= args.size()) throw BuildError(arg + " needs a value (see --help)");
        // The next argument is consumed whatever it looks like. For example, "-o --auto" makes
        // "--auto" the output path, and --auto is not set.
        const std::string& value = args[++i];
        // Repeating a value option replaces the earlier value. The only exception is --flags,
        // whose bits accumulate.
        if (arg == "--stub") line.stubPath = value;
        else if (arg == "--zip" || arg == "--input") line.zipPath = value;
        else if (arg == "--out" || arg == "-o") line.outPath = value;
        else if (arg == "--folder" || arg == "--target-folder") options.folder = value;
        else if (arg == "--startup-message") options.startupMessage = value;
        else if (arg == "--caption") options.caption = value;
        else if (arg == "--info") options.info = value;
        else if (arg == "--run") options.runCommand = value;
        else if (arg == "--flags") options.flags |= ParseHexFlags(value);
        else if (arg == "--crc") options.crc = ParseCrcMode(value);
        else if (arg == "--password-file") line.password = PasswordSource{PasswordFrom::File, value};
        else if (arg == "--password-env") line.password = PasswordSource{PasswordFrom::Environment, value};
        else if (arg == "--span-size") {
            span.diskSize = ParseDiskSize(value);
            spanSize = true;
        } else {
            // Only --span-form and --name reach this branch, because every other value option is
            // handled above.
            if (arg == "--span-form") span.form = ParseSpanForm(value);
            else span.baseName = value;
            spanDetail = true;
        }
    }
    if (!positional.empty()) {
        // At most one positional is allowed, and only when no --input or --zip was given. For
        // example, "a.zip b.zip" reports 'b.zip', the last one.
        if (!line.zipPath.empty() || positional.size() > 1) {
            // "--password secret": the word is taken for a password, not
            // shown back.
            if (valueAfterPassword) throw BuildError(kNoPasswordOnTheCommandLine);
            // Reports the last positional, which need not be the one that caused the conflict.
            throw BuildError("unexpected argument '" + positional.back() + "' (see --help)");
        }
        line.zipPath = positional.front();
    }
    // Any password source implies the password bit, so the stub asks for the password of the
    // encrypted files.
    if (line.password) options.flags |= SFXF_HAS_PASSWORD;
    // This runs before the per-command returns, so inspect and check also reject inconsistent
    // installer options.
    CheckInstallerOptions(options);
    // Inspect and check return here, before the --out and span checks, so -o and the span options
    // are accepted but ignored for them.
    if (line.command == Command::Inspect) {
        if (line.zipPath.empty()) throw BuildError("inspect needs the file to inspect (see --help)");
        return line;
    }
    if (line.command == Command::Check) {
        if (line.zipPath.empty()) throw BuildError("check needs the archive or folder to check (see --help)");
        return line;
    }
    if (line.zipPath.empty() || line.outPath.empty())
        throw BuildError("an input (a ZIP archive or a folder) and --out are both required (see --help)");
    // This check is reached only for Build.
    if (spanDetail && !spanSize)
        throw BuildError("--span-form and --name apply to spanned sets; add --span-size (see --help)");
    if (spanSize) line.span = span;
    return line;
}

}  // namespace quonda
