// The demo on a machine without a desktop: runs a self-extractor under Wine on
// a virtual display, photographs every box it shows, answers it with OK, and
// reports how the program ended.
//
// Usage: wine_demo SELF-EXTRACTOR.exe [ARGUMENTS...]
#include <cstdio>
#include <string>
#include <vector>

#include "wine/wine_session.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wine_demo SELF-EXTRACTOR.exe [ARGUMENTS...]\n");
        return 2;
    }
    const std::string caption = "Quonda Self-Extractor";
    wine::WineSession& session = wine::WineSession::Get();
    if (!session.Ready()) {
        std::fprintf(stderr, "wine_demo: %s\n", session.Error().c_str());
        return 1;
    }
    wine::Program program =
        session.StartProgram(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    for (int shown = 1;; shown++) {
        if (session.Driver({"wait", caption, "5000"}).exitCode != 0) break;  // no more boxes
        wine::DriverResult box = session.Driver({"msgbox", caption});
        std::string picture = session.Screenshot(caption, "demo-" + std::to_string(shown));
        std::printf("The self-extractor shows: \"%s\"\n  screenshot: %s\n", box.Value("text").c_str(),
                    picture.c_str());
        session.Driver({"press", caption, "1"});
        session.Driver({"gone", caption, "5000"});
    }
    int code = session.Wait(program, 20000);
    std::printf("The self-extractor ended with exit code %d.\n", code);
    session.Stop();
    return code == 0 ? 0 : 1;
}
