// What the end-to-end tests of built self-extractors share: archive contents
// made at test time, Info-ZIP and quonda-build run on them, the boxes and the
// main dialog of a running program, and what lands in a target folder.
#ifndef QUONDA_TESTS_WINE_SFX_E2E_H
#define QUONDA_TESTS_WINE_SFX_E2E_H

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "wine/wine_session.h"

namespace wine {

using Bytes = std::vector<uint8_t>;

constexpr char kCaption[] = "Quonda Self-Extractor";
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
constexpr int kRunTimeoutMs = 20000;
// The self-extractor's exit codes.
constexpr int kExitDone = 0;      // every entry unzipped, -info shown, closed after a full run
constexpr int kExitFailed = 1;    // a fatal error or a refusal
constexpr int kExitDeclined = 2;  // declined, cancelled, aborted, closed without a full run  // a run that shows no box ends well within this

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
std::string ReadText(const std::string& path);
uint32_t Crc32(const Bytes& bytes);
std::string Hex8(uint32_t value);
// A text as the driver prints it: backslashes doubled, line feeds as "\n".
std::string DriverText(const std::string& text);
// Words in random order: deflates into blocks with their own codes and
// matches reaching far back into the window.
Bytes Prose(size_t size, uint32_t seed);
// Bytes that no coder shrinks.
Bytes Noise(size_t size, uint32_t seed);

// A file or, with a name ending in "/", a folder of an archive.
struct Entry {
    std::string name;
    Bytes content;
    time_t mtime = 0;  // even seconds: a ZIP entry's time counts in steps of two
};
bool IsFolder(const std::string& name);
// Folders listed and folders made only on the way to a file; a file between
// them, so that runs ended early leave files before it and none after it.
// Info-ZIP stores "media/photo.jpg" (zip -n .jpg) and deflates the others.
std::vector<Entry> SampleEntries();
const Entry& Find(const std::vector<Entry>& entries, const std::string& name);

// What a file in the target folder holds.
struct FileState {
    Bytes content;
    time_t mtime = 0;
    bool cutShort = false;  // written as far as a run got: a shorter start of content, any time
};
using FolderContents = std::map<std::string, FileState>;  // by path relative to the folder, "/" between parts
FolderContents FilesOf(const std::vector<Entry>& entries);
// Every path below the folder, folders ending in "/".
std::set<std::string> PathsUnder(const std::string& folder);
// The folder holds exactly these files and folders (those on the files' paths
// implied), each file with these bytes and this modification time, or cut short.
void ExpectFolderHolds(const std::string& folder, const FolderContents& files,
                       const std::vector<std::string>& folders);
void SetFileTime(const std::string& path, time_t mtime);
// The compression method of each entry, from the local headers in file order.
std::map<std::string, int> EntryMethods(const Bytes& zip);

// A test with a work folder of its own, named after the test.
class SfxTest : public WineTest {
protected:
    void SetUp() override;

    // Writes the entries below <folder>/source with their times and zips them
    // with Info-ZIP in this order (extra zip options before the names); returns
    // the archive's path.
    std::string MakeZip(const std::vector<Entry>& entries, const std::string& zipOptions = "",
                        const std::string& zipName = "archive.zip");
    // quonda-build with these options; returns its --out path.
    std::string Build(const std::string& zip, const std::string& out, const std::vector<std::string>& options);
    // The next message box of the stub: the first one that is not `previous`
    // (a box just answered can still be found for a moment).
    DriverResult NextBox(const std::string& previous = "");
    // Presses a button of the window with this caption.
    void Press(int id, const std::string& caption = kCaption);
    // The handle of the main dialog of the program with this file name: the
    // owner of every box a run shows.
    std::string MainDialog(const std::string& fileName);

    std::string folder;
};

}  // namespace wine

#endif
