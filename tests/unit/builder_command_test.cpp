// The command line's commands and the options added for inputs, passwords,
// checks and inspection; the older spellings keep working beside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stub_header.h"
#include "builder/build_error.h"
#include "builder/command_line.h"

namespace {

using quonda::Command;
using quonda::CommandLine;

CommandLine Parse(std::vector<std::string> args) { return quonda::ParseCommandLine(args); }

// Each case gives one way to write the command line and the command, input and output it must
// produce. An empty string expects the field to stay unset, as for --version, or for check and
// inspect, which take no output.
TEST(BuilderCommands, CommandAndInputCanBeWrittenSeveralWays) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        Command command;
        const char* input;
        const char* out;
    } cases[] = {
        {"input alone", {"files", "-o", "a.exe"}, Command::Build, "files", "a.exe"},
        {"build command", {"build", "files", "--out", "a.exe"}, Command::Build, "files", "a.exe"},
        {"--input", {"--input", "x.zip", "-o", "a.exe"}, Command::Build, "x.zip", "a.exe"},
        {"--zip, the old spelling", {"--zip", "x.zip", "--out", "a.exe"}, Command::Build, "x.zip", "a.exe"},
        {"check command", {"check", "x.zip"}, Command::Check, "x.zip", ""},
        {"--check", {"x.zip", "--check"}, Command::Check, "x.zip", ""},
        {"inspect", {"inspect", "a.exe", "--json"}, Command::Inspect, "a.exe", ""},
        {"--version", {"--version"}, Command::Version, "", ""},
        {"--help after a command", {"check", "--help"}, Command::Help, "", ""},
    };
    // zipPath holds the input in every form: an archive, a folder, or the built program for
    // inspect.
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.command, c.command) << c.name;
        EXPECT_EQ(line.zipPath, c.input) << c.name;
        EXPECT_EQ(line.outPath, c.out) << c.name;
    }
    EXPECT_TRUE(Parse({"inspect", "a.exe", "--json"}).json);
    // --verbose is accepted before or after the input, in each of the three commands; args[0]
    // names the case that failed.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"inspect", "a.exe", "--verbose"},
                                                 {"check", "--verbose", "x.zip"}, {"x.zip", "-o", "a.exe", "--verbose"}})
        EXPECT_TRUE(Parse(args).verbose) << args[0];
    EXPECT_FALSE(Parse({"inspect", "a.exe"}).verbose);
    // --target-folder and --folder both fill options.folder.
    EXPECT_EQ(Parse({"x", "-o", "y", "--target-folder", "C:\\T"}).options.folder, "C:\\T");
    EXPECT_EQ(Parse({"x", "-o", "y", "--folder", "C:\\T"}).options.folder, "C:\\T");
    EXPECT_TRUE(Parse({"x", "-o", "y", "--skip-checks"}).skipChecks);
    // With no --stub, stubPath stays empty.
    EXPECT_TRUE(Parse({"x", "-o", "y"}).stubPath.empty()) << "the installed stub by default";
}

// Each password option records where the password comes from. name holds the file or variable
// name, and it is empty when the password is read from standard input.
TEST(BuilderCommands, PasswordOptionsNameASourceAndAskForThePassword) {
    const struct {
        std::vector<std::string> extra;
        quonda::PasswordFrom from;
        const char* name;
    } cases[] = {
        {{"--password-file", "pw.txt"}, quonda::PasswordFrom::File, "pw.txt"},
        {{"--password-env", "QPASS"}, quonda::PasswordFrom::Environment, "QPASS"},
        {{"--password-stdin"}, quonda::PasswordFrom::StandardInput, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"files", "-o", "a.exe"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CommandLine line = Parse(args);
        ASSERT_TRUE(line.password.has_value()) << c.extra[0];
        EXPECT_EQ(line.password->from, c.from) << c.extra[0];
        EXPECT_EQ(line.password->name, c.name) << c.extra[0];
        // Every password source also sets SFXF_HAS_PASSWORD among the effective flags, so the
        // built program asks for a password.
        EXPECT_EQ(quonda::EffectiveFlags(line.options) & SFXF_HAS_PASSWORD, SFXF_HAS_PASSWORD) << c.extra[0];
    }
    // Without any password option, password has no value.
    EXPECT_FALSE(Parse({"files", "-o", "a.exe"}).password.has_value());
}

// Each case must throw a quonda::BuildError whose text contains the message.
TEST(BuilderCommands, RefusesIncompleteCommands) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"files"}, "--out are both required"},
        {{"-o", "a.exe"}, "--out are both required"},
        {{"inspect"}, "inspect needs the file"},
        {{"check"}, "check needs the archive or folder"},
        {{"a", "b", "-o", "c"}, "unexpected argument 'b'"},
        {{"files", "-o", "a.exe", "--password-file"}, "--password-file needs a value"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.args);
            // This line is reached only if Parse returns, and the failure names the expected
            // message. An exception of any other type is not caught here and fails the test on its
            // own.
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const quonda::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(BuilderCommands, HelpShowsExamplesOfEveryCommand) {
    // Every example must appear word for word, so changing an example in the help text breaks this
    // test.
    const std::string help = quonda::UsageText();
    for (const char* example : {"quonda-build my-files/ -o setup.exe", "quonda-build check archive.zip",
                                "quonda-build inspect setup.exe --json", "--password-env QPASS", "--span-size 1457664"})
        EXPECT_NE(help.find(example), std::string::npos) << example;
    // rfind starting at position 0 matches only at the start, so the version text must begin with
    // "quonda-build ".
    EXPECT_EQ(std::string(quonda::VersionText()).rfind("quonda-build ", 0), 0u);
}

// The options are described by what they do: raw bit values appear nowhere,
// and the one option that takes them says it is for experts.
TEST(BuilderCommands, HelpDescribesOptionsWithoutRawBits) {
    const std::string help = quonda::UsageText();
    EXPECT_EQ(help.find("0x"), std::string::npos) << help;
    EXPECT_EQ(help.find("SFXF"), std::string::npos) << help;
    EXPECT_EQ(help.find("StubHeader"), std::string::npos) << help;
    EXPECT_EQ(help.find("TextBlock"), std::string::npos) << help;
    // "--flags HEX" must appear in the help, or the line check below has nothing to look at.
    const size_t flags = help.find("--flags HEX");
    ASSERT_NE(flags, std::string::npos);
    // The substring runs from "--flags HEX" to the end of that line. So "for experts" counts only
    // if it is on the same line; elsewhere in the help it does not.
    EXPECT_NE(help.substr(flags, help.find('\n', flags) - flags).find("for experts"), std::string::npos) << help;
    // The help must also name --verbose, have a section for installers and scripts, and state exit
    // code 0.
    for (const char* part : {"--verbose", "Installers and scripts:", "exit code 0"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
