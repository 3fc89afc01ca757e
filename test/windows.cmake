# Tests only the 32-bit Windows build has. Included from test/CMakeLists.txt
# after brivanto_tests is defined: GoogleTest cases in test_windows.cpp,
# the DLL's export and import tables, TLS directory, start-up sections and
# entry point read with objdump and the linker's map (and the check shown
# to refuse each fault), the zip's contents, the Pentium baseline, and the
# entries that run test_file_faults.cpp's Windows cases in a full file
# system and under file-size limits under Wine.

target_sources(brivanto_tests PRIVATE test_windows.cpp)
target_link_libraries(brivanto_tests PRIVATE version)

# ---- export and import tables of brivanto.dll ----
# The DLL's whole import table, DLL by DLL: KERNEL32's file calls, which
# the module makes itself, and the host's two plan operations, and
# nothing else (no C runtime: MSVCRT.DLL is not part of Windows 95). The PE
# check refuses any other import, an allocator above all, a TLS
# directory, constructor and TLS sections, and an entry other than the
# module's DllMain (test/scripts/check_pe_tables.cmake).
set(dll_import_table
  "KERNEL32.dll:CloseHandle,CreateFileA,WriteFile"
  "flsupp.dll:PlanGetCount,PlanGetItem")
string(JOIN "|" dll_imports ${dll_import_table})
set(pe_check ${CMAKE_COMMAND}
  -DOBJDUMP=${BRIVANTO_OBJDUMP}
  "-DIMPORTS=${dll_imports}"
  -DEXPORTS=ExportPlan,ModuleSpec)
add_test(NAME dll_pe_tables
  COMMAND ${pe_check} -DIMAGE=$<TARGET_FILE:brivanto>
    -DMAP=$<TARGET_FILE:brivanto>.map
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_pe_tables.cmake)
set_tests_properties(dll_pe_tables PROPERTIES
  PASS_REGULAR_EXPRESSION "PE tables OK"
  FAIL_REGULAR_EXPRESSION "failed")

# brivanto.dll is at most BRIVANTO_DLL_SIZE_MAX bytes: the size it has
# kept through the writer's speed work and the split into rooms, which
# pilots' period machines load whole. A change that grows it past this
# raises the figure here, as a decision its commit states. The check must
# refuse the DLL against a budget no PE image fits (512 bytes, its
# headers alone).
set(BRIVANTO_DLL_SIZE_MAX 22528)
add_test(NAME dll_size_within_budget
  COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:brivanto>
    -DMAX=${BRIVANTO_DLL_SIZE_MAX}
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_file_size.cmake)
set_tests_properties(dll_size_within_budget PROPERTIES
  PASS_REGULAR_EXPRESSION "size OK"
  FAIL_REGULAR_EXPRESSION "failed")
add_test(NAME dll_size_check_rejects_larger
  COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:brivanto> -DMAX=512
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_file_size.cmake)
set_tests_properties(dll_size_check_rejects_larger PROPERTIES
  PASS_REGULAR_EXPRESSION "size check failed: .* more than 512")

# Copies of brivanto.dll with one fault each: the module's objects and
# exports, linked as the DLL is, plus one probe source.
# An optional third argument is a .def of the probe's own, which exports
# the probe's functions under the module's names; else brivanto.def.
function(brivanto_probe_dll name source)
  set(def ${PROJECT_SOURCE_DIR}/src/brivanto.def)
  if(ARGC GREATER 2)
    set(def ${ARGV2})
  endif()
  add_library(${name} MODULE EXCLUDE_FROM_ALL ${source}
    $<TARGET_OBJECTS:brivanto_objs> ${def})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables)
  target_link_libraries(${name} PRIVATE flsupp_import)
  brivanto_bare_dll(${name})
  add_dependencies(brivanto_tests ${name})
endfunction()
brivanto_probe_dll(tls_probe probes/probe_tls_directory.cpp)
brivanto_probe_dll(ctor_probe probes/probe_global_constructor.cpp)
brivanto_probe_dll(heap_probe probes/probe_heap_import.cpp)
brivanto_probe_dll(unwind_probe probes/probe_unwind_tables.cpp)
brivanto_probe_dll(msvcrt_probe probes/probe_msvcrt_dependency.cpp)
target_link_libraries(msvcrt_probe PRIVATE msvcrt)
target_compile_options(unwind_probe PRIVATE -fasynchronous-unwind-tables)

# The same check must refuse DLLs that get it wrong: each case names the
# image, its map file if the check reads one, the complaint it must raise
# (a regular expression), and the complaints it must not (for the copies of brivanto.dll: refused for
# their one fault alone).
add_library(pe_probe SHARED EXCLUDE_FROM_ALL probes/probe_wrong_pe_tables.cpp)
target_link_libraries(pe_probe PRIVATE flsupp_import)
target_include_directories(pe_probe PRIVATE ${PROJECT_SOURCE_DIR}/include)
set_target_properties(pe_probe PROPERTIES PREFIX "")
add_dependencies(brivanto_tests pe_probe)
# One case: the entry pe_check_rejects_NAME runs the check on IMAGE (with
# MAP, its linker map, when given) and passes when it refuses with
# COMPLAINT; each regular expression of NOT is a complaint it must not
# raise (the complaints follow the "check failed for" line).
function(brivanto_pe_reject)
  cmake_parse_arguments(PARSE_ARGV 0 CASE "" "NAME;IMAGE;MAP;COMPLAINT" "NOT")
  set(map_arg "")
  if(CASE_MAP)
    set(map_arg -DMAP=${CASE_MAP})
  endif()
  add_test(NAME pe_check_rejects_${CASE_NAME}
    COMMAND ${pe_check} -DIMAGE=${CASE_IMAGE} ${map_arg}
      -P ${PROJECT_SOURCE_DIR}/test/scripts/check_pe_tables.cmake)
  set_tests_properties(pe_check_rejects_${CASE_NAME} PROPERTIES
    PASS_REGULAR_EXPRESSION "PE table check failed.*${CASE_COMPLAINT}")
  if(CASE_NOT)
    list(JOIN CASE_NOT "|" others_re)
    set_tests_properties(pe_check_rejects_${CASE_NAME} PROPERTIES
      FAIL_REGULAR_EXPRESSION "check failed for .*(${others_re})")
  endif()
endfunction()
brivanto_pe_reject(NAME probe_decorated_export IMAGE $<TARGET_FILE:pe_probe>
  COMPLAINT "decorated export name 'Probe@4'")
brivanto_pe_reject(NAME probe_missing_export IMAGE $<TARGET_FILE:pe_probe>
  COMPLAINT "missing export 'ModuleSpec'")
brivanto_pe_reject(NAME probe_missing_import IMAGE $<TARGET_FILE:pe_probe>
  COMPLAINT "missing import 'PlanGetItem' from flsupp.dll")
brivanto_pe_reject(NAME probe_extra_dll IMAGE $<TARGET_FILE:pe_probe>
  COMPLAINT "unexpected DLL dependency 'USER32.dll'")
brivanto_pe_reject(NAME standin_extra_export IMAGE $<TARGET_FILE:flsupp>
  COMPLAINT "unexpected export 'FlsuppSetPlan'")
brivanto_pe_reject(NAME standin_no_imports IMAGE $<TARGET_FILE:flsupp>
  COMPLAINT "no imports from 'flsupp.dll'")
brivanto_pe_reject(NAME tls_directory IMAGE $<TARGET_FILE:tls_probe>
  MAP $<TARGET_FILE:tls_probe>.map
  COMPLAINT "a TLS directory \\(data directory entry 9"
  NOT import export "DLL dependency" heap section "entry point")
brivanto_pe_reject(NAME global_constructor IMAGE $<TARGET_FILE:ctor_probe>
  MAP $<TARGET_FILE:ctor_probe>.map
  COMPLAINT "constructor or TLS section '.ctors' from [^\n]*probe_global_constructor.cpp.obj"
  NOT import export "DLL dependency" heap "TLS directory" "entry point")
brivanto_pe_reject(NAME heap_import IMAGE $<TARGET_FILE:heap_probe>
  MAP $<TARGET_FILE:heap_probe>.map
  COMPLAINT "heap function 'LocalAlloc' imported from KERNEL32.dll.*heap function 'LocalFree' imported from KERNEL32.dll"
  NOT unexpected missing export "DLL dependency" TLS section "entry point")
brivanto_pe_reject(NAME msvcrt_dependency IMAGE $<TARGET_FILE:msvcrt_probe>
  MAP $<TARGET_FILE:msvcrt_probe>.map
  COMPLAINT "unexpected DLL dependency 'msvcrt.dll'"
  NOT "import '" export heap TLS section "entry point")
brivanto_pe_reject(NAME unwind_tables IMAGE $<TARGET_FILE:unwind_probe>
  MAP $<TARGET_FILE:unwind_probe>.map
  COMPLAINT "unwind tables \\(section '.eh_fram"
  NOT import export "DLL dependency" heap TLS constructor "entry point")

# ---- the DLL holds no test-only function ----
# Read from the DLL's linker map, as the DLL has no symbol table; the
# list and the check are test/CMakeLists.txt's. The check must refuse a
# copy of the DLL with the writer's texts into buffers (brivanto_texts)
# linked in, for those two functions alone.
add_test(NAME dll_holds_no_test_only_code
  COMMAND ${test_only_check} -DMAP=$<TARGET_FILE:brivanto>.map
    -P ${test_only_script})
set_tests_properties(dll_holds_no_test_only_code PROPERTIES
  PASS_REGULAR_EXPRESSION "no test-only code in"
  FAIL_REGULAR_EXPRESSION "failed")
brivanto_probe_dll(texts_probe $<TARGET_OBJECTS:brivanto_texts>)
add_test(NAME test_only_check_rejects_dll_with_texts
  COMMAND ${test_only_check} -DMAP=$<TARGET_FILE:texts_probe>.map
    -P ${test_only_script})
set_tests_properties(test_only_check_rejects_dll_with_texts PROPERTIES
  PASS_REGULAR_EXPRESSION "test-only code check failed.*'DeciToMin'.*'MinutesText'"
  FAIL_REGULAR_EXPRESSION "check failed for .*(defines no|'DebugPlanRecord'|'RealText')")

# Two clean builds give the same brivanto.dll and zip: ctest
# dll_and_zip_reproducible (test/build_checks.cmake).

# ---- the users' zip holds brivanto.dll and the text, nothing else ----
add_test(NAME win32_zip_contents
  COMMAND ${CMAKE_COMMAND}
    -DDLL=$<TARGET_FILE:brivanto>
    -DTEXT=${BRIVANTO_USER_TEXT}
    -DWORK=${CMAKE_BINARY_DIR}/package_test
    -DPACKAGER=${PROJECT_SOURCE_DIR}/cmake/make_package.cmake
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_package_contents.cmake)

# ---- brivanto.dll runs on the Pentium (no SSE, no Pentium Pro code) ----
# Not one MXCSR access: the DLL saves and restores the x87 state only
# (docs/windows.md#windows-95-and-nt-40).
set(cpu_check ${CMAKE_COMMAND} -DOBJDUMP=${BRIVANTO_OBJDUMP} -DMXCSR_MAX=0)
add_test(NAME dll_pentium_baseline
  COMMAND ${cpu_check} -DIMAGE=$<TARGET_FILE:brivanto>
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_cpu_baseline.cmake)
set_tests_properties(dll_pentium_baseline PROPERTIES
  PASS_REGULAR_EXPRESSION "Pentium baseline OK"
  FAIL_REGULAR_EXPRESSION "failed")
# The check refuses copies of brivanto.dll with one fault each: a source
# built with SSE2 arithmetic, one stmxcsr, one cmov. Each must be refused
# for its fault alone.
brivanto_probe_dll(sse_probe probes/probe_sse2_arithmetic.cpp)
target_compile_options(sse_probe PRIVATE -msse2 -mfpmath=sse)
brivanto_probe_dll(mxcsr_probe probes/probe_mxcsr_access.cpp)
brivanto_probe_dll(cmov_probe probes/probe_cmov.cpp)
# One case: the entry cpu_check_rejects_NAME runs the check on the target
# PROBE and passes when it refuses with COMPLAINT and raises none of the
# complaints NOT names.
function(brivanto_cpu_reject)
  cmake_parse_arguments(PARSE_ARGV 0 CASE "" "NAME;PROBE;COMPLAINT" "NOT")
  list(JOIN CASE_NOT "|" others_re)
  add_test(NAME cpu_check_rejects_${CASE_NAME}
    COMMAND ${cpu_check} -DIMAGE=$<TARGET_FILE:${CASE_PROBE}>
      -P ${PROJECT_SOURCE_DIR}/test/scripts/check_cpu_baseline.cmake)
  set_tests_properties(cpu_check_rejects_${CASE_NAME} PROPERTIES
    PASS_REGULAR_EXPRESSION "baseline check failed.*${CASE_COMPLAINT}"
    FAIL_REGULAR_EXPRESSION "check failed for .*(${others_re})")
endfunction()
brivanto_cpu_reject(NAME sse2_image PROBE sse_probe
  COMPLAINT "use an MMX/SSE/AVX register.*xmm"
  NOT "Pentium lacks" "MXCSR accessed")
brivanto_cpu_reject(NAME one_mxcsr_access PROBE mxcsr_probe
  COMPLAINT "MXCSR accessed 1 times \\(ldmxcsr/stmxcsr\\), more than the 0 allowed"
  NOT "MMX/SSE/AVX register" "SSE or later instructions" "Pentium lacks")
brivanto_cpu_reject(NAME one_cmov PROBE cmov_probe
  COMPLAINT "1 instructions the Pentium lacks \\(Pentium Pro on\\).*cmovl"
  NOT "MMX/SSE/AVX register" "SSE or later instructions" "MXCSR accessed")
# The module built for i686 (test/pentium/pentium.cmake) holds P6 code.
brivanto_cpu_reject(NAME i686_module PROBE pentium_i686_module
  COMPLAINT "instructions the Pentium lacks \\(Pentium Pro on\\)"
  NOT "MMX/SSE/AVX register" "SSE or later instructions" "MXCSR accessed")

# ---- file-system faults the Windows tests cannot set up themselves ----
# Each entry runs a script that sets the fault up around brivanto_tests
# under Wine; where the machine cannot give it, it reports a skip:
#   wine_full_file_system  mounts a tmpfs of four output buffers as root
#                          (FS_BYTES, from PLAN_BUFFER_SIZE as the
#                          module's headers give it) and runs
#                          WindowsFullDisk.FullFileSystemGivesZero on it;
#   wine_file_cannot_grow  runs WindowsFileLimit.FileThatCannotGrowGivesZero
#                          under each file-size limit the test names
#                          (prlimit), in turn.
# PLAN_BUFFER_SIZE as the compiler sees it through brivanto_int.h and the
# include folders brivanto_objs exports, wherever the define lives: a
# program of this build spells its eight digits out in a string, read
# back from the binary (as CMake's CheckTypeSize does; no need to run it).
set(size_dir ${CMAKE_BINARY_DIR}/plan_buffer_size)
set(size_digits "")
foreach(div 10000000 1000000 100000 10000 1000 100 10 1)
  string(APPEND size_digits "(char)('0' + PLAN_BUFFER_SIZE / ${div} % 10), ")
endforeach()
file(WRITE ${size_dir}/plan_buffer_size.cpp "#include \"brivanto_int.h\"\n"
  "extern const char aSize[] = {'P', 'L', 'A', 'N', '_', 'B', 'U', 'F', '[',\n"
  "  ${size_digits}']', 0};\n"
  "int main(int argc, char **argv) { (void)argv; return aSize[argc]; }\n")
get_target_property(size_includes brivanto_objs INCLUDE_DIRECTORIES)
try_compile(size_built ${size_dir}/build ${size_dir}/plan_buffer_size.cpp
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${size_includes}"
  CXX_STANDARD 17 COPY_FILE ${size_dir}/plan_buffer_size.bin
  OUTPUT_VARIABLE size_log)
if(size_built)
  file(STRINGS ${size_dir}/plan_buffer_size.bin buffer_line
    REGEX "PLAN_BUF\\[[0-9]+\\]")
endif()
string(REGEX REPLACE ".*PLAN_BUF\\[0*([0-9]+)\\].*" "\\1" buffer_size "${buffer_line}")
if(NOT size_built OR NOT buffer_size MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PLAN_BUFFER_SIZE not found through brivanto_int.h:\n${size_log}")
endif()
math(EXPR full_fs_bytes "4 * ${buffer_size}")
# One entry: NAME runs test/scripts/SCRIPT.cmake around brivanto_tests.
function(brivanto_wine_fault)
  cmake_parse_arguments(PARSE_ARGV 0 ENTRY "" "NAME;SCRIPT" "")
  add_test(NAME ${ENTRY_NAME}
    COMMAND ${CMAKE_COMMAND}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -DTESTS=$<TARGET_FILE:brivanto_tests>
      -DWORK=${BRIVANTO_TEST_WORKDIR}
      -DFS_BYTES=${full_fs_bytes}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/${ENTRY_SCRIPT}.cmake)
  set_tests_properties(${ENTRY_NAME} PROPERTIES
    SKIP_REGULAR_EXPRESSION "BRIVANTO-SKIP:")
endfunction()
brivanto_wine_fault(NAME wine_full_file_system SCRIPT run_wine_full_fs)
brivanto_wine_fault(NAME wine_file_cannot_grow SCRIPT run_wine_file_limit)

# ---- brivanto.dll run on an emulated Pentium (qemu-i386 -cpu pentium) ----
include(${CMAKE_CURRENT_SOURCE_DIR}/pentium/pentium.cmake)
