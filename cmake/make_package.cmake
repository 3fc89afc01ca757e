# Makes the users' zip: brivanto.dll and the short installation text
# (with CR LF line ends, for Windows editors), nothing else. Run with
#   cmake -DDLL=.../brivanto.dll -DTEXT=packaging/brivanto.txt
#         -DSTAGE=<scratch folder> -DZIP=dist/brivanto-0.32b6-win32.zip
#         -P make_package.cmake
# The entries carry a fixed modification time (the zip's extra fields still
# hold the staged files' access and change times).
cmake_minimum_required(VERSION 3.21)

foreach(var DLL TEXT STAGE ZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_package: -D${var}=... is required")
  endif()
endforeach()
get_filename_component(dll_name "${DLL}" NAME)
if(NOT dll_name STREQUAL "brivanto.dll")
  message(FATAL_ERROR "make_package: the package holds brivanto.dll, not ${DLL}")
endif()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY_FILE "${DLL}" "${STAGE}/brivanto.dll")
file(READ "${TEXT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${STAGE}/brivanto.txt" "${text}")

get_filename_component(zip_dir "${ZIP}" DIRECTORY)
file(MAKE_DIRECTORY "${zip_dir}")
file(REMOVE "${ZIP}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip
          "--mtime=2000-01-01 00:00:00 UTC" -- brivanto.dll brivanto.txt
  WORKING_DIRECTORY "${STAGE}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_package: could not write ${ZIP}")
endif()
message(STATUS "Wrote ${ZIP}")
