# SPDX-License-Identifier: GPL-2.0-or-later
# Set-up, build and tests. `make run` installs what building and running the programs needs
# first; `make build` and `make test` add what the tests need.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
THREAD_SANITIZE_DIR ?= build-tsan
JOBS ?= $(shell nproc)
# Where `make install` puts the programs; the build fixes it in the program, which looks
# for its modules there when it cannot learn its own folder.
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
# Warnings are errors in CI. Said on every configure, so that a build tree made without CI
# takes it on (and a CI tree gives it up again).
ifeq ($(CI),true)
WERROR := ON
else
WERROR := OFF
endif

.PHONY: all deps run-deps configure build test sanitize format format-check clean

all: build

deps:
	@scripts/install-deps.sh test

run-deps:
	@scripts/install-deps.sh run

# Run every time with the flags of this call: it is quick, and nothing builds again unless
# the flags changed.
CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_INSTALL_PREFIX=$(PREFIX) -DINTRO_WERROR=$(WERROR) $(WEB_SITE_FLAG)
# The web page, installed for the show server once `make web` has built it.
WEB_SITE_FLAG = $(if $(wildcard $(SITE_DIR)/index.html),-DINTRO_WEB_SITE_DIR=$(abspath $(SITE_DIR)))

configure: deps
	$(CONFIGURE) -DINTRO_BUILD_TESTS=ON -DINTRO_BUILD_BENCH=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE cluster

# Three instances of the server behind HAProxy on loopback, on deploy/haproxy/haproxy.cfg:
# 1,500 viewers through it, one instance killed and brought back (about 40 s).
.PHONY: test-cluster
test-cluster: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -L cluster

.PHONY: run bench install package

# The programs, manual pages, desktop entry, icons and documents under PREFIX, staged in
# DESTDIR when it is given: make install PREFIX=/usr DESTDIR=/tmp/stage
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, built in a tree of its own with Debian's flags and layout, copied to
# $(BUILD_DIR)/.
package: deps web
	scripts/build-package.sh "$(CURDIR)" "$(abspath $(BUILD_DIR))/package" \
		"$(abspath $(BUILD_DIR))" $(JOBS) "$(abspath $(SITE_DIR))"

# The intro as it chooses its front end, or with options: make run ARGS=--terminal
# A build tree made here leaves out the tests and the benchmarks, whose tools run-deps
# does not install; a tree that has them keeps them.
ARGS ?=
RUN_TREE = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DINTRO_BUILD_TESTS=OFF -DINTRO_BUILD_BENCH=OFF)
run: run-deps
	$(CONFIGURE) $(RUN_TREE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/src/app/iron-vanguards $(ARGS)

# The server from the build, on this machine's telnet 2323, SSH 2222 and HTTP 8080, until
# interrupted: make serve ARGS='--telnet 2323'. It serves the web page when `make web` has
# built it.
.PHONY: serve
serve: run-deps
	$(CONFIGURE) $(RUN_TREE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target iron-vanguards-serve
	@[ -d $(WEB_DIR)/site ] || echo "No web page: 'make web' builds it; serving the show alone."
	$(BUILD_DIR)/src/serve/iron-vanguards-serve $(ARGS)

# The terminal front end in a pseudo-terminal, then the window front end on an Xvfb of its
# own, each to the end of the first scroller pass; then the terminal's bytes a frame.
bench: build
	@echo "== the terminal, with the sound device this machine has; load average $$(cut -d' ' -f1-3 /proc/loadavg)"
	$(BUILD_DIR)/bench/terminal/intro-terminal-bench $(BUILD_DIR)/src/app/iron-vanguards
	@echo "== the terminal, the sound through a PulseAudio server with a null sink"
	$(BUILD_DIR)/bench/terminal/intro-terminal-bench $(BUILD_DIR)/src/app/iron-vanguards \
		--sound-server
	@echo "== the window, on an Xvfb of its own, with the sound device this machine has; load average $$(cut -d' ' -f1-3 /proc/loadavg)"
	$(BUILD_DIR)/bench/window/intro-window-bench $(BUILD_DIR)/src/app/iron-vanguards
	@echo "== the frame writer's bytes for the first scroller pass, in virtual time"
	$(BUILD_DIR)/bench/terminal/intro-frame-bytes-bench

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINTRO_SANITIZE=address \
		-DINTRO_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The tests that run threads (live sound, the terminal in a pseudo-terminal, the window)
# under ThreadSanitizer, each TSAN_REPEAT times; a race reported fails the test. One at a
# time: they run in real time, and keep their deadlines under the sanitizer's slowdown only
# when they do not share the machine. Left out: the speaker's test that compares what the
# sound server played with the rendering sample for sample, which the slowdown can put a
# block late.
TSAN_REPEAT ?= 1
.PHONY: sanitize-thread
sanitize-thread: deps
	cmake -S . -B $(THREAD_SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DINTRO_SANITIZE=thread -DINTRO_WERROR=ON
	cmake --build $(THREAD_SANITIZE_DIR) -j $(JOBS) --target threaded-tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 \
		suppressions=$(CURDIR)/tests/thread_sanitizer.supp" \
		ctest --test-dir $(THREAD_SANITIZE_DIR) -L threaded --output-on-failure \
		-E 'SpeakerOnPulseAudio\.PlaysTheSynthesisersRendering' \
		--repeat until-fail:$(TSAN_REPEAT)

# The capture tool's start-up beside the intro's, and its peak memory and time for runs of
# 10^5 to 10^7 ms.
.PHONY: bench-capture
bench-capture: build
	$(BUILD_DIR)/bench/capture/intro-capture-memory $(BUILD_DIR)/tools/capture/iron-vanguards-capture \
		$(BUILD_DIR)/src/app/iron-vanguards

# The capture tool's video and terminal recording outputs, each format at its default
# settings, for the whole show to the end of the first scroller pass.
.PHONY: bench-video
bench-video: build
	$(BUILD_DIR)/bench/video/intro-video-bench $(BUILD_DIR)/tools/capture/iron-vanguards-capture

# The show server under 10,000 telnet viewers arriving within 10 s, each watching 60 s: once
# all reading, once with 1,000 of them reading 300 bytes a second and 1,000 not at all; then
# 2,000 of the 10,000 over SSH, arriving at 200 a second after the 8,000 telnet ones.
# Every viewer comes from 127.0.0.1, so the per-address limit is lifted with the total.
SERVE_PROGRAM ?= $(BUILD_DIR)/src/serve/iron-vanguards-serve
SERVE_LOAD = $(BUILD_DIR)/bench/serve/iron-vanguards-serve-load
SERVE_LIMITS = --max-viewers 20000 --per-address 20000
.PHONY: bench-serve
bench-serve: build
	$(SERVE_LOAD) --viewers 10000 --arrive 10 --seconds 60 $(SERVE_PROGRAM) $(SERVE_LIMITS)
	$(SERVE_LOAD) --viewers 10000 --arrive 10 --seconds 60 --slow 1000 --stalled 1000 \
		$(SERVE_PROGRAM) $(SERVE_LIMITS)
	$(SERVE_LOAD) --viewers 10000 --arrive 10 --seconds 60 --ssh 2000 --ssh-arrive 10 \
		$(SERVE_PROGRAM) $(SERVE_LIMITS)

# The sound's benchmarks: aliasing of the band-limited square wave against a naive one, and
# the live path's timing and CPU through a PulseAudio server of its own (a 30 s run).
.PHONY: bench-audio
bench-audio: build
	$(BUILD_DIR)/bench/audio/audio-aliasing
	$(BUILD_DIR)/bench/audio/audio-timing
	$(BUILD_DIR)/bench/audio/audio-timing --alsa

# The web page: the core compiled to WebAssembly with Debian's emscripten, a static site in
# $(WEB_DIR)/site. The build-time generators (font table, pictures) and the icons come from
# the native build. Debian's emscripten runs its JavaScript tools with node, which finds
# their modules in Debian's folder.
WEB_DIR ?= build-web
WEB_PORT ?= 8000
WEB_ENV = NODE_PATH=/usr/share/nodejs
SITE_DIR = $(WEB_DIR)/site
NATIVE_CAPTURE = $(abspath $(BUILD_DIR))/tools/capture/iron-vanguards-capture

.PHONY: web-deps web web-run test-web

web-deps:
	@scripts/install-deps.sh web

web: configure web-deps
	cmake --build $(BUILD_DIR) -j $(JOBS) --target font-table picture-encoder icons
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
		-DINTRO_HOST_TOOLS_DIR=$(abspath $(BUILD_DIR))/tools \
		-DINTRO_HOST_ICONS_DIR=$(abspath $(BUILD_DIR))/icons \
		-DCMAKE_CROSSCOMPILING_EMULATOR=node -DINTRO_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)
	@cd $(SITE_DIR) && echo "$(SITE_DIR): $$(cat * | wc -c) bytes, of which wasm and JavaScript" \
		"$$(cat *.wasm *.js | wc -c)"

# Serves the site on 127.0.0.1 (WEB_PORT=0 takes any free port) until interrupted.
web-run: web
	python3 scripts/serve-web.py $(SITE_DIR) $(WEB_PORT)

# What the worklet's speaker costs as it starts, where it makes the band-limited step's table;
# what the page costs in headless Chromium, its processor time beside an empty page's, its
# wakes and its heap after a long run (LONG_RUN_S seconds of the show, five minutes).
LONG_RUN_S ?= 300
.PHONY: bench-web web-test-modules
bench-web: web web-test-modules
	node bench/web/speaker_start.mjs $(SITE_DIR)/speaker.wasm
	node bench/web/page_cost.mjs $(SITE_DIR) $(LONG_RUN_S)

# The web tests' and benchmarks' node modules: puppeteer-core, which drives Debian's Chromium.
web-test-modules:
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error

# The core's own tests compiled to wasm under node, the core's runs under node beside the
# native capture tool's, and the page in headless Chromium (its test files side by side: the
# one that leaves the page open for minutes runs beside the others).
test-web: web web-test-modules
	cmake --build $(BUILD_DIR) -j $(JOBS) --target iron-vanguards-capture
	ctest --test-dir $(WEB_DIR) --output-on-failure -j $(JOBS)
	INTRO_CAPTURE=$(NATIVE_CAPTURE) INTRO_WASM_RUN=$(abspath $(WEB_DIR))/tests/web/core-run.js \
		node --test tests/web/core_under_node_test.mjs
	INTRO_SITE_DIR=$(abspath $(SITE_DIR)) INTRO_CAPTURE=$(NATIVE_CAPTURE) \
		node --test tests/web/page_test.mjs tests/web/page_use_test.mjs \
		tests/web/page_memory_test.mjs
	INTRO_SITE_DIR=$(abspath $(SITE_DIR)) node --test tests/web/realign_test.mjs
	# With the site built, the package holds it for the show server: checked once more.
	$(MAKE) configure
	ctest --test-dir $(BUILD_DIR) -R debian_package --output-on-failure

# clang-tidy with the checks of .clang-tidy over the program and its tools, from the build's
# compile commands (the build makes the headers it generates); any finding fails.
.PHONY: tidy
tidy: build
	run-clang-tidy -p $(BUILD_DIR) -quiet -j $(JOBS) '$(CURDIR)/(src|tools)/.*\.cpp$$'

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(THREAD_SANITIZE_DIR) $(WEB_DIR)
