# Makes the users' zip with make_package.cmake into a scratch folder and
# checks it: exactly brivanto.dll (the very bytes built) and brivanto.txt
# (the text with CR LF line ends). Run with
#   cmake -DDLL=... -DTEXT=... -DWORK=<scratch> -DPACKAGER=make_package.cmake
#         -P check_package_contents.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_package DLL TEXT WORK PACKAGER)

file(REMOVE_RECURSE "${WORK}")
set(zip "${WORK}/out/package.zip")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DDLL=${DLL} -DTEXT=${TEXT}
          -DSTAGE=${WORK}/stage -DZIP=${zip} -P ${PACKAGER}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${zip}")
  message(FATAL_ERROR "packaging failed:\n${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
list(SORT entries)
if(NOT rc EQUAL 0 OR NOT "${entries}" STREQUAL "brivanto.dll;brivanto.txt")
  message(FATAL_ERROR "the zip holds: ${entries}; want brivanto.dll;brivanto.txt")
endif()

set(unpack "${WORK}/unpack")
file(MAKE_DIRECTORY "${unpack}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}"
                WORKING_DIRECTORY "${unpack}" RESULT_VARIABLE rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DLL}" "${unpack}/brivanto.dll"
                RESULT_VARIABLE same)
if(NOT rc EQUAL 0 OR NOT same EQUAL 0)
  message(FATAL_ERROR "the zip's brivanto.dll is not the one built")
endif()
# The text must be the source text with every line end made CR LF.
# (file(READ) drops CRs, so the expected bytes are written and compared.)
file(READ "${TEXT}" source)
string(REGEX MATCHALL "\n" lf_source "${source}")
list(LENGTH lf_source n_source)
if(n_source EQUAL 0)
  message(FATAL_ERROR "${TEXT} has no lines")
endif()
string(REPLACE "\n" "\r\n" want "${source}")
file(WRITE "${WORK}/want.txt" "${want}")
file(SIZE "${unpack}/brivanto.txt" n_got)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/want.txt" "${unpack}/brivanto.txt"
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "brivanto.txt (${n_got} bytes) is not ${TEXT} with CR LF line ends")
endif()
message(STATUS "package OK: brivanto.dll, brivanto.txt")
file(REMOVE_RECURSE "${WORK}")
