// quonda_bench: makes the corpus, runs the benchmarks with the usual Google
// Benchmark flags, and ends with one table of ours against zlib.
//
//   quonda_bench [--corpus_mib=N] [--benchmark_filter=...] [other benchmark flags]
//   quonda_bench [--corpus_mib=N] --write_corpus=DIR
//
// --write_corpus writes the corpus for the i686 benchmark under Wine
// (bench/i686) instead of running anything: DIR/list.txt with one sample
// name a line ("/" written as "-"), and NAME.data and NAME.deflate.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "benchmarks.h"
#include "corpus.h"

namespace {

// The console output as usual, and each benchmark's output rate kept for the
// summary: the median when repetitions are asked for, otherwise the run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

    // Passes the runs to the console first, then keeps each run's bytes_per_second counter by run
    // name; runs that failed or lack that counter are not kept.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end()) continue;
            std::string name = run.run_name.str();
            // A median aggregate replaces whatever single run was kept and marks the name, so
            // later plain iterations of that name no longer overwrite it; without repetitions no
            // aggregate arrives and the last iteration's rate stands.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                rates_[name] = rate->second.value;
                medians_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !medians_[name]) {
                rates_[name] = rate->second.value;
            }
        }
    }

    // MiB/s of output, or 0 when the benchmark did not run.
    double MiBPerSecond(const std::string& name) const {
        // Bytes per second divided by 1048576; a name never reported yields 0, which PrintSummary
        // treats as not run.
        auto found = rates_.find(name);
        return found == rates_.end() ? 0 : found->second / (1024.0 * 1024.0);
    }

private:
    // Keyed by run name such as inflate/ours/NAME, the same strings PrintSummary builds to look
    // rates up.
    std::map<std::string, double> rates_;
    std::map<std::string, bool> medians_;
};

void PrintRow(const char* label, const std::string& detail, double ours, double zlib) {
    // The last column divides the two rates; both callers skip a row unless both are nonzero.
    std::printf("%-13s %-22s %10.1f %10.1f %8.2f\n", label, detail.c_str(), ours, zlib, ours / zlib);
}

void PrintSummary(const SummaryReporter& reporter, const std::vector<quonda_bench::Sample>& corpus) {
    std::printf("\nOutput rate, MiB/s (ours / zlib > 1: ours is faster)\n");
    std::printf("%-13s %-22s %10s %10s %8s\n", "input", "size -> stream", "ours", "zlib", "ours/zlib");
    for (const auto& sample : corpus) {
        double ours = reporter.MiBPerSecond("inflate/ours/" + sample.name);
        double zlib = reporter.MiBPerSecond("inflate/zlib/" + sample.name);
        // A row needs both sides, so a benchmark filtered out or skipped with an error drops the
        // whole pair.
        if (ours == 0 || zlib == 0) continue;
        char detail[64];
        // For example 4194304 bytes held in a 1048576-byte stream reads "4194304 -> 1048576
        // (4.0:1)".
        std::snprintf(detail, sizeof detail, "%zu -> %zu (%.1f:1)", sample.data.size(),
                      sample.stream.size(), double(sample.data.size()) / double(sample.stream.size()));
        PrintRow(sample.name.c_str(), detail, ours, zlib);
    }
    bool heading = false;
    for (const auto& sample : corpus) {
        double ours = reporter.MiBPerSecond("file/ours/" + sample.name);
        double zlib = reporter.MiBPerSecond("file/zlib/" + sample.name);
        if (ours == 0 || zlib == 0) continue;
        // The heading is printed once, and only when at least one file pair has figures.
        if (!heading) std::printf("file to file, 2048-byte blocks with CRC:\n");
        heading = true;
        PrintRow(sample.name.c_str(), "", ours, zlib);
    }
    // The crc32 row is labelled with the size of the first sample, the data RegisterCrcBenchmarks
    // is given in main.
    double ours = reporter.MiBPerSecond("crc32/ours"), zlib = reporter.MiBPerSecond("crc32/zlib");
    if (ours != 0 && zlib != 0 && !corpus.empty())
        PrintRow("crc32", std::to_string(corpus.front().data.size()) + " bytes", ours, zlib);
}

// Figures from a sanitized or unoptimised build say nothing about the stub.
void WarnAboutTheBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    std::fprintf(stderr, "quonda_bench: WARNING: built with sanitizers; use `make bench` for figures\n");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    std::fprintf(stderr, "quonda_bench: WARNING: built with sanitizers; use `make bench` for figures\n");
#endif
#endif
#ifndef __OPTIMIZE__
    std::fprintf(stderr, "quonda_bench: WARNING: built without optimisation; use `make bench` for figures\n");
#endif
}

// The value of --name=value among the arguments, or `otherwise`.
std::string FlagValue(int argc, char** argv, const std::string& name, const std::string& otherwise) {
    // Only the first match counts, and a bare --name without '=' is not matched.
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
    return otherwise;
}

// The console reporter's options as the library would set them from
// --benchmark_color and --benchmark_counters_tabular.
benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
    const std::string color = FlagValue(argc, argv, "benchmark_color", "auto");
    const std::string tabular = FlagValue(argc, argv, "benchmark_counters_tabular", "false");
    // With auto, colour follows whether standard output is a terminal; otherwise only true, yes or
    // 1 turn it on.
    const bool colored = color == "auto" ? isatty(STDOUT_FILENO) != 0
                                         : color == "true" || color == "yes" || color == "1";
    int options = benchmark::ConsoleReporter::OO_None;
    if (colored) options |= benchmark::ConsoleReporter::OO_Color;
    if (tabular == "true" || tabular == "yes" || tabular == "1")
        options |= benchmark::ConsoleReporter::OO_Tabular;
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

bool WriteCorpus(const std::vector<quonda_bench::Sample>& corpus, const std::string& dir) {
    // Samples are named with '/' replaced by '-', so every file lands directly in DIR.
    std::filesystem::create_directories(dir);
    std::ofstream list(dir + "/list.txt");
    for (const auto& sample : corpus) {
        std::string name = sample.name;
        std::replace(name.begin(), name.end(), '/', '-');
        std::ofstream(dir + "/" + name + ".data", std::ios::binary)
            .write(reinterpret_cast<const char*>(sample.data.data()), std::streamsize(sample.data.size()));
        std::ofstream(dir + "/" + name + ".deflate", std::ios::binary)
            .write(reinterpret_cast<const char*>(sample.stream.data()),
                   std::streamsize(sample.stream.size()));
        list << name << "\n";
    }
    // The result is the state of the list stream after its last line.
    return bool(list);
}

}  // namespace

namespace quonda_bench {

void RegisterOursAndZlib(const std::string& family, const std::vector<Sample>& corpus, SampleBenchmark ours,
                         SampleBenchmark zlib) {
    for (const Sample& sample : corpus) {
        // Each benchmark receives a pointer to its sample, so the corpus must stay alive and
        // unmoved until the benchmarks have run; main keeps it to the end.
        benchmark::RegisterBenchmark((family + "/ours/" + sample.name).c_str(), ours, &sample)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((family + "/zlib/" + sample.name).c_str(), zlib, &sample)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace quonda_bench

int main(int argc, char** argv) {
    // The summary goes with the console output; other formats are left alone.
    const bool console = FlagValue(argc, argv, "benchmark_format", "console") == "console";
    // Both console settings are read before Initialize, which removes the flags it recognises from
    // argv.
    const auto consoleOptions = ConsoleOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The program's own flags survive Initialize and are read here; a value that is not a number
    // gives 0.
    const size_t mib = std::strtoul(FlagValue(argc, argv, "corpus_mib", "4").c_str(), nullptr, 10);
    const std::string corpusDir = FlagValue(argc, argv, "write_corpus", "");
    // The own flags are then dropped, keeping argv[0], and argc becomes the new end, so
    // ReportUnrecognizedArguments sees only what neither side knows.
    argc = static_cast<int>(std::remove_if(argv + 1, argv + argc, [](const char* arg) {
                                return std::strncmp(arg, "--corpus_mib=", 13) == 0 ||
                                       std::strncmp(arg, "--write_corpus=", 15) == 0;
                            }) - argv);
    // Leftover arguments or a zero corpus size end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || mib == 0) return 1;

    // MiB to bytes: the default 4 gives 4 << 20 = 4194304.
    const std::vector<quonda_bench::Sample> corpus = quonda_bench::MakeCorpus(mib << 20);
    // With --write_corpus nothing is registered or run, and the status follows WriteCorpus.
    if (!corpusDir.empty()) return WriteCorpus(corpus, corpusDir) ? 0 : 1;
    WarnAboutTheBuild();
    quonda_bench::RegisterInflateBenchmarks(corpus);
    quonda_bench::RegisterFileBenchmarks(corpus);
    // The crc32 pair runs on the first sample's data only.
    quonda_bench::RegisterCrcBenchmarks(corpus.front().data);

    // The summary reporter is used only for console format, since PrintSummary reads the rates it
    // kept.
    if (console) {
        SummaryReporter reporter(consoleOptions);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintSummary(reporter, corpus);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
