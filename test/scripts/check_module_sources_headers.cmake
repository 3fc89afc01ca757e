# Refuses a module source that, compiled with the module's own flags (the
# shipped build's: no BRIVANTO_CHECK_INVARIANTS), sees <stdio.h> or a
# declaration of a function only the tests and the stand-in host call.
# Each source is run through the preprocessor alone, and its output read:
# the line markers name every header it took, and what is left of the
# code names every function declared. Run with cmake -P:
#
#   cmake -DCOMPILER=g++ -DFLAGS=-Isrc|-Iinclude|-DX=1 -DSOURCES=a.cpp|b.cpp
#         -DABSENT=DeciToMin,MinutesText -P check_module_sources_headers.cmake
#
# FLAGS and SOURCES are lists with "|" between their items; ABSENT names
# the test-only functions, with "," between them.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_module_sources_headers COMPILER FLAGS SOURCES ABSENT)
string(REPLACE "|" ";" FLAGS "${FLAGS}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
string(REPLACE "," ";" ABSENT "${ABSENT}")

set(complaints "")
foreach(source IN LISTS SOURCES)
  get_filename_component(name "${source}" NAME)
  execute_process(COMMAND ${COMPILER} ${FLAGS} -std=c++17 -E "${source}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND complaints "\n  ${name} does not preprocess: ${err}")
    continue()
  endif()
  if(text MATCHES "# [0-9]+ \"[^\"]*[/\\\\]stdio\\.h\"")
    string(APPEND complaints "\n  ${name} sees <stdio.h>")
  endif()
  foreach(fn IN LISTS ABSENT)
    if(text MATCHES "[^A-Za-z0-9_]${fn}[ \t]*\\(")
      string(APPEND complaints "\n  ${name} sees a declaration of the "
        "test-only function '${fn}'")
    endif()
  endforeach()
endforeach()
if(complaints)
  message(FATAL_ERROR "module source header check failed:${complaints}")
endif()
list(LENGTH SOURCES nSource)
message(STATUS "none of the ${nSource} module sources sees <stdio.h> or a "
  "test-only declaration")
