# Toolchain of the bench32 preset: brivanto.so, the stand-in flsupp and
# brivanto-bench for 32-bit Linux with Debian's gcc -m32 (gcc-multilib,
# g++-multilib) and the DLL's code generation (cmake/i586-cpu.cmake), so
# that `make bench` times the module's 32-bit x86 code natively, outside
# Wine: the module's __i386__ code, x87 arithmetic at 53-bit precision
# (MODULE_X87_CW), the positions' volatile step doubles, the bignum's
# divl (src/real_text.cpp's DivWord). Google Benchmark is Debian's i386
# one, beside the amd64 one (bench/bench-tools.sh).
#
# Like the DLL, the code is not position-independent
# (cmake/linux-i586-nopic.cmake). What still differs from brivanto.dll:
# the entry points are cdecl, not __stdcall, the calls into flsupp are
# direct, not through an import table, and the file is written with POSIX
# write, not WriteFile.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

include(${CMAKE_CURRENT_LIST_DIR}/i586-cpu.cmake)
set(CMAKE_C_FLAGS_INIT   "-m32 ${BRIVANTO_I586_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-m32 ${BRIVANTO_I586_CPU_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-m32 -no-pie")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32 -Wl,-z,notext")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32 -Wl,-z,notext")
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/linux-i586-nopic.cmake)
