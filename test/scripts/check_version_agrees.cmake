# Checks that everything naming the version agrees with the one source,
# project(VERSION) and BRIVANTO_VERSION_TEXT in CMakeLists.txt:
#   - the built module's description (ModuleSpec, read by the stand-in
#     host) is "Tolvane v<text>";
#   - the closing line of a plan it exports names "brivanto v<text>";
#   - the user text packaging/brivanto.txt names both <text> and <numbers>;
#   - every version the documents under DOCS name (README.md,
#     CONTRIBUTING.md, docs/*.md, packaging/*) is the project's: a text
#     like 0.32b6, numbers like 0.32.0.6, or a "v0.32..." name; each one
#     that differs is reported as FILE:LINE.
# The DLL's version resource is read as Windows reads it, by the test
# WindowsDll.CarriesItsVersionResource (test/test_windows.cpp).
# Run with cmake -P:
#   cmake -DVERSION=0.32.0.6 -DVERSION_TEXT=0.32b6 -DHOST=brivanto-host
#         -DMODULE=brivanto.so -DPLAN=samples/worked_example.csv
#         -DWORK=<scratch> -DDOCS=<source folder>
#         [-DEMULATOR=...] -P check_version_agrees.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_version VERSION VERSION_TEXT HOST MODULE PLAN WORK DOCS)
if(NOT DEFINED EMULATOR)
  set(EMULATOR "")
endif()

set(problems "")

# ---- the module's description, as the host reads it ----
execute_process(COMMAND ${EMULATOR} ${HOST} ${MODULE} info
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_version: host info failed (${rc}):\n${out}${err}")
endif()
if(out MATCHES "Desc: +([^\r\n]*)")
  set(desc "${CMAKE_MATCH_1}")
  if(NOT desc STREQUAL "Tolvane v${VERSION_TEXT}")
    list(APPEND problems "ModuleSpec description is '${desc}', want 'Tolvane v${VERSION_TEXT}'")
  endif()
else()
  list(APPEND problems "no description in the host's info:\n${out}")
endif()

# ---- the closing line of an exported plan ----
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(plan_out "${WORK}/version.pln")
execute_process(COMMAND ${EMULATOR} ${HOST} ${MODULE} export ${PLAN} ${plan_out}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${plan_out}")
  message(FATAL_ERROR "check_version: host export failed (${rc}):\n${out}${err}")
endif()
# (file(STRINGS) hands the line's leading ';' on escaped, as "\;".)
file(STRINGS "${plan_out}" closing REGEX "^;created using ")
if(closing MATCHES "created using \\*\\* brivanto v([^ ]*) \\*\\* ")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION_TEXT)
    list(APPEND problems "the closing line names v${CMAKE_MATCH_1}, want v${VERSION_TEXT}")
  endif()
else()
  list(APPEND problems "no closing line naming brivanto v... in the export: '${closing}'")
endif()

# ---- the documents ----
# A version is a text (0.32b6), numbers of three parts or more (0.32.0.6)
# or a "v" before a word's numbers (v0.32b6, v0.33, v1.0); other numbers
# (18000 ft, cmake 3.21, NT 4.0) are none.
set(version_re "[^A-Za-z0-9_.]v[0-9]+(\\.[0-9]+)+([a-z]+[0-9]+)?")
string(APPEND version_re "|[0-9]+\\.[0-9]+[a-z]+[0-9]+")
string(APPEND version_re "|[0-9]+\\.[0-9]+\\.[0-9]+(\\.[0-9]+)*")
set(user_text "packaging/brivanto.txt")
foreach(required README.md CONTRIBUTING.md ${user_text})
  if(NOT EXISTS "${DOCS}/${required}")
    message(FATAL_ERROR "check_version: no ${required} in ${DOCS}")
  endif()
endforeach()
file(GLOB documents RELATIVE "${DOCS}" "${DOCS}/docs/*.md")
if(NOT documents)
  message(FATAL_ERROR "check_version: no docs/*.md in ${DOCS}")
endif()
file(GLOB packaging RELATIVE "${DOCS}" "${DOCS}/packaging/*")
list(PREPEND documents README.md CONTRIBUTING.md)
list(APPEND documents ${packaging})
list(REMOVE_DUPLICATES documents)

set(copies 0)
set(user_named "")
set(stale "")
foreach(document IN LISTS documents)
  file(READ "${DOCS}/${document}" text)
  # One list item a line: characters that CMake's lists would read as
  # separators, escapes or brackets are blanked first (no version holds one).
  string(REGEX REPLACE "[][;\\\\\r]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    string(REGEX MATCHALL "${version_re}" named " ${line}")
    foreach(name IN LISTS named)
      math(EXPR copies "${copies} + 1")
      string(REGEX REPLACE "^[^0-9]+" "" number "${name}")
      if(document STREQUAL user_text)
        list(APPEND user_named "${number}")
      endif()
      if(NOT number STREQUAL VERSION_TEXT AND NOT number STREQUAL VERSION)
        string(STRIP "${name}" name)
        list(APPEND stale "${document}:${line_no}: names ${name}, want ${VERSION_TEXT} or ${VERSION}")
      endif()
    endforeach()
  endforeach()
endforeach()
# The user text is all a pilot has: it names the version both ways, the
# text the program lists and the numbers Windows Explorer shows.
if(NOT VERSION_TEXT IN_LIST user_named)
  list(APPEND problems "${user_text} does not name ${VERSION_TEXT}")
endif()
if(NOT VERSION IN_LIST user_named)
  list(APPEND problems "${user_text} does not name ${VERSION}")
endif()
list(APPEND problems ${stale})

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "version check failed:\n  ${problem_text}")
endif()
list(LENGTH documents document_count)
message(STATUS "version ${VERSION_TEXT} (${VERSION}) everywhere it is named: "
  "the module, its export and ${copies} copies in ${document_count} documents")
file(REMOVE_RECURSE "${WORK}")
