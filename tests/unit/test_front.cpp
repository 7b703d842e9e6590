// The engine tests' front end: records, and answers from a script.
#include "test_front.h"

#include <gtest/gtest.h>

#include <deque>

#include "base/sfx_state.h"
#include "extract/run_front.h"

namespace quonda_test::front {
namespace {

// Everything a run leaves behind and the script it answers from, kept in one object so that Reset
// can replace it whole.
struct Record {
    std::vector<Event> events;
    std::deque<int> answers;
    int polls = 0;
    int abortAt = 0;
};

// Built on first use and shared by every test in the binary, so each test starts with Reset.
Record& Current() {
    static Record record;
    return record;
}

void Note(Call call, const std::string& text) {
    // Each event is stamped with State.BytesWritten at the moment of the call, so tests can tell
    // how far the output had got.
    Current().events.push_back(Event{call, State.BytesWritten, text});
}

// Takes the front of the script. An empty script fails the test without stopping it and returns
// givingUp, so the engine takes its cancel or abort path.
int Answer(Call call, const char* text, int givingUp) {
    Note(call, text);
    auto& answers = Current().answers;
    if (answers.empty()) {
        ADD_FAILURE() << "a question the test did not expect: " << text;
        return givingUp;
    }
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace

// Assigning a fresh Record clears the events, the script, the poll count and abortAt together.
void Reset() { Current() = Record(); }
const std::vector<Event>& Events() { return Current().events; }
int Polls() { return Current().polls; }
void QueueAnswer(int answer) { Current().answers.push_back(answer); }
void AbortAtPoll(int n) { Current().abortAt = n; }

std::vector<Event> EventsOf(Call call) {
    std::vector<Event> events;
    for (const auto& event : Current().events)
        if (event.call == call) events.push_back(event);
    return events;
}

}  // namespace quonda_test::front

using quonda_test::front::Call;

void ShowProgress(void) { quonda_test::front::Note(Call::Progress, ""); }
void ShowUnzipping(void) { quonda_test::front::Note(Call::Unzipping, State.OutputName); }

// The count is raised before the comparison, so AbortAtPoll(3) makes the third call return 1 and
// all others 0. With abortAt at 0 no call ever matches, since the first call already counts 1.
int PollForAbort(void) {
    auto& record = quonda_test::front::Current();
    return ++record.polls == record.abortAt;
}

// A question the script does not answer is cancelled; the wrong-disk box gives up with IDABORT
// instead.
int AskOverwrite(const char* question) {
    return quonda_test::front::Answer(Call::Overwrite, question, IDCANCEL);
}
int AskWrongDisk(const char* text) { return quonda_test::front::Answer(Call::WrongDisk, text, IDABORT); }
int AskInsertDisk(const char* text) { return quonda_test::front::Answer(Call::InsertDisk, text, IDCANCEL); }
