# Entry points for people and CI. Every target installs what is missing first.
#   make demo   build everything, make a self-extractor from the sample ZIP, run it under Wine
#   make test   build everything and run every test
#   make build  build only
BUILD   ?= build
WIN32   := $(BUILD)/win32
NATIVE  := $(BUILD)/native
JOBS    ?= 2

.PHONY: setup build test demo clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(WIN32) -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake >/dev/null
	@cmake --build $(WIN32) -j$(JOBS)
	@cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DQUONDA_WIN32_DIR=$(CURDIR)/$(WIN32) -DQUONDA_WINE_BUILD_WIN32=OFF >/dev/null
	@cmake --build $(NATIVE) -j$(JOBS)

test: build
	@cd $(NATIVE) && ctest --output-on-failure -j$(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
