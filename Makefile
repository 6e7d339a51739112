# SPDX-License-Identifier: GPL-2.0-or-later
# Set-up, build and tests. `make test` and `make run` install what the build needs first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DINTRO_WERROR=ON
endif

.PHONY: all deps build test sanitize format format-check clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

.PHONY: run bench

# The intro as it chooses its front end, or with options: make run ARGS=--terminal
ARGS ?=
run: build
	$(BUILD_DIR)/src/app/iron-vanguards $(ARGS)

# The terminal front end in a pseudo-terminal, then the window front end on an Xvfb of its
# own, each to the end of the first scroller pass.
bench: build
	$(BUILD_DIR)/bench/terminal/intro-terminal-bench $(BUILD_DIR)/src/app/iron-vanguards
	$(BUILD_DIR)/bench/window/intro-window-bench $(BUILD_DIR)/src/app/iron-vanguards

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINTRO_SANITIZE=ON \
		-DINTRO_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The sound's benchmarks: aliasing of the band-limited square wave against a naive one, and
# the live path's timing and CPU through SDL's disk audio driver (a 30 s run).
.PHONY: bench-audio
bench-audio: build
	$(BUILD_DIR)/bench/audio/audio-aliasing
	$(BUILD_DIR)/bench/audio/audio-timing

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
