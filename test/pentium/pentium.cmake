# brivanto.dll's own bytes run on an emulated Pentium. Included from
# test/windows.cmake (the windows preset). Wine runs the DLL on this
# machine's processor; here pe_loader, a freestanding 32-bit Linux
# program built with the host's gcc, loads the DLL as Windows would and
# calls it under "qemu-i386 -cpu pentium", where QEMU raises SIGILL on
# cmov, fcmov, fcomi, fucomi, SSE and ldmxcsr/stmxcsr. (QEMU traps neither
# MMX, nor the long NOP, nor fisttp: the static check dll_pentium_baseline
# stays for those.) The entries:
#   pentium_loader_baseline        the loader itself holds no P6, MMX or
#                                  SSE code
#   cpu_check_rejects_i686_loader  and the check refuses the loader built
#                                  for i686
#   cpu_check_rejects_i686_module  the DLL's i686 copy really holds P6 code
#                                  (a brivanto_cpu_reject case of
#                                  test/windows.cmake)
#   pentium_plans                  under Wine: the raw plans and Wine's file
#                                  of each (test/pentium/pentium_plans.cpp)
#   pentium_export_PLAN            the loader's file equals Wine's, loaded
#                                  at ImageBase and relocated, under the
#                                  x87 control words 0x027F and 0x1332,
#                                  and no WriteFile of 0 bytes: the plans
#                                  worked_example, hostile_1, hostile_2,
#                                  signalling_nans (made from bits, as
#                                  they are), one_buffer and two_buffers
#                                  (files ending on the output buffer)
#   pentium_export_empty           an empty plan: 0, and no file
#   pentium_write_faults           short and failed writes, a failed close
#   pentium_traps_PROBE            copies of the DLL with P6 code die of
#                                  SIGILL under -cpu pentium and write
#                                  Wine's file under -cpu pentium2
#   pentium_loader_rejects_ebx_probe  a copy of the DLL whose ModuleSpec
#                                  hands EBX back changed: the loader's
#                                  register check refuses it, for that alone

find_program(BRIVANTO_QEMU_I386 qemu-i386)
if(NOT BRIVANTO_QEMU_I386)
  message(WARNING "qemu-i386 not found: the pentium_* tests need it "
    "(package qemu-user; cmake/windows-tools.sh --wine installs it)")
  set(BRIVANTO_QEMU_I386 qemu-i386)
endif()
# The host's own C compiler (the preset's compilers are MinGW's).
find_program(BRIVANTO_HOST_CC NAMES gcc cc REQUIRED)

set(pentium_dir ${CMAKE_CURRENT_LIST_DIR})
set(pentium_work ${BRIVANTO_TEST_WORKDIR}/pentium)
file(MAKE_DIRECTORY ${pentium_work})

# ---- pe_loader, for the Pentium, and a copy for the Pentium Pro ----
# Freestanding: no C library (its own int 0x80 calls), no libgcc (no
# 64-bit division), i586 code with no MMX or SSE. The i686 copy is built
# only for the baseline check to refuse.
set(pentium_loader_flags -m32 -mno-mmx -mno-sse -mfpmath=387
  -ffreestanding -fno-builtin -nostdlib -static -fno-pic -no-pie
  -fno-stack-protector -O2 -Wall -Wextra
  -I${pentium_dir}/freestanding -I${PROJECT_SOURCE_DIR}/include
  -I${PROJECT_SOURCE_DIR}/test
  "-DBRIVANTO_EXPECTED_VERSION_TEXT=\"${BRIVANTO_EXPECTED_VERSION_TEXT}\"")
# Builds bin/NAME, the loader for the processor MARCH.
function(brivanto_pentium_loader)
  cmake_parse_arguments(PARSE_ARGV 0 LOADER "" "NAME;MARCH" "")
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/bin/${LOADER_NAME}
    COMMAND ${BRIVANTO_HOST_CC} ${pentium_loader_flags} -march=${LOADER_MARCH}
      ${pentium_dir}/pe_loader.c -o ${CMAKE_BINARY_DIR}/bin/${LOADER_NAME}
    DEPENDS ${pentium_dir}/pe_loader.c ${pentium_dir}/freestanding/assert.h
      ${PROJECT_SOURCE_DIR}/include/brivanto.h
      ${PROJECT_SOURCE_DIR}/include/plan_source.h
      ${PROJECT_SOURCE_DIR}/test/expected_texts.h
      ${CMAKE_CURRENT_SOURCE_DIR}/expected_version.cmake
    COMMENT "Building the freestanding i386 ${LOADER_NAME} (-march=${LOADER_MARCH})"
    VERBATIM)
endfunction()
brivanto_pentium_loader(NAME pe_loader MARCH i586)
brivanto_pentium_loader(NAME pe_loader_i686 MARCH i686)
add_custom_target(pentium_loader ALL DEPENDS
  ${CMAKE_BINARY_DIR}/bin/pe_loader ${CMAKE_BINARY_DIR}/bin/pe_loader_i686)
set(pentium_loader ${CMAKE_BINARY_DIR}/bin/pe_loader)

# The loader runs on the Pentium itself: the baseline check (objdump reads
# the ELF file as well) finds no P6, MMX or SSE instruction in it, and
# refuses the i686 copy for its P6 code alone.
add_test(NAME pentium_loader_baseline
  COMMAND ${cpu_check} -DIMAGE=${pentium_loader}
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_cpu_baseline.cmake)
set_tests_properties(pentium_loader_baseline PROPERTIES
  PASS_REGULAR_EXPRESSION "Pentium baseline OK"
  FAIL_REGULAR_EXPRESSION "failed")
add_test(NAME cpu_check_rejects_i686_loader
  COMMAND ${cpu_check} -DIMAGE=${CMAKE_BINARY_DIR}/bin/pe_loader_i686
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_cpu_baseline.cmake)
set_tests_properties(cpu_check_rejects_i686_loader PROPERTIES
  PASS_REGULAR_EXPRESSION "baseline check failed.*instructions the Pentium lacks \\(Pentium Pro on\\).*cmov"
  FAIL_REGULAR_EXPRESSION "check failed for .*(MMX/SSE/AVX register|SSE or later instructions|MXCSR accessed)")

# ---- two copies of the DLL with Pentium Pro code ----
# pentium_cmov_probe: both exports run one cmov first (exported under the
# module's names by a .def of its own). pentium_i686_module: every module
# object compiled with -march=i686 after the toolchain's flags.
brivanto_probe_dll(pentium_cmov_probe ${pentium_dir}/pentium_cmov_probe.cpp
  ${pentium_dir}/pentium_cmov_probe.def)

get_target_property(pentium_module_sources brivanto_objs SOURCES)
list(TRANSFORM pentium_module_sources PREPEND ${PROJECT_SOURCE_DIR}/)
add_library(brivanto_objs_i686 OBJECT EXCLUDE_FROM_ALL ${pentium_module_sources})
target_include_directories(brivanto_objs_i686 PRIVATE
  $<TARGET_PROPERTY:brivanto_objs,INCLUDE_DIRECTORIES>)
target_compile_definitions(brivanto_objs_i686 PRIVATE
  $<TARGET_PROPERTY:brivanto_objs,COMPILE_DEFINITIONS>)
target_compile_options(brivanto_objs_i686 PRIVATE
  $<TARGET_PROPERTY:brivanto_objs,COMPILE_OPTIONS> -march=i686)
target_link_libraries(brivanto_objs_i686 PRIVATE flsupp_import)
add_library(pentium_i686_module MODULE EXCLUDE_FROM_ALL
  $<TARGET_OBJECTS:brivanto_objs_i686> ${PROJECT_SOURCE_DIR}/src/brivanto.def)
target_link_libraries(pentium_i686_module PRIVATE flsupp_import)
brivanto_bare_dll(pentium_i686_module)
add_dependencies(brivanto_tests pentium_i686_module)
# That it really holds P6 code is a brivanto_cpu_reject case of
# test/windows.cmake (cpu_check_rejects_i686_module).

# ---- the plans, and Wine's file of each ----
add_executable(pentium_plans ${pentium_dir}/pentium_plans.cpp)
target_include_directories(pentium_plans PRIVATE ${PROJECT_SOURCE_DIR}/bench
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/test)
# The module linked in measures the plans of plan_sizes.h.
target_link_libraries(pentium_plans PRIVATE brivanto_objs standin_host flsupp)
target_compile_definitions(pentium_plans PRIVATE
  BRIVANTO_TEST_WORKDIR="${pentium_work}"
  BRIVANTO_TEST_DATA="${BRIVANTO_TEST_DATA_DIR}")
brivanto_expect_version(pentium_plans)
add_dependencies(pentium_plans brivanto)
add_test(NAME pentium_plans
  COMMAND pentium_plans $<TARGET_FILE:brivanto>
    ${PROJECT_SOURCE_DIR}/samples/worked_example.csv ${pentium_work})
set_tests_properties(pentium_plans PROPERTIES FIXTURES_SETUP pentium_plans)

# Runs test/pentium/pentium_run.cmake as entry NAME in MODE on PLAN with
# the image DLL; further arguments are passed on as they are.
function(pentium_test name mode plan dll)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DMODE=${mode}
      -DQEMU=${BRIVANTO_QEMU_I386}
      -DLOADER=${pentium_loader}
      -DDLL=${dll}
      -DPLAN=${pentium_work}/${plan}.plan
      -DWINE_FILE=${pentium_work}/${plan}.wine.pln
      -DOUT=${pentium_work}/${name}.pln
      ${ARGN}
      -P ${pentium_dir}/pentium_run.cmake)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED pentium_plans)
endfunction()

foreach(plan IN ITEMS worked_example hostile_1 hostile_2 signalling_nans
    one_buffer two_buffers)
  pentium_test(pentium_export_${plan} export ${plan} $<TARGET_FILE:brivanto>)
endforeach()
pentium_test(pentium_export_empty empty empty $<TARGET_FILE:brivanto>)
pentium_test(pentium_write_faults faults hostile_1 $<TARGET_FILE:brivanto>)
pentium_test(pentium_traps_cmov_probe traps hostile_1
  $<TARGET_FILE:pentium_cmov_probe>)
pentium_test(pentium_traps_i686_module traps hostile_1
  $<TARGET_FILE:pentium_i686_module>)

# ---- the loader's register check refuses a DLL that changes EBX ----
# pentium_ebx_probe: the module with a ModuleSpec of the probe's own, which
# runs the module's and returns with EBX changed (exported under the
# module's name by a .def of its own). The loader must complain of EBX
# after ModuleSpec and of nothing else, and the file must equal Wine's.
brivanto_probe_dll(pentium_ebx_probe ${pentium_dir}/pentium_ebx_probe.cpp
  ${pentium_dir}/pentium_ebx_probe.def)
pentium_test(pentium_loader_rejects_ebx_probe refused hostile_1
  $<TARGET_FILE:pentium_ebx_probe>
  "-DCOMPLAINT=ModuleSpec: EBX not preserved: 0x1B1B1B1B -> 0xEBEBEBEB")
