# Tests of the build itself rather than of the module's behaviour: the
# public headers compile alone as C and as C++ with this build's compilers
# (native gcc, or MinGW gcc in the windows preset), the version is the same
# wherever it is named (the module, the pilots' text, README.md), the
# pilots' text fits an 80 by 24 screen whatever the version and README.md
# copies its sections word for word, every name the developer documents
# cite exists, and (Windows) brivanto.dll and the users' zip come out the
# same from two clean builds. Included from the top-level CMakeLists.txt
# when the test suite is built.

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

# The configure step itself refuses a version text that differs from the
# four numbers in any part, and takes the right one: the lines of
# CMakeLists.txt that set and check the version, configured with each part
# wrong (test/scripts/check_version_text_refused.cmake).
add_test(NAME version_text_check_refuses_each_part
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
    -DWORK=${CMAKE_BINARY_DIR}/version_text_check
    -P ${PROJECT_SOURCE_DIR}/test/scripts/check_version_text_refused.cmake)
set_tests_properties(version_text_check_refuses_each_part PROPERTIES
  PASS_REGULAR_EXPRESSION "refused each of the four parts wrong")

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

# ---- every name the documents cite exists ----
# The backticked names of docs/*.md, CONTRIBUTING.md and README.md are
# held to the tree (test/scripts/check_doc_names.cmake), and the check
# must refuse a copy of the documents with five names planted that the
# code lacks, three in docs/testing.md and two in README.md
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
  PASS_REGULAR_EXPRESSION "refused the five planted names, those alone")

# ---- the pilots' text reads on an 80 by 24 screen, and README copies it ----
# packaging/brivanto.txt.in filled in with the shortest version text and
# the longest the build accepts, and the text the build made: printable
# ASCII, 80 columns, underlines as long as their titles, sections of 24
# lines at most (test/scripts/check_pilot_text.cmake). The longest text
# is what the module's description "Tolvane v<text>" leaves of its field
# (Desc in include/brivanto.h, the static_assert on MODULE_DESC in
# src/brivanto.cpp), between numbers of 65535, the version resource's
# largest.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/brivanto.h desc_field
  REGEX "char Desc\\[[0-9]+\\]")
file(STRINGS ${PROJECT_SOURCE_DIR}/src/brivanto.cpp desc_define
  REGEX "#define MODULE_DESC \"[^\"]*\" BRIVANTO_VERSION_TEXT")
if(NOT desc_field MATCHES "Desc\\[([0-9]+)\\]")
  message(FATAL_ERROR "no Desc field in include/brivanto.h")
endif()
set(desc_size ${CMAKE_MATCH_1})
if(NOT desc_define MATCHES "MODULE_DESC \"([^\"]*)\"")
  message(FATAL_ERROR "no MODULE_DESC \"...\" BRIVANTO_VERSION_TEXT in src/brivanto.cpp")
endif()
string(LENGTH "${CMAKE_MATCH_1}" desc_lead)
math(EXPR pilot_max_text "${desc_size} - 1 - ${desc_lead}")
math(EXPR pilot_letters "${pilot_max_text} - 16")
string(REPEAT "b" ${pilot_letters} pilot_letters)
set(pilot_text_cases
  "0.0b0:0.0.0.0,65535.65535${pilot_letters}65535:65535.65535.65535.65535")
set(pilot_text_args
  -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/brivanto.txt.in
  -DTEXT=${BRIVANTO_USER_TEXT}
  -DCASES=${pilot_text_cases}
  -DMAX_TEXT=${pilot_max_text})
set(pilot_text_check ${PROJECT_SOURCE_DIR}/test/scripts/check_pilot_text.cmake)
add_test(NAME pilot_text_fits_screen
  COMMAND ${CMAKE_COMMAND} ${pilot_text_args}
    -DWORK=${CMAKE_BINARY_DIR}/pilot_text_check
    -P ${pilot_text_check})
set_tests_properties(pilot_text_fits_screen PROPERTIES
  PASS_REGULAR_EXPRESSION "pilot text OK"
  FAIL_REGULAR_EXPRESSION "check failed")
# The check must refuse a template with one fault planted, and report it
# alone (test/probes/probe_pilot_text_faults.cmake).
foreach(form short_underline title_version wide_line tall_section not_ascii)
  add_test(NAME pilot_text_check_rejects_${form}
    COMMAND ${CMAKE_COMMAND} ${pilot_text_args}
      -DWORK=${CMAKE_BINARY_DIR}/pilot_text_${form}
      -DFORM=${form} -DCHECK=${pilot_text_check}
      -DVERSION_TEXT=${BRIVANTO_VERSION_TEXT}
      -P ${PROJECT_SOURCE_DIR}/test/probes/probe_pilot_text_faults.cmake)
  set_tests_properties(pilot_text_check_rejects_${form} PROPERTIES
    PASS_REGULAR_EXPRESSION "${form} refused")
endforeach()

# README.md's part for pilots holds each "-" section of the built text word
# for word (test/scripts/check_readme_copies.cmake), and the check must
# refuse a README with a copy changed, dropped or of no section
# (test/probes/probe_readme_copy_faults.cmake).
set(readme_copies_check ${PROJECT_SOURCE_DIR}/test/scripts/check_readme_copies.cmake)
add_test(NAME readme_copies_agree
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DTEXT=${BRIVANTO_USER_TEXT} -P ${readme_copies_check})
set_tests_properties(readme_copies_agree PROPERTIES
  PASS_REGULAR_EXPRESSION "README copies OK"
  FAIL_REGULAR_EXPRESSION "check failed")
foreach(form changed_word dropped_copy stray_copy)
  add_test(NAME readme_copy_check_rejects_${form}
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
      -DTEXT=${BRIVANTO_USER_TEXT} -DFORM=${form} -DCHECK=${readme_copies_check}
      -DWORK=${CMAKE_BINARY_DIR}/readme_copy_${form}
      -P ${PROJECT_SOURCE_DIR}/test/probes/probe_readme_copy_faults.cmake)
  set_tests_properties(readme_copy_check_rejects_${form} PROPERTIES
    PASS_REGULAR_EXPRESSION "${form} refused")
endforeach()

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
