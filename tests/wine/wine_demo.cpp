// The demo on a machine without a desktop: runs a self-extractor under Wine on
// a virtual display and does what a person would: answers the start-up
// message, checks the folder the dialog proposes, presses Unzip, reads the
// result, presses Close. Every window on the way is photographed.
//
// Usage: wine_demo SELF-EXTRACTOR.exe
#include <cstdio>
#include <string>
#include <vector>

#include "wine/wine_session.h"

namespace {

const char kCaption[] = "Quonda Self-Extractor";

// The file name of a Unix path.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class Demo {
public:
    explicit Demo(wine::WineSession& session) : session_(session) {}

    // Photographs the window, tells what it shows, and returns the picture's path.
    void Photograph(const std::string& caption, const std::string& what) {
        std::string picture = session_.Screenshot(caption, "demo-" + std::to_string(++shots_));
        std::printf("%s\n  screenshot: %s\n", what.c_str(), picture.c_str());
    }

    // Photographs and answers the box that is open, if any; false when none is.
    bool AnswerBox(int timeoutMs) {
        if (session_.Driver({"wait", kCaption, std::to_string(timeoutMs)}).exitCode != 0) return false;
        wine::DriverResult box = session_.Driver({"msgbox", kCaption});
        Photograph(kCaption, "The self-extractor shows: \"" + box.Value("text") + "\"");
        session_.Driver({"press", kCaption, "1"});
        session_.Driver({"gone", kCaption, "5000"});
        return true;
    }

    wine::WineSession& session_;
    int shots_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wine_demo SELF-EXTRACTOR.exe\n");
        return 2;
    }
    wine::WineSession& session = wine::WineSession::Get();
    if (!session.Ready()) {
        std::fprintf(stderr, "wine_demo: %s\n", session.Error().c_str());
        return 1;
    }
    Demo demo(session);
    wine::Program program = session.StartProgram(argv[1]);
    const std::string title = std::string(kCaption) + " - " + FileName(argv[1]);

    demo.AnswerBox(3000);  // the start-up message
    if (session.Driver({"wait", title}).exitCode == 0) {
        wine::DriverResult folder = session.Driver({"gettext", title, "106"});
        demo.Photograph(title, "The dialog proposes the folder " + folder.Value("text") + "; pressing Unzip.");
        session.Driver({"press", title, "1"});
        while (demo.AnswerBox(10000)) {
        }
        if (session.Driver({"wait", title, "1000"}).exitCode == 0) {
            demo.Photograph(title, "The dialog after the run; pressing Close.");
            session.Driver({"press", title, "2"});
        }
    }
    int code = session.Wait(program, 20000);
    std::printf("The self-extractor ended with exit code %d.\n", code);
    session.Stop();
    return code == 0 ? 0 : 1;
}
