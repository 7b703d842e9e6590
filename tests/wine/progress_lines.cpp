// One line per finished test on standard output, flushed at once, so that a
// person watching `make test` sees the Wine tests go by (each takes seconds)
// instead of minutes of silence. Run with --gtest_brief=1 it is the only
// output but for failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

class ProgressLines : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest& unit) override {
        total_ = unit.test_to_run_count();
        std::printf("wine: %d tests; the first starts Xvfb, the Wine prefix and wineserver\n", total_);
        std::fflush(stdout);
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const ::testing::TestResult& result = *test.result();
        const char* verdict = result.Failed() ? "FAILED" : result.Skipped() ? "skipped" : "ok";
        std::printf("wine %3d/%d %-7s %s.%s (%.1f s)\n", ++done_, total_, verdict, test.test_suite_name(),
                    test.name(), static_cast<double>(result.elapsed_time()) / 1000.0);
        std::fflush(stdout);
    }

    int total_ = 0;
    int done_ = 0;
};

[[maybe_unused]] const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgressLines);
    return true;
}();

}  // namespace
