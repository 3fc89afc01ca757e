# Tests only the 32-bit Windows build has. Included from test/CMakeLists.txt
# after brivanto_tests is defined: GoogleTest cases in test_windows.cpp,
# the DLL's export/import tables read with objdump (and the check shown to
# reject a wrong DLL), two clean builds giving the same DLL, the zip, the
# i686 baseline, and exports into a full file system under Wine.

target_sources(brivanto_tests PRIVATE test_windows.cpp)
target_link_libraries(brivanto_tests PRIVATE version)

# ---- export and import tables of brivanto.dll ----
set(pe_check ${CMAKE_COMMAND}
  -DOBJDUMP=${BRIVANTO_OBJDUMP}
  -DIMPORT_DLL=flsupp.dll
  -DIMPORTS=PlanGetCount,PlanGetItem
  -DSYSTEM_DLLS=KERNEL32.dll,msvcrt.dll
  -DEXPORTS=ExportPlan,ModuleSpec)
add_test(NAME dll_pe_tables
  COMMAND ${pe_check} -DIMAGE=$<TARGET_FILE:brivanto>
    -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_tables.cmake)
set_tests_properties(dll_pe_tables PROPERTIES
  PASS_REGULAR_EXPRESSION "PE tables OK"
  FAIL_REGULAR_EXPRESSION "failed")

# The same check must refuse DLLs that get it wrong: each case names the
# image and the complaint it must raise.
add_library(pe_probe SHARED EXCLUDE_FROM_ALL pe_probe.cpp)
target_link_libraries(pe_probe PRIVATE flsupp_import)
target_include_directories(pe_probe PRIVATE ${PROJECT_SOURCE_DIR}/include)
set_target_properties(pe_probe PROPERTIES PREFIX "")
add_dependencies(brivanto_tests pe_probe)
set(pe_reject_cases
  "probe_decorated_export|$<TARGET_FILE:pe_probe>|decorated export name 'Probe@4'"
  "probe_missing_export|$<TARGET_FILE:pe_probe>|missing export 'ModuleSpec'"
  "probe_missing_import|$<TARGET_FILE:pe_probe>|missing import 'PlanGetItem' from flsupp.dll"
  "probe_extra_dll|$<TARGET_FILE:pe_probe>|unexpected DLL dependency 'USER32.dll'"
  "standin_extra_export|$<TARGET_FILE:flsupp>|unexpected export 'FlsuppSetPlan'"
  "standin_no_imports|$<TARGET_FILE:flsupp>|no imports from 'flsupp.dll'")
foreach(case IN LISTS pe_reject_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 image)
  list(GET parts 2 complaint)
  add_test(NAME pe_check_rejects_${name}
    COMMAND ${pe_check} -DIMAGE=${image}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_pe_tables.cmake)
  string(REPLACE "." "\\." complaint_re "${complaint}")
  set_tests_properties(pe_check_rejects_${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "PE table check failed.*${complaint_re}")
endforeach()

# ---- two clean builds give a byte-identical brivanto.dll ----
add_test(NAME dll_reproducible
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE=${PROJECT_SOURCE_DIR}
    -DWORK=${CMAKE_BINARY_DIR}/reproducible
    -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    "-DGENERATOR=${CMAKE_GENERATOR}"
    -P ${PROJECT_SOURCE_DIR}/cmake/check_reproducible.cmake)
set_tests_properties(dll_reproducible PROPERTIES TIMEOUT 900)

# ---- the users' zip holds brivanto.dll and the text, nothing else ----
add_test(NAME win32_zip_contents
  COMMAND ${CMAKE_COMMAND}
    -DDLL=$<TARGET_FILE:brivanto>
    -DTEXT=${PROJECT_SOURCE_DIR}/packaging/brivanto.txt
    -DWORK=${CMAKE_BINARY_DIR}/package_test
    -DPACKAGER=${PROJECT_SOURCE_DIR}/cmake/make_package.cmake
    -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)

# ---- brivanto.dll runs on the plain i686 baseline (no SSE) ----
# Not one MXCSR access: the DLL saves and restores the x87 state only, as
# Windows 95 and NT 4 do not enable SSE and ldmxcsr/stmxcsr fault there.
set(sse_check ${CMAKE_COMMAND} -DOBJDUMP=${BRIVANTO_OBJDUMP} -DMXCSR_MAX=0)
add_test(NAME dll_i686_baseline
  COMMAND ${sse_check} -DIMAGE=$<TARGET_FILE:brivanto>
    -P ${PROJECT_SOURCE_DIR}/cmake/check_no_sse.cmake)
set_tests_properties(dll_i686_baseline PROPERTIES
  PASS_REGULAR_EXPRESSION "i686 baseline OK"
  FAIL_REGULAR_EXPRESSION "failed")
# The check refuses an SSE2-built DLL, and a DLL of plain i686 code but
# for one stmxcsr.
add_library(sse_probe SHARED EXCLUDE_FROM_ALL sse_probe.cpp)
target_compile_options(sse_probe PRIVATE -msse2 -mfpmath=sse)
set_target_properties(sse_probe PROPERTIES PREFIX "")
add_dependencies(brivanto_tests sse_probe)
add_test(NAME i686_check_rejects_sse2_image
  COMMAND ${sse_check} -DIMAGE=$<TARGET_FILE:sse_probe>
    -P ${PROJECT_SOURCE_DIR}/cmake/check_no_sse.cmake)
set_tests_properties(i686_check_rejects_sse2_image PROPERTIES
  PASS_REGULAR_EXPRESSION "baseline check failed.*use an MMX/SSE/AVX register.*xmm")
add_library(mxcsr_probe SHARED EXCLUDE_FROM_ALL mxcsr_probe.cpp)
set_target_properties(mxcsr_probe PROPERTIES PREFIX "")
add_dependencies(brivanto_tests mxcsr_probe)
add_test(NAME i686_check_rejects_one_mxcsr_access
  COMMAND ${sse_check} -DIMAGE=$<TARGET_FILE:mxcsr_probe>
    -P ${PROJECT_SOURCE_DIR}/cmake/check_no_sse.cmake)
# Refused for that access alone: no other complaint.
set_tests_properties(i686_check_rejects_one_mxcsr_access PROPERTIES
  PASS_REGULAR_EXPRESSION "baseline check failed.*MXCSR accessed 1 times \\(ldmxcsr/stmxcsr\\), more than the 0 allowed"
  FAIL_REGULAR_EXPRESSION "MMX/SSE/AVX register|SSE or later instructions")

# ---- a full file system, under Wine ----
# The Windows test cannot mount one: this entry mounts a 16 KiB tmpfs as
# root, runs WindowsFullDisk.FullFileSystemGivesZero against it under
# Wine, and unmounts it; without root it is reported skipped.
add_test(NAME wine_full_file_system
  COMMAND ${CMAKE_COMMAND}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DTESTS=$<TARGET_FILE:brivanto_tests>
    -DWORK=${BRIVANTO_TEST_WORKDIR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/wine_full_fs.cmake)
set_tests_properties(wine_full_file_system PROPERTIES
  SKIP_REGULAR_EXPRESSION "BRIVANTO-SKIP:")
