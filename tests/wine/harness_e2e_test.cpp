// The harness and the driver, proved on probe.exe, a program whose windows are known.
#include <filesystem>

#include "wine/wine_session.h"

namespace wine {
namespace {

using HarnessTest = WineTest;

TEST_F(HarnessTest, ReadsAnErrorBoxPressesOkAndSeesTheExitCode) {
    Program probe = session->StartProgram(PROBE_EXE);

    DriverResult shown = session->Driver({"wait", "Probe caption"});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    EXPECT_EQ(shown.Value("class"), "#32770");

    DriverResult box = session->Driver({"msgbox", "Probe caption"});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    EXPECT_EQ(box.Value("text"), "Probe text\\nline 2");
    EXPECT_EQ(box.Value("owner"), "0");
    EXPECT_EQ(box.Value("icon"), "hand");
    EXPECT_EQ(box.Values("button"), std::vector<std::string>{"1:OK"});

    std::string png = session->Screenshot("Probe caption", "probe-error-box");
    EXPECT_TRUE(std::filesystem::exists(png)) << "no screenshot";

    EXPECT_EQ(session->Driver({"press", "Probe caption", "1"}).exitCode, 0);
    EXPECT_EQ(session->Wait(probe), 0);
    EXPECT_EQ(session->Driver({"gone", "Probe caption", "5000"}).exitCode, 0);
}

TEST_F(HarnessTest, TellsTheQuestionIconAndPassesTheButtonPressedOn) {
    Program probe = session->StartProgram(PROBE_EXE, {"-ask"});

    DriverResult box = session->Driver({"msgbox", "Probe question"});
    ASSERT_EQ(box.exitCode, 0) << box.output;
    EXPECT_EQ(box.Value("icon"), "question");
    EXPECT_EQ(box.Values("button"), (std::vector<std::string>{"6:&Yes", "7:&No"}));

    session->Driver({"press", "Probe question", "7"});
    EXPECT_EQ(session->Wait(probe), 7);  // IDNO
}

TEST_F(HarnessTest, TypesIntoAnEditControlAndReadsItBack) {
    Program probe = session->StartProgram(PROBE_EXE, {"-form"});

    EXPECT_EQ(session->Driver({"gettext", "Probe form", "100"}).Value("text"), "start");
    ASSERT_EQ(session->Driver({"type", "Probe form", "100", "typed here"}).exitCode, 0);
    EXPECT_EQ(session->Driver({"gettext", "Probe form", "100"}).Value("text"), "typed here");

    session->Driver({"click", "Probe form", "1"});
    EXPECT_EQ(session->Wait(probe), 10);  // Done exits with the length of the edit's text
}

TEST_F(HarnessTest, PassesAProgramsExitCodeWithoutAnyWindow) {
    Program probe = session->StartProgram(PROBE_EXE, {"-seven"});
    EXPECT_EQ(session->Wait(probe), 7);
}

TEST_F(HarnessTest, WaitGivesUpWhenNoWindowComes) {
    DriverResult r = session->Driver({"wait", "No such window", "200"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.Has("error")) << r.output;
}

}  // namespace
}  // namespace wine
