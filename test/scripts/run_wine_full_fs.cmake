# Runs the Windows test WindowsFullDisk.FullFileSystemGivesZero under Wine
# against a full file system: mounts a tmpfs of FS_BYTES bytes (four
# output buffers, as FullFileSystemBytes in test/file_faults.h: the test
# checks that it holds every free space it leaves) on a private folder
# under WORK, hands it to the test as a Windows path (Z:\...) in
# BRIVANTO_FULL_FS_DIR, and unmounts it afterwards, whatever the outcome.
# Run with cmake -P:
#
#   cmake "-DEMULATOR=sh;wine-run.sh;wineprefix" -DTESTS=brivanto_tests.exe
#         -DWORK=<scratch folder> -DFS_BYTES=65536 -P run_wine_full_fs.cmake
#
# Mounting needs root (CAP_SYS_ADMIN); where it is not allowed the script
# prints "BRIVANTO-SKIP:" and the reason, and the test is marked skipped.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(wine_full_fs EMULATOR TESTS WORK FS_BYTES)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message("BRIVANTO-SKIP: mounting a tmpfs needs root; running as uid ${uid}")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/scratch_dir.cmake)
brivanto_scratch_dir(dir ${WORK} wine_full_fs)
execute_process(COMMAND mount -t tmpfs -o size=${FS_BYTES},mode=0700 tmpfs ${dir}
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${dir})
  string(STRIP "${out}${err}" why)
  message("BRIVANTO-SKIP: mounting a tmpfs on ${dir} failed (${rc}): ${why}")
  return()
endif()

# The run must reach GoogleTest's summary with its one test passed
# (test/scripts/run_gtest_entry.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/run_gtest_entry.cmake)
string(REPLACE "/" "\\" windir "Z:${dir}")
get_filename_component(log "${WORK}/../gtest_logs/wine_full_file_system" ABSOLUTE)
brivanto_run_to_summary(why PROGRAM ${TESTS}
  FILTER WindowsFullDisk.FullFileSystemGivesZero LOG ${log}
  EMULATOR ${EMULATOR} ENV "BRIVANTO_FULL_FS_DIR=${windir}")

# Wine's server may still hold the folder for a moment after the program
# ends; a lazy unmount then detaches it.
execute_process(COMMAND umount ${dir} RESULT_VARIABLE urc ERROR_VARIABLE uerr)
if(NOT urc EQUAL 0)
  execute_process(COMMAND umount -l ${dir} RESULT_VARIABLE urc ERROR_VARIABLE uerr)
endif()
if(urc EQUAL 0)
  file(REMOVE_RECURSE ${dir})
endif()

if(NOT urc EQUAL 0)
  message(FATAL_ERROR "wine_full_fs: cannot unmount ${dir}: ${uerr}")
endif()
if(why)
  message(FATAL_ERROR "wine_full_fs: on ${windir}: ${why}")
endif()
file(READ ${log}.out out)
if(NOT out MATCHES "\\[  PASSED  \\] 1 test")
  message(FATAL_ERROR "wine_full_fs: the test did not pass on ${windir}")
endif()
