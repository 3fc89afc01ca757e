# Runs the Windows test WindowsFileLimit.FileThatCannotGrowGivesZero under
# Wine with a file-size limit on the Wine process: once with no limit to
# lay the size table's plans and whole files, and the limits the test
# takes (limits.txt, one a line: FileSizeLimits in test/file_faults.h),
# into a folder of its own under WORK, then once for each limit with
# prlimit --fsize and SIGXFSZ ignored, so that every write past the limit
# fails as on a full disk.
# The entry's own Wine prefix's wineserver and its background processes
# are started first, with no limit (so that they can still save the
# prefix's registry), by the unlimited run. The limited runs hand their output to this script
# through a pipe, which no file-size limit cuts, not through wine-run.sh's
# files: they start no background process that could hold the pipe open.
# Run with cmake -P:
#
#   cmake "-DEMULATOR=sh;wine-run.sh;wineprefix" -DTESTS=brivanto_tests.exe
#         -DWORK=<scratch folder> -P run_wine_file_limit.cmake
#
# Without prlimit the script prints "BRIVANTO-SKIP:" and the reason.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(wine_file_limit EMULATOR TESTS WORK)
find_program(PRLIMIT prlimit)
if(NOT PRLIMIT)
  message("BRIVANTO-SKIP: prlimit (util-linux) was not found")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/scratch_dir.cmake)
brivanto_scratch_dir(dir ${WORK} wine_file_limit)
string(REPLACE "/" "\\" windir "Z:${dir}")
set(filter WindowsFileLimit.FileThatCannotGrowGivesZero)

# A Wine prefix of this entry's own (made once, by wine-run.sh), whose
# wineserver it starts afresh with no limit and ends afterwards: no other
# test's server can leave mid-run and be started again under the limit.
list(GET EMULATOR 0 shell)
list(GET EMULATOR 1 wine_run)
set(prefix ${WORK}/wine_file_limit_prefix)
set(EMULATOR ${shell} ${wine_run} ${prefix})
execute_process(COMMAND ${EMULATOR} cmd /c exit RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wine_file_limit: cannot make the Wine prefix ${prefix}")
endif()
set(wine_env WINEPREFIX=${prefix} WINEARCH=win32 WINEDEBUG=-all
  "WINEDLLOVERRIDES=mscoree=,mshtml=")
# Its descriptors are /dev/null: a server holding this script's pipes would
# keep execute_process waiting.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env}
  sh -c "wineserver -k\nwineserver -w\nwineserver -p60 </dev/null >/dev/null 2>&1"
  RESULT_VARIABLE rc)

# The unlimited run must reach GoogleTest's summary with its one test
# passed (test/scripts/run_gtest_entry.cmake); so must each limited
# one, whose output comes through the pipe.
include(${CMAKE_CURRENT_LIST_DIR}/run_gtest_entry.cmake)
get_filename_component(log "${WORK}/../gtest_logs/wine_file_cannot_grow" ABSOLUTE)
set(failures "")
brivanto_run_to_summary(why PROGRAM ${TESTS} FILTER ${filter} LOG ${log}
  EMULATOR ${EMULATOR} ENV "BRIVANTO_FILE_LIMIT_DIR=${windir}")
if(why)
  list(APPEND failures "laying down the plans: ${why}")
endif()
set(limits "")
if(EXISTS ${dir}/limits.txt)
  file(STRINGS ${dir}/limits.txt limits REGEX "^[0-9]+$")
endif()
if(NOT limits)
  list(APPEND failures "no limits in ${dir}/limits.txt")
endif()
foreach(limit IN LISTS limits)
  # trap '' XFSZ: ignored signals stay ignored across exec. (A newline,
  # not ";", parts the shell's commands: ";" would part this list.)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "BRIVANTO_FILE_LIMIT_DIR=${windir}"
      "BRIVANTO_FILE_LIMIT=${limit}" ${wine_env}
      sh -c "trap '' XFSZ\nexec \"$@\"" sh ${PRLIMIT} --fsize=${limit}:${limit}
      wine ${TESTS} --gtest_filter=${filter}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("---- limit ${limit}\n${out}${err}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "1 test from 1 test suite ran.*\\[  PASSED  \\] 1 test\\.")
    list(APPEND failures "limit ${limit} (exit ${rc})")
  endif()
endforeach()
file(REMOVE_RECURSE ${dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineserver -k)
if(failures)
  message(FATAL_ERROR "wine_file_limit: failed: ${failures}")
endif()
message("wine_file_limit: every limit passed")
