// A front end for the engine's own tests (extract/run_front.h): it records
// what a run tells it and answers its questions from a script, so that the
// engine runs with no dialog, no Meter and no message box of a front end.
//
// Only the engine_tests binary links it; unit_tests links the dialog's.
#ifndef QUONDA_TESTS_UNIT_TEST_FRONT_H
#define QUONDA_TESTS_UNIT_TEST_FRONT_H

#include <cstdint>
#include <string>
#include <vector>

namespace quonda_test::front {

enum class Call { Progress, Unzipping, Overwrite, WrongDisk, InsertDisk };

// One call of the engine on its front end (polls are only counted).
struct Event {
    Call call;
    uint32_t bytesWritten;  // State.BytesWritten at the call
    std::string text;       // Unzipping: State.OutputName; a question: its text
};

// Forgets the events, the polls and the script.
void Reset();
const std::vector<Event>& Events();
// The events of one kind, in order.
std::vector<Event> EventsOf(Call call);
// PollForAbort calls since Reset.
int Polls();

// The answers to the coming questions, in order. A question with no answer
// left fails the test and is answered with its way of giving up.
void QueueAnswer(int answer);
// PollForAbort answers "abort" at its nth call after Reset (1: the first).
void AbortAtPoll(int n);

}  // namespace quonda_test::front

#endif
