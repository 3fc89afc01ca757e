# Checks that a file, the built brivanto.dll, is at most MAX bytes: the
# size budget the module keeps (test/windows.cmake says why). Run with
# cmake -P:
#
#   cmake -DIMAGE=brivanto.dll -DMAX=22528 -P check_file_size.cmake
#
# Prints "size OK: N bytes, at most MAX" or stops with "size check
# failed: ..." naming both figures.
include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_file_size IMAGE MAX)

if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "size check failed: no file ${IMAGE}")
endif()
file(SIZE "${IMAGE}" size)
if(size GREATER MAX)
  message(FATAL_ERROR "size check failed: ${IMAGE} is ${size} bytes, more than ${MAX}")
endif()
message(STATUS "size OK: ${size} bytes, at most ${MAX}")
