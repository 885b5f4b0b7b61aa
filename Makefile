# The README's commands. Every target first makes sure the Debian packages it needs are there.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make pkg-config libncurses-dev libgtest-dev libvterm-dev libasound2-dev clang-14 libclang-rt-14-dev \
            xvfb xterm kitty xdotool imagemagick fonts-dejavu-core libgl1-mesa-dri
BENCH_PACKAGES := dialog
DEMO_DIR ?= demo-set
# Fuzzing: a clang build of its own; `make fuzz` runs each target for FUZZ_SECONDS, `make test` for
# FUZZ_RUNS executions when clang-14 is there.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?= 20000

.PHONY: all deps build test run bench sanitize fuzz fuzz-build fuzz-short clean

all: build

deps:
	@bash tools/ensure-packages $(PACKAGES)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure
	@grep -h '^SKIPPED' $(BUILD)/Testing/Temporary/LastTest.log 2>/dev/null || true
	@if command -v clang++-14 >/dev/null; then $(MAKE) --no-print-directory fuzz-short; \
	 else echo "clang++-14 not found: fuzz targets skipped"; fi
	@if [ "$$CI" = true ]; then $(MAKE) --no-print-directory sanitize; fi

run: build
	@bash tools/run-demo $(BUILD) $(DEMO_DIR) $(SET)

bench: build
	@bash tools/ensure-packages $(BENCH_PACKAGES)
	cmake --build $(BUILD) -j $(JOBS) --target kbm_bench
	$(BUILD)/kbm_bench

sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DKBM_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure

fuzz-build: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKBM_FUZZ=ON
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

# The README's pictures, docs/*.svg, rendered from the program's own screens.
pictures: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kbm_screenshots
	$(BUILD)/kbm_screenshots docs
