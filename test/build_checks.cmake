# Tests of the build itself rather than of the module's behaviour: the
# public headers compile alone as C and as C++ with this build's compilers
# (native gcc, or MinGW gcc in the windows preset), the version is the same
# wherever it is named (the module, the pilots' text, README.md), every
# name the developer documents cite exists, and (Windows) brivanto.dll and
# the users' zip come out the same from two clean builds. Included from
# the top-level CMakeLists.txt when the test suite is built.

# ---- each public header alone, as C17 and as C++17 ----
set(BRIVANTO_PUBLIC_HEADERS brivanto.h plan_source.h)
foreach(header IN LISTS BRIVANTO_PUBLIC_HEADERS)
  string(REGEX REPLACE "\\.h$" "" stem "${header}")
  foreach(lang c c++)
    if(lang STREQUAL "c")
      set(compiler ${CMAKE_C_COMPILER})
      set(std c17)
      set(suffix c)
    else()
      set(compiler ${CMAKE_CXX_COMPILER})
      set(std c++17)
      set(suffix cxx)
    endif()
    add_test(NAME header_${stem}_as_${suffix}
      COMMAND ${CMAKE_COMMAND} -DCOMPILER=${compiler} -DLANG=${lang}
        -DSTD=${std} -DHEADER=${PROJECT_SOURCE_DIR}/include/${header}
        -P ${PROJECT_SOURCE_DIR}/test/scripts/check_header_compiles_alone.cmake)
  endforeach()
endforeach()

# The check must refuse a header that only C++ accepts: C++'s built-in
# static_assert without C's <assert.h>.
set(cxx_only_header ${CMAKE_BINARY_DIR}/header_check/cxx_only.h)
file(WRITE ${cxx_only_header}
  "/* Compiles as C++ only: C needs <assert.h> for static_assert. */\n"
  "struct sOne { char c; };\n"
  "static_assert(sizeof(struct sOne) == 1, \"one byte\");\n")
add_test(NAME header_check_accepts_cxx_only_as_cxx
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DLANG=c++
    -DSTD=c++17 -DHEADER=${cxx_only_header}
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_header_compiles_alone.cmake)
add_test(NAME header_check_rejects_cxx_only_as_c
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_C_COMPILER} -DLANG=c
    -DSTD=c17 -DHEADER=${cxx_only_header}
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_header_compiles_alone.cmake)
set_tests_properties(header_check_rejects_cxx_only_as_c PROPERTIES
  PASS_REGULAR_EXPRESSION "refused cxx_only\\.h as C \\(c17\\)")

# ---- one version everywhere ----
# The module's texts, the pilots' text the build made and the copies
# README.md names by hand agree with project(VERSION) and
# BRIVANTO_VERSION_TEXT. (On Windows the version resource is checked by
# WindowsDll.CarriesItsVersionResource, through Windows' own reader.)
set(version_check_args
  -DHOST=$<TARGET_FILE:brivanto-host>
  -DMODULE=$<TARGET_FILE:brivanto>
  -DPLAN=${PROJECT_SOURCE_DIR}/samples/worked_example.csv
  -DUSER_TEXT=${BRIVANTO_USER_TEXT})
set(version_check_script ${PROJECT_SOURCE_DIR}/test/scripts/check_version_agrees.cmake)
# (The emulator, a list under Wine, is passed quoted, as one argument.)
add_test(NAME version_agrees
  COMMAND ${CMAKE_COMMAND}
    -DVERSION=${PROJECT_VERSION}
    -DVERSION_TEXT=${BRIVANTO_VERSION_TEXT}
    ${version_check_args} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DWORK=${CMAKE_BINARY_DIR}/version_check
    -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -P ${version_check_script})
set_tests_properties(version_agrees PROPERTIES
  PASS_REGULAR_EXPRESSION "everywhere it is named"
  FAIL_REGULAR_EXPRESSION "check failed")

# The same check must refuse the built module and the pilots' text when
# held against another version.
set(version_reject_re "ModuleSpec description is 'Tolvane v${BRIVANTO_VERSION_TEXT}'.*"
  "the closing line names v${BRIVANTO_VERSION_TEXT},.*"
  "does not name 9\\.99b1.*does not name 9\\.99\\.0\\.1")
string(REPLACE ";" "" version_reject_re "${version_reject_re}")
add_test(NAME version_check_rejects_other_version
  COMMAND ${CMAKE_COMMAND}
    -DVERSION=9.99.0.1
    -DVERSION_TEXT=9.99b1
    ${version_check_args} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DWORK=${CMAKE_BINARY_DIR}/version_check_other
    -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -P ${version_check_script})
set_tests_properties(version_check_rejects_other_version PROPERTIES
  PASS_REGULAR_EXPRESSION "version check failed:.*${version_reject_re}")

# And a copy of README.md with one stale version planted in its install
# steps, in the form FORM (text, numbers or name), named by file and line,
# and nothing else (test/probes/probe_stale_readme_version.cmake).
function(brivanto_version_stale)
  cmake_parse_arguments(PARSE_ARGV 0 CASE "" "FORM" "")
  add_test(NAME version_check_rejects_stale_${CASE_FORM}_in_readme
    COMMAND ${CMAKE_COMMAND}
      -DVERSION=${PROJECT_VERSION}
      -DVERSION_TEXT=${BRIVANTO_VERSION_TEXT}
      ${version_check_args} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -DWORK=${CMAKE_BINARY_DIR}/version_check_stale_${CASE_FORM}
      -DREADME=${PROJECT_SOURCE_DIR}/README.md
      -DFORM=${CASE_FORM}
      -DCHECK=${version_check_script}
      -P ${PROJECT_SOURCE_DIR}/test/probes/probe_stale_readme_version.cmake)
  set_tests_properties(version_check_rejects_stale_${CASE_FORM}_in_readme
    PROPERTIES PASS_REGULAR_EXPRESSION "refused, there alone")
endfunction()
brivanto_version_stale(FORM text)
brivanto_version_stale(FORM numbers)
brivanto_version_stale(FORM name)

# ---- 32-bit Windows: two clean builds give the same DLL and users' zip ----
if(WIN32)
  add_test(NAME dll_and_zip_reproducible
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE=${PROJECT_SOURCE_DIR}
      -DWORK=${CMAKE_BINARY_DIR}/package_reproducible
      -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
      -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
      "-DGENERATOR=${CMAKE_GENERATOR}"
      -DPACKAGE_NAME=${BRIVANTO_PACKAGE_NAME}
      -P ${PROJECT_SOURCE_DIR}/test/scripts/check_package_reproducible.cmake)
  set_tests_properties(dll_and_zip_reproducible PROPERTIES TIMEOUT 900)
endif()

# ---- every name the developer documents cite exists ----
# The backticked names of docs/*.md and CONTRIBUTING.md are held to the
# tree (test/scripts/check_doc_names.cmake), and the check must refuse a
# copy of the documents with three names planted that the code lacks
# (test/probes/probe_unknown_doc_names.cmake).
add_test(NAME doc_names_exist
  COMMAND ${CMAKE_COMMAND} -DDOCS=${PROJECT_SOURCE_DIR}
    -DSOURCE=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_doc_names.cmake)
set_tests_properties(doc_names_exist PROPERTIES
  PASS_REGULAR_EXPRESSION "names the documents cite exist")
add_test(NAME doc_name_check_rejects_unknown_names
  COMMAND ${CMAKE_COMMAND} -DDOCS=${PROJECT_SOURCE_DIR}
    -DSOURCE=${PROJECT_SOURCE_DIR}
    -DWORK=${CMAKE_BINARY_DIR}/doc_name_check
    -DCHECK=${PROJECT_SOURCE_DIR}/test/scripts/check_doc_names.cmake
    -P ${PROJECT_SOURCE_DIR}/test/probes/probe_unknown_doc_names.cmake)
set_tests_properties(doc_name_check_rejects_unknown_names PROPERTIES
  PASS_REGULAR_EXPRESSION "refused the three planted names, those alone")

# ---- the module's sources see the module alone ----
# Each source of brivanto_objs, preprocessed with the target's own include
# folders and definitions (those of the shipped build: the presets' check
# flags, BRIVANTO_CHECK_INVARIANTS among them, are left out), takes no
# <stdio.h> and no declaration of a test-only function
# (test/scripts/check_module_sources_headers.cmake). The check must refuse
# a source that takes <stdio.h> and one that declares DeciToMin, each for
# its fault alone (test/probes/probe_module_source_*.cpp).
get_target_property(module_check_sources brivanto_objs SOURCES)
list(TRANSFORM module_check_sources PREPEND ${PROJECT_SOURCE_DIR}/)
string(JOIN "|" module_check_sources ${module_check_sources})
set(module_check_flags
  "-I$<JOIN:$<TARGET_PROPERTY:brivanto_objs,INCLUDE_DIRECTORIES>,|-I>|-D$<JOIN:$<TARGET_PROPERTY:brivanto_objs,COMPILE_DEFINITIONS>,|-D>")
set(module_check_script
  ${PROJECT_SOURCE_DIR}/test/scripts/check_module_sources_headers.cmake)
# Adds the entry NAME: the check over SOURCES.
function(brivanto_module_source_check name sources)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DFLAGS=${module_check_flags}" "-DSOURCES=${sources}"
      -DABSENT=DeciToMin,MinutesText,DebugPlanRecord,RealText
      -P ${module_check_script})
endfunction()
brivanto_module_source_check(dll_sources_see_no_test_header
  "${module_check_sources}")
set_tests_properties(dll_sources_see_no_test_header PROPERTIES
  PASS_REGULAR_EXPRESSION "none of the [0-9]+ module sources sees"
  FAIL_REGULAR_EXPRESSION "check failed")
brivanto_module_source_check(module_source_check_rejects_stdio
  ${PROJECT_SOURCE_DIR}/test/probes/probe_module_source_stdio.cpp)
set_tests_properties(module_source_check_rejects_stdio PROPERTIES
  PASS_REGULAR_EXPRESSION "probe_module_source_stdio\\.cpp sees <stdio\\.h>"
  FAIL_REGULAR_EXPRESSION "test-only function")
brivanto_module_source_check(module_source_check_rejects_test_declaration
  ${PROJECT_SOURCE_DIR}/test/probes/probe_module_source_test_decl.cpp)
set_tests_properties(module_source_check_rejects_test_declaration PROPERTIES
  PASS_REGULAR_EXPRESSION "probe_module_source_test_decl\\.cpp sees a declaration of the test-only function 'DeciToMin'"
  FAIL_REGULAR_EXPRESSION "stdio")
