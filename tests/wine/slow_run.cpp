/*
 * A background thread stops the process for stopMs and lets it run for runMs, over and over, until
 * the destructor sets stop_, joins the thread and resumes the process.
 */
#include "slow_run.h"

#include <signal.h>

#include <chrono>

namespace wine {

SlowRun::SlowRun(pid_t pid, int runMs, int stopMs) : pid_(pid) {
    thread_ = std::thread([this, runMs, stopMs] {
        while (!stop_.load()) {
            if (kill(pid_, SIGSTOP) != 0) return;  // the program has ended
            std::this_thread::sleep_for(std::chrono::milliseconds(stopMs));
            kill(pid_, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
        }
    });
}

SlowRun::~SlowRun() {
    stop_.store(true);
    thread_.join();
    kill(pid_, SIGCONT);
}

}  // namespace wine
