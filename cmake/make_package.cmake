# Makes the users' zip: brivanto.dll and the short installation text
# (with CR LF line ends, for Windows editors), nothing else. Run with
#   cmake -DDLL=.../brivanto.dll -DTEXT=<build>/packaging/brivanto.txt
#         -DSTAGE=<scratch folder> -DZIP=dist/brivanto-<version>-win32.zip
#         [-DZIP_TOOL=zip] -P make_package.cmake
# The same DLL and text always give the same zip, byte for byte: the
# staged files get a fixed mode and modification time, and Info-ZIP's zip
# writes them in a fixed order with no extra fields (-X: no access or
# change times, no UID/GID) and no folder entries (-D), in UTC.
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../test/scripts/require_vars.cmake)
brivanto_require(make_package DLL TEXT STAGE ZIP)
if(NOT DEFINED ZIP_TOOL)
  set(ZIP_TOOL zip)
endif()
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

# The entries, in the order they are stored.
set(entries brivanto.dll brivanto.txt)
# 2000-01-01 00:00:00 UTC; zip stores local time, so it runs with TZ=UTC0.
set(fixed_mtime 946684800)
foreach(entry IN LISTS entries)
  file(CHMOD "${STAGE}/${entry}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
execute_process(COMMAND touch -d @${fixed_mtime} ${entries}
  WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_package: could not set the staged files' time")
endif()

get_filename_component(zip_dir "${ZIP}" DIRECTORY)
file(MAKE_DIRECTORY "${zip_dir}")
file(REMOVE "${ZIP}")
# ZIP and ZIPOPT in the environment would add options of their own.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=ZIP --unset=ZIPOPT TZ=UTC0
          ${ZIP_TOOL} -X -D -q -9 "${ZIP}" ${entries}
  WORKING_DIRECTORY "${STAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "make_package: ${ZIP_TOOL} could not write ${ZIP} "
    "(${rc}):\n${out}${err}")
endif()
file(SHA256 "${ZIP}" sum)
message(STATUS "Wrote ${ZIP}")
message(STATUS "  entries: ${entries}")
message(STATUS "  SHA-256: ${sum}")
