# Refuses a module that holds functions only the tests may hold, by
# reading the functions it defines: from the linker's map of the image
# (MAP, brivanto.dll.map) or from its symbol table (NM and MODULE,
# brivanto.so, "nm -C --defined-only"). Run with cmake -P:
#
#   cmake -DMAP=brivanto.dll.map | -DNM=nm -DMODULE=brivanto.so
#         -DABSENT=DeciToMin,MinutesText -DPRESENT=WritePlanTo,PutPosition
#         [-DSTRIP=strip -DWORK=folder] -P check_no_test_only_code.cmake
#
# ABSENT names the functions the module must not define; PRESENT names
# functions it must define (the build passes one for each of the module's
# sources, BRIVANTO_MODULE_FUNCTIONS in CMakeLists.txt), so that a list
# that shows none or only some of the module's functions (a stripped
# module, a map in another form, a source left out) is refused rather
# than passed. With STRIP, a stripped copy of MODULE in
# WORK is read instead: a case the check must refuse. Functions are
# C++ names, matched as the demangled "Name(" of a symbol line.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_no_test_only_code ABSENT PRESENT)
string(REPLACE "," ";" ABSENT "${ABSENT}")
string(REPLACE "," ";" PRESENT "${PRESENT}")

if(DEFINED MAP)
  if(NOT EXISTS "${MAP}")
    message(FATAL_ERROR "check_no_test_only_code: no such map: ${MAP}")
  endif()
  file(READ "${MAP}" text)
  set(what "${MAP}")
elseif(DEFINED NM AND DEFINED MODULE)
  set(image "${MODULE}")
  if(DEFINED STRIP)
    get_filename_component(name "${MODULE}" NAME)
    file(MAKE_DIRECTORY "${WORK}")
    set(image "${WORK}/stripped_${name}")
    execute_process(COMMAND ${STRIP} --strip-all -o "${image}" "${MODULE}"
      RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "check_no_test_only_code: ${STRIP} failed: ${err}")
    endif()
  endif()
  # A stripped file makes nm say "no symbols" and fail; its list is empty.
  execute_process(COMMAND ${NM} -C --defined-only "${image}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  set(what "${image}")
else()
  message(FATAL_ERROR "check_no_test_only_code: -DMAP=... or -DNM=... "
    "-DMODULE=... is required")
endif()

set(complaints "")
foreach(fn IN LISTS PRESENT)
  if(NOT text MATCHES "[ \t]${fn}\\(")
    string(APPEND complaints "\n  defines no '${fn}': the list lacks a "
      "function of the module's, so it cannot be trusted to show a "
      "test-only one")
  endif()
endforeach()
foreach(fn IN LISTS ABSENT)
  if(text MATCHES "[ \t]${fn}\\(")
    string(APPEND complaints "\n  defines the test-only function '${fn}'")
  endif()
endforeach()
if(complaints)
  message(FATAL_ERROR "test-only code check failed for ${what}:${complaints}")
endif()
message(STATUS "no test-only code in ${what}")
