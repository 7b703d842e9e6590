# Entry points for people and CI. Every target installs what is missing first.
#   make demo   build everything, make a self-extractor from the sample ZIP, run it under Wine
#   make test   build everything and run every test
#   make build  build only; the tools for use land in build/bin
#   make bench  build the benchmarks without sanitizers, optimised, and run them
#   make bench-e2e  the self-extractor against a zlib reference extractor under Wine
#   make bench-i686 the decoder built as the stub builds it, and at -O2, against zlib, under Wine
#   make fuzz   run each fuzz target for FUZZ_SECONDS (default 600) on one core
BUILD   ?= build
WIN32   := $(BUILD)/win32
NATIVE  := $(BUILD)/native
RELEASE := $(BUILD)/release
BIN     := $(BUILD)/bin
BENCH   := $(BUILD)/bench
FUZZ    := $(BUILD)/fuzz
JOBS    ?= 2
# Ninja's progress is one line that a terminal redraws; in a log it would be a
# line per file, so there it is left out (warnings and errors still show).
NINJA_QUIET := $(shell [ -t 2 ] || echo '-- --quiet')
FUZZ_SECONDS ?= 600

.PHONY: setup build test demo clean bench bench-e2e bench-i686 fuzz fuzz-build

setup:
	@bash scripts/setup.sh

# Three configurations: the stub (build/win32); the tools and tests with
# sanitizers (build/native); the builder for use, optimised and without
# sanitizers (build/release), copied with the stub into build/bin, where the
# builder finds the stub beside itself.
build: setup
	@cmake -S . -B $(WIN32) -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake >/dev/null
	@cmake --build $(WIN32) -j$(JOBS) $(NINJA_QUIET)
	@cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUONDA_BIN_DIR=$(CURDIR)/$(BIN) \
	    -DQUONDA_WIN32_DIR=$(CURDIR)/$(WIN32) -DQUONDA_WINE_BUILD_WIN32=OFF >/dev/null
	@cmake --build $(NATIVE) -j$(JOBS) $(NINJA_QUIET)
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUONDA_SANITIZE=OFF -DQUONDA_TESTS=OFF \
	    -DQUONDA_WIN32_DIR=$(CURDIR)/$(WIN32) >/dev/null
	@cmake --build $(RELEASE) -j$(JOBS) --target quonda-build $(NINJA_QUIET)
	@mkdir -p $(BIN)
	@cp $(RELEASE)/tools/builder/quonda-build $(WIN32)/src/ui/quonda-sfx.exe $(BIN)/
	@echo "build: $(BIN)/quonda-build and $(BIN)/quonda-sfx.exe"

# The native tests in the background, the Wine tests with a line each, the
# fuzz regressions; a summary line for each (scripts/run_tests.sh).
test: build fuzz-build
	@bash scripts/run_tests.sh $(BUILD) $(JOBS)

# The fuzz targets: a clang configuration of the core with libFuzzer, ASan
# and UBSan. `make test` runs each briefly; `make fuzz` for longer.
fuzz-build: setup
	@cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUONDA_FUZZ=ON \
	    -DQUONDA_WIN32_DIR=$(CURDIR)/$(WIN32) >/dev/null
	@cmake --build $(FUZZ) -j$(JOBS) $(NINJA_QUIET)

fuzz: fuzz-build
	@for pair in inflate_fuzzer:seeds inflate_refill_fuzzer:seeds archive_walk_fuzzer:archive_seeds \
	        zip_layout_fuzzer:archive_seeds builder_prepare_fuzzer:archive_seeds builder_inspect_fuzzer:builder_seeds; do \
	    target=$${pair%%:*}; seeds=$${pair#*:}; dict=""; maxlen=8192; \
	    case $$target in archive_walk_fuzzer|zip_layout_fuzzer|builder_prepare_fuzzer) dict=-dict=tests/fuzz/archive_walk.dict;; \
	        builder_inspect_fuzzer) dict=-dict=tests/fuzz/builder_inspect.dict; maxlen=65536;; esac; \
	    echo "fuzz: $$target for $(FUZZ_SECONDS) s"; \
	    $(FUZZ)/tests/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -max_len=$$maxlen -timeout=10 \
	        -rss_limit_mb=1024 -print_final_stats=1 -create_missing_dirs=1 $$dict \
	        -artifact_prefix=$(FUZZ)/tests/fuzz/artifacts/$$target- \
	        $(FUZZ)/tests/fuzz/corpus/$$target $(FUZZ)/tests/fuzz/$$seeds || exit 1; \
	done

# Benchmarks measure unsanitized, optimised code: a configuration of their own.
bench: setup
	@cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUONDA_SANITIZE=OFF >/dev/null
	@cmake --build $(BENCH) -j$(JOBS) --target quonda_bench
	@$(BENCH)/bench/quonda_bench $(BENCH_ARGS)

# End to end under Wine: see bench/README.md. E2E_ROUNDS rounds of each
# extractor, interleaved; E2E_ARCHIVES=small,large.
BENCH_E2E := $(BUILD)/bench-e2e
E2E_ROUNDS ?= 3
E2E_ARCHIVES ?= small,large
E2E_CPU ?= 0
$(BENCH_E2E)/reference_unzip.exe: bench/e2e/reference_unzip.cpp
	@mkdir -p $(BENCH_E2E)
	@i686-w64-mingw32-g++ -std=c++17 -O2 -s -static -o $@ $< -lz

$(BENCH_E2E)/window_floor.exe: bench/e2e/window_floor.cpp
	@mkdir -p $(BENCH_E2E)
	@i686-w64-mingw32-g++ -std=c++17 -O2 -s -static -mwindows -o $@ $<

$(BENCH_E2E)/call_costs.exe: bench/e2e/call_costs.cpp
	@mkdir -p $(BENCH_E2E)
	@i686-w64-mingw32-g++ -std=c++17 -O2 -s -static -o $@ $<

bench-e2e: build $(BENCH_E2E)/reference_unzip.exe $(BENCH_E2E)/window_floor.exe $(BENCH_E2E)/call_costs.exe
	@python3 bench/e2e/run_e2e.py --builder $(BIN)/quonda-build \
	    --stub $(WIN32)/src/ui/quonda-sfx.exe --reference $(BENCH_E2E)/reference_unzip.exe \
	    --window-floor $(BENCH_E2E)/window_floor.exe --call-costs $(BENCH_E2E)/call_costs.exe \
	    --work $(BENCH_E2E) --rounds $(E2E_ROUNDS) --archives $(E2E_ARCHIVES) --cpu $(E2E_CPU)

# The decoder as the stub builds it (i686, -Oz) against Debian's zlib for
# mingw-w64, under Wine, on the corpus of `make bench`: see bench/README.md.
I686_ROUNDS ?= 5
bench-i686: build
	@bash bench/i686/run.sh $(BUILD) $(I686_ROUNDS)

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
