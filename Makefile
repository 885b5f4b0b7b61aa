# The README's commands. Every target first makes sure the Debian packages it needs are there.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Running kbm needs only a compiler, CMake, ncurses and the ALSA headers; the tests need the rest
# (dpkg-dev, file and lintian for the package and its check; librsvg2-bin and zlib1g-dev for
# the atlas and diff picture tests; git for kbm diff as git's tool; dosfstools for a set on a FAT
# image; xvfb, xterm, kitty, mlterm, rxvt-unicode, tmux, screen, xdotool, imagemagick and the fonts and
# software GL for the tests in real terminal emulators and multiplexers).
RUN_PACKAGES := cmake ninja-build g++ make pkg-config libncurses-dev libasound2-dev
PACKAGES := $(RUN_PACKAGES) libgtest-dev libvterm-dev clang-14 libclang-rt-14-dev dpkg-dev file lintian librsvg2-bin zlib1g-dev git \
            dosfstools xvfb xterm kitty mlterm rxvt-unicode tmux screen xdotool imagemagick fonts-dejavu-core \
            libgl1-mesa-dri
BENCH_PACKAGES := dialog strace
DEMO_DIR ?= demo-set
# A build folder made anew is made for Ninja, which compiles every layer's objects at once (only the
# links wait for the layers below); one made before keeps its generator.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
# Fuzzing: a clang build of its own; `make fuzz` runs each target for FUZZ_SECONDS, `make test` for
# FUZZ_RUNS executions when clang-14 is there.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 20000

.PHONY: all deps run-deps configure build test run bench sanitize fuzz fuzz-build fuzz-short clean

all: build

deps:
	@bash tools/ensure-packages $(PACKAGES)

run-deps:
	@bash tools/ensure-packages $(RUN_PACKAGES)

# Everything, the tests included: configured again each time, so that a build folder first made by
# `make run` (without GoogleTest) gains the tests.
configure: deps
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKBM_TESTS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error
	@grep -h '^SKIPPED' $(BUILD)/Testing/Temporary/LastTest.log 2>/dev/null || true
	@if command -v clang++-14 >/dev/null; then $(MAKE) --no-print-directory fuzz-short; \
	 else echo "clang++-14 not found: fuzz targets skipped"; fi
	@if [ "$$CI" = true ]; then $(MAKE) --no-print-directory sanitize; fi

# SET as one shell word, whatever it holds (make does not expand a $ in it either).
quoted_set := $(if $(SET),'$(subst ','\'',$(value SET))')
# A SET that is no folder kbm can work in is refused before anything is built, in tools/run-demo's
# one line on stderr (it passes $(shell) by) and nothing more: every error of make's own adds a line
# of make's, so make is turned into a question (-q), which runs nothing and ends with status 1
# without a word.
ifneq ($(SET),)
ifneq ($(filter run,$(MAKECMDGOALS)),)
set_refused := $(shell bash tools/run-demo --check-set $(quoted_set) || echo refused)
ifneq ($(set_refused),)
MAKEFLAGS += -q
endif
endif
endif

ifeq ($(set_refused),)
# Only kbm and the demo generator, one line per step; a build error is shown in full.
run: run-deps
	@[ -f $(BUILD)/CMakeCache.txt ] || bash tools/step "Configuring the build in $(BUILD)/" \
	  cmake -S . -B $(BUILD) $(call generator,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@bash tools/step "Building kbm" cmake --build $(BUILD) -j $(JOBS) --target kbm kbm_demo
	@bash tools/run-demo $(BUILD) $(DEMO_DIR) $(quoted_set)
else
run:
	@:
endif

bench: build
	@bash tools/ensure-packages $(BENCH_PACKAGES)
	cmake --build $(BUILD) -j $(JOBS) --target kbm_bench kbm_check_bench kbm_journal_bench kbm_history_bench
	$(BUILD)/kbm_bench
	$(BUILD)/kbm_check_bench
	$(BUILD)/kbm_journal_bench
	$(BUILD)/kbm_history_bench
	bash bench/reorder-vs-swaps $(BUILD)

sanitize: deps
	cmake -S . -B $(BUILD)-sanitize $(call generator,$(BUILD)-sanitize) -DCMAKE_BUILD_TYPE=Debug -DKBM_SANITIZE=ON -DKBM_TESTS=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure

fuzz-build: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) $(call generator,$(FUZZ_BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKBM_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kbm_fuzz

fuzz: fuzz-build
	@bash fuzz/run $(FUZZ_BUILD) time $(FUZZ_SECONDS)

fuzz-short: fuzz-build
	@bash fuzz/run $(FUZZ_BUILD) runs $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(FUZZ_BUILD)

.PHONY: install package pictures

# kbm and its man page under PREFIX (default /usr/local); DESTDIR=dir stages them there instead.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package, kbm_<version>_<arch>.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# The README's pictures, docs/*.svg, rendered from the program's own screens and batch commands.
pictures: configure
	cmake --build $(BUILD) -j $(JOBS) --target kbm_screenshots kbm_batch_pictures
	$(BUILD)/kbm_screenshots docs
	$(BUILD)/kbm_batch_pictures docs
