# Toolchain of the fuzz32 and fuzz32-gcc presets: the fuzz target for
# 32-bit Linux with the DLL's code generation (cmake/i586-cpu.cmake: i586,
# x87 arithmetic, no SSE), so the module's __i386__ code runs under the
# fuzzer as brivanto.dll runs it. The preset names the compiler
# (CMAKE_C_COMPILER, CMAKE_CXX_COMPILER: clang-14 for the libFuzzer
# target, gcc for the replay of fuzz_replay.cpp) and the sanitizers
# (BRIVANTO_FUZZ_FLAGS, compile and link); fuzz/CMakeLists.txt gives the
# checks' own sources SSE2 arithmetic. Included by CMake, not run.
#
# clang has no -mincoming-stack-boundary: -mstackrealign, which makes
# every function that needs more alignment than 4 bytes realign its
# frame, stands for it.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/i586-cpu.cmake)
set(BRIVANTO_FUZZ_CPU_FLAGS "${BRIVANTO_I586_CPU_FLAGS}")
if(CMAKE_CXX_COMPILER MATCHES "clang")
  string(REPLACE "-mincoming-stack-boundary=2" "-mstackrealign"
    BRIVANTO_FUZZ_CPU_FLAGS "${BRIVANTO_FUZZ_CPU_FLAGS}")
endif()
set(CMAKE_C_FLAGS_INIT   "-m32 ${BRIVANTO_FUZZ_CPU_FLAGS} ${BRIVANTO_FUZZ_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-m32 ${BRIVANTO_FUZZ_CPU_FLAGS} ${BRIVANTO_FUZZ_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-m32 ${BRIVANTO_FUZZ_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32 ${BRIVANTO_FUZZ_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32 ${BRIVANTO_FUZZ_LINK_FLAGS}")
