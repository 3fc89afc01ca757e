# run_gtest_entry.cmake - runs a GoogleTest program for one ctest entry
# and fails the entry unless the program ran every test its filter lists
# and reached its summary: a run that does not finish is refused.
#
# A program that dies in mid-run can still end with status 0 (under Wine,
# a fault that corrupts its stack or raises an exception Wine cannot
# deliver), printing no summary; ctest would mark it passed. This script
# first lists the tests the filter selects (--gtest_list_tests), then runs
# the program with its output in files (Wine's background processes must
# not inherit ctest's pipes: see cmake/wine-run.sh), prints that output,
# and requires
#   "[==========] N tests from M test suites ran." with N the listed count
#   (less the DISABLED_ ones), "[  PASSED  ] P" and "[  SKIPPED ] S" with
#   P + S = N, and exit status 0.
# A whole run with skipped tests then prints "BRIVANTO-SKIP:" and the
# count, for an entry whose SKIP_REGULAR_EXPRESSION reports skips: a
# program that skips a test and then dies is a failure, not a skip.
#
# Run with cmake -P (every ctest entry of a GoogleTest program does):
#
#   cmake -DPROGRAM=brivanto_tests [-DFILTER=pattern] [-DXML=report.xml]
#         [-DLOG=file-stem] ["-DEMULATOR=sh;wine-run.sh;wineprefix"]
#         -P run_gtest_entry.cmake
#
# or include() it and call brivanto_run_to_summary() (run_wine_full_fs.cmake).

cmake_minimum_required(VERSION 3.21)

# Returns in out_count the tests a --gtest_list_tests output lists, the
# DISABLED_ ones left out, as GoogleTest does not run them.
function(brivanto_count_listed text out_count)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(count 0)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)")
      set(name "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^(.*/)?DISABLED_" AND NOT name MATCHES "^DISABLED_")
        math(EXPR count "${count} + 1")
      endif()
    elseif(line MATCHES "^([^ ].*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

# Returns in out_count the number a GoogleTest summary line gives: the
# last line of text matching "prefix N test" ("" when there is none).
function(brivanto_summary_count text prefix out_count)
  set(found "")
  string(REGEX MATCHALL "${prefix} [0-9]+ tests?" hits "${text}")
  foreach(hit IN LISTS hits)
    string(REGEX MATCH "[0-9]+ tests?$" n "${hit}")
    string(REGEX MATCH "^[0-9]+" found "${n}")
  endforeach()
  set(${out_count} "${found}" PARENT_SCOPE)
endfunction()

# Runs PROGRAM (through EMULATOR, with the NAME=VALUE pairs of ENV set)
# with FILTER and ARGS, its output kept in LOG.out and LOG.err, and prints
# that output. Sets out_error to why the run does not count as finished,
# or to "" when every listed test ran and the summary is whole; with
# SKIP_MARKER, a whole run that skipped tests prints "BRIVANTO-SKIP:".
function(brivanto_run_to_summary out_error)
  cmake_parse_arguments(PARSE_ARGV 1 RUN "SKIP_MARKER" "PROGRAM;FILTER;XML;LOG"
    "EMULATOR;ENV;ARGS")
  if(NOT RUN_PROGRAM OR NOT RUN_LOG)
    message(FATAL_ERROR "brivanto_run_to_summary: PROGRAM and LOG are required")
  endif()
  set(filter_arg "")
  if(RUN_FILTER)
    set(filter_arg "--gtest_filter=${RUN_FILTER}")
  endif()
  set(xml_arg "")
  if(RUN_XML)
    # A Windows program reads a path without a drive as relative to its
    # folder: under Wine the report is named on drive Z:, the Unix root.
    if(RUN_EMULATOR)
      set(xml_arg "--gtest_output=xml:Z:${RUN_XML}")
    else()
      set(xml_arg "--gtest_output=xml:${RUN_XML}")
    endif()
  endif()
  set(env_cmd "")
  if(RUN_ENV)
    set(env_cmd ${CMAKE_COMMAND} -E env ${RUN_ENV})
  endif()
  get_filename_component(log_dir "${RUN_LOG}" DIRECTORY)
  file(MAKE_DIRECTORY "${log_dir}")

  execute_process(
    COMMAND ${env_cmd} ${RUN_EMULATOR} ${RUN_PROGRAM} --gtest_list_tests ${filter_arg}
    RESULT_VARIABLE rc
    OUTPUT_FILE ${RUN_LOG}.list ERROR_FILE ${RUN_LOG}.list.err)
  file(READ ${RUN_LOG}.list listed)
  if(NOT rc EQUAL 0)
    file(READ ${RUN_LOG}.list.err err)
    set(${out_error} "listing the tests failed (exit ${rc}):\n${listed}${err}" PARENT_SCOPE)
    return()
  endif()
  brivanto_count_listed("${listed}" want)
  if(want EQUAL 0)
    set(${out_error} "the filter '${RUN_FILTER}' lists no test" PARENT_SCOPE)
    return()
  endif()

  execute_process(
    COMMAND ${env_cmd} ${RUN_EMULATOR} ${RUN_PROGRAM} ${filter_arg} ${xml_arg} ${RUN_ARGS}
    RESULT_VARIABLE rc
    OUTPUT_FILE ${RUN_LOG}.out ERROR_FILE ${RUN_LOG}.err)
  file(READ ${RUN_LOG}.out out)
  file(READ ${RUN_LOG}.err err)
  string(REPLACE "\r" "" out "${out}")
  message("${out}${err}")

  # The test that started last and never ended, for the message.
  set(last "")
  string(REGEX MATCHALL "\\[ RUN      \\] [^\n]+" started "${out}")
  if(started)
    list(GET started -1 last)
    string(REPLACE "[ RUN      ] " "" last "${last}")
  endif()
  set(where "")
  if(last AND NOT out MATCHES "\\] ${last} \\(")
    set(where "; ${last} started and never ended")
  endif()

  string(REGEX MATCH
    "\\[==========\\] ([0-9]+) tests? from [0-9]+ test (suites?|cases?) ran\\." ran "${out}")
  if(NOT ran)
    set(${out_error} "the program ended (exit ${rc}) before its summary${where}"
      PARENT_SCOPE)
    return()
  endif()
  set(nran ${CMAKE_MATCH_1})
  brivanto_summary_count("${out}" "\\[  PASSED  \\]" npassed)
  brivanto_summary_count("${out}" "\\[  SKIPPED \\]" nskipped)
  if(npassed STREQUAL "")
    set(npassed 0)
  endif()
  if(nskipped STREQUAL "")
    set(nskipped 0)
  endif()
  math(EXPR ndone "${npassed} + ${nskipped}")
  if(NOT nran EQUAL want)
    set(${out_error} "${nran} of the ${want} listed tests ran" PARENT_SCOPE)
  elseif(NOT ndone EQUAL want)
    set(${out_error} "${npassed} passed and ${nskipped} skipped of ${want} tests" PARENT_SCOPE)
  elseif(NOT rc EQUAL 0)
    set(${out_error} "the program exited with ${rc} after its summary" PARENT_SCOPE)
  else()
    set(${out_error} "" PARENT_SCOPE)
    if(RUN_SKIP_MARKER AND nskipped GREATER 0)
      message("BRIVANTO-SKIP: ${nskipped} of the ${want} tests skipped, the rest passed")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
  brivanto_require(run_gtest_entry PROGRAM)
  if(NOT DEFINED LOG)
    get_filename_component(stem "${PROGRAM}" NAME_WE)
    set(LOG ${CMAKE_CURRENT_BINARY_DIR}/gtest_logs/${stem})
  endif()
  brivanto_run_to_summary(why PROGRAM "${PROGRAM}" FILTER "${FILTER}"
    XML "${XML}" LOG "${LOG}" EMULATOR ${EMULATOR} SKIP_MARKER)
  if(why)
    message(FATAL_ERROR "run_gtest_entry: ${PROGRAM}: ${why}")
  endif()
endif()
