# Read by CMake after its compiler rules (CMAKE_USER_MAKE_RULES_OVERRIDE,
# set by cmake/linux-i586.cmake): the bench32 build's code is not
# position-independent, as brivanto.dll and the Windows programs are not,
# so EBX is free for the module's code as it is in the DLL. The shared
# objects it links (brivanto.so, libflsupp.so) carry text relocations
# (DT_TEXTREL), which the 32-bit loader resolves when it maps them; the
# programs are linked -no-pie.
set(CMAKE_C_COMPILE_OPTIONS_PIC "-fno-pic")
set(CMAKE_CXX_COMPILE_OPTIONS_PIC "-fno-pic")
set(CMAKE_C_COMPILE_OPTIONS_PIE "-fno-pie")
set(CMAKE_CXX_COMPILE_OPTIONS_PIE "-fno-pie")
