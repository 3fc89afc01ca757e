# Checks that what names the version agrees with its one source,
# project(VERSION) and BRIVANTO_VERSION_TEXT in CMakeLists.txt, wherever a
# copy is made by hand or by the built module:
#   - the built module's description (ModuleSpec, read by the stand-in
#     host) is "Tolvane v<text>";
#   - the closing line of a plan it exports names "brivanto v<text>";
#   - the pilots' text the build made from packaging/brivanto.txt.in
#     (USER_TEXT) names both <text> and <numbers>, and no other version;
#   - README.md, which pilots read before they have the zip, names <text>
#     (its install steps: the zip's name, the name in the program's list),
#     and every version it names is the project's: a text like 1.2b3,
#     numbers like 1.2.0.3, or a "v1.2..." name; each one that differs
#     is reported as README.md:LINE.
# The developer documents name no version: they point to CMakeLists.txt.
# The DLL's version resource is read as Windows reads it, by the test
# WindowsDll.CarriesItsVersionResource (test/test_windows.cpp).
# Run with cmake -P:
#   cmake -DVERSION=<numbers> -DVERSION_TEXT=<text> -DHOST=brivanto-host
#         -DMODULE=brivanto.so -DPLAN=samples/worked_example.csv
#         -DWORK=<scratch> -DREADME=README.md
#         -DUSER_TEXT=<build>/packaging/brivanto.txt
#         [-DEMULATOR=...] -P check_version_agrees.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_version VERSION VERSION_TEXT HOST MODULE PLAN WORK
  README USER_TEXT)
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

# ---- the versions a text names ----
# A version is a text (1.2b3), numbers of three parts or more (1.2.0.3)
# or a "v" before a word's numbers (v1.2b3, v1.3, v1.0); other numbers
# (18000 ft, cmake 3.21, NT 4.0) are none.
set(version_re "[^A-Za-z0-9_.]v[0-9]+(\\.[0-9]+)+([a-z]+[0-9]+)?")
string(APPEND version_re "|[0-9]+\\.[0-9]+[a-z]+[0-9]+")
string(APPEND version_re "|[0-9]+\\.[0-9]+\\.[0-9]+(\\.[0-9]+)*")

# Reads the file PATH, reported as NAME: sets out_named to every version
# it names (their numbers) and appends to out_stale a "NAME:LINE: names
# ..." problem for each one that is not the project's.
function(brivanto_versions_named path name out_named out_stale)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "check_version: no ${path}")
  endif()
  file(READ "${path}" text)
  # One list item a line: characters that CMake's lists would read as
  # separators, escapes or brackets are blanked first (no version holds one).
  string(REGEX REPLACE "[][;\\\\\r]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(named "")
  set(stale ${${out_stale}})
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    string(REGEX MATCHALL "${version_re}" found " ${line}")
    foreach(version IN LISTS found)
      string(REGEX REPLACE "^[^0-9]+" "" number "${version}")
      list(APPEND named "${number}")
      if(NOT number STREQUAL VERSION_TEXT AND NOT number STREQUAL VERSION)
        string(STRIP "${version}" version)
        list(APPEND stale "${name}:${line_no}: names ${version}, want ${VERSION_TEXT} or ${VERSION}")
      endif()
    endforeach()
  endforeach()
  set(${out_named} "${named}" PARENT_SCOPE)
  set(${out_stale} "${stale}" PARENT_SCOPE)
endfunction()

set(stale "")
# ---- the pilots' text, as the build made it ----
# All a pilot has: it names the version both ways, the text the program
# lists and the numbers Windows Explorer shows.
brivanto_versions_named("${USER_TEXT}" "the pilots' text" user_named stale)
if(NOT VERSION_TEXT IN_LIST user_named)
  list(APPEND problems "the pilots' text ${USER_TEXT} does not name ${VERSION_TEXT}")
endif()
if(NOT VERSION IN_LIST user_named)
  list(APPEND problems "the pilots' text ${USER_TEXT} does not name ${VERSION}")
endif()
# ---- README.md: its install steps name the version by hand ----
brivanto_versions_named("${README}" "README.md" readme_named stale)
if(NOT VERSION_TEXT IN_LIST readme_named)
  list(APPEND problems "README.md does not name ${VERSION_TEXT}")
endif()
list(APPEND problems ${stale})

if(problems)
  list(JOIN problems "\n  " problem_text)
  message(FATAL_ERROR "version check failed:\n  ${problem_text}")
endif()
list(LENGTH readme_named copies)
message(STATUS "version ${VERSION_TEXT} (${VERSION}) everywhere it is named: "
  "the module, its export, the pilots' text and ${copies} copies in README.md")
file(REMOVE_RECURSE "${WORK}")
