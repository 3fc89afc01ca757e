# Front door over the CMake presets.
#   make demo   build, export the bundled sample plan with the stand-in host,
#               and print the file
#   make test   build and run every test suite (after `make tools`; safe
#               under make -jN, where the suites build and run in parallel)
#   make tools  the packages every suite needs, installed when run as root
#               (otherwise named), one tool script after another
#   make bench  build and time the export against its floors (never part
#               of `make test`; BENCH_ARGS takes --benchmark_* flags)
#   make bench-ir  instructions per item of the same, counted by callgrind
#   make bench-windows  the same for brivanto.dll under Wine (windows preset)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
LINUX_BIN := build/linux/bin
DEMO_OUT := build/linux/demo.pln

.PHONY: all build-linux host-tools demo test test-linux bench bench-ir

all: build-linux

build-linux:
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

demo: build-linux
	$(LINUX_BIN)/brivanto-host $(LINUX_BIN)/brivanto.so info
	$(LINUX_BIN)/brivanto-host $(LINUX_BIN)/brivanto.so export samples/worked_example.csv $(DEMO_OUT)
	@echo "---- $(DEMO_OUT) ----"
	@cat $(DEMO_OUT)

# Each tools target runs its script; under `make test` they have all run
# first (TOOLS_DONE), and the suites' own tools targets do nothing.
RUN_TOOL = $(if $(TOOLS_DONE),@:,@sh)

# What the native suites' test hosts need: fpc and the de_DE.UTF-8 locale
# (cmake/host-tools.sh).
host-tools:
	$(RUN_TOOL) cmake/host-tools.sh

test-linux: host-tools build-linux
	ctest --preset linux

# Repetitions in random order, so load from elsewhere falls on every way
# alike; the summary takes each way's fastest repetition.
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
BENCH_IR_SIZES ?= 1000 100000 1000000

bench: build-linux
	$(LINUX_BIN)/brivanto-bench $(BENCH_ARGS)

bench-ir: build-linux
	bench/callgrind_ir.sh $(LINUX_BIN)/brivanto-bench $(BENCH_IR_SIZES)

# The same three ways for brivanto.dll under Wine (windows preset): rounds
# in random order, each way's fastest and median repetition in wall time,
# with the load average before and after.
# BENCH_WINDOWS_ARGS: plan sizes and --rounds=N, --batch-ms=N, --dir=FOLDER.
BENCH_WINDOWS_ARGS ?= 1000 100000
BENCH_WINDOWS_BIN := build/windows/bin

.PHONY: bench-windows
bench-windows: test-tools
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target brivanto-bench-windows
	-@uptime
	sh cmake/wine-run.sh build/windows/wineprefix \
	  $(BENCH_WINDOWS_BIN)/brivanto-bench-windows.exe $(BENCH_WINDOWS_ARGS)
	-@uptime

# The module's numbers against glibc's printf over NUMBERS_COUNT random
# doubles (about 3 minutes at 6 threads); never part of the quick suites.
NUMBERS_COUNT ?= 100000000
NUMBERS_SEED ?= 1
NUMBERS_THREADS ?= $(JOBS)

.PHONY: test-numbers
test-numbers: build-linux
	$(LINUX_BIN)/brivanto_numcheck $(NUMBERS_COUNT) $(NUMBERS_SEED) $(NUMBERS_THREADS)

# ---- Windows: brivanto.dll cross-built with MinGW-w64, tested under Wine ----
#   make test-windows   build the windows preset and run its tests under Wine
#   make package        dist/brivanto-<version>-win32.zip (brivanto.dll + text),
#                       from a build of its own without tests (build/package)
# Missing cross tools are installed when running as root (cmake/windows-tools.sh).
.PHONY: windows-tools package-tools build-windows test-windows package

# The cross tools and GoogleTest's sources; Wine too, for the tests.
windows-tools:
	$(RUN_TOOL) cmake/windows-tools.sh --wine

# The cross tools and zip, nothing else.
package-tools:
	$(RUN_TOOL) cmake/windows-tools.sh --package

build-windows: windows-tools
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

test-windows: build-windows
	ctest --preset windows

package: package-tools
	cmake --preset package
	cmake --build --preset package -j $(JOBS)

# ---- Hardening: sanitizers and the fuzzer ----
#   make test-sanitize  the Linux suite under ASan and UBSan (gcc)
#   make test-tsan      the Linux suite under ThreadSanitizer (gcc)
#   make test-fuzz      the fuzz target for FUZZ_TEST_SECONDS (30 s)
#   make fuzz           the fuzz target until stopped; FUZZ_ARGS takes
#                       libFuzzer flags (-jobs=2 -workers=2, -runs=N, ...)
# clang 14 and its runtimes are installed when running as root
# (fuzz/fuzz-tools.sh). Reports land in build/fuzz/ as crash-* files.

FUZZ_BIN := build/fuzz/bin
FUZZ_SEEDS := build/fuzz/seeds
FUZZ_CORPUS ?= build/fuzz/corpus
FUZZ_TEST_SECONDS ?= 30
FUZZ_MAX_LEN ?= 61504
FUZZ_ARGS ?=
FUZZ_FLAGS = -max_len=$(FUZZ_MAX_LEN) -artifact_prefix=build/fuzz/ -print_final_stats=1

.PHONY: build-sanitize test-sanitize build-tsan test-tsan fuzz-tools build-fuzz test-fuzz fuzz

build-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

test-sanitize: host-tools build-sanitize
	ctest --preset sanitize

build-tsan:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)

test-tsan: host-tools build-tsan
	ctest --preset tsan

fuzz-tools:
	$(RUN_TOOL) fuzz/fuzz-tools.sh

# The seed corpus is written fresh from fuzz/fuzz_seeds.cpp on every build.
build-fuzz: fuzz-tools
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	rm -rf $(FUZZ_SEEDS)
	mkdir -p $(FUZZ_SEEDS) $(FUZZ_CORPUS)
	$(FUZZ_BIN)/brivanto_fuzz_seeds $(FUZZ_SEEDS)

test-fuzz: build-fuzz
	$(FUZZ_BIN)/brivanto_fuzz $(FUZZ_FLAGS) -max_total_time=$(FUZZ_TEST_SECONDS) \
	  $(FUZZ_CORPUS) $(FUZZ_SEEDS)

fuzz: build-fuzz
	$(FUZZ_BIN)/brivanto_fuzz $(FUZZ_FLAGS) $(FUZZ_ARGS) $(FUZZ_CORPUS) $(FUZZ_SEEDS)

# ---- make test ----
# First the packages of every suite, by each tool script in turn (installed
# as root); only then the suites, which build and run in parallel under
# make -j: each preset has a build folder (and Wine prefix) of its own.
# The tool scripts also take turns on a lock, should two run at once.
# Defined last, as make reads a rule's prerequisites where the rule stands.
TOOLS := host-tools windows-tools fuzz-tools
TEST_SUITES := test-linux test-windows test-sanitize test-tsan test-fuzz test-numbers

.PHONY: tools test-tools
tools:
	@for t in $(TOOLS); do $(MAKE) --no-print-directory $$t || exit 1; done
test-tools: tools

test:
	@$(MAKE) --no-print-directory tools
	@$(MAKE) --no-print-directory TOOLS_DONE=1 $(TEST_SUITES)
