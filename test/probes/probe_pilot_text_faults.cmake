# probe_pilot_text_faults.cmake - a copy of packaging/brivanto.txt.in with
# one fault planted, which check_pilot_text.cmake must refuse: plants the
# fault FORM, runs the check on the copy and passes only when the check
# fails reporting that fault, for the versions it shows in, and nothing
# else. The forms:
#   short_underline  the first "-" underline one character short
#   title_version    a title naming the version, its underline as long as
#                    the project's version makes it (short and long fail)
#   wide_line        a line 80 long with the project's version, 81 with
#                    the longest (the long case alone fails)
#   tall_section     the first "-" section 24 lines longer
#   not_ascii        a list's "-" made an en dash (UTF-8)
# Run with cmake -P, with check_pilot_text.cmake's arguments and:
#   -DFORM=<form> -DCHECK=check_pilot_text.cmake -DVERSION_TEXT=<project's>
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/require_vars.cmake)
brivanto_require(probe_pilot_text_faults TEMPLATE TEXT CASES MAX_TEXT WORK
  FORM CHECK VERSION_TEXT)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(READ "${TEMPLATE}" template)
set(copy "${WORK}/brivanto.txt.in")

# The cases' version texts, shortest and longest.
string(REPLACE "," ";" cases "${CASES}")
set(texts "")
foreach(case IN LISTS cases)
  string(REGEX REPLACE ":.*" "" case_text "${case}")
  list(APPEND texts "${case_text}")
endforeach()

# The first "-" underline and its title: plants go there.
if(NOT template MATCHES "\n([^\n]+)\n(-+)\n")
  message(FATAL_ERROR "probe_pilot_text_faults: the template has no \"-\" title")
endif()
set(title "${CMAKE_MATCH_1}")
set(underline "${CMAKE_MATCH_2}")
set(at_title "\n${title}\n${underline}\n")

if(FORM STREQUAL "short_underline")
  string(SUBSTRING "${underline}" 1 -1 short)
  string(REPLACE "${at_title}" "\n${title}\n${short}\n" planted "${template}")
  set(want "underline of [0-9]+ under a title of [0-9]+: ${title}")
  list(LENGTH texts n_want)
elseif(FORM STREQUAL "title_version")
  set(new_title "${title} @BRIVANTO_VERSION_TEXT@")
  string(LENGTH "${title} ${VERSION_TEXT}" n)
  string(REPEAT "-" ${n} new_underline)
  string(REPLACE "${at_title}" "\n${new_title}\n${new_underline}\n" planted "${template}")
  set(want "underline of ${n} under a title of [0-9]+: ${title} ")
  # Every case but one as long as the project's version.
  set(n_want 0)
  string(LENGTH "${VERSION_TEXT}" n_project)
  foreach(case_text IN LISTS texts)
    string(LENGTH "${case_text}" n_case)
    if(NOT n_case EQUAL n_project)
      math(EXPR n_want "${n_want} + 1")
    endif()
  endforeach()
elseif(FORM STREQUAL "wide_line")
  math(EXPR n_fill "80 - ${MAX_TEXT} + 1")
  string(REPEAT "w" ${n_fill} fill)
  string(REPLACE "${at_title}" "${at_title}${fill}@BRIVANTO_VERSION_TEXT@\n" planted "${template}")
  set(want "81 characters, more than 80: ${fill}")
  set(n_want 1)
elseif(FORM STREQUAL "tall_section")
  string(REPEAT "a line too many\n" 24 extra)
  string(REPLACE "${at_title}" "${at_title}${extra}" planted "${template}")
  set(want "section \"${title}\" is [0-9]+ lines")
  list(LENGTH texts n_want)
elseif(FORM STREQUAL "not_ascii")
  if(NOT template MATCHES "\n- ")
    message(FATAL_ERROR "probe_pilot_text_faults: the template has no \"- \" list")
  endif()
  string(FIND "${template}" "\n- " at)
  math(EXPR after "${at} + 2")
  string(SUBSTRING "${template}" 0 ${at} head)
  string(SUBSTRING "${template}" ${after} -1 tail)
  string(ASCII 226 128 147 dash)
  set(planted "${head}\n${dash}${tail}")
  set(want "a character that is not plain ASCII")
  list(LENGTH texts n_want)
else()
  message(FATAL_ERROR "probe_pilot_text_faults: no form ${FORM}")
endif()
if(planted STREQUAL template)
  message(FATAL_ERROR "probe_pilot_text_faults: ${FORM} planted nothing")
endif()
file(WRITE "${copy}" "${planted}")

execute_process(COMMAND ${CMAKE_COMMAND}
    -DTEMPLATE=${copy} -DTEXT=${TEXT} -DCASES=${CASES} -DMAX_TEXT=${MAX_TEXT}
    -DWORK=${WORK}/check -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
# Each problem is a line "  NAME:LINE: ..." of the report.
string(REGEX MATCHALL "\n +[^ \n:]+:[0-9]+: [^\n]*" reported "${said}")
list(LENGTH reported n_reported)
set(n_matching 0)
foreach(problem IN LISTS reported)
  if(problem MATCHES "${want}")
    math(EXPR n_matching "${n_matching} + 1")
  endif()
endforeach()
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed the template with ${FORM} planted:\n${said}")
endif()
if(NOT n_reported EQUAL n_want OR NOT n_matching EQUAL n_want)
  message(FATAL_ERROR "planted ${FORM}; want ${n_want} problems like '${want}' "
    "and nothing else; the check said:\n${said}")
endif()
message(STATUS "${FORM} refused, in ${n_want} of the texts, that alone:\n${said}")
file(REMOVE_RECURSE "${WORK}")
