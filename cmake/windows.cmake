# The 32-bit Windows side of the build (MinGW cross build, see
# cmake/mingw-i686.cmake): brivanto.dll with its export definitions and
# version resource, the import library for the host's flsupp.dll, the
# stand-in flsupp.dll, and the zip package for users.
# Included from the top-level CMakeLists.txt after the targets exist.

enable_language(RC)

# The toolchain file names these; find them otherwise.
find_program(BRIVANTO_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
find_program(BRIVANTO_OBJDUMP NAMES i686-w64-mingw32-objdump objdump REQUIRED)

# ---- import library for flsupp.dll ----
# Made from src/flsupp.def with "dlltool -k": the module's calls to the
# __stdcall symbols PlanGetCount@0 / PlanGetItem@8 import the undecorated
# names from flsupp.dll. Linking the module never needs the stand-in.
set(BRIVANTO_FLSUPP_IMPLIB ${CMAKE_BINARY_DIR}/lib/libflsupp_import.a)
# dlltool names its symbols after the -l argument, so it runs in the output
# folder with a bare file name: no build path ends up in the DLL.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
add_custom_command(
  OUTPUT ${BRIVANTO_FLSUPP_IMPLIB}
  COMMAND ${BRIVANTO_DLLTOOL} -k --temp-prefix flsupp_import
          -d ${PROJECT_SOURCE_DIR}/src/flsupp.def
          -l libflsupp_import.a
  DEPENDS ${PROJECT_SOURCE_DIR}/src/flsupp.def
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  COMMENT "Import library for flsupp.dll"
  VERBATIM)
add_custom_target(flsupp_import_lib DEPENDS ${BRIVANTO_FLSUPP_IMPLIB})
add_library(flsupp_import INTERFACE)
target_link_libraries(flsupp_import INTERFACE ${BRIVANTO_FLSUPP_IMPLIB})
add_dependencies(flsupp_import flsupp_import_lib)

# Whatever links the module's objects (the DLL, the tests, the stand-in
# host) imports PlanGetCount / PlanGetItem through that library.
target_link_libraries(brivanto_objs PUBLIC flsupp_import)

# ---- brivanto.dll: the module's code and nothing else ----
# No C runtime at all, nor its start-up (docs/windows.md#windows-95-and-nt-40
# says why), which would also bring MinGW's printf, locale, heap and
# pseudo-relocation code along. The entry point is the module's own
# DllMain (stdcall, three arguments). The image imports KERNEL32.DLL's
# file calls, which the module makes itself, and the host's flsupp.dll;
# the compiler's own library, libgcc, is offered to the link for what the
# compiler may call on its own (a stack probe for a frame above 4 KiB)
# and adds nothing else. The module's sources are built so that the
# compiler turns no loop into a memset or memcpy call. Auto-import and
# pseudo-relocations are off, so a data import fails at the link rather
# than at load. No unwind tables: nothing in the module throws, and a
# Delphi host unwinds with SEH. BRIVANTO_BARE_DLL_MAP names the linker's
# map file of the image, which the PE check reads for constructor and TLS
# sections.
function(brivanto_bare_dll target)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll")
  target_link_options(${target} PRIVATE
    -nostdlib
    -Wl,--entry,_DllMain@12
    -Wl,--disable-auto-import
    -Wl,--disable-runtime-pseudo-reloc
    -Wl,-Map,$<TARGET_FILE:${target}>.map
    # Shipped without a symbol table: users need none, and it holds
    # object names.
    -s)
  target_link_libraries(${target} PRIVATE kernel32 gcc)
endfunction()

target_compile_options(brivanto_objs PRIVATE
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-tree-loop-distribute-patterns)
brivanto_bare_dll(brivanto)
# The version resource is src/brivanto.rc.in with the project's version.
configure_file(${PROJECT_SOURCE_DIR}/src/brivanto.rc.in
  ${CMAKE_BINARY_DIR}/brivanto.rc @ONLY)
target_sources(brivanto PRIVATE
  ${PROJECT_SOURCE_DIR}/src/brivanto.def
  ${CMAKE_BINARY_DIR}/brivanto.rc)
target_link_libraries(brivanto PRIVATE flsupp_import)

# ---- stand-in flsupp.dll (never shipped) ----
# Named flsupp.dll like the host's own; its exports come from its .def.
target_sources(flsupp PRIVATE ${PROJECT_SOURCE_DIR}/standin/flsupp/flsupp.def)
set_target_properties(flsupp PROPERTIES PREFIX "" IMPORT_PREFIX "lib"
  IMPORT_SUFFIX ".dll.a")

# ---- the package for users: dist/brivanto-<version text>-win32.zip ----
# Written with Info-ZIP's zip (cmake/make_package.cmake), byte for byte
# the same from the same DLL and text; the text is the pilots' text made
# from packaging/brivanto.txt.in (BRIVANTO_USER_TEXT, CMakeLists.txt).
set(BRIVANTO_PACKAGE_NAME "brivanto-${BRIVANTO_VERSION_TEXT}-win32")
find_program(BRIVANTO_ZIP zip)
if(NOT BRIVANTO_ZIP)
  message(WARNING "zip not found: the win32_zip target and the package "
    "tests need it (package zip; cmake/windows-tools.sh installs it)")
  set(BRIVANTO_ZIP zip)
endif()
set(BRIVANTO_DIST_DIR "${PROJECT_SOURCE_DIR}/dist" CACHE PATH
  "Where the win32_zip target puts the package")
add_custom_target(win32_zip
  COMMAND ${CMAKE_COMMAND}
    -DDLL=$<TARGET_FILE:brivanto>
    -DTEXT=${BRIVANTO_USER_TEXT}
    -DSTAGE=${CMAKE_BINARY_DIR}/package
    -DZIP=${BRIVANTO_DIST_DIR}/${BRIVANTO_PACKAGE_NAME}.zip
    -DZIP_TOOL=${BRIVANTO_ZIP}
    -P ${PROJECT_SOURCE_DIR}/cmake/make_package.cmake
  DEPENDS brivanto
  COMMENT "Packaging ${BRIVANTO_PACKAGE_NAME}.zip"
  VERBATIM)
