# The README's commands. Every target first makes sure the Debian packages it needs are there.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake g++ make pkg-config libncurses-dev libgtest-dev libvterm-dev libasound2-dev
BENCH_PACKAGES := dialog
DEMO_DIR ?= demo-set

.PHONY: all deps build test run bench sanitize clean

all: build

deps:
	@bash tools/ensure-packages $(PACKAGES)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure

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

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize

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
