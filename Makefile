# The two commands: `make play` and `make test`. Both install what is missing first.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
FUZZ_RUNS ?= 20000

.PHONY: all setup configure build test test-unit test-sanitize test-fuzz play bench fuzz clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test: the suite, the same suite under AddressSanitizer + UndefinedBehaviorSanitizer, and a
# short run of every fuzz target.
test: test-unit test-sanitize test-fuzz

test-unit: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 900

test-sanitize: setup
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 1800

test-fuzz: setup
	@scripts/fuzz build-fuzz $(FUZZ_RUNS)

fuzz: setup
	@scripts/fuzz build-fuzz 2000000

play: build
	@scripts/play $(BUILD)

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf build build-*
