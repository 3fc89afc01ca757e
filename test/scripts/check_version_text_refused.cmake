# check_version_text_refused.cmake - shows that the configure step stops
# when the version text and the four numbers of CMakeLists.txt differ in
# any part, and goes on when they agree.
#
# Takes the lines of SOURCE/CMakeLists.txt from project() to the call of
# brivanto_check_version_text (cmake/version_text.cmake) as they are, with
# the two versions replaced by each row's and no languages to find, and
# configures them as a scratch project in WORK, once a row. The rows, made
# from the project's own version (text T, numbers M.m.p.t, T's letters
# L): T beside the numbers with each of the four parts one more, each
# refused naming that part; T with its tweak left out ("0.32b"), refused
# for its form; T with its letters left out ("0.326", which is 0.326.0.0),
# refused for its minor part; and the right ones, accepted: T beside M.m.p.t, and M.m.p+1Lt
# beside M.m.p+1.t (a text with a patch part). A row that does not end as
# it should is reported; the script fails unless every row did.
# Run with cmake -P:
#   cmake -DSOURCE=<repo> -DWORK=<scratch> -P check_version_text_refused.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/require_vars.cmake)
brivanto_require(check_version_text_refused SOURCE WORK)

file(READ "${SOURCE}/CMakeLists.txt" top)
set(head_re "project\\(brivanto VERSION [0-9.]+ LANGUAGES [^)]*\\)\n.*"
  "brivanto_check_version_text\\([^)]*\\)")
string(CONCAT head_re ${head_re})
if(NOT top MATCHES "${head_re}")
  message(FATAL_ERROR "check_version_text_refused: no project() followed by "
    "brivanto_check_version_text() in ${SOURCE}/CMakeLists.txt")
endif()
set(head "${CMAKE_MATCH_0}")
if(NOT head MATCHES "project\\(brivanto VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+) ")
  message(FATAL_ERROR "check_version_text_refused: project() has no four numbers")
endif()
set(aNumber ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
if(NOT head MATCHES "set\\(BRIVANTO_VERSION_TEXT \"([0-9]+\\.[0-9]+)([a-z]+)([0-9]+)\"\\)")
  message(FATAL_ERROR "check_version_text_refused: no BRIVANTO_VERSION_TEXT "
    "of the form 0.32b6 after project()")
endif()
set(text "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
set(text_letters "${CMAKE_MATCH_2}")
string(JOIN "." numbers ${aNumber})

# The rows: numbers, text, and the part named in the refusal ("" for a
# row that must be accepted, "form" for a text of the wrong form).
set(rows "")
set(aPart major minor patch tweak)
foreach(i RANGE 3)
  set(aWrong ${aNumber})
  list(GET aWrong ${i} iPart)
  math(EXPR iPart "${iPart} + 1")
  list(REMOVE_AT aWrong ${i})
  list(INSERT aWrong ${i} ${iPart})
  string(JOIN "." wrong ${aWrong})
  list(GET aPart ${i} zPart)
  list(APPEND rows "${wrong}|${text}|${zPart}")
endforeach()
string(REGEX REPLACE "[0-9]+$" "" text_no_tweak "${text}")
list(APPEND rows "${numbers}|${text_no_tweak}|form")
string(REPLACE "${text_letters}" "" text_no_letters "${text}")
list(APPEND rows "${numbers}|${text_no_letters}|minor")
list(APPEND rows "${numbers}|${text}|")
list(GET aNumber 0 iMajor)
list(GET aNumber 1 iMinor)
list(GET aNumber 2 iPatch)
list(GET aNumber 3 iTweak)
math(EXPR iPatch "${iPatch} + 1")
list(APPEND rows "${iMajor}.${iMinor}.${iPatch}.${iTweak}|${iMajor}.${iMinor}.${iPatch}${text_letters}${iTweak}|")

set(problems "")
set(n 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 row_numbers)
  list(GET row 1 row_text)
  list(LENGTH row nField)
  set(row_part "")
  if(nField GREATER 2)
    list(GET row 2 row_part)
  endif()
  math(EXPR n "${n} + 1")
  set(dir "${WORK}/row${n}")
  file(REMOVE_RECURSE "${dir}")
  string(REGEX REPLACE "VERSION [0-9.]+ LANGUAGES [^)]*\\)"
    "VERSION ${row_numbers} LANGUAGES NONE)" list_text "${head}")
  string(REGEX REPLACE "set\\(BRIVANTO_VERSION_TEXT \"[^\"]*\"\\)"
    "set(BRIVANTO_VERSION_TEXT \"${row_text}\")" list_text "${list_text}")
  string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}/cmake/" "${SOURCE}/cmake/"
    list_text "${list_text}")
  file(WRITE "${dir}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.21)\n${list_text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${dir}" -B "${dir}/build"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(what "${row_text} beside ${row_numbers}")
  if(row_part STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND problems "${what} was refused:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND problems "${what} was accepted")
  elseif(row_part STREQUAL "form")
    if(NOT err MATCHES "is not of the form")
      list(APPEND problems "${what} was refused, but not for its form:\n${err}")
    endif()
  elseif(NOT err MATCHES "its ${row_part} part is")
    list(APPEND problems "${what} was refused, but not for its ${row_part} part:\n${err}")
  endif()
endforeach()
if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "version text check failed:\n  ${problems}")
endif()
message(STATUS "the configure refused each of the four parts wrong and "
  "the text's wrong forms, and accepted the right ones (${n} rows)")
