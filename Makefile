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

# Every suite `make test` runs; each platform or tool adds its own.
TEST_SUITES := test-linux

.PHONY: all build-linux demo test bench bench-ir $(TEST_SUITES)

all: build-linux

build-linux:
	cmake --preset linux
	cmake --build --preset linux -j $(JOBS)

demo: build-linux
	$(LINUX_BIN)/brivanto-host $(LINUX_BIN)/brivanto.so spec
	$(LINUX_BIN)/brivanto-host $(LINUX_BIN)/brivanto.so export samples/worked_example.csv $(DEMO_OUT)
	@echo "---- $(DEMO_OUT) ----"
	@cat $(DEMO_OUT)

test: $(TEST_SUITES)

test-linux: build-linux
	ctest --preset linux

BENCH_ARGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
BENCH_IR_SIZES ?= 1000 100000 1000000

bench: build-linux
	$(LINUX_BIN)/brivanto-bench $(BENCH_ARGS)

bench-ir: build-linux
	bench/callgrind_ir.sh $(LINUX_BIN)/brivanto-bench $(BENCH_IR_SIZES)
