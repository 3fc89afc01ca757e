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

# The Pentium (i586) baseline (cmake/i586-cpu.cmake says what and why).
# The tests use MinGW's printf family, which terminates truncated snprintf
# text; the module calls none.
include(${CMAKE_CURRENT_LIST_DIR}/i586-cpu.cmake)
set(BRIVANTO_MINGW_CPU_FLAGS "${BRIVANTO_I586_CPU_FLAGS}")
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
