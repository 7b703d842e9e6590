// The builder's installer options: the program to run (it must be a file
// the archive unpacks), the options that only go with it, and the flags a
// build writes for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stub_header.h"
#include "builder/build_error.h"
#include "builder/command_line.h"
#include "builder/inspect.h"
#include "builder/sfx_builder.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace {

using quonda::BuildError;
using quonda::BuildOptions;
using quonda::Bytes;
using namespace quonda_test;

// The names let commands be matched with a different case, the other separator, inside a folder,
// and against an entry stored as UTF-8.
Bytes InstallerZip() {
    return MakeZip({TextEntry("Setup.exe", "MZ"), TextEntry("bin/", ""), TextEntry("bin/install.cmd", "@echo"),
                    TextEntry("readme.txt", "hello"), Utf8Entry("CAF\xC3\x89.exe", "MZ")});
}

// Only runCommand is set; a refused command surfaces as a BuildError from BuildSelfExtractor.
Bytes BuildWithCommand(const std::string& command) {
    BuildOptions options;
    options.runCommand = command;
    return quonda::BuildSelfExtractor(MakeSyntheticStub(), InstallerZip(), options);
}

// Accepted commands name a file entry after case folding, with either separator, quoted or
// followed by arguments, and 1252 text may match a UTF-8 name. Folders, parent steps, drive or
// root paths and a "./" prefix are refused. An empty command is not checked at all.
TEST(BuilderInstaller, TheProgramToRunMustBeAFileTheArchiveUnpacks) {
    const struct {
        const char* command;
        bool accepted;
    } cases[] = {
        {"setup.exe", true},                  // Windows finds it in any case
        {"Setup.exe /lang en", true},
        {"bin\\install.cmd", true},           // either separator
        {"\"bin/install.cmd\" --all", true},
        {"caf\xE9.exe", true},               // code page 1252 text naming a UTF-8 entry, any case
        {"missing.exe", false},
        {"bin", false},                       // a folder
        {"bin/", false},
        {"..\\Setup.exe", false},             // outside the target folder
        {"C:\\Windows\\notepad.exe", false},
        {"\\Setup.exe", false},
        {"./Setup.exe", false},
        {"", true},                           // no command: nothing to check
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(BuildWithCommand(c.command)) << c.command;
        } else {
            EXPECT_THROW(BuildWithCommand(c.command), BuildError) << c.command;
        }
    }
    // "setup.exe " plus 260 characters comes to 270, over the 260 limit, even though the program
    // it names exists.
    EXPECT_THROW(BuildWithCommand("setup.exe " + std::string(260, 'x')), BuildError) << "over 260 characters";
}

TEST(BuilderInstaller, TheCommandIsStoredAndFlaggedAndInspectShowsIt) {
    const Bytes built = BuildWithCommand("Setup.exe /lang en");
    const quonda::Inspection in = quonda::InspectSelfExtractor(built);
    ASSERT_TRUE(in.texts.has_value());
    EXPECT_EQ(in.texts->command, "Setup.exe /lang en");
    // SFXF_RUN_COMMAND is set only when a command was given; the empty build below must leave it
    // clear.
    EXPECT_TRUE(in.header.values.flags & SFXF_RUN_COMMAND);
    EXPECT_NE(quonda::FormatInspectionDetails(in, "x.exe").find("command to run  \"Setup.exe /lang en\""),
              std::string::npos);
    EXPECT_NE(quonda::FormatInspection(in, "x.exe").find("  runs after unzipping     Setup.exe /lang en (waits for it)\n"),
              std::string::npos);
    EXPECT_NE(quonda::FormatInspectionJson(in, "x.exe").find("\"command\": \"Setup.exe /lang en\""), std::string::npos);

    const quonda::Inspection plain = quonda::InspectSelfExtractor(BuildWithCommand(""));
    EXPECT_FALSE(plain.header.values.flags & SFXF_RUN_COMMAND);
    EXPECT_EQ(plain.texts->command, "");
}

// Expansion is flagged only when a pair of percent signs encloses a non-empty name. "100% sure"
// has a single percent, and "%%" encloses nothing.
TEST(BuilderInstaller, AFolderWithAVariableIsExpandedByTheProgram) {
    const struct {
        const char* folder;
        bool expanded;
    } cases[] = {
        {"%ProgramFiles%\\Tool", true},
        {"C:\\%USERNAME%", true},
        {"C:\\100% sure", false},
        {"C:\\%%", false},
        {"C:\\Tool", false},
    };
    for (const auto& c : cases) {
        BuildOptions options;
        options.folder = c.folder;
        EXPECT_EQ((quonda::EffectiveFlags(options) & SFXF_EXPAND_FOLDER) != 0, c.expanded) << c.folder;
    }
}

// Each case is appended to the same input and output arguments. --run-optional, --no-wait and
// --temp need --run, and --temp also rules out --no-wait and a target folder. --quiet stands
// alone.
TEST(BuilderInstaller, OptionsOfTheProgramToRunNeedIt) {
    const std::vector<std::string> base = {"in.zip", "-o", "out.exe"};
    const struct {
        std::vector<std::string> extra;
        bool accepted;
        uint32_t flags;
    } cases[] = {
        {{"--run", "setup.exe"}, true, 0},
        {{"--run", "setup.exe", "--run-optional", "--wait"}, true, SFXF_RUN_OPTIONAL},
        {{"--run", "setup.exe", "--no-wait"}, true, SFXF_RUN_NO_WAIT},
        {{"--run", "setup.exe", "--temp", "--quiet"}, true, SFXF_TEMP_FOLDER | SFXF_QUIET},
        {{"--quiet"}, true, SFXF_QUIET},
        {{"--run-optional"}, false, 0},
        {{"--no-wait"}, false, 0},
        {{"--temp"}, false, 0},
        {{"--run", "setup.exe", "--temp", "--no-wait"}, false, 0},
        {{"--run", "setup.exe", "--temp", "--target-folder", "C:\\x"}, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        if (!c.accepted) {
            EXPECT_THROW(quonda::ParseCommandLine(args), BuildError) << c.extra[0];
            continue;
        }
        const quonda::CommandLine line = quonda::ParseCommandLine(args);
        // Only the listed bits are checked, so a flags value of 0, as for --wait, asserts nothing
        // beyond acceptance.
        EXPECT_EQ(line.options.flags & c.flags, c.flags) << c.extra.back();
        if (c.extra[0] == "--run") {
            EXPECT_EQ(line.options.runCommand, "setup.exe");
        }
    }
}

}  // namespace
