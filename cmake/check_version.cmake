# Checks that everything naming the version agrees with the one source,
# project(VERSION) and BRIVANTO_VERSION_TEXT in CMakeLists.txt:
#   - the built module's description (ModuleSpec, read by the stand-in
#     host) is "Tolvane v<text>";
#   - the closing line of a plan it exports names "brivanto v<text>";
#   - every version the user text names is <text> or <numbers>, and it
#     names both.
# The DLL's version resource is read as Windows reads it, by the test
# WindowsDll.CarriesItsVersionResource (test/test_windows.cpp).
# Run with cmake -P:
#   cmake -DVERSION=0.32.0.6 -DVERSION_TEXT=0.32b6 -DHOST=brivanto-host
#         -DMODULE=brivanto.so -DPLAN=samples/worked_example.csv
#         -DWORK=<scratch> -DTEXT=packaging/brivanto.txt
#         [-DEMULATOR=...] -P check_version.cmake
cmake_minimum_required(VERSION 3.21)

foreach(var VERSION VERSION_TEXT HOST MODULE PLAN WORK TEXT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_version: -D${var}=... is required")
  endif()
endforeach()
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

# ---- the user text ----
# Versions look like 0.32b6 or 0.32.0.6; other numbers (18000 ft) do not.
file(READ "${TEXT}" text)
string(REGEX MATCHALL "[0-9]+\\.[0-9]+(\\.[0-9]+)*([a-z]+[0-9]+)?" named "${text}")
if(NOT VERSION_TEXT IN_LIST named)
  list(APPEND problems "${TEXT} does not name ${VERSION_TEXT}")
endif()
if(NOT VERSION IN_LIST named)
  list(APPEND problems "${TEXT} does not name ${VERSION}")
endif()
foreach(name IN LISTS named)
  if(NOT name STREQUAL VERSION_TEXT AND NOT name STREQUAL VERSION)
    list(APPEND problems "${TEXT} names version ${name}, want ${VERSION_TEXT} or ${VERSION}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "version check failed:\n  ${problem_text}")
endif()
message(STATUS "version ${VERSION_TEXT} (${VERSION}) everywhere it is named")
file(REMOVE_RECURSE "${WORK}")
