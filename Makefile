# Front door over the CMake presets.
#   make demo   build, export the bundled sample plan with the stand-in host,
#               and print the file
#   make test   build and run every test suite
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
LINUX_BIN := build/linux/bin
DEMO_OUT := build/linux/demo.pln

# Every suite `make test` runs; each platform or tool adds its own.
TEST_SUITES := test-linux

.PHONY: all build-linux demo test $(TEST_SUITES)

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
