// Slows a running Windows program down for as long as the object lives, by
// stopping its Unix process most of the time (SIGSTOP, SIGCONT): a run that
// would end before a test's driver has looked at the window lasts long enough
// to be seen and clicked, whatever the machine's speed. The program's own
// behaviour does not change; only its share of the processor does.
#ifndef QUONDA_TESTS_WINE_SLOW_RUN_H
#define QUONDA_TESTS_WINE_SLOW_RUN_H

#include <sys/types.h>

#include <atomic>
#include <thread>

namespace wine {

class SlowRun {
public:
    // The process runs `runMs` of every `runMs + stopMs` milliseconds.
    explicit SlowRun(pid_t pid, int runMs = 2, int stopMs = 18);
    ~SlowRun();  // lets the process run at full speed again
    SlowRun(const SlowRun&) = delete;
    SlowRun& operator=(const SlowRun&) = delete;

private:
    pid_t pid_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace wine

#endif
