# Builds brivanto.dll twice from scratch, in two separate build folders
# under WORK, and fails unless the two DLLs are byte for byte the same
# (no time stamp, no build path in the image). Run with cmake -P:
#   cmake -DSOURCE=<repo> -DWORK=<scratch> -DTOOLCHAIN=cmake/mingw-i686.cmake
#         -DBUILD_TYPE=Release -DGENERATOR="Unix Makefiles"
#         -P check_reproducible.cmake
cmake_minimum_required(VERSION 3.21)

foreach(var SOURCE WORK TOOLCHAIN BUILD_TYPE GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_reproducible: -D${var}=... is required")
  endif()
endforeach()

set(dlls "")
foreach(tree first second)
  set(dir "${WORK}/${tree}")
  file(REMOVE_RECURSE "${dir}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}"
            "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
            "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
            -DBRIVANTO_TESTS=OFF
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring ${dir} failed:\n${out}${err}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build "${dir}" --target brivanto
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building ${dir} failed:\n${out}${err}")
  endif()
  set(dll "${dir}/bin/brivanto.dll")
  if(NOT EXISTS "${dll}")
    message(FATAL_ERROR "no DLL at ${dll}")
  endif()
  file(SHA256 "${dll}" sum)
  message(STATUS "${dll}: ${sum}")
  list(APPEND dlls "${dll}")
endforeach()

list(GET dlls 0 first)
list(GET dlls 1 second)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "two clean builds gave different DLLs:\n  ${first}\n  ${second}")
endif()
message(STATUS "two clean builds gave the same brivanto.dll")
file(REMOVE_RECURSE "${WORK}")
