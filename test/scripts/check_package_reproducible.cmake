# Makes brivanto.dll and the users' zip twice, each time in a fresh build
# folder under WORK from a clean configure, and fails unless the two DLLs
# are the same byte for byte (no time stamp, no build path in the image),
# both builds name the zip PACKAGE_NAME.zip and put nothing else in their
# dist folder, and the two zips are the same. The second build runs at
# least two seconds later (zip's time resolution), under another umask and
# another time zone, so that neither the files' times and modes nor the
# local time can leak into either. The DLL is compared on its own as well
# as inside the zip, so that a difference is named where it arises.
# Run with cmake -P:
#   cmake -DSOURCE=<repo> -DWORK=<scratch> -DTOOLCHAIN=cmake/mingw-i686.cmake
#         -DBUILD_TYPE=Release -DGENERATOR="Unix Makefiles"
#         -DPACKAGE_NAME=brivanto-<version text>-win32
#         -P check_package_reproducible.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_package_reproducible SOURCE WORK TOOLCHAIN BUILD_TYPE GENERATOR PACKAGE_NAME)

set(zips "")
set(dlls "")
foreach(tree first second)
  set(dir "${WORK}/${tree}")
  file(REMOVE_RECURSE "${dir}")
  if(tree STREQUAL "first")
    set(run ${CMAKE_COMMAND} -E env TZ=UTC0)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
    # A POSIX time zone 14 hours east of UTC, known without tzdata.
    set(run ${CMAKE_COMMAND} -E env TZ=XYZ-14
      sh -c "umask 077 && exec \"$@\"" sh)
  endif()
  execute_process(
    COMMAND ${run} ${CMAKE_COMMAND} -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}"
            "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
            "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
            -DBRIVANTO_TESTS=OFF -DBRIVANTO_BENCH=OFF
            "-DBRIVANTO_DIST_DIR=${dir}/dist"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring ${dir} failed:\n${out}${err}")
  endif()
  execute_process(
    COMMAND ${run} ${CMAKE_COMMAND} --build "${dir}" --target win32_zip
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building win32_zip in ${dir} failed:\n${out}${err}")
  endif()
  file(GLOB made RELATIVE "${dir}/dist" "${dir}/dist/*")
  if(NOT made STREQUAL "${PACKAGE_NAME}.zip")
    message(FATAL_ERROR "${dir}/dist holds '${made}'; want ${PACKAGE_NAME}.zip")
  endif()
  set(zip "${dir}/dist/${PACKAGE_NAME}.zip")
  set(dll "${dir}/bin/brivanto.dll")
  foreach(file IN ITEMS "${dll}" "${zip}")
    file(SHA256 "${file}" sum)
    message(STATUS "${file}: ${sum}")
  endforeach()
  list(APPEND zips "${zip}")
  list(APPEND dlls "${dll}")
endforeach()

# Fails unless the two files of list FILES are the same, naming WHAT.
function(expect_same files what)
  list(GET files 0 first)
  list(GET files 1 second)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "two clean builds gave different ${what}s:\n  ${first}\n  ${second}")
  endif()
  message(STATUS "two clean builds gave the same ${what}")
endfunction()

expect_same("${dlls}" "DLL")
expect_same("${zips}" "zip")
file(REMOVE_RECURSE "${WORK}")
