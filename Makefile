# The two commands: `make play` and `make test`. Both install what is missing first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
FUZZ_RUNS ?= 20000
FUZZ_JOBS ?= $(shell nproc)
PREFIX  ?= /usr/local

.PHONY: all setup configure build test test-unit test-sanitize test-fuzz play bench fuzz clean install package
.PHONY: web serve-web test-web test-web-if-installed

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test: the suite, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer, a
# short run of every fuzz target, and the browser tests where Emscripten and Chromium are installed.
test: test-unit test-sanitize test-fuzz test-web-if-installed

test-unit: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 900

test-sanitize: setup
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 1800

test-fuzz: setup
	@scripts/fuzz build-fuzz $(FUZZ_RUNS)

# Each target to 10^7 executions, in FUZZ_JOBS processes that share its corpus (docs/BENCHMARKS.md says
# how long that takes).
fuzz: setup
	@scripts/fuzz build-fuzz 10000000 $(FUZZ_JOBS)

# The browser build (docs/WEB.md): optional, so nothing above needs Emscripten or Chromium.
web:
	@scripts/setup --web
	@scripts/web-build build-web

serve-web: web
	@scripts/web-serve build-web/site

test-web: web
	@scripts/web-test build-web

test-web-if-installed:
	@if command -v emcc >/dev/null 2>&1 && { [ -n "$$CHROMIUM" ] || command -v chromium >/dev/null 2>&1; }; then \
		$(MAKE) --no-print-directory test-web; \
	else \
		echo "browser tests skipped: they need emcc and chromium (scripts/setup --web installs both)"; \
	fi

# The game under $(PREFIX) (bin/kerbloom, share/kerbloom/content, the desktop entry, icons,
# metainfo and man page); DESTDIR stages it elsewhere, as packagers do.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# kerbloom_<version>_<arch>.deb in $(BUILD), for /usr.
package: build
	@cd $(BUILD) && cpack -G DEB >cpack.log || { cat cpack.log; exit 1; }
	@sed -n 's/^CPack: - package: \(.*\) generated\./\1/p' $(BUILD)/cpack.log

play: build
	@scripts/play $(BUILD)

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf build build-*
