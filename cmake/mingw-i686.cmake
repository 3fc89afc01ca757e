# Toolchain for the 32-bit Windows build with Debian's i686-w64-mingw32
# cross compilers (the -posix thread model, which GoogleTest needs).
# Test programs run under Wine through cmake/wine-run.sh, with a Wine
# prefix kept inside the build tree.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BRIVANTO_MINGW_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER   ${BRIVANTO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIVANTO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${BRIVANTO_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${BRIVANTO_MINGW_TRIPLE}-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB       ${BRIVANTO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "ranlib")
set(BRIVANTO_DLLTOOL   ${BRIVANTO_MINGW_TRIPLE}-dlltool CACHE FILEPATH "dlltool for import libraries")
set(BRIVANTO_OBJDUMP   ${BRIVANTO_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for PE table checks")

set(CMAKE_FIND_ROOT_PATH /usr/${BRIVANTO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Pentium (i586) baseline: x87 arithmetic, no SSE and none of the
# Pentium Pro's instructions (cmov, fcmov, fcomi, fucomi), so the DLL runs
# on every processor the simulator does (docs/windows.md). The assembler is held to the same baseline,
# so the padding it puts inside functions is no long NOP (0F 1F), which
# the Pentium Pro introduced. x87 doubles round as SSE's because
# ExportPlan sets 53-bit precision and the module stores every step as a
# double. The host calls with a stack aligned to 4 bytes only, so the
# code assumes no more. The tests use MinGW's printf family, which
# terminates truncated snprintf text; the module calls none.
set(BRIVANTO_MINGW_CPU_FLAGS "-march=i586 -mtune=generic -mfpmath=387 -mno-sse -mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT   "${BRIVANTO_MINGW_CPU_FLAGS} -D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "${BRIVANTO_MINGW_CPU_FLAGS} -D__USE_MINGW_ANSI_STDIO=1")

# Everything static except the system DLLs, so nothing needs libgcc,
# libstdc++ or winpthread DLLs beside it; no time stamp in the images.
set(BRIVANTO_MINGW_LINK_FLAGS "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${BRIVANTO_MINGW_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${BRIVANTO_MINGW_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${BRIVANTO_MINGW_LINK_FLAGS}")

# Windows programs built here run under Wine (tests, test discovery).
set(CMAKE_CROSSCOMPILING_EMULATOR
    /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
