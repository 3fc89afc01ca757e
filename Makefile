# Front door over the CMake presets.
#   make demo   build, export the bundled sample plan with the stand-in host,
#               and print the file
#   make test   build and run every test suite
#   make bench  build and time the export against its floors (never part
#               of `make test`; BENCH_ARGS takes --benchmark_* flags)
#   make bench-ir  instructions per item of the same, counted by callgrind
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
LINUX_BIN := build/linux/bin
DEMO_OUT := build/linux/demo.pln

.PHONY: all build-linux demo test test-linux bench bench-ir

all: build-linux

build-linux:
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

demo: build-linux
	$(LINUX_BIN)/brivanto-host $(LINUX_BIN)/brivanto.so info
	$(LINUX_BIN)/brivanto-host $(LINUX_BIN)/brivanto.so export samples/worked_example.csv $(DEMO_OUT)
	@echo "---- $(DEMO_OUT) ----"
	@cat $(DEMO_OUT)

test-linux: build-linux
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

# ---- Windows: brivanto.dll cross-built with MinGW-w64, tested under Wine ----
#   make test-windows   build the windows preset and run its tests under Wine
#   make package        dist/brivanto-0.32b6-win32.zip (brivanto.dll + text)
# Missing cross tools are installed when running as root (cmake/windows-tools.sh).
.PHONY: windows-tools test-tools build-windows test-windows package

windows-tools:
	@sh cmake/windows-tools.sh

# Everything `make test` needs: the cross tools, Wine and GoogleTest's
# sources (which the Linux suite builds when libgtest-dev is absent).
test-tools:
	@sh cmake/windows-tools.sh --wine

build-windows: windows-tools
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

test-windows: test-tools build-windows
	ctest --preset windows

package: windows-tools
	cmake --preset windows
	cmake --build --preset windows --target win32_zip
	@echo "dist/brivanto-0.32b6-win32.zip:"
	@cmake -E tar tf dist/brivanto-0.32b6-win32.zip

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

test-sanitize: build-sanitize
	ctest --preset sanitize

build-tsan:
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)

test-tsan: build-tsan
	ctest --preset tsan

fuzz-tools:
	@sh fuzz/fuzz-tools.sh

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
# Every suite, in this order: the packages they need (installed as root),
# then the Linux, Windows and hardening suites. Defined last, as make reads
# a rule's prerequisites where the rule stands.
TEST_SUITES := test-tools test-linux test-windows test-sanitize test-tsan test-fuzz

test: $(TEST_SUITES)
