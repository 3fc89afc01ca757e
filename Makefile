# Front door over the CMake presets; `make help` lists the targets.
#   make demo   build the module, the stand-in flsupp and the stand-in host
#               only (preset demo), export the bundled sample plan and
#               print the file
#   make test   build and run every test suite (after `make tools`), the
#               suites side by side, each one's log printed whole when it
#               ends (test/scripts/run_suites.sh)
#   make tools  the packages every suite needs, installed when run as root
#               (otherwise named), one tool script after another
#   make bench  build and time the export against its floors, x86-64 and
#               32-bit x86 with the DLL's code generation (never part of
#               `make test`; BENCH_ARGS takes --benchmark_* flags)
#   make bench-pair OTHER=COMMIT  this tree's export against another
#               commit's (or source folder's) brivanto.so, both timed in
#               one process by each build (bench/bench_pair.sh)
#   make bench-ir  instructions per item of the same, counted by callgrind
#   make bench-windows  the same for brivanto.dll under Wine (windows preset)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
LINUX_BIN := build/linux/bin
BENCH32_BIN := build/bench32/bin
DEMO_BIN := build/demo/bin
DEMO_OUT := build/demo/demo.pln

.PHONY: all help build-linux build-demo gtest-tools host-tools demo test test-linux bench bench-ir

all: build-linux

help:
	@echo "make demo            build the module and the stand-in host only (build/demo/bin),"
	@echo "                     export samples/worked_example.csv and print the file"
	@echo "make test            every suite: linux, windows (Wine), sanitize, tsan, the fuzz runs,"
	@echo "                     side by side, logs in build/test-logs; ends on \"N passed, N failed\""
	@echo "                     (runs make tools first; as root it installs packages)"
	@echo "make tools           install (as root) or name the packages the suites need"
	@echo "make test-linux      the native suite only (build/linux/bin): the edit loop"
	@echo "make test-windows    brivanto.dll cross-built with MinGW-w64, its tests under Wine and on"
	@echo "                     an emulated Pentium (qemu-i386 -cpu pentium) (build/windows/bin)"
	@echo "make test-sanitize   the native suite under ASan and UBSan (build/sanitize)"
	@echo "make test-tsan       the native suite under ThreadSanitizer (build/tsan)"
	@echo "make test-fuzz       the fuzz target: x86-64 for FUZZ_TEST_SECONDS (30 s), 32-bit x86 with"
	@echo "                     the DLL's code for FUZZ32_TEST_SECONDS (20 s), and the gcc -m32 build"
	@echo "                     over the seeds and corpora (test-fuzz64, test-fuzz32, test-fuzz32-gcc)"
	@echo "make test-numbers    the module's numbers against glibc over NUMBERS_COUNT (10^8) random doubles"
	@echo "make fuzz            the x86-64 libFuzzer target until stopped (FUZZ_ARGS: libFuzzer flags)"
	@echo "make fuzz32          the same for the 32-bit x86 target"
	@echo "make package         dist/brivanto-<version>-win32.zip for users (build/package)"
	@echo "make bench           time the export against its floors (Google Benchmark), the x86-64"
	@echo "                     build and the 32-bit one with the DLL's i586/x87 code (bench32)"
	@echo "make bench-pair OTHER=COMMIT  the export against another commit's (or source"
	@echo "                     folder's) module, both in one process, x86-64 and 32-bit"
	@echo "make bench-ir        instructions per item, counted by callgrind"
	@echo "make bench-windows   the same timings for brivanto.dll under Wine"

build-linux: gtest-tools
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

# The main job needs neither GoogleTest nor Google Benchmark: its preset
# builds the module, the stand-in flsupp and the stand-in host, nothing else.
build-demo:
	cmake --preset demo
	cmake --build --preset demo -j $(JOBS)

demo: build-demo
	$(DEMO_BIN)/brivanto-host $(DEMO_BIN)/brivanto.so info
	$(DEMO_BIN)/brivanto-host $(DEMO_BIN)/brivanto.so export samples/worked_example.csv $(DEMO_OUT)
	@echo "---- $(DEMO_OUT) ----"
	@cat $(DEMO_OUT)

# Each tools target runs its script; under `make test` they have all run
# first (TOOLS_DONE), and the suites' own tools targets do nothing.
RUN_TOOL = $(if $(TOOLS_DONE),@:,@sh)

# What the native suites need: GoogleTest, and for their test hosts fpc
# and the de_DE.UTF-8 locale (cmake/host-tools.sh); a native build with
# its tests needs GoogleTest alone (--gtest).
host-tools:
	$(RUN_TOOL) cmake/host-tools.sh

gtest-tools:
	$(RUN_TOOL) cmake/host-tools.sh --gtest

test-linux: host-tools build-linux
	ctest --preset linux

# Repetitions in random order, so load from elsewhere falls on every way
# alike; the summary takes each way's fastest repetition.
BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
BENCH_IR_SIZES ?= 1000 100000 1000000

# Google Benchmark for both builds, gcc -m32 (and for bench-ir valgrind)
# as root, else named (bench/bench-tools.sh); each binary is checked for
# before it is run.
.PHONY: bench-tools bench-ir-tools build-bench build-bench32
bench-tools:
	@sh bench/bench-tools.sh

bench-ir-tools:
	@sh bench/bench-tools.sh --ir

build-bench: build-linux
	@test -x $(LINUX_BIN)/brivanto-bench || { \
	  echo "brivanto-bench was not built: CMake did not find Google Benchmark" >&2; \
	  echo "(install libbenchmark-dev, then run make bench again)" >&2; exit 1; }

# The 32-bit build with the DLL's code generation (bench32 preset,
# cmake/linux-i586.cmake): the module, the stand-in flsupp and the bench.
build-bench32:
	cmake --preset bench32
	cmake --build --preset bench32 -j $(JOBS)
	@test -x $(BENCH32_BIN)/brivanto-bench || { \
	  echo "build/bench32: brivanto-bench was not built: CMake did not find the i386 Google Benchmark" >&2; \
	  echo "(install libbenchmark-dev:i386, then run make bench again)" >&2; exit 1; }

# Both builds, then both runs one after the other, each ending on its
# summary: the export against the true limit and the floors.
bench: bench-tools
	@$(MAKE) --no-print-directory build-bench build-bench32
	-@uptime
	@echo "==== x86-64 (linux preset) ===="
	$(LINUX_BIN)/brivanto-bench $(BENCH_ARGS)
	-@uptime
	@echo "==== 32-bit x86, the DLL's i586/x87 code generation (bench32 preset) ===="
	$(BENCH32_BIN)/brivanto-bench $(BENCH_ARGS)
	-@uptime

# This tree's export against another commit's (OTHER: a commit, or the
# folder of another source tree), built apart under build/pair/ with that
# tree's own linux and bench32 presets, the module alone; both modules
# loaded by each bench, their files compared at every size, then timed
# with their repetitions interleaved at random, beside the streamed limit
# (bench/bench_pair.sh). Each run ends on a line a size of the two
# exports' medians and their ratio. BENCH_PAIR_FILTER picks the ways and
# sizes, BENCH_PAIR_REPS the repetitions.
BENCH_PAIR_REPS ?= 10
BENCH_PAIR_FILTER ?= ^(export|other_export|streamed_limit)/
BENCH_PAIR_ARGS ?= --benchmark_repetitions=$(BENCH_PAIR_REPS) \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  '--benchmark_filter=$(BENCH_PAIR_FILTER)'

.PHONY: bench-pair
bench-pair: bench-tools
	@test -n "$(OTHER)" || { \
	  echo "make bench-pair: name the other module: OTHER=<commit> or OTHER=<source folder>" >&2; \
	  exit 1; }
	@$(MAKE) --no-print-directory build-bench build-bench32
	JOBS=$(JOBS) sh bench/bench_pair.sh '$(OTHER)' $(LINUX_BIN)/brivanto-bench \
	  $(BENCH32_BIN)/brivanto-bench $(BENCH_PAIR_ARGS)

bench-ir: bench-ir-tools
	@$(MAKE) --no-print-directory build-bench
	bench/callgrind_ir.sh $(LINUX_BIN)/brivanto-bench $(BENCH_IR_SIZES)

# The same five ways for brivanto.dll under Wine (windows preset): rounds
# in random order, each way's fastest and median repetition in wall time,
# with the load average before and after.
# BENCH_WINDOWS_ARGS: plan sizes and --rounds=N, --batch-ms=N, --dir=FOLDER.
BENCH_WINDOWS_ARGS ?= 1000 100000
BENCH_WINDOWS_BIN := build/windows/bin

.PHONY: bench-windows
bench-windows: windows-tools
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS) --target brivanto-bench-windows
	-@uptime
	sh cmake/wine-run.sh build/windows/wineprefix \
	  $(BENCH_WINDOWS_BIN)/brivanto-bench-windows.exe $(BENCH_WINDOWS_ARGS)
	-@uptime

# The module's numbers against glibc's printf over NUMBERS_COUNT random
# doubles (about 3 minutes at 6 threads, 6 to 7 on 2 cores); not part of
# `make test`, whose suites run the same check over 200,000 (ctest
# numbers_sample).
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
#   make test-fuzz      the three fuzz parts below, one after another, each
#                       one's time and exit status printed, then whether
#                       their three seed writers wrote the same seeds
#     test-fuzz64       the x86-64 libFuzzer target (preset fuzz) for
#                       FUZZ_TEST_SECONDS (30 s)
#     test-fuzz32       the 32-bit one with the DLL's code generation
#                       (preset fuzz32: clang's i386 libFuzzer, i586, x87):
#                       fuzz/regressions/, then FUZZ32_TEST_SECONDS (20 s)
#                       from its seeds and both corpora
#     test-fuzz32-gcc   the same target by gcc -m32 (preset fuzz32-gcc),
#                       without libFuzzer: its seeds, fuzz/regressions/
#                       and both corpora replayed (fuzz/fuzz_replay.cpp)
#   make fuzz           the x86-64 target until stopped; FUZZ_ARGS takes
#                       libFuzzer flags (-jobs=2 -workers=2, -runs=N, ...)
#   make fuzz32         the 32-bit target the same way
# clang 14 and its runtimes, i386 ones too, and gcc's 32-bit libraries are
# installed when running as root (fuzz/fuzz-tools.sh). Reports land in
# build/fuzz/ and build/fuzz32/ as crash-* files.

FUZZ_BIN := build/fuzz/bin
FUZZ_SEEDS := build/fuzz/seeds
FUZZ_CORPUS ?= build/fuzz/corpus
FUZZ_TEST_SECONDS ?= 30
FUZZ_MAX_LEN ?= 61504
FUZZ_ARGS ?=
FUZZ_FLAGS = -max_len=$(FUZZ_MAX_LEN) -artifact_prefix=build/fuzz/ -print_final_stats=1
FUZZ32_BIN := build/fuzz32/bin
FUZZ32_SEEDS := build/fuzz32/seeds
FUZZ32_CORPUS ?= build/fuzz32/corpus
FUZZ32_TEST_SECONDS ?= 20
FUZZ32_FLAGS = -max_len=$(FUZZ_MAX_LEN) -artifact_prefix=build/fuzz32/ -print_final_stats=1
FUZZ32_GCC_BIN := build/fuzz32-gcc/bin
FUZZ32_GCC_SEEDS := build/fuzz32-gcc/seeds
# The inputs the fuzzers have reported, kept with their fixes.
FUZZ_REGRESSIONS = $(filter-out %/README.txt,$(wildcard fuzz/regressions/*))
FUZZ_PARTS := test-fuzz64 test-fuzz32 test-fuzz32-gcc

.PHONY: build-sanitize test-sanitize build-tsan test-tsan fuzz-tools build-fuzz test-fuzz fuzz
.PHONY: test-fuzz64 build-fuzz32 test-fuzz32 fuzz32 build-fuzz32-gcc test-fuzz32-gcc

build-sanitize: gtest-tools
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

test-sanitize: host-tools build-sanitize
	ctest --preset sanitize

build-tsan: gtest-tools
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

test-fuzz64: build-fuzz
	$(FUZZ_BIN)/brivanto_fuzz $(FUZZ_FLAGS) -max_total_time=$(FUZZ_TEST_SECONDS) \
	  $(FUZZ_CORPUS) $(FUZZ_SEEDS)

fuzz: build-fuzz
	$(FUZZ_BIN)/brivanto_fuzz $(FUZZ_FLAGS) $(FUZZ_ARGS) $(FUZZ_CORPUS) $(FUZZ_SEEDS)

# The 32-bit builds write their seeds as the x86-64 one does; the x86-64
# corpus is read too (new inputs go to the 32-bit one).
build-fuzz32: fuzz-tools
	cmake --preset fuzz32
	cmake --build --preset fuzz32 -j $(JOBS)
	rm -rf $(FUZZ32_SEEDS)
	mkdir -p $(FUZZ32_SEEDS) $(FUZZ32_CORPUS) $(FUZZ_CORPUS)
	$(FUZZ32_BIN)/brivanto_fuzz_seeds $(FUZZ32_SEEDS)

# (Given no file, libFuzzer would fuzz until stopped: no regressions, no run.)
test-fuzz32: build-fuzz32
	$(if $(FUZZ_REGRESSIONS),$(FUZZ32_BIN)/brivanto_fuzz $(FUZZ32_FLAGS) $(FUZZ_REGRESSIONS))
	$(FUZZ32_BIN)/brivanto_fuzz $(FUZZ32_FLAGS) -max_total_time=$(FUZZ32_TEST_SECONDS) \
	  $(FUZZ32_CORPUS) $(FUZZ32_SEEDS) $(FUZZ_CORPUS)

fuzz32: build-fuzz32
	$(FUZZ32_BIN)/brivanto_fuzz $(FUZZ32_FLAGS) $(FUZZ_ARGS) $(FUZZ32_CORPUS) $(FUZZ32_SEEDS) \
	  $(FUZZ_CORPUS)

build-fuzz32-gcc: fuzz-tools
	cmake --preset fuzz32-gcc
	cmake --build --preset fuzz32-gcc -j $(JOBS)
	rm -rf $(FUZZ32_GCC_SEEDS)
	mkdir -p $(FUZZ32_GCC_SEEDS) $(FUZZ32_CORPUS) $(FUZZ_CORPUS)
	$(FUZZ32_GCC_BIN)/brivanto_fuzz_seeds $(FUZZ32_GCC_SEEDS)

test-fuzz32-gcc: build-fuzz32-gcc
	$(FUZZ32_GCC_BIN)/brivanto_fuzz_replay $(FUZZ32_GCC_SEEDS) $(FUZZ_REGRESSIONS) \
	  $(FUZZ_CORPUS) $(FUZZ32_CORPUS)

# Every part runs, whatever the one before gave; then the seeds of the
# three builds must be the same bytes (a signalling NaN made quiet on its
# way into a 32-bit build's seed would differ). Fails if anything failed.
test-fuzz:
	@rc=0; times=; \
	for part in $(FUZZ_PARTS); do \
	  start=$$(date +%s); \
	  $(MAKE) --no-print-directory $$part; code=$$?; \
	  [ $$code -eq 0 ] || rc=1; \
	  line="$$part: $$(( $$(date +%s) - start )) s, exit $$code"; \
	  echo "==== test-fuzz: $$line ===="; times="$$times  $$line\n"; \
	done; \
	if diff -r $(FUZZ_SEEDS) $(FUZZ32_SEEDS) && diff -r $(FUZZ_SEEDS) $(FUZZ32_GCC_SEEDS); then \
	  times="$$times  seeds: the three builds wrote the same\n"; \
	else \
	  rc=1; times="$$times  seeds: the builds wrote different seeds (diff above)\n"; \
	fi; \
	printf "==== test-fuzz ====\n$$times"; exit $$rc

# ---- make test ----
# First the packages of every suite, by each tool script in turn (installed
# as root); only then the suites, side by side: each preset has a build
# folder (and Wine prefix) of its own. Each suite's output goes to
# build/test-logs/<suite>.log, printed whole in the order below once the
# suite ends; the last line sums them all: "N passed, N failed"
# (test/scripts/run_suites.sh). The tool scripts also take turns on a
# lock, should two run at once.
# Defined last, as make reads a rule's prerequisites where the rule stands.
TOOLS := host-tools windows-tools fuzz-tools
TEST_SUITES := test-linux test-windows test-sanitize test-tsan test-fuzz

.PHONY: tools test-tools
tools:
	@for t in $(TOOLS); do $(MAKE) --no-print-directory $$t || exit 1; done
test-tools: tools

TEST_LOGS := build/test-logs

test:
	@$(MAKE) --no-print-directory tools
	@MAKE="$(MAKE)" sh test/scripts/run_suites.sh $(TEST_LOGS) $(TEST_SUITES)
