# The summary check that every GoogleTest entry goes through
# (test/scripts/run_gtest_entry.cmake) is shown to refuse runs that
# do not finish. Included from test/CMakeLists.txt, in every preset with
# tests (natively, and under Wine through CMAKE_CROSSCOMPILING_EMULATOR).
# brivanto_summary_probe (test/probes/probe_unfinished_run.cpp) goes wrong
# in one way for each of its test suites; each entry runs the check on one
# suite through test/scripts/show_summary_check_refuses.cmake, and passes
# only when the check refused the run with the entry's complaint, or, for
# the whole run, accepted it and printed its skip marker.
#   summary_check_rejects_exit_0_midway  a test ends the process with
#                                        status 0: the complaint names it
#   summary_check_rejects_dropped_test   a listed test is left out of a run
#                                        that ends with status 0
#   summary_check_rejects_abort          a test aborts
#   summary_check_rejects_empty_filter   the filter selects no test
#   summary_check_accepts_whole_run      one test passes, one skips, one
#                                        is disabled
add_executable(brivanto_summary_probe probes/probe_unfinished_run.cpp
  gtest_thread_start.cpp)
target_include_directories(brivanto_summary_probe PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(brivanto_summary_probe PRIVATE GTest::gtest)

# One case: the entry summary_check_NAME runs the check on the probe's
# tests that FILTER selects and passes when the check refuses the run
# with the complaint REFUSAL, or accepts it and prints ACCEPT (a regular
# expression each).
function(brivanto_summary_check)
  cmake_parse_arguments(PARSE_ARGV 0 CASE "" "NAME;FILTER;REFUSAL;ACCEPT" "")
  if(DEFINED CASE_REFUSAL)
    set(want_arg "-DREFUSAL=${CASE_REFUSAL}")
  else()
    set(want_arg "-DACCEPT=${CASE_ACCEPT}")
  endif()
  add_test(NAME summary_check_${CASE_NAME}
    COMMAND ${CMAKE_COMMAND}
      -DCHECK=${BRIVANTO_GTEST_RUN}
      -DPROGRAM=$<TARGET_FILE:brivanto_summary_probe> -DFILTER=${CASE_FILTER}
      -DLOG=${CMAKE_CURRENT_BINARY_DIR}/gtest_logs/summary_check_${CASE_NAME}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      "${want_arg}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/show_summary_check_refuses.cmake)
endfunction()
brivanto_summary_check(NAME rejects_exit_0_midway FILTER ProbeExitsMidway.*
  REFUSAL "the program ended \\(exit 0\\) before its summary[;] ProbeExitsMidway\\.EndsTheProcessWithStatusZero started and never ended")
brivanto_summary_check(NAME rejects_dropped_test FILTER ProbeDropsATest.*
  REFUSAL "1 of the 2 listed tests ran")
brivanto_summary_check(NAME rejects_abort FILTER ProbeDies.*
  REFUSAL "the program ended \\(exit [^0][^)]*\\) before its summary[;] ProbeDies\\.Aborts started and never ended")
brivanto_summary_check(NAME rejects_empty_filter FILTER ProbeNoSuchSuite.*
  REFUSAL "the filter 'ProbeNoSuchSuite\\.\\*' lists no test")
brivanto_summary_check(NAME accepts_whole_run FILTER ProbeWholeRun.*
  ACCEPT "BRIVANTO-SKIP: 1 of the 2 tests skipped, the rest passed")
