# show_summary_check_refuses.cmake - shows that the summary check
# (run_gtest_entry.cmake) refuses a GoogleTest run that did not
# finish: runs the check as a child (cmake -P) on PROGRAM with FILTER, and
# passes only when the check failed and its message, lines joined, names
# the refusal REFUSAL (a regular expression) after the program's name; or,
# given ACCEPT instead, only when the check passed, refused nothing and
# printed ACCEPT (a regular expression: the skip marker).
# Run with cmake -P (test/summary_check.cmake):
#
#   cmake -DCHECK=run_gtest_entry.cmake -DPROGRAM=probe -DFILTER=pattern
#         -DLOG=file-stem ["-DEMULATOR=sh;wine-run.sh;wineprefix"]
#         -DREFUSAL=regex | -DACCEPT=regex  -P show_summary_check_refuses.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(show_summary_check_refuses CHECK PROGRAM FILTER LOG)
if((DEFINED REFUSAL AND DEFINED ACCEPT) OR
   (NOT DEFINED REFUSAL AND NOT DEFINED ACCEPT))
  message(FATAL_ERROR "show_summary_check_refuses: give one of -DREFUSAL and -DACCEPT")
endif()
if(NOT DEFINED EMULATOR)
  set(EMULATOR "")
endif()

execute_process(COMMAND ${CMAKE_COMMAND}
    -DPROGRAM=${PROGRAM} -DFILTER=${FILTER} -DLOG=${LOG}
    "-DEMULATOR=${EMULATOR}" -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
# CMake wraps a FATAL_ERROR message at spaces: match it with its lines joined.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${said}")
if(DEFINED REFUSAL)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the summary check accepted ${PROGRAM} with filter "
      "'${FILTER}'; it must refuse it, saying '${REFUSAL}':\n${said}")
  endif()
  string(REGEX MATCH "run_gtest_entry: .*: ${REFUSAL}" refused "${flat}")
  if(NOT refused)
    message(FATAL_ERROR "the summary check failed (exit ${rc}) on ${PROGRAM} "
      "with filter '${FILTER}', but not saying '${REFUSAL}':\n${said}")
  endif()
  message(STATUS "filter '${FILTER}' refused, as it must be: ${refused}")
else()
  string(REGEX MATCH "${ACCEPT}" accepted "${flat}")
  if(NOT rc EQUAL 0 OR flat MATCHES "run_gtest_entry:" OR NOT accepted)
    message(FATAL_ERROR "the summary check must accept ${PROGRAM} with filter "
      "'${FILTER}' and say '${ACCEPT}'; it ended with ${rc}:\n${said}")
  endif()
  message(STATUS "filter '${FILTER}' accepted, as it must be: ${accepted}")
endif()
