# Toolchain of the bench32 preset: brivanto.so, the stand-in flsupp and
# brivanto-bench for 32-bit Linux with Debian's gcc -m32 (gcc-multilib,
# g++-multilib) and the DLL's code generation (cmake/i586-cpu.cmake), so
# that `make bench` times the module's 32-bit x86 code natively, outside
# Wine: the module's __i386__ code, 32-bit words for the positions' bits,
# x87 arithmetic at 53-bit precision (MODULE_X87_CW) with volatile step
# doubles where the chain of doubles writes a position, the bignum's divl
# (src/real_text.cpp's DivWord). Google Benchmark is Debian's i386
# one, beside the amd64 one (bench/bench-tools.sh).
#
# What still differs from brivanto.dll: the code is position-independent,
# as a shared object's is, so EBX holds the GOT pointer and calls into
# flsupp go through the PLT (the DLL's through its import table); the
# entry points are cdecl, not __stdcall; the file is written with POSIX
# write, not WriteFile. A build without position-independent code (text
# relocations) counted 6% fewer instructions an item but ran about a
# third slower, and is not used.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

include(${CMAKE_CURRENT_LIST_DIR}/i586-cpu.cmake)
set(CMAKE_C_FLAGS_INIT   "-m32 ${BRIVANTO_I586_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-m32 ${BRIVANTO_I586_CPU_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
